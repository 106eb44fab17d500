#include "cli/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ciphers/registrations.h"
#include "cli/formats.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
#include "cli/text_commands.h"
#include "hash/hash.h"
#include "hash/hash_registry.h"
#include "managers/algorithm_names.h"
#include "managers/cipher_manager.h"
#include "managers/hash_manager.h"
#include "protection/secure_bytes.h"
#include "protection/stream.h"

namespace vexo::cli {

namespace {

constexpr const char* DefaultCipherName = "Blowfish";

void Warn(const std::string& text) { std::fprintf(stderr, "vexo-cli: warning: %s\n", text.c_str()); }

// Standard output is where the results go; a result that could not be
// written is a failure, not a success.
void FlushOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw Exception(Format("Cannot write standard output: %s", std::strerror(errno)));
}

const THashClass* FindHash(TCommand command, const std::string& name) {
  const THashClass* cls = HashRegistry().FindClass(name);
  if (cls == nullptr)
    throw EUsage(command, "unknown hash " + Quoted(name) + " (\"vexo-cli list hashes\" shows the names)");
  return cls;
}

const TStringFormat& FindFormatNamed(TCommand command, const std::string& name) {
  const TStringFormat* format = FindFormat(name);
  if (format == nullptr)
    throw EUsage(command, "unknown format " + Quoted(name) + " (\"vexo-cli list formats\" shows the names)");
  return *format;
}

TPassphrase ObtainPassphrase(const TOptions& o) {
  TPassphrase passphrase;
  try {
    if (o.PassphraseFile)
      passphrase = ReadPassphraseFile(*o.PassphraseFile);
    else if (o.PassphraseEnv)
      passphrase = ReadPassphraseEnv(*o.PassphraseEnv);
    else
      passphrase = AskPassphrase(o.Command == TCommand::Encrypt);
  } catch (const ENoTerminal& e) {
    throw EUsage(o.Command, e.what());
  }
  // The window codes only with a passphrase typed; an empty one is most
  // likely an empty file or variable, and would code with a well-known key.
  if (passphrase.Size() == 0) throw Exception("The passphrase is empty");
  return passphrase;
}

bool ShowProgress(TProgressChoice choice) {
  if (choice == TProgressChoice::Auto) return ::isatty(STDERR_FILENO) == 1;
  return choice == TProgressChoice::On;
}

int RunCoding(const TOptions& o) {
  const bool encrypt = o.Command == TCommand::Encrypt;
  const std::string& input = o.Arguments[0];
  const std::string& output = o.Arguments[1];

  TCipherManager manager;
  THashManager hashManager;
  manager.SetMode(static_cast<TCipherMode>(o.Mode));
  if (!o.HashName.empty()) {
    hashManager.SetHashClass(FindHash(o.Command, o.HashName));
    manager.SetHashManager(&hashManager);
  }
  const std::string name = o.Algorithm.empty() ? DefaultCipherName : o.Algorithm;
  if (CipherRegistry().FindClass(name) == nullptr)
    Warn("unknown algorithm " + Quoted(name) + "; coding with " + manager.Algorithm());
  manager.SetAlgorithm(name);

  {
    const TPassphrase passphrase = ObtainPassphrase(o);
    manager.InitKey(passphrase.View());
  }

  TProgressBar bar(STDERR_FILENO, (encrypt ? "encrypting " : "decrypting ") + input);
  if (ShowProgress(o.Progress))
    manager.OnProgress = [&bar](TObject*, std::int64_t current, std::int64_t maximal) { bar.Update(current, maximal); };
  if (encrypt)
    manager.EncodeFile(input, output);
  else
    manager.DecodeFile(input, output);
  return 0;
}

// Feeds everything Read delivers until it reports the end (0).
template <class TRead>
void FeedAll(THash& hash, TRead read) {
  TSecureBytes buffer(TProtection::ChunkSize);
  for (;;) {
    const std::int64_t got = read(buffer.data(), TProtection::ChunkSize);
    if (got <= 0) break;
    hash.Feed(buffer.data(), got);
  }
}

// Reads to the end, so pipes and devices are hashed whole, not by their size.
void FeedFile(THash& hash, const std::string& fileName) {
  if (fileName == "-") {
    FeedAll(hash, [](std::uint8_t* p, std::int64_t n) -> std::int64_t {
      for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, p, static_cast<std::size_t>(n));
        if (got >= 0) return got;
        if (errno != EINTR) throw Exception(Format("Cannot read standard input: %s", std::strerror(errno)));
      }
    });
    return;
  }
  TFileStream file(fileName, TFileMode::OpenReadShared);
  FeedAll(hash, [&file](std::uint8_t* p, std::int64_t n) { return file.Read(p, n); });
}

int RunHash(const TOptions& o) {
  const THashClass* cls = o.Algorithm.empty() ? &DefaultHashClass() : FindHash(o.Command, o.Algorithm);
  const TStringFormat& format = FindFormatNamed(o.Command, o.Format.value_or("hex"));
  const std::vector<std::string> files = o.Arguments.empty() ? std::vector<std::string>{"-"} : o.Arguments;

  int status = 0;
  for (const auto& fileName : files) {
    try {
      TRef<THash> hash = cls->Create();
      hash->Start();
      FeedFile(*hash, fileName);
      hash->Finish();
      const std::string digest = BinaryToText(hash->DigestBytes(), hash->DigestSize(), format.FormatNumber());
      std::printf("%s  %s\n", digest.c_str(), fileName.c_str());
    } catch (const Exception& e) {
      // One unreadable file does not stop the others; it fails the run.
      std::fflush(stdout);
      std::fprintf(stderr, "vexo-cli: %s\n", e.what());
      status = 1;
    }
  }
  FlushOutput();
  return status;
}

int RunTextCoding(const TOptions& o) {
  const TStringFormat& format = FindFormatNamed(o.Command, *o.Format);
  const std::string input = o.Arguments.empty() ? "-" : o.Arguments[0];
  return o.Command == TCommand::Encode ? RunEncode(format, input) : RunDecode(format, input);
}

using TRows = std::vector<std::vector<std::string>>;

// Rows of columns, each column but the last padded to its widest entry.
void PrintColumns(const TRows& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], row[c].size());
    }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line.append(widths[c] - row[c].size() + 2, ' ');
    }
    std::printf("%s\n", line.c_str());
  }
}

int RunList(const TOptions& o) {
  const std::string& topic = o.Arguments[0];
  TRows rows;
  if (topic == "ciphers") {
    TCipherManager manager;
    for (const auto& entry : CipherRegistry().Entries()) {
      manager.SetCipherClass(entry.Class);
      rows.push_back({manager.Algorithm(), manager.Description()});
    }
  } else if (topic == "hashes") {
    THashManager manager;
    for (const auto& entry : HashRegistry().Entries()) {
      manager.SetHashClass(entry.Class);
      rows.push_back({manager.Algorithm(), manager.Description()});
    }
  } else if (topic == "formats") {
    for (const auto& name : FormatNames)
      if (const TStringFormat* format = FindStringFormat(name.Number))
        rows.push_back({std::string(name.Name), std::to_string(name.Number), format->DisplayName()});
  } else {
    TCipherManager manager;
    for (const auto name : KnownAlgorithmNames) {
      const bool registered = CipherRegistry().FindClass(name) != nullptr;
      manager.SetAlgorithm(name);
      std::string text = manager.Description();
      if (!registered) text = "not registered, codes with " + manager.Algorithm() + ": " + text;
      rows.push_back({std::string(name), text});
    }
  }
  PrintColumns(rows);
  FlushOutput();
  return 0;
}

}  // namespace

int RunCommand(const TOptions& options) {
  switch (options.Command) {
    case TCommand::Encrypt:
    case TCommand::Decrypt: return RunCoding(options);
    case TCommand::Hash: return RunHash(options);
    case TCommand::Encode:
    case TCommand::Decode: return RunTextCoding(options);
    case TCommand::List: return RunList(options);
    case TCommand::None: break;
  }
  throw EUsage(TCommand::None, "no command given");
}

}  // namespace vexo::cli

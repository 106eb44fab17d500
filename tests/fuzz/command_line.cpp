// command_line: vexo-cli's ParseCommandLine on the words of the fuzz input,
// split at its zero bytes (so empty words occur too).
//
// The rules checked:
// - A command line is either refused with EUsage or parsed; no other
//   exception escapes.
// - A parsed result holds its invariants: the mode is one of ModeNames, a
//   thread count lies in 1..MaxJobs, each option is set only for a command
//   that takes it, and, unless help or the version was asked for, the
//   operands are what the command needs (two non-blank files and at most one
//   passphrase source to code, or with -S, -t or --in-place one or more
//   non-blank files other than "-", a suffix that is part of a name and
//   --in-place alone; a format and at most one file to encode or decode, one
//   known topic to list) and the options of hash fit each other (those of -c
//   only with it, --tag and -r only without it).
// - The result, written back as a canonical command line (long options with
//   "=", the operands after "--"), parses to the same result: every value
//   and operand is taken exactly as typed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "fuzz_input.h"
#include "protection/support.h"

namespace vexo::fuzz {
namespace {

using cli::TCommand;
using cli::TOptions;

std::vector<std::string> WordsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  if (size == 0) return words;
  words.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[i]);
  }
  return words;
}

TOptions Parse(const std::vector<std::string>& words) {
  std::vector<const char*> args;
  for (const std::string& word : words) args.push_back(word.c_str());
  return cli::ParseCommandLine(args);
}

bool IsCoding(TCommand c) { return c == TCommand::Encrypt || c == TCommand::Decrypt; }
// The commands that take a passphrase and a check record.
bool IsKeyed(TCommand c) { return IsCoding(c) || c == TCommand::Verify; }

void CheckInvariants(const TOptions& o) {
  VEXO_FUZZ_CHECK(!o.Mode || *o.Mode < std::size(cli::ModeNames));
  VEXO_FUZZ_CHECK(!o.Jobs || (*o.Jobs >= 1 && *o.Jobs <= cli::MaxJobs));
  if (!IsCoding(o.Command)) {
    VEXO_FUZZ_CHECK(!o.Mode);
    VEXO_FUZZ_CHECK(o.HashName.empty());
    VEXO_FUZZ_CHECK(o.Progress == cli::TProgressChoice::Auto);
    VEXO_FUZZ_CHECK(!o.Suffix && !o.TargetDirectory && !o.InPlace && !o.Force);
    VEXO_FUZZ_CHECK(o.Verbosity != cli::TVerbosity::Verbose);
    VEXO_FUZZ_CHECK(!o.NoCheckRecord);
  }
  if (!IsKeyed(o.Command)) {
    VEXO_FUZZ_CHECK(!o.PassphraseFile && !o.PassphraseEnv);
    VEXO_FUZZ_CHECK(o.Verbosity == cli::TVerbosity::Normal);
    VEXO_FUZZ_CHECK(!o.CheckRecord && !o.CheckRecordFile);
  }
  if (o.CheckRecordFile) VEXO_FUZZ_CHECK(o.CheckRecord && !TrimBlanks(*o.CheckRecordFile).empty());
  if (!IsKeyed(o.Command) && o.Command != TCommand::Hash) VEXO_FUZZ_CHECK(!o.Jobs);
  if (!IsCoding(o.Command) && o.Command != TCommand::Hash) VEXO_FUZZ_CHECK(!o.Recursive);
  if (o.Command != TCommand::Hash) {
    VEXO_FUZZ_CHECK(!o.Tag && !o.Strict && !o.IgnoreMissing);
    VEXO_FUZZ_CHECK(o.CheckReport == cli::TCheckReport::Normal && o.CheckOnlyOption.empty());
  }
  if (o.Command != TCommand::Encode) VEXO_FUZZ_CHECK(!o.WrapColumns);
  if (o.Command != TCommand::Decode) VEXO_FUZZ_CHECK(!o.IgnoreGarbage);
  if (o.Suffix) VEXO_FUZZ_CHECK(!o.Suffix->empty() && o.Suffix->find('/') == std::string::npos);
  if (o.TargetDirectory) VEXO_FUZZ_CHECK(!TrimBlanks(*o.TargetDirectory).empty());
  if (IsCoding(o.Command) && o.Verbosity == cli::TVerbosity::Quiet)
    VEXO_FUZZ_CHECK(o.Progress != cli::TProgressChoice::Auto);
  if (!IsCoding(o.Command) && o.Command != TCommand::Hash) VEXO_FUZZ_CHECK(o.Algorithm.empty());
  if (o.Command != TCommand::Hash && o.Command != TCommand::Encode && o.Command != TCommand::Decode)
    VEXO_FUZZ_CHECK(!o.Format);
  if (o.Command != TCommand::Hash) VEXO_FUZZ_CHECK(!o.Check);

  if (o.Version) {
    VEXO_FUZZ_CHECK(o.Command == TCommand::None && !o.Help && o.Arguments.empty());
    return;
  }
  if (o.Help) return;
  // With --help the operands and the options' combinations go unchecked.
  if (o.CheckRecord) VEXO_FUZZ_CHECK(!o.NoCheckRecord);
  const std::size_t n = o.Arguments.size();
  switch (o.Command) {
    case TCommand::None: VEXO_FUZZ_FAIL("a command line without a command, help or version was accepted"); break;
    case TCommand::Encrypt:
    case TCommand::Decrypt:
      for (const std::string& operand : o.Arguments) VEXO_FUZZ_CHECK(!TrimBlanks(operand).empty());
      VEXO_FUZZ_CHECK(!(o.PassphraseFile && o.PassphraseEnv));
      if (!cli::ManyFiles(o)) {
        VEXO_FUZZ_CHECK(n == 2 && !o.Recursive);
        break;
      }
      VEXO_FUZZ_CHECK(n >= 1);
      VEXO_FUZZ_CHECK(!(o.InPlace && (o.Suffix || o.TargetDirectory)));
      for (const std::string& operand : o.Arguments) VEXO_FUZZ_CHECK(operand != "-");
      VEXO_FUZZ_CHECK(!o.CheckRecordFile);
      break;
    case TCommand::Verify:
      VEXO_FUZZ_CHECK(n >= 1);
      for (const std::string& operand : o.Arguments)
        VEXO_FUZZ_CHECK(!TrimBlanks(operand).empty() && (operand != "-" || o.CheckRecordFile));
      if (o.CheckRecordFile) VEXO_FUZZ_CHECK(n == 1);
      break;
    case TCommand::Hash:
      if (o.Check) VEXO_FUZZ_CHECK(!o.Tag && !o.Recursive);
      if (!o.Check) VEXO_FUZZ_CHECK(o.CheckOnlyOption.empty() && !o.Strict && !o.IgnoreMissing);
      break;
    case TCommand::Encode:
    case TCommand::Decode:
      VEXO_FUZZ_CHECK(o.Format.has_value());
      VEXO_FUZZ_CHECK(n <= 1);
      break;
    case TCommand::List:
      VEXO_FUZZ_CHECK(n == 1);
      VEXO_FUZZ_CHECK(o.Arguments[0] == "ciphers" || o.Arguments[0] == "hashes" || o.Arguments[0] == "formats" ||
                      o.Arguments[0] == "names");
      break;
  }
}

// The words that ask for exactly O.
std::vector<std::string> CanonicalWords(const TOptions& o) {
  if (o.Version) return {"--version"};
  if (o.Command == TCommand::None) return {"--help"};
  std::vector<std::string> words = {std::string(cli::CommandName(o.Command))};
  if (!o.Algorithm.empty()) words.push_back("--algorithm=" + o.Algorithm);
  if (o.Mode) words.push_back("--mode=" + std::string(cli::ModeNames[*o.Mode]));
  if (!o.HashName.empty()) words.push_back("--hash=" + o.HashName);
  if (o.PassphraseFile) words.push_back("--passphrase-file=" + *o.PassphraseFile);
  if (o.PassphraseEnv) words.push_back("--passphrase-env=" + *o.PassphraseEnv);
  if (o.Suffix) words.push_back("--suffix=" + *o.Suffix);
  if (o.TargetDirectory) words.push_back("--target-directory=" + *o.TargetDirectory);
  if (o.InPlace) words.emplace_back("--in-place");
  if (o.Recursive) words.emplace_back("--recursive");
  if (o.Force) words.emplace_back("--force");
  // Before the progress choice, which --quiet sets and a later option resets.
  if (o.Verbosity == cli::TVerbosity::Quiet) words.emplace_back("--quiet");
  if (o.Verbosity == cli::TVerbosity::Verbose) words.emplace_back("--verbose");
  if (o.Progress == cli::TProgressChoice::On) words.emplace_back("--progress");
  if (o.Progress == cli::TProgressChoice::Off) words.emplace_back("--no-progress");
  if (o.Format) words.push_back("--format=" + *o.Format);
  if (o.Check) words.emplace_back("--check");
  if (o.Jobs) words.push_back("--jobs=" + std::to_string(*o.Jobs));
  if (o.Tag) words.emplace_back("--tag");
  if (o.CheckReport == cli::TCheckReport::Quiet) words.emplace_back("--quiet");
  if (o.CheckReport == cli::TCheckReport::Status) words.emplace_back("--status");
  if (o.CheckReport == cli::TCheckReport::Warn) words.emplace_back("--warn");
  if (o.Strict) words.emplace_back("--strict");
  if (o.IgnoreMissing) words.emplace_back("--ignore-missing");
  if (o.WrapColumns) words.push_back("--wrap=" + std::to_string(*o.WrapColumns));
  if (o.IgnoreGarbage) words.emplace_back("--ignore-garbage");
  if (o.CheckRecordFile)
    words.push_back("--check-record=" + *o.CheckRecordFile);
  else if (o.CheckRecord)
    words.emplace_back("--check-record");
  if (o.NoCheckRecord) words.emplace_back("--no-check-record");
  if (o.Help) words.emplace_back("--help");
  words.emplace_back("--");
  words.insert(words.end(), o.Arguments.begin(), o.Arguments.end());
  return words;
}

bool Same(const TOptions& a, const TOptions& b) {
  return a.Command == b.Command && a.Help == b.Help && a.Version == b.Version && a.Algorithm == b.Algorithm &&
         a.Mode == b.Mode && a.HashName == b.HashName && a.PassphraseFile == b.PassphraseFile &&
         a.PassphraseEnv == b.PassphraseEnv && a.Progress == b.Progress && a.Format == b.Format &&
         a.Check == b.Check && a.Jobs == b.Jobs && a.Tag == b.Tag && a.Recursive == b.Recursive &&
         a.CheckReport == b.CheckReport && a.Strict == b.Strict && a.IgnoreMissing == b.IgnoreMissing &&
         a.WrapColumns == b.WrapColumns && a.IgnoreGarbage == b.IgnoreGarbage && a.Arguments == b.Arguments &&
         a.Suffix == b.Suffix && a.TargetDirectory == b.TargetDirectory && a.InPlace == b.InPlace &&
         a.Force == b.Force && a.Verbosity == b.Verbosity && a.CheckRecord == b.CheckRecord &&
         a.CheckRecordFile == b.CheckRecordFile && a.NoCheckRecord == b.NoCheckRecord;
}

}  // namespace
}  // namespace vexo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexo;
  using namespace vexo::fuzz;
  cli::TOptions options;
  try {
    options = Parse(WordsOf(data, size));
  } catch (const cli::EUsage& e) {
    VEXO_FUZZ_CHECK(std::string_view(e.what()).size() > 0);
    return 0;
  }
  CheckInvariants(options);
  try {
    VEXO_FUZZ_CHECK(Same(Parse(CanonicalWords(options)), options));
  } catch (const cli::EUsage&) {
    VEXO_FUZZ_FAIL("the canonical form of a parsed command line was refused");
  }
  return 0;
}

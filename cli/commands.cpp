#include "cli/commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/check_records.h"
#include "cli/coding_batch.h"
#include "cli/command_support.h"
#include "cli/file_plan.h"
#include "cli/formats.h"
#include "cli/hash_commands.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
#include "cli/shown_names.h"
#include "cli/text_commands.h"
#include "managers/catalog.h"
#include "managers/cipher_manager.h"
#include "managers/hash_manager.h"
#include "protection/cancel.h"
#include "protection/parallel_coding.h"
#include "protection/stream.h"

namespace vexo::cli {

namespace {

constexpr const char* DefaultCipherName = "Blowfish";

void Warn(const std::string& text) { std::fprintf(stderr, "vexo-cli: Warning: %s\n", text.c_str()); }

bool ShowProgress(TProgressChoice choice) {
  if (choice == TProgressChoice::Auto) return ::isatty(STDERR_FILENO) == 1;
  return choice == TProgressChoice::On;
}

// A name that no class implements and that is not one of the window's either
// is a typo far more often than a wish for the default cipher: the file would
// only decrypt as "Blowfish".
void ChooseAlgorithm(TCipherManager& manager, const TOptions& o) {
  const std::string name = o.Algorithm.empty() ? DefaultCipherName : o.Algorithm;
  switch (ChooseCipher(name)) {
    case TCipherChoice::Registered: break;
    case TCipherChoice::Fallback:
      if (o.Verbosity != TVerbosity::Quiet)
        Warn(Quoted(name) + " is not implemented in this version; coding with " + manager.Algorithm());
      break;
    case TCipherChoice::Unknown: {
      std::string choices;
      for (const auto& choice : CipherChoices()) choices += (choices.empty() ? "" : ", ") + choice;
      throw EUsage(o.Command, "Unknown algorithm " + Quoted(name) + "; the choices are " + choices);
    }
  }
  manager.SetAlgorithm(name);
}

// Checks what needs no file before anything is opened or asked for.
void CheckCodingOperands(const TOptions& o) {
  const std::string& input = o.Arguments[0];
  const std::string& output = o.Arguments[1];
  if (output == "-" && ::isatty(STDOUT_FILENO) == 1 && !o.Force)
    throw EUsage(o.Command, "Refusing to write coded data to a terminal; redirect standard output or name an "
                            "OUTPUT file (--force writes it there)");
  if (input == "-" && o.PassphraseFile == "-")
    throw EUsage(o.Command, "Standard input cannot give both the passphrase and INPUT");
  // The record is written over whatever has its name.
  if (o.Command == TCommand::Encrypt && o.CheckRecord) {
    const std::string record = RecordOfOutput(o, output);
    for (const std::string* operand : {&input, &output})
      if (*operand != "-" && (record == *operand || SameFile(record, *operand)))
        throw EUsage(o.Command, "The check record " + record + " would replace " + *operand);
  }
}

// SIGINT and SIGTERM during a coding run ask the framework to stop at the
// next chunk; the run then removes its temporary file. No SA_RESTART: a read
// that waits on a pipe returns, and the request is seen at once.
class TCancelOnSignals {
 public:
  TCancelOnSignals() {
    struct sigaction action {};
    action.sa_handler = [](int signal) { RequestCancel(signal); };
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(Signals); ++i) ::sigaction(Signals[i], &action, &previous_[i]);
  }
  ~TCancelOnSignals() {
    for (std::size_t i = 0; i < std::size(Signals); ++i) ::sigaction(Signals[i], &previous_[i], nullptr);
  }
  TCancelOnSignals(const TCancelOnSignals&) = delete;
  TCancelOnSignals& operator=(const TCancelOnSignals&) = delete;

 private:
  static constexpr int Signals[] = {SIGINT, SIGTERM};
  struct sigaction previous_[std::size(Signals)] {};
};

std::unique_ptr<TOutputFile> OpenOutput(const std::string& output, const TFileStream& source) {
  if (output == "-") return std::make_unique<TOutputFile>(STDOUT_FILENO, "standard output");
  return std::make_unique<TOutputFile>(output, source);
}

int Interrupted(const ECancelled& e, const std::string& output) {
  const std::string shown = output == "-" ? "standard output" : ShownName(output);
  if (e.OutputUnchanged)
    std::fprintf(stderr, "vexo-cli: interrupted: %s left unchanged\n", shown.c_str());
  else
    std::fprintf(stderr, "vexo-cli: %s\n", WithShownNames(e.what(), {output}).c_str());
  return 128 + e.Signal;
}

// The settings of the command line on the manager, and the thread count on
// the framework, before anything is opened.
void PrepareCoding(TCipherManager& manager, THashManager& hashManager, const TOptions& o) {
  if (o.Jobs) {
    TParallelSettings parallel = ParallelSettings();
    parallel.Threads = *o.Jobs;
    SetParallelSettings(parallel);
  }
  manager.SetMode(static_cast<TCipherMode>(o.Mode.value_or(0)));
  if (!o.HashName.empty()) {
    hashManager.SetHashClass(FindHash(o.Command, o.HashName));
    manager.SetHashManager(&hashManager);
  }
  ChooseAlgorithm(manager, o);
}

// An existing file is replaced only when --force says so or the user, asked
// on the terminal, agrees. The check and the replacement are two steps: a
// file that another process creates in between is replaced like one that
// was there (the output's lock and its temporary copy keep that replacement
// whole, as always).
void ConfirmOutput(const TOptions& o, const std::string& input, const std::string& output) {
  if (o.Force || output == "-" || !ReplacesFile(input, output)) return;
  if (!OnTerminal()) throw Exception(Format("%s exists (use --force to replace it)", output.c_str()));
  if (!AskToReplace(output)) throw Exception(Format("%s exists; not replaced", output.c_str()));
}

void SayCoded(const TOptions& o, const std::string& input, const std::string& output, bool inPlace) {
  if (o.Verbosity != TVerbosity::Verbose) return;
  const auto shown = [](const std::string& name) { return name == "-" ? std::string("standard input") : ShownName(name); };
  const std::string verb = o.Command == TCommand::Encrypt ? "encrypted " : "decrypted ";
  const std::string where = inPlace ? " in place" : " -> " + (output == "-" ? "standard output" : ShownName(output));
  std::fprintf(stderr, "vexo-cli: %s\n", (verb + shown(input) + where).c_str());
}

int RunManyFiles(const TOptions& o);


// A check record that the options ask for, or that lies beside the input
// of decrypt, changes the run in three places: the options take the
// record's choices, the passphrase must pass the record before anything is
// written, and the run is followed by a watch (see TCheckRecordWriter and
// TCheckRecordCheck).
int RunCoding(const TOptions& given) {
  if (ManyFiles(given)) return RunManyFiles(given);
  const bool encrypt = given.Command == TCommand::Encrypt;
  const std::string& input = given.Arguments[0];
  const std::string& output = given.Arguments[1];
  CheckCodingOperands(given);
  const std::optional<TFoundRecord> record = encrypt ? std::nullopt : FindRecord(given, input, given.CheckRecord);
  const TOptions o = record ? WithRecordChoices(given, *record) : given;

  TCipherManager manager;
  THashManager hashManager;
  PrepareCoding(manager, hashManager, o);

  // No passphrase is asked for a file that cannot be read, nor for an
  // output that is not to be replaced.
  const auto source = OpenInput(input);
  const bool inPlace = input != "-" && output != "-" && (input == output || SameFile(input, output));
  ConfirmOutput(o, input, output);
  std::unique_ptr<TRunWatch> watch;
  {
    const TPassphrase passphrase = ObtainPassphrase(o);
    manager.InitKey(passphrase.View());
    if (record) RequireRecordedChoices(*record, *manager.CipherObject(), input == "-" ? "standard input" : input);
    if (record)
      watch = RecordCheck(*record, passphrase.View(), input == "-" ? "standard input" : input,
                          output == "-" ? "standard output" : output);
    else if (encrypt && o.CheckRecord)
      watch = RecordWriter(*manager.CipherObject(), o, passphrase.View(), output, CalibrateCheckIterations());
  }

  TProgressBar bar(STDERR_FILENO, (encrypt ? "encrypting " : "decrypting ") + (input == "-" ? "standard input" : ShownName(input)));
  if (ShowProgress(o.Progress))
    manager.OnProgress = [&bar](TObject*, std::int64_t current, std::int64_t maximal) { bar.Update(current, maximal); };
  TCancelOnSignals cancelOnSignals;
  try {
    if (inPlace) {
      // In place: the file is opened again, for reading and writing.
      encrypt ? manager.EncodeFile(input, output, watch.get()) : manager.DecodeFile(input, output, watch.get());
    } else {
      const auto dest = OpenOutput(output, *source);
      encrypt ? manager.EncodeFile(*source, *dest, watch.get()) : manager.DecodeFile(*source, *dest, watch.get());
    }
  } catch (const ECancelled& e) {
    bar.Finish();
    return Interrupted(e, output);
  }
  bar.Finish();
  if (record && inPlace)
    if (const auto failure = DropSpentRecord(o, *record); failure && o.Verbosity != TVerbosity::Quiet) Warn(*failure);
  SayCoded(o, input, output, inPlace);
  return 0;
}

TFileNaming NamingOf(const TOptions& o) {
  return {.Encrypt = o.Command == TCommand::Encrypt, .Suffix = o.Suffix, .TargetDirectory = o.TargetDirectory,
          .InPlace = o.InPlace, .Recursive = o.Recursive};
}

// Decides every output that would replace a file before any is written: a
// call refused without a terminal writes nothing; on a terminal, each file
// the user keeps is left out. See ConfirmOutput for the window between the
// check and the replacement. Returns the count left out, or none when the
// call is refused.
std::optional<std::size_t> ConfirmOutputs(const TOptions& o, TFilePlan& plan) {
  if (o.Force) return 0;
  std::vector<bool> replaces;
  for (const auto& job : plan.Jobs) replaces.push_back(!job.InPlace && ReplacesFile(job.Input, job.Output));
  if (std::find(replaces.begin(), replaces.end(), true) == replaces.end()) return 0;
  if (!OnTerminal()) {
    for (std::size_t i = 0; i < plan.Jobs.size(); ++i)
      if (replaces[i])
        std::fprintf(stderr, "vexo-cli: %s exists (use --force to replace it)\n", ShownName(plan.Jobs[i].Output).c_str());
    return std::nullopt;
  }
  std::vector<TFileJob> kept;
  for (std::size_t i = 0; i < plan.Jobs.size(); ++i)
    if (!replaces[i] || AskToReplace(plan.Jobs[i].Output)) kept.push_back(std::move(plan.Jobs[i]));
  const std::size_t left = plan.Jobs.size() - kept.size();
  plan.Jobs = std::move(kept);
  return left;
}

// encrypt and decrypt with -S, -t or --in-place: every operand is an input
// (a directory's files with -r), each coded as a run of its own codes it.
int RunManyFiles(const TOptions& o) {
  TCipherManager manager;
  THashManager hashManager;
  PrepareCoding(manager, hashManager, o);
  TFilePlan plan = PlanFiles(NamingOf(o), o.Arguments);
  if (o.Verbosity != TVerbosity::Quiet)
    for (const auto& note : plan.Notes) Warn(note);
  for (const auto& failure : plan.Failures) std::fprintf(stderr, "vexo-cli: %s\n", failure.c_str());
  const auto notReplaced = ConfirmOutputs(o, plan);
  if (!notReplaced) return 1;

  TBatchSettings settings{.Encrypt = o.Command == TCommand::Encrypt, .Verbosity = o.Verbosity,
                          .Progress = ShowProgress(o.Progress), .FailedBefore = plan.Failures.size(),
                          .NotReplaced = *notReplaced};
  if (plan.Jobs.empty()) return CodeFiles(nullptr, plan, settings);
  // The passphrase stays for the files' check records: each is derived
  // from it with the file's own salt.
  const TPassphrase passphrase = ObtainPassphrase(o);
  manager.InitKey(passphrase.View());
  const TBatchRecords records(o, passphrase.View());
  settings.Records = &records;
  TCancelOnSignals cancelOnSignals;
  return CodeFiles(manager.CipherObject(), plan, settings);
}

// Ctrl-C stops an endless input too; what reached standard output stays.
int RunTextCoding(const TOptions& o) {
  const TStringFormat& format = FindFormatNamed(o.Command, *o.Format);
  const std::string input = o.Arguments.empty() ? "-" : o.Arguments[0];
  TCancelOnSignals cancelOnSignals;
  try {
    return o.Command == TCommand::Encode ? RunEncode(format, input, o) : RunDecode(format, input, o);
  } catch (const ECancelled& e) {
    std::fflush(stdout);
    std::fputs("vexo-cli: interrupted\n", stderr);
    return 128 + e.Signal;
  }
}

int RunVerifyCommand(const TOptions& o) {
  TCancelOnSignals cancelOnSignals;
  try {
    return RunVerify(o);
  } catch (const ECancelled& e) {
    std::fflush(stdout);
    std::fputs("vexo-cli: interrupted\n", stderr);
    return 128 + e.Signal;
  }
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
  if (topic == "ciphers" || topic == "hashes") {
    for (const auto& entry : topic == "ciphers" ? CipherEntries() : HashEntries())
      rows.push_back({entry.Name, entry.Description});
  } else if (topic == "formats") {
    for (const auto& name : FormatNames)
      if (const TStringFormat* format = FindStringFormat(name.Number))
        rows.push_back({std::string(name.Name), std::to_string(name.Number), format->DisplayName()});
  } else {
    for (const auto& name : AlgorithmNameEntries()) {
      std::string text = name.Description;
      if (!name.Registered) text = "not registered, codes with " + name.CodesWith + ": " + text;
      rows.push_back({name.Name, text});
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
    case TCommand::Verify: return RunVerifyCommand(options);
    case TCommand::None: break;
  }
  throw EUsage(TCommand::None, "No command given");
}

}  // namespace vexo::cli

/*
 * Connects the command line's encrypting, decrypting and verifying with the check record kept for
 * each coded file. When a batch encrypts, Prepare clones the keyed cipher and may attach a record
 * writer; when it decrypts, it looks for a record, fills the user's open choices from it, keys a
 * new cipher and attaches a check. Prepare comes before a file is coded and Finished after it: the
 * found record travels between them in the TFileRun, and Finished may then delete it. RunVerify
 * goes its own way, reading the records first and checking the coded files against them without
 * writing output.
 */
#include "cli/check_records.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cipher/cipher_registry.h"
#include "cli/command_support.h"
#include "cli/ordered_work.h"
#include "cli/shown_names.h"
#include "managers/catalog.h"
#include "protection/cancel.h"
#include "protection/stream.h"
#include "protection/support.h"

namespace vexo::cli {

namespace {

// A name the record holds that this version does not know is not taken:
// RequireRecordedCoding then names the record and what it lacks.
void TakeChoices(TOptions& o, const TCheckRecord& record) {
  // What the user chose stands; the record fills only an empty name or an unset mode. With a mode
  // given and no algorithm, the mode stays and the algorithm comes from the record.
  if (o.Algorithm.empty() && CipherRegistry().FindClass(record.Algorithm) != nullptr) o.Algorithm = record.Algorithm;
  if (!o.Mode) o.Mode = static_cast<std::uint8_t>(record.Mode);
  if (o.HashName.empty() && !record.HashName.empty() && FindHashClass(record.HashName) != nullptr)
    o.HashName = record.HashName;
}

}  // namespace

std::string RecordOfOutput(const TOptions& o, const std::string& output) {
  return o.CheckRecordFile ? *o.CheckRecordFile : CheckRecordBeside(output);
}

// The order of the tests is the precedence: NoCheckRecord beats a named record file, and a named
// file beats the one beside the coded file. A named file is read even for the input "-", which has
// no name to look beside.
std::optional<TFoundRecord> FindRecord(const TOptions& o, const std::string& coded, bool required) {
  if (o.NoCheckRecord) return std::nullopt;
  if (o.CheckRecordFile) return TFoundRecord{TCheckRecord::Read(*o.CheckRecordFile, *o.CheckRecordFile), *o.CheckRecordFile};
  if (coded == "-") return std::nullopt;
  const std::string name = CheckRecordBeside(coded);
  // Only a record that is not there is passed over (ReadRecordBeside); one
  // that is there and cannot be read is an error, not a reason to decrypt
  // unchecked.
  std::optional<TCheckRecord> record = ReadRecordBeside(coded);
  if (!record) {
    if (required) throw Exception(coded + " has no check record beside it (" + name + ")");
    return std::nullopt;
  }
  return TFoundRecord{std::move(*record), name};
}

TOptions WithRecordChoices(const TOptions& o, const TFoundRecord& found) {
  // Works on a copy, so what one file's record supplied does not carry over to the next file of a
  // batch.
  TOptions chosen = o;
  TakeChoices(chosen, found.Record);
  return chosen;
}

void RequireRecordedChoices(const TFoundRecord& found, const TCipher& cipher, const std::string& codedShown) {
  BeforeWriting([&] { RequireRecordedCoding(found.Record, cipher, codedShown, found.Name); });
}

std::unique_ptr<TCheckRecordWriter> RecordWriter(const TCipher& cipher, const TOptions& o, std::string_view passphrase,
                                                 const std::string& output, std::uint32_t iterations) {
  // Algorithm, mode and hash are taken from the cipher itself and not from the options, which may
  // have left them open.
  TCheckRecord record = NewCheckRecord(CipherRegistry().NameOf(&cipher.ClassType()), cipher.Mode,
                                       ShortClassName(cipher.HashClass()->Name), iterations);
  return std::make_unique<TCheckRecordWriter>(std::move(record), passphrase, RecordOfOutput(o, output));
}

std::unique_ptr<TCheckRecordCheck> RecordCheck(const TFoundRecord& found, std::string_view passphrase,
                                               const std::string& codedShown, const std::string& outputShown) {
  return BeforeWriting([&] { return std::make_unique<TCheckRecordCheck>(found.Record, passphrase, codedShown, outputShown); });
}

// A failed removal comes back as text and is not thrown. A record already gone (ENOENT) counts as
// removed, and one the user named with CheckRecordFile is kept.
std::optional<std::string> DropSpentRecord(const TOptions& o, const TFoundRecord& found) {
  if (o.CheckRecordFile) return std::nullopt;
  if (::unlink(found.Name.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  return Format("Cannot remove %s: %s", found.Name.c_str(), std::strerror(errno));
}

namespace {

// A cipher keyed with Passphrase for the choices of O (as the record gave
// them: registered names only).
TRef<TCipher> KeyedFor(const TOptions& o, std::string_view passphrase) {
  TCipherManager manager;
  manager.SetAlgorithm(o.Algorithm);
  manager.SetMode(static_cast<TCipherMode>(o.Mode.value_or(0)));
  TCipher* cipher = manager.CipherObject();
  // The hash class is set before InitKey turns the passphrase into the key.
  if (!o.HashName.empty()) cipher->SetHashClass(FindHashClass(o.HashName));
  cipher->InitKey(passphrase, nullptr);
  // The manager ends with this function, so the caller gets a clone.
  return cipher->Clone();
}

}  // namespace

TBatchRecords::TBatchRecords(const TOptions& o, std::string_view passphrase) : o_(o), passphrase_(passphrase) {
  // Calibrated once here, so all records this batch writes carry the same iteration count.
  if (o.Command == TCommand::Encrypt && o.CheckRecord) iterations_ = CalibrateCheckIterations();
}

TBatchRecords::TFileRun TBatchRecords::Prepare(const TCipher& keyed, const std::string& input,
                                                const std::string& output) const {
  TFileRun run;
  if (o_.Command == TCommand::Encrypt) {
    run.Cipher = keyed.Clone();
    if (o_.CheckRecord) {
      // SameFile also catches an input reached by another path. The test comes before the writer
      // is made.
      if (const std::string record = CheckRecordBeside(output); record == input || SameFile(record, input))
        throw Exception("The check record " + record + " would replace " + input);
      run.Watch = RecordWriter(*run.Cipher, o_, passphrase_, output, iterations_);
    }
    return run;
  }
  // With CheckRecord set, a file without a record beside it is an error; otherwise it is decrypted
  // with the batch's own cipher and no Watch.
  run.Used = FindRecord(o_, input, o_.CheckRecord);
  if (!run.Used) {
    run.Cipher = keyed.Clone();
    return run;
  }
  // The record may name another algorithm, mode or hash than the batch's cipher has, so this file
  // gets a newly keyed one.
  run.Cipher = KeyedFor(WithRecordChoices(o_, *run.Used), passphrase_);
  RequireRecordedChoices(*run.Used, *run.Cipher, input);
  run.Watch = RecordCheck(*run.Used, passphrase_, input, output);
  return run;
}

std::optional<std::string> TBatchRecords::Finished(const TFileRun& run, bool inPlace) const {
  // Used is set only when decrypting, so a record just written by an encryption is never dropped
  // here.
  if (!run.Used || !inPlace) return std::nullopt;
  return DropSpentRecord(o_, *run.Used);
}

namespace {

// The outcome of verifying one file: none, or what failed.
using TVerdict = std::optional<std::string>;

// A failure becomes this file's verdict, so the other files are still checked. ECancelled is
// caught first and rethrown, because a cancel must end the whole run.
TVerdict VerifyFile(const std::string& coded, const TFoundRecord& found, std::string_view passphrase) {
  try {
    const TCheckKeys keys(found.Record, passphrase);
    RequireVerified(found.Record, keys, coded);
    if (!CodedFileMatches(found.Record, keys, *OpenInput(coded))) return coded + " has changed since it was encrypted";
    return std::nullopt;
  } catch (const ECancelled&) {
    throw;
  } catch (const Exception& e) {
    return std::string(e.what());
  }
}

}  // namespace

// The records are read first, so that no passphrase is asked for files that
// have none; then every file is checked, on several threads (each check
// costs one key derivation), and the lines come in the operands' order.
int RunVerify(const TOptions& o) {
  const std::vector<std::string>& files = o.Arguments;
  std::vector<std::optional<TFoundRecord>> records(files.size());
  std::vector<TVerdict> failures(files.size());
  bool anyRecord = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    try {
      records[i] = FindRecord(o, files[i], true);
      anyRecord = true;
    } catch (const Exception& e) {
      // An unreadable record counts against its own file only, and its message waits here until
      // that file's turn.
      failures[i] = e.what();
    }
  }
  std::size_t failed = 0;
  const auto report = [&](std::size_t i) {
    if (failures[i]) {
      ++failed;
      // Pushes out the buffered OK lines first, so that they stay ahead of this message where both
      // streams share a terminal.
      std::fflush(stdout);
      std::fprintf(stderr, "vexo-cli: %s\n", WithShownNames(*failures[i], {files[i], CheckRecordBeside(files[i])}).c_str());
    } else if (o.Verbosity != TVerbosity::Quiet) {
      std::printf("%s: OK\n", ShownName(files[i]).c_str());
    }
  };
  if (!anyRecord) {
    for (std::size_t i = 0; i < files.size(); ++i) report(i);
    return 1;
  }
  const TPassphrase passphrase = ObtainPassphrase(o);
  RunInOrder<TVerdict>(
      files.size(), WorkThreads(o.Jobs),
      [&](std::size_t i) -> TVerdict {
        // Passes on a failure from the reading pass, so it is printed in its place: if only b of
        // a, b, c lacks a record, the lines are a OK, b's error, c OK, and the result is 1.
        if (failures[i]) return failures[i];
        return VerifyFile(files[i], *records[i], passphrase.View());
      },
      [&](std::size_t i, const TVerdict& verdict) {
        failures[i] = verdict;
        report(i);
      });
  FlushOutput();
  return failed == 0 ? 0 : 1;
}

}  // namespace vexo::cli

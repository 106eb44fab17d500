// The check records of vexo-cli: which record belongs to a coded file, what
// a decryption takes from it, the record an encryption writes, and the
// verify command, which checks files against their records and writes
// nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "managers/check_record.h"
#include "managers/cipher_manager.h"

namespace vexo::cli {

// The record an encryption into Output writes: the one --check-record=FILE
// names, or the one beside Output.
std::string RecordOfOutput(const TOptions& o, const std::string& output);

struct TFoundRecord {
  TCheckRecord Record;
  std::string Name;  // the record's file
};

// The record of the coded file Coded for decrypt and verify: the one that
// --check-record=FILE names, or else the one beside Coded. None with
// --no-check-record, for standard input without FILE, and when none lies
// beside Coded, unless Required (--check-record, verify): then that is an
// Exception naming the record. A record that is not a valid one raises
// ECheckRecord naming it.
std::optional<TFoundRecord> FindRecord(const TOptions& o, const std::string& coded, bool required);

// The options of decrypting with Found: -a, -m and --hash as given, the
// record's where one is not given (see RequireRecordedChoices for a given
// one that differs).
TOptions WithRecordChoices(const TOptions& o, const TFoundRecord& found);

// Raises unless Cipher, keyed, codes as Found says (see
// RequireRecordedCoding), "; nothing written" added to a disagreement.
void RequireRecordedChoices(const TFoundRecord& found, const TCipher& cipher, const std::string& codedShown);

// The watch that writes the record of encrypting into Output with Cipher
// (its class, mode and key-setup hash), beside Output or where
// --check-record=FILE says; Iterations from CalibrateCheckIterations.
std::unique_ptr<TCheckRecordWriter> RecordWriter(const TCipher& cipher, const TOptions& o, std::string_view passphrase,
                                                 const std::string& output, std::uint32_t iterations);

// The check record's part of decrypting Coded (shown as CodedShown) into
// Output (shown as OutputShown), once Found's choices are on the cipher:
// the watch of the run, which has checked the passphrase. Raises
// ECheckFailed ("; nothing written" added) for a wrong passphrase.
std::unique_ptr<TCheckRecordCheck> RecordCheck(const TFoundRecord& found, std::string_view passphrase,
                                               const std::string& codedShown, const std::string& outputShown);

// A record describes its coded file; once that is decrypted in place the
// record describes nothing, and would refuse the file's next encryption:
// it is removed. Returns the failure to say, if any.
std::optional<std::string> DropSpentRecord(const TOptions& o, const TFoundRecord& found);

// The check records of a call that codes many files (-S, -t, --in-place):
// each file's as the one-file form handles it. Used on several threads.
class TBatchRecords {
 public:
  // O as given on the command line; Passphrase lives as long as this.
  TBatchRecords(const TOptions& o, std::string_view passphrase);

  struct TFileRun {
    TRef<TCipher> Cipher;              // keyed, for this file
    std::unique_ptr<TRunWatch> Watch;  // none: no record
    std::optional<TFoundRecord> Used;  // decrypt: the record the run checks
  };
  // What Input is coded into Output with: a copy of Keyed (the call's
  // cipher) with no record, or a watch; for decrypt with a record, a cipher
  // keyed for the record's choices. Raises what refuses the file.
  TFileRun Prepare(const TCipher& keyed, const std::string& input, const std::string& output) const;
  // After Run has coded its file: drops a record spent by decrypting in
  // place (see DropSpentRecord); the failure to say, if any.
  std::optional<std::string> Finished(const TFileRun& run, bool inPlace) const;

 private:
  const TOptions& o_;
  std::string_view passphrase_;
  std::uint32_t iterations_ = 0;  // encrypt with records
};

// Runs what the preparations of a decryption raise, and a check failure
// gets "; nothing written" added: it comes before the output is opened.
template <class TWork>
auto BeforeWriting(TWork work) {
  try {
    return work();
  } catch (ECheckFailed& e) {
    e.AddContext("; nothing written");
    throw;
  }
}

// vexo-cli verify: the exit status.
int RunVerify(const TOptions& o);

}  // namespace vexo::cli

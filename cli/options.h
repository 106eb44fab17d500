// The command line of vexo-cli: commands, their options and arguments.
// Parsing checks the syntax and the values that need no framework (mode,
// argument counts); names of classes and formats are resolved by the commands.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protection/errors.h"

namespace vexo::cli {

enum class TCommand { None, Encrypt, Decrypt, Hash, Encode, Decode, List, Verify };

enum class TProgressChoice { Auto, On, Off };

// What "hash -c" prints: everything, no OK lines (--quiet), nothing but
// errors (--status), or also a warning per improperly formatted line
// (--warn). The last of the three options given counts, as for md5sum.
enum class TCheckReport { Normal, Quiet, Status, Warn };

// How much encrypt and decrypt say beside their errors: -q no progress and
// no warnings, -v a line for each file coded.
enum class TVerbosity { Quiet, Normal, Verbose };

// The modes the command line offers, in the order of their TCipherMode values
// (cmCTS 0 .. cmECB 4); the MAC modes code like their plain forms and are left out.
inline constexpr std::string_view ModeNames[] = {"cts", "cbc", "cfb", "ofb", "ecb"};

// The most threads -j accepts.
inline constexpr unsigned MaxJobs = 1024;

struct TOptions {
  TCommand Command = TCommand::None;
  bool Help = false;
  bool Version = false;
  std::string Algorithm;  // -a; empty: the command's default class
  std::optional<std::uint8_t> Mode;  // -m, an index into ModeNames; none: cts, or the check record's
  std::string HashName;   // --hash; empty: the cipher's default key-setup hash
  std::optional<std::string> PassphraseFile;
  std::optional<std::string> PassphraseEnv;
  TProgressChoice Progress = TProgressChoice::Auto;
  std::optional<std::string> Format;  // -f, as given
  bool Check = false;                 // hash -c: verify digest lists
  std::optional<unsigned> Jobs;       // -j: threads of a parallel decryption, of hash's files

  bool Recursive = false;  // -r (hash, and encrypt and decrypt of many files): directory operands are walked

  // hash
  bool Tag = false;        // --tag: lines in the BSD form
  // hash -c
  TCheckReport CheckReport = TCheckReport::Normal;
  std::string CheckOnlyOption;     // the first option given that only -c takes, as typed
  bool Strict = false;            // --strict: an improperly formatted line fails the run
  bool IgnoreMissing = false;     // --ignore-missing: a listed file that does not exist is no failure

  // encode, decode
  std::optional<std::uint64_t> WrapColumns;  // encode -w; 0: one line
  bool IgnoreGarbage = false;                // decode -i: characters outside the alphabet are skipped

  std::vector<std::string> Arguments;  // the operands: files, or the list topic

  // check records (encrypt, decrypt, verify)
  bool CheckRecord = false;                     // --check-record: encrypt writes one; decrypt needs one
  std::optional<std::string> CheckRecordFile;  // --check-record=FILE: the record of the one file
  bool NoCheckRecord = false;                   // --no-check-record: decrypt without one

  // encrypt and decrypt of many files: each operand is an input, and these
  // name the outputs (see ManyFiles).
  std::optional<std::string> Suffix;           // -S: FILE + SUFFIX beside FILE, or FILE less it
  std::optional<std::string> TargetDirectory;  // -t: the outputs go into DIR
  bool InPlace = false;                        // --in-place
  bool Force = false;                          // --force: existing outputs may be replaced
  TVerbosity Verbosity = TVerbosity::Normal;   // -q, -v
};

// True for the forms of encrypt and decrypt in which every operand is an
// input: -S, -t or --in-place.
bool ManyFiles(const TOptions& options) noexcept;

// A command line that cannot be carried out as written; exit status 2, with a
// hint to the help of Command.
class EUsage : public Exception {
 public:
  EUsage(TCommand command, const std::string& message) : Exception(message), Command(command) {}
  TCommand Command;
};

// The name of a command as typed ("encrypt"); empty for None.
std::string_view CommandName(TCommand command) noexcept;

// Text in double quotes, as messages show names.
std::string Quoted(std::string_view text);

// Args are the words after the program name.
TOptions ParseCommandLine(std::span<const char* const> args);

}  // namespace vexo::cli

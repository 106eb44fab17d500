/*
 * Turns the words of the command line into one TOptions, or throws EUsage with a message and the
 * command it concerns. ParseCommandLine settles version and help requests first, then finds the
 * command from the first word and hands the rest to TParser. TParser looks up each option in the
 * rule tables for that command, stores its effect and gathers the operands in Arguments.
 * CheckOperands runs over the finished options, so conflicts between them are found whatever order
 * the words came in.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <strings.h>

#include "protection/support.h"

namespace vexo::cli {

namespace {

// One spelling can stand for different ids: --quiet is CheckQuiet for hash but CodingQuiet for
// encrypt, decrypt and verify, and the two set different fields.
enum class TOptionId {
  Help, Algorithm, Mode, Hash, PassphraseFile, PassphraseEnv, Progress, NoProgress, Format, Check, Jobs,
  // hash
  Tag, Recursive,
  // hash -c
  CheckQuiet, CheckStatus, CheckWarn, Strict, IgnoreMissing,
  // encode, decode
  Wrap, IgnoreGarbage,
  // encrypt and decrypt of many files (-r is Recursive above)
  Suffix, TargetDirectory, InPlace, Force, CodingQuiet, CodingVerbose,
  // check records
  CheckRecord, NoCheckRecord,
};

// Bit per command: which commands take an option.
constexpr unsigned Bit(TCommand c) { return 1u << static_cast<unsigned>(c); }
constexpr unsigned CodingCommands = Bit(TCommand::Encrypt) | Bit(TCommand::Decrypt);
// The commands that take a passphrase.
constexpr unsigned KeyedCommands = CodingCommands | Bit(TCommand::Verify);
// All bits are set, so a rule with this mask matches whatever command is being parsed.
constexpr unsigned AllCommands = ~0u;

// One accepted option. Commands is a mask of Bit values, and a lookup skips a rule whose mask
// lacks the current command, so two rules may share a letter or name as long as their masks do not
// overlap.
struct TOptionRule {
  TOptionId Id;
  char Short;  // 0: long form only
  std::string_view Long;
  bool TakesValue;
  unsigned Commands;
  // A value only as --NAME=VALUE; without one the option stands alone.
  bool ValueOnlyAttached = false;
};

constexpr unsigned HashCommand = Bit(TCommand::Hash);

// -w shows why the masks matter: for hash it is the flag --warn, for encode it is --wrap and takes
// a value. The array size is written out and has to grow with a new row.
constexpr std::array<TOptionRule, 20> OptionRules = {{
    {TOptionId::Help, 'h', "help", false, AllCommands},
    {TOptionId::Algorithm, 'a', "algorithm", true, CodingCommands | Bit(TCommand::Hash)},
    {TOptionId::Mode, 'm', "mode", true, CodingCommands},
    {TOptionId::Hash, 0, "hash", true, CodingCommands},
    {TOptionId::PassphraseFile, 0, "passphrase-file", true, KeyedCommands},
    {TOptionId::PassphraseEnv, 0, "passphrase-env", true, KeyedCommands},
    {TOptionId::Progress, 0, "progress", false, CodingCommands},
    {TOptionId::NoProgress, 0, "no-progress", false, CodingCommands},
    {TOptionId::Format, 'f', "format", true, Bit(TCommand::Hash) | Bit(TCommand::Encode) | Bit(TCommand::Decode)},
    {TOptionId::Check, 'c', "check", false, Bit(TCommand::Hash)},
    {TOptionId::Jobs, 'j', "jobs", true, KeyedCommands | HashCommand},
    // hash
    {TOptionId::Tag, 0, "tag", false, HashCommand},
    {TOptionId::Recursive, 'r', "recursive", false, HashCommand},
    // hash -c, as md5sum -c
    {TOptionId::CheckQuiet, 0, "quiet", false, HashCommand},
    {TOptionId::CheckStatus, 0, "status", false, HashCommand},
    {TOptionId::CheckWarn, 'w', "warn", false, HashCommand},
    {TOptionId::Strict, 0, "strict", false, HashCommand},
    {TOptionId::IgnoreMissing, 0, "ignore-missing", false, HashCommand},
    // encode, decode, as base64
    {TOptionId::Wrap, 'w', "wrap", true, Bit(TCommand::Encode)},
    {TOptionId::IgnoreGarbage, 'i', "ignore-garbage", false, Bit(TCommand::Decode)},
}};

// The options of encrypt and decrypt that name many files and say how
// existing outputs and the messages are handled.
constexpr TOptionRule CodingFileRules[] = {
    {TOptionId::Suffix, 'S', "suffix", true, CodingCommands},
    {TOptionId::TargetDirectory, 't', "target-directory", true, CodingCommands},
    {TOptionId::InPlace, 0, "in-place", false, CodingCommands},
    {TOptionId::Recursive, 'r', "recursive", false, CodingCommands},
    {TOptionId::Force, 0, "force", false, CodingCommands},
    {TOptionId::CodingQuiet, 'q', "quiet", false, KeyedCommands},
    {TOptionId::CodingVerbose, 'v', "verbose", false, CodingCommands},
};

// The check record kept beside a coded file.
constexpr TOptionRule CheckRecordRules[] = {
    {TOptionId::CheckRecord, 0, "check-record", true, KeyedCommands, true},
    {TOptionId::NoCheckRecord, 0, "no-check-record", false, Bit(TCommand::Decrypt)},
};

// Read in both directions, by FindCommand from name to command and by CommandName back again.
// TCommand::None has no row, so its name comes out empty.
constexpr std::array<std::pair<std::string_view, TCommand>, 7> CommandNames = {{
    {"encrypt", TCommand::Encrypt},
    {"decrypt", TCommand::Decrypt},
    {"hash", TCommand::Hash},
    {"encode", TCommand::Encode},
    {"decode", TCommand::Decode},
    {"list", TCommand::List},
    {"verify", TCommand::Verify},
}};

constexpr std::array<std::string_view, 4> ListTopics = {"ciphers", "hashes", "formats", "names"};

std::optional<TCommand> FindCommand(std::string_view name) {
  for (const auto& [text, command] : CommandNames)
    if (text == name) return command;
  return std::nullopt;
}

// Every table of rules; a name or letter may stand in several for
// different commands.
constexpr std::span<const TOptionRule> RuleTables[] = {OptionRules, CodingFileRules, CheckRecordRules};

// The first rule that fits both name and command wins, in the order of RuleTables. Null means the
// option is unknown to this command, even if another command takes it.
const TOptionRule* FindLong(std::string_view name, TCommand command) {
  for (const auto& table : RuleTables)
    for (const auto& rule : table)
      if (rule.Long == name && (rule.Commands & Bit(command))) return &rule;
  return nullptr;
}

// A Short of 0 marks a rule with a long form only, which is why it is excluded before the letters
// are compared.
const TOptionRule* FindShort(char c, TCommand command) {
  for (const auto& table : RuleTables)
    for (const auto& rule : table)
      if (rule.Short != 0 && rule.Short == c && (rule.Commands & Bit(command))) return &rule;
  return nullptr;
}

// The options that mean something only together with hash -c. Apply remembers the first one given,
// and CheckOperands refuses it when Check is not set.
bool ChecksOnly(TOptionId id) {
  return id == TOptionId::CheckQuiet || id == TOptionId::CheckStatus || id == TOptionId::CheckWarn ||
         id == TOptionId::Strict || id == TOptionId::IgnoreMissing;
}

// Walks the words after the command name once and writes into the caller's TOptions, which it
// holds by reference. Command must be set there beforehand, since lookups and error messages
// depend on it.
class TParser {
 public:
  TParser(std::span<const char* const> args, TOptions& options) : args_(args), o_(options) {}

  // Operands and options may be mixed freely. The first "--" is dropped and turns every later word
  // into an operand, a second "--" included. A lone "-" and an empty word are operands too;
  // testing for empty before arg[0] keeps that read in range.
  void Run() {
    for (; next_ < args_.size(); ++next_) {
      const std::string_view arg = args_[next_];
      if (endOfOptions_ || arg == "-" || arg.empty() || arg[0] != '-')
        o_.Arguments.emplace_back(arg);
      else if (arg == "--")
        endOfOptions_ = true;
      else if (arg.starts_with("--"))
        LongOption(arg.substr(2));
      else
        ShortOptions(arg.substr(1));
    }
  }

 private:
  void LongOption(std::string_view text) {
    // Without an equals sign the position is npos and substr takes the whole text as the name.
    // "wrap=0" splits into wrap and "0", while "wrap=" gives an empty value rather than a missing
    // one, so it is left to the value's own check.
    const auto equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const TOptionRule* rule = FindLong(name, o_.Command);
    if (rule == nullptr) throw EUsage(o_.Command, "Unknown option --" + std::string(name));
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) {
      if (!rule->TakesValue) throw EUsage(o_.Command, "Option --" + std::string(name) + " takes no value");
      value = text.substr(equals + 1);
    } else if (rule->TakesValue && !rule->ValueOnlyAttached) {
      // A rule with ValueOnlyAttached does not come here: in "--check-record FILE" the option
      // stands alone and FILE remains an operand.
      value = NextValue("--" + std::string(name));
    }
    Apply(*rule, "--" + std::string(name), value);
  }

  // "-h", "-aIDEA", "-a IDEA"; a flag may be followed by more short options.
  void ShortOptions(std::string_view text) {
    // Letters are taken one by one until one needs a value, which then claims the rest of the
    // word. For decode, "-ifX" sets IgnoreGarbage and then gives Format the value X; with "-if X"
    // the rest is empty and the next word is used.
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::string shown = std::string("-") + text[i];
      const TOptionRule* rule = FindShort(text[i], o_.Command);
      if (rule == nullptr) throw EUsage(o_.Command, "Unknown option " + shown);
      if (!rule->TakesValue) {
        Apply(*rule, shown, std::nullopt);
        continue;
      }
      const std::string_view rest = text.substr(i + 1);
      Apply(*rule, shown, rest.empty() ? NextValue(shown) : rest);
      return;
    }
  }

  // Takes the following word whatever it looks like, even "--" or one starting with a dash.
  // Advancing next_ here makes Run pass over that word instead of reading it again as an option or
  // operand.
  std::string_view NextValue(const std::string& shown) {
    if (next_ + 1 >= args_.size()) throw EUsage(o_.Command, "Option " + shown + " needs a value");
    return args_[++next_];
  }

  // Shown is the option as typed, "-w" or "--warn", for use in messages. Dereferencing value
  // relies on LongOption and ShortOptions having supplied one for each rule that takes it;
  // CheckRecord is the exception and tests first. A repeated option overwrites the earlier
  // setting.
  void Apply(const TOptionRule& rule, const std::string& shown, std::optional<std::string_view> value) {
    if (ChecksOnly(rule.Id) && o_.CheckOnlyOption.empty()) o_.CheckOnlyOption = shown;
    switch (rule.Id) {
      case TOptionId::Help: o_.Help = true; break;
      case TOptionId::Algorithm: o_.Algorithm = *value; break;
      case TOptionId::Mode: o_.Mode = ParseMode(*value, shown); break;
      case TOptionId::Hash: o_.HashName = *value; break;
      case TOptionId::PassphraseFile: o_.PassphraseFile = std::string(*value); break;
      case TOptionId::PassphraseEnv: o_.PassphraseEnv = std::string(*value); break;
      case TOptionId::Progress: o_.Progress = TProgressChoice::On; break;
      case TOptionId::NoProgress: o_.Progress = TProgressChoice::Off; break;
      case TOptionId::Format: o_.Format = std::string(*value); break;
      case TOptionId::Check: o_.Check = true; break;
      case TOptionId::Jobs: o_.Jobs = ParseJobs(*value, shown); break;
      case TOptionId::Tag: o_.Tag = true; break;
      case TOptionId::Recursive: o_.Recursive = true; break;
      // Quiet, status and warn share one field, so the last of them on the command line decides.
      case TOptionId::CheckQuiet: o_.CheckReport = TCheckReport::Quiet; break;
      case TOptionId::CheckStatus: o_.CheckReport = TCheckReport::Status; break;
      case TOptionId::CheckWarn: o_.CheckReport = TCheckReport::Warn; break;
      case TOptionId::Strict: o_.Strict = true; break;
      case TOptionId::IgnoreMissing: o_.IgnoreMissing = true; break;
      case TOptionId::Wrap: o_.WrapColumns = ParseColumns(*value, shown); break;
      case TOptionId::IgnoreGarbage: o_.IgnoreGarbage = true; break;
      case TOptionId::Suffix:
      case TOptionId::TargetDirectory:
      case TOptionId::InPlace:
      case TOptionId::Force:
      case TOptionId::CodingQuiet:
      case TOptionId::CodingVerbose: ApplyCodingFileOption(rule.Id, shown, value); break;
      case TOptionId::CheckRecord:
        o_.CheckRecord = true;
        // A bare --check-record only asks for a record and leaves its name open, whereas
        // "--check-record=" carries an empty value and is refused as blank.
        if (value) {
          if (TrimBlanks(*value).empty()) throw EUsage(o_.Command, "The record of " + shown + " is blank");
          o_.CheckRecordFile = std::string(*value);
        }
        break;
      case TOptionId::NoCheckRecord: o_.NoCheckRecord = true; break;
    }
  }

  void ApplyCodingFileOption(TOptionId id, const std::string& shown, std::optional<std::string_view> value) {
    switch (id) {
      case TOptionId::Suffix: o_.Suffix = ParseSuffix(*value, shown); break;
      case TOptionId::TargetDirectory:
        if (TrimBlanks(*value).empty()) throw EUsage(o_.Command, "The directory of " + shown + " is blank");
        o_.TargetDirectory = std::string(*value);
        break;
      case TOptionId::InPlace: o_.InPlace = true; break;
      case TOptionId::Recursive: o_.Recursive = true; break;
      case TOptionId::Force: o_.Force = true; break;
      // Quiet hides the progress bar too; a later --progress shows it again.
      case TOptionId::CodingQuiet:
        o_.Verbosity = TVerbosity::Quiet;
        // The order of words counts: --progress -q leaves the bar off, -q --progress leaves it on.
        // Verify has no progress options, so its setting is not touched.
        if (o_.Command != TCommand::Verify) o_.Progress = TProgressChoice::Off;
        break;
      case TOptionId::CodingVerbose: o_.Verbosity = TVerbosity::Verbose; break;
      default: break;
    }
  }

  // A suffix is added to or taken from a file's name, so it is a part of a
  // name: not empty, and without a slash.
  std::string ParseSuffix(std::string_view value, const std::string& shown) const {
    if (value.empty() || value.find('/') != std::string_view::npos)
      throw EUsage(o_.Command, "Invalid suffix " + Quoted(value) + " for " + shown +
                                   " (a part of a file name, such as .vx)");
    return std::string(value);
  }

  // MaxColumns + 1 serves as a mark for bad input that sticks once set. In "12x4" the x sets it
  // and the 4 then finds columns above the limit and sets it again. As columns is at most 2^32
  // before each multiplication, the product fits in 64 bits. 4294967296 is accepted and 4294967297
  // is not.
  std::uint64_t ParseColumns(std::string_view value, const std::string& shown) const {
    constexpr std::uint64_t MaxColumns = std::uint64_t{1} << 32;
    std::uint64_t columns = 0;
    for (char c : value) {
      if (c < '0' || c > '9' || columns > MaxColumns) columns = MaxColumns + 1;
      else columns = columns * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value.empty() || columns > MaxColumns)
      throw EUsage(o_.Command, "Invalid line width " + Quoted(value) + " for " + shown + " (0 for one line)");
    return columns;
  }

  // Works like ParseColumns with MaxJobs as the limit, except that zero is refused too. "08" gives
  // 8, since leading zeros add nothing.
  unsigned ParseJobs(std::string_view value, const std::string& shown) const {
    unsigned jobs = 0;
    for (char c : value) {
      if (c < '0' || c > '9' || jobs > MaxJobs) jobs = MaxJobs + 1;
      else jobs = jobs * 10 + static_cast<unsigned>(c - '0');
    }
    if (value.empty() || jobs < 1 || jobs > MaxJobs)
      throw EUsage(o_.Command, "Invalid thread count " + Quoted(value) + " for " + shown + " (1 to " +
                                   std::to_string(MaxJobs) + ")");
    return jobs;
  }

  // The result is the index of the match in ModeNames, so the order of that table fixes the
  // numbers returned. Letter case is ignored. Comparing lengths first keeps a mere beginning of a
  // name from matching and bounds the comparison, as a string_view need not end in a null
  // character.
  std::uint8_t ParseMode(std::string_view value, const std::string& shown) const {
    for (std::size_t m = 0; m < std::size(ModeNames); ++m)
      if (value.size() == ModeNames[m].size() &&
          ::strncasecmp(value.data(), ModeNames[m].data(), value.size()) == 0)
        return static_cast<std::uint8_t>(m);
    throw EUsage(o_.Command, "Unknown mode " + Quoted(value) + " for " + shown + " (cts, cbc, cfb, ofb, ecb)");
  }

  std::span<const char* const> args_;
  TOptions& o_;
  // Index of the word being read. Run and NextValue both advance it.
  std::size_t next_ = 0;
  bool endOfOptions_ = false;
};

// Every operand of the many-file forms is a file to code; each needs a name
// of its own to name its output after.
void CheckManyFileOperands(const TOptions& o) {
  // -S and -t may be given together; only --in-place excludes them, as it leaves no separate
  // output to name or place.
  if (o.InPlace && (o.Suffix || o.TargetDirectory))
    throw EUsage(o.Command, "--in-place codes each FILE into itself; it takes no -S or -t");
  if (o.Arguments.empty()) throw EUsage(o.Command, "A FILE to " + std::string(CommandName(o.Command)) + " is needed");
  for (const auto& operand : o.Arguments) {
    if (TrimBlanks(operand).empty()) throw EUsage(o.Command, "A FILE operand is blank");
    if (operand == "-")
      throw EUsage(o.Command, "Standard input has no name to name an output after; code it as INPUT OUTPUT");
  }
}

// A record named by --check-record=FILE belongs to one coded file; of many,
// each has its own beside it.
void CheckRecordOptions(const TOptions& o) {
  if (o.CheckRecord && o.NoCheckRecord)
    throw EUsage(o.Command, "Give either --check-record or --no-check-record, not both");
  // Verify has no option that makes ManyFiles true, so for it the number of operands decides
  // instead.
  const bool oneFile = o.Command == TCommand::Verify ? o.Arguments.size() == 1 : !ManyFiles(o);
  if (o.CheckRecordFile && !oneFile)
    throw EUsage(o.Command, "--check-record=FILE names the record of one file; of several, each record lies "
                            "beside its file");
  // Requiring exactly two operands protects the indexing below. A wrong count passes through here
  // and is reported by CheckOperands afterwards.
  const bool oneFileForm = !ManyFiles(o) && o.Arguments.size() == 2;
  // The record of encrypt is named after the output and that of decrypt after the input, hence
  // Arguments[1] here and Arguments[0] in the next check. With "-" in that place no name can be
  // derived, unless --check-record=FILE gives one.
  if (o.Command == TCommand::Encrypt && o.CheckRecord && !o.CheckRecordFile && oneFileForm && o.Arguments[1] == "-")
    throw EUsage(o.Command, "Standard output has no name to name a check record after; name it with "
                            "--check-record=FILE");
  if (o.Command == TCommand::Decrypt && o.CheckRecord && !o.CheckRecordFile && oneFileForm && o.Arguments[0] == "-")
    throw EUsage(o.Command, "Standard input has no check record beside it; name one with --check-record=FILE");
}

void CheckVerifyOperands(const TOptions& o) {
  if (o.PassphraseFile && o.PassphraseEnv)
    throw EUsage(o.Command, "Give either --passphrase-file or --passphrase-env, not both");
  if (o.Arguments.empty()) throw EUsage(o.Command, "A FILE to verify is needed");
  for (const auto& operand : o.Arguments) {
    if (TrimBlanks(operand).empty()) throw EUsage(o.Command, "A FILE operand is blank");
    if (operand == "-" && !o.CheckRecordFile)
      throw EUsage(o.Command, "Standard input has no check record beside it; name one with --check-record=FILE");
  }
  // Standard input can be read through only once, so it cannot supply the passphrase and the data
  // as well.
  if (o.PassphraseFile == "-" && std::find(o.Arguments.begin(), o.Arguments.end(), "-") != o.Arguments.end())
    throw EUsage(o.Command, "Standard input cannot give both the passphrase and FILE");
  // Also limits "-" to standing alone: it got past the loop only with a named record, and a named
  // record is refused here when there is more than one operand.
  CheckRecordOptions(o);
}

// Checks what depends on several options or on the number of operands, once all words are read. It
// returns normally when the combination is usable and throws EUsage otherwise.
void CheckOperands(const TOptions& o) {
  const std::size_t n = o.Arguments.size();
  switch (o.Command) {
    case TCommand::Verify: return CheckVerifyOperands(o);
    case TCommand::Encrypt:
    case TCommand::Decrypt:
      if (o.PassphraseFile && o.PassphraseEnv)
        throw EUsage(o.Command, "Give either --passphrase-file or --passphrase-env, not both");
      // Runs before the forms part ways, so conflicting record options are refused for two
      // operands and for many files alike.
      CheckRecordOptions(o);
      if (ManyFiles(o)) return CheckManyFileOperands(o);
      // Reached only when none of -S, -t and --in-place was given, because the many-file form has
      // returned by now.
      if (o.Recursive) throw EUsage(o.Command, "-r needs a form that names the outputs: -S, -t or --in-place");
      if (n != 2)
        throw EUsage(o.Command, n < 2 ? "INPUT and OUTPUT are needed"
                                      : "Too many operands (several files need -S SUFFIX, -t DIR or --in-place)");
      // A blank name is most likely an unset variable, not a wish to code
      // INPUT in place; naming INPUT twice does that.
      for (const auto& operand : o.Arguments)
        if (TrimBlanks(operand).empty())
          throw EUsage(o.Command, std::string(&operand == &o.Arguments[0] ? "INPUT" : "OUTPUT") +
                                      " is blank; name a file, or \"-\" for standard " +
                                      (&operand == &o.Arguments[0] ? "input" : "output"));
      break;
    case TCommand::Hash:
      // As md5sum: the options of one use are refused with the other.
      if (o.Check && o.Tag) throw EUsage(o.Command, "--tag has no meaning with -c: the BSD form is read anyway");
      if (o.Check && o.Recursive) throw EUsage(o.Command, "-r has no meaning with -c: the lists name files");
      // Names the first such option as the user typed it, so "hash -w FILE" complains about -w and
      // not --warn.
      if (!o.Check && !o.CheckOnlyOption.empty())
        throw EUsage(o.Command, o.CheckOnlyOption + " is meaningful only with -c");
      break;
    case TCommand::Encode:
    case TCommand::Decode:
      if (!o.Format) throw EUsage(o.Command, "A format is needed (-f FORMAT)");
      // No operand at all is accepted here. Hash has no limit on their number either way.
      if (n > 1) throw EUsage(o.Command, "At most one FILE");
      break;
    case TCommand::List: {
      if (n != 1) throw EUsage(o.Command, "One of ciphers, hashes, formats, names is needed");
      bool known = false;
      for (auto topic : ListTopics) known = known || topic == o.Arguments[0];
      if (!known) throw EUsage(o.Command, "Nothing to list as " + Quoted(o.Arguments[0]));
      break;
    }
    case TCommand::None: break;
  }
}

}  // namespace

// Adds the quotes only; a quote or control character inside the text is left as it is.
std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

// True when an option says how outputs are named, which makes each operand an input. Otherwise
// encrypt and decrypt read their operands as INPUT OUTPUT. The number of operands plays no part.
bool ManyFiles(const TOptions& options) noexcept {
  return options.Suffix.has_value() || options.TargetDirectory.has_value() || options.InPlace;
}

// The returned view points into the constant table and stays valid for the whole run. It is empty
// for a command without a row, which callers can test for.
std::string_view CommandName(TCommand command) noexcept {
  for (const auto& [text, c] : CommandNames)
    if (c == command) return text;
  return {};
}

TOptions ParseCommandLine(std::span<const char* const> args) {
  TOptions o;
  // Has to come before args[0] is read, as an empty span has no first element.
  if (args.empty()) throw EUsage(TCommand::None, "No command given");
  const std::string_view first = args[0];
  if (first == "--version" || first == "-V") {
    if (args.size() > 1) throw EUsage(TCommand::None, "--version takes nothing more");
    o.Version = true;
    return o;
  }
  // "--help [COMMAND]" and "help [COMMAND]" show the overall or a command's help.
  if (first == "--help" || first == "-h" || first == "help") {
    // Command stays None for the overall help; a second word must be a known command and selects
    // its page. Operand checks are not reached on this path.
    o.Help = true;
    if (args.size() > 2) throw EUsage(TCommand::None, "Too many operands for help");
    if (args.size() == 2) {
      const auto command = FindCommand(args[1]);
      if (!command) throw EUsage(TCommand::None, "Unknown command " + Quoted(args[1]));
      o.Command = *command;
    }
    return o;
  }
  const auto command = FindCommand(first);
  if (!command) {
    // Options are accepted only after the command name, since their meaning depends on it. "-r
    // hash" therefore ends here as an unknown option.
    if (first.starts_with("-")) throw EUsage(TCommand::None, "Unknown option " + std::string(first));
    throw EUsage(TCommand::None, "Unknown command " + Quoted(first));
  }
  // Must be set before the parser runs: FindLong and FindShort filter by it, and EUsage carries it
  // so that the hint names the right help page.
  o.Command = *command;
  TParser(args.subspan(1), o).Run();
  // With --help among the words, missing or conflicting operands do not matter, so "encrypt
  // --help" works alone. An unknown option or a bad value still throws, because the parser has
  // already run.
  if (!o.Help) CheckOperands(o);
  return o;
}

}  // namespace vexo::cli

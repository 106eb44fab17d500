/*
 * Converts check records to and from text, derives a verifier and a MAC key from a passphrase, and
 * ties a MAC over the coded bytes to an encryption or decryption run. Text passes through
 * TRecordParser line by line into a TCheckRecord, and RequireWritable holds a record to matching
 * limits before it becomes text or its keys are derived. A TCheckMac starts from ParametersText,
 * so the coding choices, salt and iteration count must be final before it is built. Both run
 * watches then work in one order: keys, MAC, coded bytes, Finish. The writer stores the resulting
 * value, while the check compares it with the recorded one.
 */
#include "managers/check_record.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "cipher/cipher_registry.h"
#include "hash/hash_registry.h"
#include "hash/pbkdf2.h"
#include "hash/sha.h"
#include "protection/cancel.h"
#include "protection/stream.h"
#include "protection/support.h"

namespace vexo {

namespace {

constexpr std::string_view VersionPrefix = "vexo check record ";

// The fields of version 1, in the order Write writes them.
enum TField : std::size_t { fAlgorithm, fMode, fHash, fSalt, fKdf, fIterations, fVerifier, fMac, FieldCount };
// Indexed by TField, so the enumeration and this list must change together. ParseField also goes
// the other way and turns a position found here into a TField.
constexpr std::string_view FieldNames[FieldCount] = {"algorithm", "mode",       "hash",     "salt",
                                                     "kdf",       "iterations", "verifier", "mac"};

// What the two keys are derived for: the verifier stored in the record and
// the key of the MAC, so that neither tells anything of the other.
constexpr std::string_view VerifierLabel = "vexo check record verifier";
// Changing either label changes what is derived from the same passphrase, so records already
// written would stop matching.
constexpr std::string_view MacKeyLabel = "vexo check record MAC key";

// The one hash under PBKDF2, the labelled keys and the file MAC. Its 20-byte digest is exactly a
// TCheckValue, and THMAC::Finish gets a bare pointer with no size, so the two must stay equal.
const THashClass& KdfHash() { return THash_SHA1::StaticClass(); }

// Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
// 0x7e).
bool IsPrintable(char c) noexcept { return c >= 0x20 && c <= 0x7e; }

// A name a record can hold and give back: printable ASCII without a blank
// at either end, and not empty unless Optional.
bool IsRecordName(std::string_view name, bool optional) noexcept {
  // Settles the empty name first, because front() and back() below are undefined on an empty view.
  if (name.empty()) return optional;
  return std::all_of(name.begin(), name.end(), IsPrintable) && name.front() != ' ' && name.back() != ' ';
}

// The record's own hexadecimal, which needs no format registry: a record is
// read and written by programs that register no formats.
std::string Hex(const std::uint8_t* data, std::size_t size) {
  constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    // The high half goes first: 0xa7 gives "a7".
    text += Digits[data[i] >> 4];
    text += Digits[data[i] & 15];
  }
  return text;
}

// Takes capitals too, although Hex writes small letters only. The result is -1 for any other
// character, which ParseHex uses as its validity test.
int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a record's text line by line. Every refusal is an ECheckRecord that
// names the record, and the first fault found is the one reported.
class TRecordParser {
 public:
  // The text is only viewed and must outlive the parser; the name is copied, which also gives Fail
  // a terminated string.
  TRecordParser(std::string_view text, std::string_view name) : text_(text), name_(name) {}

  TCheckRecord Parse();

 private:
  [[noreturn]] void Fail(const std::string& reason) const {
    throw ECheckRecord(Format("%s is not a valid check record: %s", name_.c_str(), reason.c_str()));
  }
  // Lines count from 1, since Parse raises line_ before it looks at a line.
  [[noreturn]] void FailAt(const std::string& reason) const { Fail(Format("line %d %s", line_, reason.c_str())); }

  void ParseVersionLine(std::string_view line);
  void ParseField(std::string_view line, TCheckRecord& record);
  void SetField(TField field, std::string_view value, TCheckRecord& record);
  template <std::size_t N>
  void ParseHex(std::string_view value, std::array<std::uint8_t, N>& out, const char* what);

  std::string_view text_;
  std::string name_;
  int line_ = 0;
  // Set by ParseField to catch a repeated field, and read at the end of Parse to find a missing
  // one.
  bool seen_[FieldCount] = {};
};

TCheckRecord TRecordParser::Parse() {
  if (text_.size() > CheckRecordMaxSize) Fail(Format("it is larger than %zu bytes", CheckRecordMaxSize));
  if (text_.empty()) Fail("it is empty");
  // The loop below depends on this test. Without a final line feed, find would return npos, end +
  // 1 would wrap to 0, and rest would never get shorter.
  if (text_.back() != '\n') Fail("it is truncated (its last line has no line feed)");
  TCheckRecord record;
  std::string_view rest = text_;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    ++line_;
    // Runs before the line is interpreted, so text quoted in later messages is printable. It also
    // refuses a carriage return, and with it a record saved with CRLF line ends.
    if (!std::all_of(line.begin(), line.end(), IsPrintable)) FailAt("holds a character that is not printable ASCII");
    if (line_ == 1)
      ParseVersionLine(line);
    else
      ParseField(line, record);
  }
  // Fields may follow the version line in any order, so completeness can be judged only here. The
  // first missing one in TField order is reported.
  for (std::size_t f = 0; f < FieldCount; ++f)
    if (!seen_[f]) Fail(Format("it has no \"%s\" line", std::string(FieldNames[f]).c_str()));
  return record;
}

void TRecordParser::ParseVersionLine(std::string_view line) {
  // Does not go through Fail: text without this prefix is reported as something other than a check
  // record, not as an invalid one.
  if (!line.starts_with(VersionPrefix)) throw ECheckRecord(Format("%s is not a check record", name_.c_str()));
  const std::string_view version = line.substr(VersionPrefix.size());
  const bool number = !version.empty() && std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!number) throw ECheckRecord(Format("%s is not a check record", name_.c_str()));
  // Compared as text, so a long run of digits cannot overflow a number, and "01" is not taken for
  // "1". The message quotes at most 20 digits.
  if (version != std::to_string(CheckRecordVersion))
    throw ECheckRecord(Format("%s is a check record of version %s; this version of vexo reads version %d only",
                              name_.c_str(), std::string(version.substr(0, 20)).c_str(), CheckRecordVersion));
}

void TRecordParser::ParseField(std::string_view line, TCheckRecord& record) {
  const std::size_t colon = line.find(':');
  // An empty line has no colon either, so this test must come before the next one for the line to
  // get its own message.
  if (line.empty()) FailAt("is empty");
  if (colon == std::string_view::npos) FailAt("is not a \"name: value\" line");
  const std::string_view key = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  // Accepts just the spacing that Line writes. "mode: cts" leaves "cts" and "hash:" leaves an
  // empty value, but "hash: " is refused because nothing remains once the separating blank is
  // removed.
  if (!value.empty()) {
    if (value.front() != ' ') FailAt("is not a \"name: value\" line");
    value.remove_prefix(1);
    if (value.empty() || value.front() == ' ' || value.back() == ' ')
      FailAt("has a blank at the start or end of its value");
  }
  // The match is exact, so "Mode" is unknown where "mode" is not.
  const auto* known = std::find(std::begin(FieldNames), std::end(FieldNames), key);
  if (known == std::end(FieldNames)) FailAt(Format("has an unknown field \"%s\"", std::string(key.substr(0, 40)).c_str()));
  const auto field = static_cast<TField>(known - std::begin(FieldNames));
  if (seen_[field]) FailAt(Format("repeats the field \"%s\"", std::string(key).c_str()));
  seen_[field] = true;
  SetField(field, value, record);
}

// The value arrives without outer blanks. Algorithm and hash names are stored without asking
// whether such classes exist; RequireRecordedCoding looks them up later.
void TRecordParser::SetField(TField field, std::string_view value, TCheckRecord& record) {
  switch (field) {
    case fAlgorithm:
      if (value.empty()) FailAt("names no algorithm");
      record.Algorithm = value;
      break;
    case fMode: {
      // The position in the list is the mode's value: "cbc" is found at position 1 and becomes
      // mode 1. MAC modes have no name there and so cannot be read.
      const auto* mode = std::find(std::begin(CheckRecordModeNames), std::end(CheckRecordModeNames), value);
      if (mode == std::end(CheckRecordModeNames)) FailAt("has an unknown mode");
      record.Mode = static_cast<TCipherMode>(mode - std::begin(CheckRecordModeNames));
      break;
    }
    case fHash:
      record.HashName = value;
      break;
    case fSalt:
      ParseHex(value, record.Salt, "salt");
      break;
    case fKdf:
      if (value != CheckRecordKdf) FailAt("has an unknown key derivation");
      record.Kdf = value;
      break;
    case fIterations: {
      // Ten digits are at most 9999999999, which fits in 64 bits, so stoull cannot throw. A
      // malformed value becomes 0 and is refused by the same range test as a count out of bounds.
      const bool digits = !value.empty() && value.size() <= 10 &&
                          std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      const std::uint64_t count = digits ? std::stoull(std::string(value)) : 0;
      if (count < 1 || count > CheckRecordMaxIterations)
        FailAt(Format("has an iteration count that is not from 1 to %u", CheckRecordMaxIterations));
      record.Iterations = static_cast<std::uint32_t>(count);
      break;
    }
    case fVerifier:
      ParseHex(value, record.Verifier, "verifier");
      break;
    case fMac:
      ParseHex(value, record.Mac, "MAC");
      break;
    case FieldCount:
      break;
  }
}

template <std::size_t N>
void TRecordParser::ParseHex(std::string_view value, std::array<std::uint8_t, N>& out, const char* what) {
  // The length is tested first, which lets the loop below index digit pairs freely. A 16-byte salt
  // needs exactly 32 digits, and the pair "3f" becomes 3 * 16 + 15 = 63.
  const bool hex = value.size() == 2 * N && std::all_of(value.begin(), value.end(), [](char c) { return HexDigit(c) >= 0; });
  if (!hex) FailAt(Format("has a %s that is not %zu hexadecimal digits", what, 2 * N));
  for (std::size_t i = 0; i < N; ++i)
    out[i] = static_cast<std::uint8_t>(HexDigit(value[2 * i]) << 4 | HexDigit(value[2 * i + 1]));
}

// Keeps a record's text readable by the parser: a line feed inside a name, for example, would
// start a line of its own. The mode test also guards the index into CheckRecordModeNames in
// ParametersText, and the iteration limit bounds the work of TCheckKeys.
void RequireWritable(const TCheckRecord& record) {
  const auto refuse = [](const std::string& what) {
    throw ECheckRecord("A check record cannot hold " + what);
  };
  if (record.Version != CheckRecordVersion) refuse(Format("version %d", record.Version));
  if (!IsRecordName(record.Algorithm, false)) refuse("the algorithm name \"" + record.Algorithm + "\"");
  if (!IsRecordName(record.HashName, true)) refuse("the hash name \"" + record.HashName + "\"");
  if (record.Mode >= std::size(CheckRecordModeNames)) refuse(Format("the mode %d", record.Mode));
  if (record.Kdf != CheckRecordKdf) refuse("the key derivation \"" + record.Kdf + "\"");
  if (record.Iterations < 1 || record.Iterations > CheckRecordMaxIterations)
    refuse(Format("%u iterations", record.Iterations));
}

// An empty value gets no blank after the colon, since ParseField refuses a line that ends in one.
std::string Line(TField field, std::string_view value) {
  std::string line(FieldNames[field]);
  line += ':';
  if (!value.empty()) (line += ' ') += value;
  return line += '\n';
}

// Fills Size bytes from the system's random source.
void FillRandom(std::uint8_t* data, std::size_t size) {
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from where it got to until the whole buffer is filled.
  while (size > 0) {
    const ssize_t n = ::getrandom(data, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EProtection(Format("Cannot get random bytes from the system: %s", std::strerror(errno)));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// HMAC(Key, Label) into Out, a TCheckValue's worth of bytes.
void LabelledKey(const TSecureBytes& key, std::string_view label, std::uint8_t* out) {
  THMAC mac(KdfHash(), key.data(), key.size());
  mac.Feed(label);
  mac.Finish(out);
}

}  // namespace

// This exact text is the first input of the MAC. Any change to the order, spacing or letter case
// of these lines makes existing records fail against their files, even when the parser can still
// read them.
std::string TCheckRecord::ParametersText() const {
  RequireWritable(*this);
  std::string text = std::string(VersionPrefix) + std::to_string(Version) + '\n';
  text += Line(fAlgorithm, Algorithm);
  text += Line(fMode, CheckRecordModeNames[Mode]);
  text += Line(fHash, HashName);
  text += Line(fSalt, Hex(Salt.data(), Salt.size()));
  text += Line(fKdf, Kdf);
  text += Line(fIterations, std::to_string(Iterations));
  return text;
}

std::string TCheckRecord::Write() const {
  return ParametersText() + Line(fVerifier, Hex(Verifier.data(), Verifier.size())) + Line(fMac, Hex(Mac.data(), Mac.size()));
}

TCheckRecord TCheckRecord::Parse(std::string_view text, std::string_view recordName) {
  return TRecordParser(text, recordName).Parse();
}

TCheckRecord TCheckRecord::Read(const std::string& fileName, std::string_view recordName) {
  TFileStream file(fileName, TFileMode::OpenReadShared);
  // The extra byte shows an oversized file without reading all of it: 4097 bytes in the buffer
  // exceed the limit, and Parse refuses them.
  std::string text(CheckRecordMaxSize + 1, '\0');
  std::size_t size = 0;
  // One read may return less than was asked for, so reading goes on until the end of the file or a
  // full buffer.
  while (size < text.size()) {
    const std::int64_t n = file.Read(text.data() + size, static_cast<std::int64_t>(text.size() - size));
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  text.resize(size);
  return Parse(text, recordName);
}

bool TCheckRecord::MacMatches(const TCheckValue& value) const noexcept {
  return EqualInConstantTime(Mac.data(), value.data(), Mac.size());
}

TCheckRecord NewCheckRecord(std::string algorithm, TCipherMode mode, std::string hashName, std::uint32_t iterations) {
  TCheckRecord record;
  record.Algorithm = std::move(algorithm);
  record.Mode = mode;
  record.HashName = std::move(hashName);
  record.Iterations = iterations;
  // Refuses bad choices before any random bytes are drawn. The verifier and MAC are still zero in
  // the record returned.
  RequireWritable(record);
  FillRandom(record.Salt.data(), record.Salt.size());
  return record;
}

// If 20000 iterations took 0.004 s and the target is 0.1 s, the count is 20000 * 0.1 / 0.004 =
// 500000. At 0.04 s it would be 50000, which is raised to 100000. The negated comparisons also
// catch NaN, and both bounds are applied before the cast, because converting a double that does
// not fit the integer is undefined.
std::uint32_t ScaledCheckIterations(std::uint32_t trial, double trialSeconds, double targetSeconds) noexcept {
  if (!(trialSeconds > 0)) return CheckRecordMaxIterations;
  const double count = std::floor(static_cast<double>(trial) * targetSeconds / trialSeconds);
  if (!(count >= CheckRecordMinIterations)) return CheckRecordMinIterations;
  if (count >= CheckRecordMaxIterations) return CheckRecordMaxIterations;
  return static_cast<std::uint32_t>(count);
}

std::uint32_t CalibrateCheckIterations(std::chrono::milliseconds target) {
  // The fastest of a few short derivations: a run slowed by another process
  // would choose a count that protects less.
  constexpr std::uint32_t trial = 20000;
  constexpr int runs = 3;
  const TCheckSalt salt{};
  double fastest = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    // Only the time matters and the derived bytes are dropped. The output length is the one
    // TCheckKeys asks for, so each iteration costs the same here as there.
    Pbkdf2(KdfHash(), "calibration", salt, trial, std::tuple_size_v<TCheckValue>);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run == 0 || seconds < fastest) fastest = seconds;
  }
  return ScaledCheckIterations(trial, fastest, std::chrono::duration<double>(target).count());
}

// The costly PBKDF2 runs once, and both keys come from its result through a cheap HMAC each.
// Checking the record first keeps an iteration count out of bounds from reaching the derivation.
TCheckKeys::TCheckKeys(const TCheckRecord& record, std::string_view passphrase) {
  RequireWritable(record);
  const TSecureBytes master =
      Pbkdf2(KdfHash(), passphrase, record.Salt, record.Iterations, std::tuple_size_v<TCheckValue>);
  LabelledKey(master, VerifierLabel, verifier_.data());
  // Must have its size before LabelledKey writes 20 bytes through the bare pointer.
  macKey_ = TSecureBytes(std::tuple_size_v<TCheckValue>);
  LabelledKey(master, MacKeyLabel, macKey_.data());
}

bool TCheckKeys::Verifies(const TCheckRecord& record) const noexcept {
  return EqualInConstantTime(verifier_.data(), record.Verifier.data(), verifier_.size());
}

TCheckMac::TCheckMac(const TCheckKeys& keys, const TCheckRecord& record)
    : mac_(KdfHash(), keys.macKey_.data(), keys.macKey_.size()) {
  // The parameters are rebuilt from the fields instead of being taken from the record as read, so
  // a different field order or capital hexadecimal digits in the file do not alter the MAC.
  mac_.Feed(record.ParametersText());
}

TCheckValue TCheckMac::Finish() {
  TCheckValue value;
  mac_.Finish(value.data());
  return value;
}

std::string CheckRecordBeside(const std::string& coded) { return coded + std::string(CheckRecordSuffix); }

std::optional<TCheckRecord> ReadRecordBeside(const std::string& coded) {
  const std::string name = CheckRecordBeside(coded);
  struct stat st {};
  // Only a missing file counts as having no record. Any other stat failure goes on to Read, so
  // that a record that exists but cannot be reached is not mistaken for none.
  if (::stat(name.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
  return TCheckRecord::Read(name, name);
}

namespace {

[[noreturn]] void Disagrees(std::string_view coded, const std::string& recorded, const std::string& actual) {
  throw ECheckFailed(std::string(coded) + " was encrypted " + recorded + " (its check record says so), not " + actual);
}

[[noreturn]] void Lacks(std::string_view recordName, const char* what, const std::string& name) {
  throw ECheckRecord(Format("%s names the %s \"%s\", which this version of vexo does not have",
                            std::string(recordName).c_str(), what, name.c_str()));
}

}  // namespace

void RequireRecordedCoding(const TCheckRecord& record, const TCipher& cipher, std::string_view codedName,
                           std::string_view recordName) {
  const TCipherClass* recordedClass = CipherRegistry().FindClass(record.Algorithm);
  if (recordedClass == nullptr) Lacks(recordName, "algorithm", record.Algorithm);
  // Compares classes, not names, so the spelling by which the registry found the class does not
  // matter.
  if (recordedClass != &cipher.ClassType())
    Disagrees(codedName, "with " + record.Algorithm, "with " + CipherRegistry().NameOf(&cipher.ClassType()));
  if (record.Mode != cipher.Mode) {
    const auto modeName = [](TCipherMode mode) {
      // The cipher may be in a MAC mode, which has no name in the list; its number is shown
      // instead.
      return mode < std::size(CheckRecordModeNames) ? std::string(CheckRecordModeNames[mode]) : std::to_string(mode);
    };
    Disagrees(codedName, "in " + modeName(record.Mode) + " mode", "in " + modeName(cipher.Mode) + " mode");
  }
  // An empty name stands for the cipher's default, so there is no named hash to look up or
  // compare.
  if (record.HashName.empty()) return;
  const THashClass* recordedHash = HashRegistry().FindClass(record.HashName);
  if (recordedHash == nullptr) Lacks(recordName, "hash", record.HashName);
  if (recordedHash != cipher.HashClass())
    Disagrees(codedName, "with the key setup hash " + record.HashName,
              "with " + ShortClassName(cipher.HashClass()->Name));
}

void RequireVerified(const TCheckRecord& record, const TCheckKeys& keys, std::string_view codedName) {
  if (!keys.Verifies(record))
    throw ECheckFailed(Format("wrong passphrase for %s (its check record says so)", std::string(codedName).c_str()));
}

bool CodedFileMatches(const TCheckRecord& record, const TCheckKeys& keys, TFileStream& coded) {
  // Uses a MAC of its own, so a watch calling this keeps its running MAC untouched. The stream is
  // left at its end, and the caller must rewind it before decoding.
  TCheckMac mac(keys, record);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(TProtection::TransferSize));
  coded.SetPosition(0);
  for (;;) {
    CheckCancel();
    const std::int64_t got = coded.Read(block.data(), static_cast<std::int64_t>(block.size()));
    if (got <= 0) break;
    mac.Feed(block.data(), got);
  }
  return record.MacMatches(mac.Finish());
}

TCheckRecordWriter::TCheckRecordWriter(TCheckRecord record, std::string_view passphrase, std::string recordName)
    : record_(std::move(record)), keys_(record_, passphrase), mac_(keys_, record_), recordName_(std::move(recordName)) {
  record_.Verifier = keys_.Verifier();
}

TCheckRecordWriter::~TCheckRecordWriter() = default;

// Keeps a pointer without owning the stream, which must therefore still exist when Coded uses it.
void TCheckRecordWriter::Starting(TFileStream& source, bool) { source_ = &source; }

// Needs Starting to have run, for source_, and all coded bytes to have been fed. The MAC is stored
// before Write so that the text includes it, and recordFile_ then waits for Committed.
void TCheckRecordWriter::Coded() {
  record_.Mac = mac_.Finish();
  const std::string text = record_.Write();
  recordFile_ = std::make_unique<TOutputFile>(recordName_, *source_, static_cast<std::int64_t>(text.size()));
  recordFile_->Write(text.data(), static_cast<std::int64_t>(text.size()));
}

void TCheckRecordWriter::Committed() { recordFile_->Commit(); }

TCheckRecordCheck::TCheckRecordCheck(TCheckRecord record, std::string_view passphrase, std::string codedName,
                                     std::string outputName)
    : record_(std::move(record)), keys_(record_, passphrase), mac_(keys_, record_), codedName_(std::move(codedName)),
      outputName_(std::move(outputName)) {
  // A wrong passphrase is refused during construction, before the run can start.
  RequireVerified(record_, keys_, codedName_);
}

void TCheckRecordCheck::Starting(TFileStream& source, bool direct) {
  direct_ = direct;
  // Output that is not written directly can still be dropped in Coded, so no extra pass is needed.
  // A direct run whose source cannot be read twice also goes on, and its mismatch is found only
  // after output has been written.
  if (!direct || !source.Regular() || !source.Positional()) return;
  const bool matches = CodedFileMatches(record_, keys_, source);
  // CodedFileMatches read to the end, and decoding has to begin at the first byte again.
  source.SetPosition(0);
  if (!matches) Refuse(true);
}

void TCheckRecordCheck::Coded() {
  // Tests the bytes that were actually decoded, even after the earlier pass in Starting, so a
  // source that changed between the two passes is still caught.
  if (!record_.MacMatches(mac_.Finish())) Refuse(!direct_);
}

// Written directly, the output says how far it got (the file run adds it).
void TCheckRecordCheck::Refuse(bool outputUnchanged) const {
  std::string message = codedName_ + " has changed since it was encrypted";
  if (outputUnchanged) message += "; " + outputName_ + " left unchanged";
  throw ECheckFailed(message);
}

}  // namespace vexo

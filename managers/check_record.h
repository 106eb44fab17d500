// The check record: a short text file kept beside a coded file, which the
// coded file itself never holds. It names how the file was coded (cipher,
// mode, key-setup hash) and lets a passphrase and the coded bytes be checked
// before anything is written, without changing a byte of the coded file.
//
// One PBKDF2 derivation from the passphrase and the record's random salt
// gives a master key; HMACs of it under two labels give the verifier the
// record stores and the key of the MAC. The MAC covers the record's coding
// parameters and then every coded byte, so a record whose parameters were
// changed does not match its file either. Nothing in the record depends on
// the cipher key, and a guess at the passphrase costs Iterations PBKDF2
// steps, far more than the one RIPEMD-256 and key schedule with which the
// coded file already lets a guess be tried.
//
// The text: a version line, then one "name: value" line per field (binary
// fields in hexadecimal), each ending in a line feed:
//
//   vexo check record 1
//   algorithm: Gost
//   mode: cts
//   hash:
//   salt: 00112233445566778899aabbccddeeff
//   kdf: PBKDF2-HMAC-SHA1
//   iterations: 900000
//   verifier: 0123...(40 digits)
//   mac: 4567...(40 digits)
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../cipher/cipher.h"
#include "../hash/hmac.h"
#include "../protection/errors.h"
#include "../protection/output_file.h"
#include "../protection/protection.h"
#include "../protection/secure_bytes.h"

namespace vexo {

// A check record that cannot be read, is not one, or cannot be written as
// given. The message names the record as the caller named it.
class ECheckRecord : public EProtection {
 public:
  using EProtection::EProtection;
};

// A coded file that its check record refuses: the passphrase is not the one
// the record was made with, or the coded bytes are not the ones it was made
// for.
class ECheckFailed : public EProtection {
 public:
  using EProtection::EProtection;
};

// The name of the record that belongs beside the coded file FileName.
inline constexpr std::string_view CheckRecordSuffix = ".vxcheck";

inline constexpr std::int32_t CheckRecordVersion = 1;
// A record is a few hundred bytes; anything larger is not one.
inline constexpr std::size_t CheckRecordMaxSize = 4096;
// The iteration counts a record may hold. Above the bound a derivation would
// take minutes: such a record is damaged or made to stall the reader.
inline constexpr std::uint32_t CheckRecordMaxIterations = 100000000;
// The least count that calibration chooses, however slow the machine.
inline constexpr std::uint32_t CheckRecordMinIterations = 100000;
// The key derivation of version 1.
inline constexpr std::string_view CheckRecordKdf = "PBKDF2-HMAC-SHA1";
// The modes as vexo-cli names them, in the order of their TCipherMode values.
inline constexpr std::string_view CheckRecordModeNames[] = {"cts", "cbc", "cfb", "ofb", "ecb"};

using TCheckSalt = std::array<std::uint8_t, 16>;
// A verifier or MAC: one HMAC-SHA-1.
using TCheckValue = std::array<std::uint8_t, 20>;

struct TCheckRecord {
  std::int32_t Version = CheckRecordVersion;
  std::string Algorithm;  // the cipher as -a names it; not empty
  TCipherMode Mode = cmCTS;
  std::string HashName;  // the key-setup hash as --hash names it; empty: the cipher's default
  TCheckSalt Salt{};
  std::string Kdf{CheckRecordKdf};
  std::uint32_t Iterations = 0;
  TCheckValue Verifier{};
  TCheckValue Mac{};

  bool operator==(const TCheckRecord&) const = default;

  // The record as text. A record that its text could not give back (an
  // empty algorithm, a control character or a blank at either end of a
  // name, a MAC mode, a count out of bounds, another version or key
  // derivation) is refused with ECheckRecord.
  std::string Write() const;
  // The version line and the lines of the coding parameters: every field
  // but the verifier and the MAC, as Write writes them.
  std::string ParametersText() const;

  // The record in Text, which is untrusted: anything that is not a whole,
  // well-formed record of a known version is refused with ECheckRecord,
  // whose message names the record as RecordName.
  static TCheckRecord Parse(std::string_view text, std::string_view recordName);
  // Parse of the file FileName, of which no more than CheckRecordMaxSize + 1
  // bytes are read. A file that cannot be read raises EProtection.
  static TCheckRecord Read(const std::string& fileName, std::string_view recordName);

  // True when Value is the MAC this record holds; takes the same time
  // wherever the two differ.
  bool MacMatches(const TCheckValue& value) const noexcept;
};

// A record for a file about to be encrypted: the coding choices, a salt of
// random bytes from the system and the iteration count; the verifier and
// the MAC are for the caller to set (TCheckKeys, TCheckMac).
TCheckRecord NewCheckRecord(std::string algorithm, TCipherMode mode, std::string hashName, std::uint32_t iterations);

// The iteration count with which one derivation takes about Target on this
// machine, measured now; at least CheckRecordMinIterations, at most
// CheckRecordMaxIterations. Calibrate once per run, not per file.
std::uint32_t CalibrateCheckIterations(std::chrono::milliseconds target = std::chrono::milliseconds(100));
// The count that takes Target seconds when Trial iterations took
// TrialSeconds, within the same bounds.
std::uint32_t ScaledCheckIterations(std::uint32_t trial, double trialSeconds, double targetSeconds) noexcept;

// What a passphrase gives for a record: its verifier and the MAC key. The
// derivation runs the record's key derivation once, with its salt and count.
class TCheckKeys {
 public:
  TCheckKeys(const TCheckRecord& record, std::string_view passphrase);

  const TCheckValue& Verifier() const noexcept { return verifier_; }
  // True when the record was made with this passphrase; takes the same time
  // wherever the verifiers differ.
  bool Verifies(const TCheckRecord& record) const noexcept;

 private:
  friend class TCheckMac;
  TCheckValue verifier_{};
  TSecureBytes macKey_;
};

// The MAC of a coded file, fed its bytes in any pieces as they are written
// (encrypting) or read (decrypting). It starts with the record's parameters.
class TCheckMac {
 public:
  TCheckMac(const TCheckKeys& keys, const TCheckRecord& record);

  void Feed(const void* data, std::int64_t size) { mac_.Feed(data, size); }
  TCheckValue Finish();

 private:
  THMAC mac_;
};

// The name of the record that belongs beside the coded file Coded.
std::string CheckRecordBeside(const std::string& coded);

// The record beside the coded file Coded (CheckRecordBeside), read
// and checked; none when there is no such file. One that cannot be read or
// is not a valid record raises (EProtection, ECheckRecord).
std::optional<TCheckRecord> ReadRecordBeside(const std::string& coded);

// Raises unless Cipher codes as Record says: ECheckFailed "CODEDNAME was
// encrypted with Gost (its check record says so), not with Twofish" (or "in
// cbc mode ..., not in cts mode", "with the key setup hash SHA1 ..., not
// with MD5"), ECheckRecord naming RecordName for a record that names a
// class this version lacks. Cipher's key-setup hash is the one InitKey used.
void RequireRecordedCoding(const TCheckRecord& record, const TCipher& cipher, std::string_view codedName,
                           std::string_view recordName);

// Raises ECheckFailed "wrong passphrase for CodedName (its check record says
// so)" unless Keys were derived from the passphrase the record was made with.
void RequireVerified(const TCheckRecord& record, const TCheckKeys& keys, std::string_view codedName);

// True when the bytes of Coded, read from its start to its end, are the
// ones Record was made for. Looks for a cancellation between reads.
bool CodedFileMatches(const TCheckRecord& record, const TCheckKeys& keys, TFileStream& coded);

// Follows an encryption and writes its check record: the MAC takes the
// coded bytes as they are written, and once the last is coded the record is
// written as a temporary copy beside the output (with the permissions an
// output gets), put in place right after the output. A record that cannot be
// written fails the run before the output changes.
class TCheckRecordWriter : public TRunWatch {
 public:
  // Record comes from NewCheckRecord for the coding about to run; its
  // verifier is set here, from Passphrase.
  TCheckRecordWriter(TCheckRecord record, std::string_view passphrase, std::string recordName);
  ~TCheckRecordWriter() override;

  void Starting(TFileStream& source, bool direct) override;
  void DestWritten(const std::uint8_t* data, std::int64_t size) override { mac_.Feed(data, size); }
  void Coded() override;
  void Committed() override;

  // The record as written, once the run is coded.
  const TCheckRecord& Record() const noexcept { return record_; }

 private:
  TCheckRecord record_;
  TCheckKeys keys_;
  TCheckMac mac_;
  std::string recordName_;
  const TFileStream* source_ = nullptr;
  std::unique_ptr<TOutputFile> recordFile_;
};

// Follows a decryption that a check record allows: the MAC takes the coded
// bytes as they are read, and when the last is decoded a MAC that is not the
// record's refuses the run, so that the output is left unchanged. Where the
// output is written directly, the whole input is checked before anything is
// written, when it is a file that can be read twice (opened by name).
class TCheckRecordCheck : public TRunWatch {
 public:
  // Derives the keys of Record from Passphrase and raises ECheckFailed (see
  // RequireVerified) when it is not the record's. CodedName and OutputName
  // name the two files in messages.
  TCheckRecordCheck(TCheckRecord record, std::string_view passphrase, std::string codedName, std::string outputName);

  void Starting(TFileStream& source, bool direct) override;
  void SourceRead(const std::uint8_t* data, std::int64_t size) override { mac_.Feed(data, size); }
  void Coded() override;

  const TCheckRecord& Record() const noexcept { return record_; }

 private:
  [[noreturn]] void Refuse(bool outputUnchanged) const;

  TCheckRecord record_;
  TCheckKeys keys_;
  TCheckMac mac_;
  std::string codedName_;
  std::string outputName_;
  bool direct_ = false;
};

}  // namespace vexo

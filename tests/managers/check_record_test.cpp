// The check record: its text both ways, every refusal of the parser with its
// message, the keys a passphrase gives (pinned against OpenSSL's PBKDF2 and
// HMAC, so records written by one version verify in the next), the MAC of
// the coded bytes and the calibration of the iteration count.
#include "managers/check_record.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/options.h"
#include "support/hex.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

using testing::Hex;

// A small count keeps the derivations quick; the text and the checks do not
// depend on it.
constexpr std::uint32_t FewIterations = 1000;

// The record that SampleText spells out; the two must change together. The salt bytes run from f0
// to ff, the verifier from 00 to 13 and the MAC from a0 to b3, so a shifted, swapped or dropped
// byte shows in the text.
TCheckRecord SampleRecord() {
  TCheckRecord record;
  record.Algorithm = "Cast 128";
  record.Mode = cmOFB;
  record.HashName = "SHA1";
  for (std::size_t i = 0; i < record.Salt.size(); ++i) record.Salt[i] = static_cast<std::uint8_t>(0xf0 + i);
  record.Iterations = 123456;
  // One loop fills both fields, which relies on Mac being as long as Verifier, 20 bytes each.
  for (std::size_t i = 0; i < record.Verifier.size(); ++i) {
    record.Verifier[i] = static_cast<std::uint8_t>(i);
    record.Mac[i] = static_cast<std::uint8_t>(0xa0 + i);
  }
  return record;
}

const std::string SampleText =
    "vexo check record 1\n"
    "algorithm: Cast 128\n"
    "mode: ofb\n"
    "hash: SHA1\n"
    "salt: f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff\n"
    "kdf: PBKDF2-HMAC-SHA1\n"
    "iterations: 123456\n"
    "verifier: 000102030405060708090a0b0c0d0e0f10111213\n"
    "mac: a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3\n";

// Returns the parser's message, or "(parsed)" when the text was accepted, so a missing refusal
// fails the comparison instead of passing unseen. Other exception types are not caught and fail
// the test that called it.
std::string MessageOf(std::string_view text) {
  try {
    TCheckRecord::Parse(text, "report.vx.vxcheck");
  } catch (const ECheckRecord& e) {
    return e.what();
  }
  return "(parsed)";
}

// SampleText with the line that begins with Start replaced by Line (no
// line: removed).
std::string WithLine(const std::string& start, const std::string& line) {
  std::string text = SampleText;
  // Takes the first occurrence anywhere in the text, not just at the start of a line, so Start
  // must be a string that first appears where its line begins. If it is absent, replace throws
  // std::out_of_range.
  const std::size_t at = text.find(start);
  // One past the line feed, so the replaced range holds the whole line and a removal leaves no
  // empty line behind.
  const std::size_t end = text.find('\n', at) + 1;
  text.replace(at, end - at, line.empty() ? "" : line + "\n");
  return text;
}

TEST(CheckRecordTest, WritesItsTextAndParsesItBack) {
  const TCheckRecord record = SampleRecord();
  EXPECT_EQ(record.Write(), SampleText);
  EXPECT_EQ(TCheckRecord::Parse(SampleText, "r"), record);
  // The parameters are the text up to the verifier line. The MAC is taken over them, so they can
  // hold neither the verifier nor the MAC itself.
  EXPECT_EQ(record.ParametersText(), SampleText.substr(0, SampleText.find("verifier:")));

  // An empty hash name (the cipher's default) and every mode round-trip;
  // hexadecimal in capitals reads as well.
  TCheckRecord plain = SampleRecord();
  plain.HashName.clear();
  // Relies on the modes from cmCTS to cmECB being consecutive values. cmCTSMAC lies outside this
  // range and is refused by Write, as a later test checks.
  for (std::uint8_t mode = cmCTS; mode <= cmECB; ++mode) {
    plain.Mode = static_cast<TCipherMode>(mode);
    const std::string text = plain.Write();
    // An empty value is written with no blank after the colon, because the parser refuses a blank
    // at the end of a value.
    EXPECT_NE(text.find("\nhash:\n"), std::string::npos) << text;
    EXPECT_EQ(TCheckRecord::Parse(text, "r"), plain);
  }
  EXPECT_EQ(TCheckRecord::Parse(WithLine("salt:", "salt: F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF"), "r"), record);

  // The lines in another order give the same record.
  std::string reordered = WithLine("mac:", "");
  reordered.insert(reordered.find("algorithm:"), "mac: a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3\n");
  EXPECT_EQ(TCheckRecord::Parse(reordered, "r"), record);
}

// The bounds themselves are accepted: a record of exactly the largest size,
// the least and the greatest iteration count.
TEST(CheckRecordTest, AcceptsTheBounds) {
  TCheckRecord record = SampleRecord();
  // The blank and the run of x add exactly what is missing: 1 + (4096 - size - 1) brings the text
  // to 4096 bytes. The blank is inside the name, where it is allowed, and not at its end.
  record.Algorithm += ' ' + std::string(CheckRecordMaxSize - SampleText.size() - 1, 'x');
  ASSERT_EQ(record.Write().size(), CheckRecordMaxSize);
  EXPECT_EQ(TCheckRecord::Parse(record.Write(), "r"), record);
  // The parser's lower bound is 1, not CheckRecordMinIterations, which is the floor for calibrated
  // counts.
  for (std::uint32_t count : {1u, CheckRecordMaxIterations}) {
    record = SampleRecord();
    record.Iterations = count;
    EXPECT_EQ(TCheckRecord::Parse(record.Write(), "r"), record);
  }
}

// The modes are the ones vexo-cli offers, in the same order.
TEST(CheckRecordTest, ModeNamesAreVexoCliS) {
  // An ASSERT, because the loop would read past the shorter array if the sizes differed.
  ASSERT_EQ(std::size(CheckRecordModeNames), std::size(cli::ModeNames));
  for (std::size_t i = 0; i < std::size(cli::ModeNames); ++i) EXPECT_EQ(CheckRecordModeNames[i], cli::ModeNames[i]);
}

// Each text breaks one rule, or several to show which check comes first. The oversized text is
// 4097 bytes and also lacks its last line feed, yet it is refused for its size. The half text
// lacks whole fields but is reported as truncated. A lone "\r\n" is refused for its character
// before its missing version line is considered. With several fields absent, the algorithm is
// named first. Version 01 is refused although its value is one.
TEST(CheckRecordTest, RefusesWhatIsNotAWholeWellFormedRecord) {
  // The name comes from the one MessageOf passes. Texts without a proper version line, or with
  // another version, get messages of their own without this prefix, as they are not damaged
  // records of version 1.
  const std::string bad = "report.vx.vxcheck is not a valid check record: ";
  const struct {
    std::string Text, Message;
  } cases[] = {
      {"", bad + "it is empty"},
      {SampleText + std::string(CheckRecordMaxSize - SampleText.size() + 1, 'x'),
       bad + "it is larger than 4096 bytes"},
      {SampleText.substr(0, SampleText.size() - 1), bad + "it is truncated (its last line has no line feed)"},
      {SampleText.substr(0, SampleText.size() / 2), bad + "it is truncated (its last line has no line feed)"},
      {WithLine("mac:", ""), bad + "it has no \"mac\" line"},
      {WithLine("algorithm:", ""), bad + "it has no \"algorithm\" line"},
      {"vexo check record 1\n", bad + "it has no \"algorithm\" line"},
      {"#!/bin/sh\nrm -rf /\n", "report.vx.vxcheck is not a check record"},
      {WithLine("vexo", "vexo check record"), "report.vx.vxcheck is not a check record"},
      {WithLine("vexo", "vexo check record one"), "report.vx.vxcheck is not a check record"},
      {WithLine("vexo", "vexo check record 2"),
       "report.vx.vxcheck is a check record of version 2; this version of vexo reads version 1 only"},
      {WithLine("vexo", "vexo check record 01"),
       "report.vx.vxcheck is a check record of version 01; this version of vexo reads version 1 only"},
      {SampleText + "salt: 00000000000000000000000000000000\n", bad + "line 10 repeats the field \"salt\""},
      {WithLine("hash:", "colour: blue"), bad + "line 4 has an unknown field \"colour\""},
      {WithLine("hash:", "Hash: SHA1"), bad + "line 4 has an unknown field \"Hash\""},
      {WithLine("hash:", ""), bad + "it has no \"hash\" line"},
      {WithLine("mode:", ""), bad + "it has no \"mode\" line"},
      {WithLine("salt:", "salt: f0f1f2f3f4f5f6f7f8f9fafbfcfdfe"), bad + "line 5 has a salt that is not 32 hexadecimal digits"},
      {WithLine("salt:", "salt: f0f1f2f3f4f5f6f7f8f9fafbfcfdfeffaa"), bad + "line 5 has a salt that is not 32 hexadecimal digits"},
      {WithLine("salt:", "salt: g0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"), bad + "line 5 has a salt that is not 32 hexadecimal digits"},
      {WithLine("salt:", "salt: f0f1f2f3f4f5f6f7 f8f9fafbfcfdfeff"), bad + "line 5 has a salt that is not 32 hexadecimal digits"},
      {WithLine("verifier:", "verifier: 0x0102030405060708090a0b0c0d0e0f1011121314"),
       bad + "line 8 has a verifier that is not 40 hexadecimal digits"},
      {WithLine("mac:", "mac: "), bad + "line 9 has a blank at the start or end of its value"},
      {WithLine("mac:", "mac:"), bad + "line 9 has a MAC that is not 40 hexadecimal digits"},
      {WithLine("iterations:", "iterations: 0"), bad + "line 7 has an iteration count that is not from 1 to 100000000"},
      {WithLine("iterations:", "iterations: 100000001"),
       bad + "line 7 has an iteration count that is not from 1 to 100000000"},
      {WithLine("iterations:", "iterations: 99999999999999999999"),
       bad + "line 7 has an iteration count that is not from 1 to 100000000"},
      {WithLine("iterations:", "iterations: -5"), bad + "line 7 has an iteration count that is not from 1 to 100000000"},
      {WithLine("iterations:", "iterations: 12a"), bad + "line 7 has an iteration count that is not from 1 to 100000000"},
      {WithLine("mode:", "mode: xts"), bad + "line 3 has an unknown mode"},
      {WithLine("mode:", "mode: CTS"), bad + "line 3 has an unknown mode"},
      {WithLine("kdf:", "kdf: scrypt"), bad + "line 6 has an unknown key derivation"},
      {WithLine("algorithm:", "algorithm:"), bad + "line 2 names no algorithm"},
      {WithLine("algorithm:", "algorithm:Gost"), bad + "line 2 is not a \"name: value\" line"},
      {WithLine("algorithm:", "algorithm  Gost"), bad + "line 2 is not a \"name: value\" line"},
      {WithLine("algorithm:", "algorithm:  Gost"), bad + "line 2 has a blank at the start or end of its value"},
      {WithLine("algorithm:", "algorithm: Gost "), bad + "line 2 has a blank at the start or end of its value"},
      {WithLine("algorithm:", ""), bad + "it has no \"algorithm\" line"},
      {WithLine("hash:", "\nhash: SHA1"), bad + "line 4 is empty"},
      {WithLine("hash:", "hash: SHA1\r"), bad + "line 4 holds a character that is not printable ASCII"},
      {WithLine("hash:", "hash: SH\tA1"), bad + "line 4 holds a character that is not printable ASCII"},
      {WithLine("hash:", std::string("hash: SH\0A1", 11)), bad + "line 4 holds a character that is not printable ASCII"},
      {WithLine("hash:", "hash: R\xc3\xa9sum\xc3\xa9"), bad + "line 4 holds a character that is not printable ASCII"},
      {"\r\n", bad + "line 1 holds a character that is not printable ASCII"},
  };
  // The text is printed on failure, as the messages alone do not tell similar cases apart.
  for (const auto& c : cases) EXPECT_EQ(MessageOf(c.Text), c.Message) << c.Text;
}

// A record that its text would not give back is not written.
TEST(CheckRecordTest, RefusesToWriteWhatItCouldNotReadBack) {
  // Changes a caller could make to the public fields. The one with a line feed in the algorithm
  // matters most: written as it stands, "Gost\nmac: 00" would put a second field into the text.
  const std::vector<void (*)(TCheckRecord&)> changes = {
      [](TCheckRecord& r) { r.Algorithm.clear(); },
      [](TCheckRecord& r) { r.Algorithm = " Gost"; },
      [](TCheckRecord& r) { r.Algorithm = "Gost\nmac: 00"; },
      [](TCheckRecord& r) { r.HashName = "SHA1 "; },
      [](TCheckRecord& r) { r.HashName = "R\xc3\xa9"; },
      [](TCheckRecord& r) { r.Mode = cmCTSMAC; },
      [](TCheckRecord& r) { r.Iterations = 0; },
      [](TCheckRecord& r) { r.Iterations = CheckRecordMaxIterations + 1; },
      [](TCheckRecord& r) { r.Kdf = "PBKDF2-HMAC-RIPEMD160"; },
      [](TCheckRecord& r) { r.Version = 2; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // A fresh record for each change; otherwise the first bad field would make every later Write
    // throw and hide a check that is not there.
    TCheckRecord record = SampleRecord();
    changes[i](record);
    EXPECT_THROW(record.Write(), ECheckRecord) << "change " << i;
  }
}

TEST(CheckRecordTest, ReadsAFileAndRefusesAnOversizedOne) {
  testing::TempDir dir;
  testing::WriteTextFile(dir / "a.vxcheck", SampleText);
  EXPECT_EQ(TCheckRecord::Read(dir / "a.vxcheck", "a.vxcheck"), SampleRecord());
  // Over a mebibyte, and the surplus is empty lines, which would be refused on their own account.
  // The message expected below shows that the size is what decides.
  testing::WriteTextFile(dir / "big.vxcheck", SampleText + std::string(1 << 20, '\n'));
  try {
    TCheckRecord::Read(dir / "big.vxcheck", "big.vxcheck");
    // Without this, a Read that returned normally would let the test pass, because the only other
    // check is in the handler.
    ADD_FAILURE() << "an oversized record was read";
  } catch (const ECheckRecord& e) {
    EXPECT_STREQ(e.what(), "big.vxcheck is not a valid check record: it is larger than 4096 bytes");
  }
  EXPECT_THROW(TCheckRecord::Read(dir / "missing.vxcheck", "missing.vxcheck"), EProtection);
}

// Two records made from the same choices must differ in their salt, so equal passphrases do not
// give equal keys. With 16 drawn bytes a chance match is negligible. An empty hash name is a valid
// choice, meaning the cipher's default, while an empty algorithm or a count of zero is refused.
TEST(CheckRecordTest, NewRecordsKeepTheChoicesAndDrawTheirOwnSalt) {
  const TCheckRecord a = NewCheckRecord("Gost", cmCBC, "", FewIterations);
  const TCheckRecord b = NewCheckRecord("Gost", cmCBC, "", FewIterations);
  EXPECT_EQ(a.Algorithm, "Gost");
  EXPECT_EQ(a.Mode, cmCBC);
  EXPECT_EQ(a.HashName, "");
  EXPECT_EQ(a.Iterations, FewIterations);
  EXPECT_EQ(a.Kdf, "PBKDF2-HMAC-SHA1");
  EXPECT_NE(a.Salt, b.Salt);
  EXPECT_NE(a.Salt, TCheckSalt{});
  EXPECT_THROW(NewCheckRecord("", cmCBC, "", FewIterations), ECheckRecord);
  EXPECT_THROW(NewCheckRecord("Gost", cmCBC, "", 0), ECheckRecord);
}

// The keys come from the passphrase with the record's salt and iteration count. Verifies then
// compares the verifier derived from them with the one stored in the record.
TEST(CheckKeysTest, VerifierTellsTheRightPassphraseFromAWrongOne) {
  TCheckRecord record = NewCheckRecord("Twofish", cmCTS, "", FewIterations);
  const TCheckKeys keys(record, "pass phrase");
  // A new record does not hold its verifier yet: the keys need its salt and count first, and the
  // verifier is filled in from them afterwards.
  record.Verifier = keys.Verifier();
  EXPECT_TRUE(TCheckKeys(record, "pass phrase").Verifies(record));
  // Near misses: the case of the last letter, a trailing blank, nothing, and a prefix. They would
  // verify if the passphrase were trimmed, folded or cut short.
  for (const char* wrong : {"pass phrasE", "pass phrase ", "", "pass"})
    EXPECT_FALSE(TCheckKeys(record, wrong).Verifies(record)) << wrong;
  // One bit is flipped in each byte in turn, so a comparison that skipped or stopped before any of
  // the 20 bytes would be found.
  for (std::size_t i = 0; i < record.Verifier.size(); ++i) {
    TCheckRecord damaged = record;
    damaged.Verifier[i] ^= 0x01;
    EXPECT_FALSE(keys.Verifies(damaged)) << "byte " << i;
  }

  // Another salt or count gives another verifier for the same passphrase.
  TCheckRecord salted = record;
  // The last salt byte, so a derivation that used only the front of the salt would fail here.
  salted.Salt[15] ^= 1;
  EXPECT_FALSE(TCheckKeys(salted, "pass phrase").Verifies(salted));
  TCheckRecord counted = record;
  counted.Iterations += 1;
  EXPECT_FALSE(TCheckKeys(counted, "pass phrase").Verifies(counted));
  // The coding choices are not part of the verifier; they are part of the MAC.
  TCheckRecord moded = record;
  moded.Mode = cmECB;
  EXPECT_TRUE(TCheckKeys(moded, "pass phrase").Verifies(moded));
}

// The MAC runs over the record's parameter text and then the coded bytes. The result must depend
// on those bytes alone and not on how they were divided among the calls to Feed.
TEST(CheckMacTest, CoversTheParametersAndTheCodedBytesInAnyPieces) {
  TCheckRecord record = NewCheckRecord("Blowfish", cmCFB, "Tiger", FewIterations);
  const TCheckKeys keys(record, "secret");
  std::vector<std::uint8_t> coded = testing::Pattern(10000);
  const std::string codedText(coded.begin(), coded.end());

  TCheckMac whole(keys, record);
  whole.Feed(coded.data(), static_cast<std::int64_t>(coded.size()));
  const TCheckValue one = whole.Finish();

  // A fixed seed: std::mt19937 gives the same sequence everywhere, so a failing cut can be
  // repeated.
  std::mt19937 random(23);
  for (int cut = 0; cut < 5; ++cut) {
    TCheckMac pieces(keys, record);
    for (std::size_t at = 0; at < coded.size();) {
      // The remainder may be 0, so empty pieces are fed as well; they leave the position where it
      // is and the next draw goes on. The minimum keeps the last piece inside the buffer.
      const std::size_t n = std::min<std::size_t>(random() % 5000, coded.size() - at);
      pieces.Feed(coded.data() + at, static_cast<std::int64_t>(n));
      at += n;
    }
    EXPECT_EQ(pieces.Finish(), one);
  }
  // Storing the MAC does not alter what later MACs are taken over, because the parameter text ends
  // before the verifier and MAC lines.
  record.Mac = one;
  EXPECT_TRUE(record.MacMatches(one));
  for (std::size_t i = 0; i < one.size(); ++i) {
    TCheckValue wrong = one;
    wrong[i] ^= 0x01;
    EXPECT_FALSE(record.MacMatches(wrong)) << "byte " << i;
  }

  // A flipped byte, a byte less, another mode or algorithm in the record:
  // the MAC no longer matches.
  const auto macOf = [&](const TCheckRecord& r, const std::vector<std::uint8_t>& bytes) {
    TCheckMac mac(keys, r);
    mac.Feed(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return mac.Finish();
  };
  std::vector<std::uint8_t> flipped = coded;
  flipped[4321] ^= 0x10;
  EXPECT_FALSE(record.MacMatches(macOf(record, flipped)));
  // Only the last byte is missing, so the length of the coded data is covered too.
  EXPECT_FALSE(record.MacMatches(macOf(record, std::vector<std::uint8_t>(coded.begin(), coded.end() - 1))));
  TCheckRecord other = record;
  other.Mode = cmOFB;
  EXPECT_FALSE(record.MacMatches(macOf(other, coded)));
  other = record;
  other.Algorithm = "Gost";
  EXPECT_FALSE(record.MacMatches(macOf(other, coded)));
  other = record;
  // Going from "Tiger" to the cipher's default changes the hash line, and with it the MAC.
  other.HashName = "";
  EXPECT_FALSE(record.MacMatches(macOf(other, coded)));
}

TEST(CheckIterationsTest, ScaleToTheTargetWithinTheBounds) {
  // The count is scaled by target over elapsed time: 20000 * 0.1 / 0.002 = 1000000. Twice the time
  // gives half the count.
  EXPECT_EQ(ScaledCheckIterations(20000, 0.002, 0.1), 1000000u);
  EXPECT_EQ(ScaledCheckIterations(20000, 0.004, 0.1), 500000u);
  EXPECT_EQ(ScaledCheckIterations(20000, 0.1, 0.1), CheckRecordMinIterations);   // a slow machine: the floor
  EXPECT_EQ(ScaledCheckIterations(20000, 1e-9, 0.1), CheckRecordMaxIterations);  // a clock that barely moved
  // No time measured at all must give the upper bound, not a division by zero. The line above
  // would come to 2000000000000, which does not fit 32 bits, so the limit has to apply before the
  // conversion.
  EXPECT_EQ(ScaledCheckIterations(20000, 0, 0.1), CheckRecordMaxIterations);
  // A real measurement depends on the machine and its load, so only the bounds can be checked.
  const std::uint32_t measured = CalibrateCheckIterations();
  EXPECT_GE(measured, CheckRecordMinIterations);
  EXPECT_LE(measured, CheckRecordMaxIterations);
}

}  // namespace
}  // namespace vexo

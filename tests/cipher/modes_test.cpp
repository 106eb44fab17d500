/*
 * Pins what Blowfish does in each cipher mode, by a table of fixed results and by rules on
 * splitting, tails and whole runs. One function supplies the ciphers, newly keyed so that F equals
 * V. EncodeData and DecodeData carry F on from call to call and no test calls Reset, so a new
 * cipher is taken wherever coding must start over. The MAC modes leave their result in F alone,
 * and the tests read it there. ProcessBuffer runs differ by action in what they leave in F.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "cipher_test_util.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

using testing::FeedbackHex;

TRef<TCipher> Blowfish(TCipherMode mode) { return testing::KeyedByClassName(TCipher_Blowfish::StaticClass(), mode); }

struct ModeCase {
  TCipherMode mode;
  const char* output;    // 29 bytes; for cmECB the 24 bytes of whole blocks
  const char* feedback;  // F after the call
};

// The first 29 bytes of the test pattern in one call, Blowfish keyed with its
// class name (so V = F = e17c0e1308745001 at the start).
constexpr const char* Input = "3044ed6e45a496f5f635a2eb3d1a5dd6cb1d09822dbdf560c2b858a191";
// Each MAC row has the feedback of the mode it is built on, and its output is the input, since the
// call works in place and writes nothing. The cmCFB feedback is simply the last eight bytes of its
// output, 84d8fba886d0b943, though they straddle a block boundary.
constexpr ModeCase ModeCases[] = {
    {cmCTS, "1971cacd2b9c8529da8147b7ebce16c6910e1dc840123e35b48bdc2c68", "c5b11a2c7184784f"},
    {cmCBC, "1971cacd2b9c8529ff0938c92ac3f027fff2311ce562b128b9a5de7d9f", "84efb7c0eb629a49"},
    {cmCFB, "bb1c197f555b63a2be6364e20c0094cb49ac69362984d8fba886d0b943", "84d8fba886d0b943"},
    {cmOFB, "bb2333043c97ca1fd73851fbc946c93c095f4049f2f4683a2106d19fcb", "499d5ae3be893e5a"},
    {cmECB, "e21f9386bc59bec86497178e118c7ec9d5dc10ceed13208c", "e17c0e1308745001"},
    {cmCTSMAC, Input, "c5b11a2c7184784f"},
    {cmCBCMAC, Input, "84efb7c0eb629a49"},
    {cmCFBMAC, Input, "84d8fba886d0b943"},
};

// GoogleTest finds this by argument lookup and uses it to name a failing case; without it the raw
// bytes of the struct would be printed.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << "mode " << static_cast<int>(c.mode); }

class Modes : public ::testing::TestWithParam<ModeCase> {};

// The mode converts to its number, which gives names such as Mode0: GoogleTest wants them unique
// and free of punctuation.
INSTANTIATE_TEST_SUITE_P(All, Modes, ::testing::ValuesIn(ModeCases),
                         [](const auto& test) { return "Mode" + std::to_string(test.param.mode); });

TEST_P(Modes, ReproduceTheTableAndDecryptBack) {
  const ModeCase& c = GetParam();
  const Bytes input = testing::TestPatternBytes(29);
  auto cipher = Blowfish(c.mode);
  ASSERT_EQ(FeedbackHex(*cipher), "e17c0e1308745001");
  Bytes output = input;
  cipher->EncodeData(output.data(), output.data(), 29);
  const std::string expected = c.output;
  // Only as many digits as the table holds are compared, so the five-byte tail of cmECB is not
  // checked here; a test of its own below covers it.
  EXPECT_EQ(Hex(output).substr(0, expected.size()), expected);
  EXPECT_EQ(FeedbackHex(*cipher), c.feedback);

  // The MAC modes never write Dest.
  if (c.mode >= cmCTSMAC) {
    // The call above was in place and could not tell an unwritten Dest from a copied input; a
    // separate buffer filled with 0xEE can.
    Bytes untouched(29, 0xEE);
    Blowfish(c.mode)->EncodeData(input.data(), untouched.data(), 29);
    EXPECT_EQ(untouched, Bytes(29, 0xEE));
  }

  // A freshly keyed cipher restores the input, in place and into another buffer.
  Bytes inPlace = output;
  Blowfish(c.mode)->DecodeData(inPlace.data(), inPlace.data(), 29);
  EXPECT_EQ(inPlace, input);
  Bytes separate(29);
  auto decoder = Blowfish(c.mode);
  decoder->DecodeData(output.data(), separate.data(), 29);
  // In a MAC mode the separate buffer is never written and keeps its zeros, so only the writing
  // modes can be compared with the input.
  if (c.mode < cmCTSMAC) {
    EXPECT_EQ(separate, input);
  }
  // Decrypting leaves the F that encrypting left: both feed back the ciphertext.
  EXPECT_EQ(FeedbackHex(*decoder), c.feedback);
}

TEST_P(Modes, CodeNothingForAnEmptyCall) {
  auto cipher = Blowfish(GetParam().mode);
  Bytes data = testing::TestPatternBytes(13);
  // These 13 bytes first move F away from V in every mode but cmECB, so an empty call that put the
  // register back would be noticed.
  cipher->EncodeData(data.data(), data.data(), 13);
  const std::string feedback = FeedbackHex(*cipher);
  Bytes empty(4, 0x11);
  cipher->EncodeData(empty.data(), empty.data(), 0);
  cipher->DecodeData(empty.data(), empty.data(), 0);
  EXPECT_EQ(FeedbackHex(*cipher), feedback);
  EXPECT_EQ(empty, Bytes(4, 0x11));
}

TEST(Modes, CtsBlocksMatchTheKnownAnswer) {
  Bytes output(29);
  Blowfish(cmCTS)->EncodeData(TestPattern.data(), output.data(), 29);
  // The 29 bytes hold three whole blocks, 24 bytes or 48 digits; the remaining five are coded as a
  // tail, while the known answer has a full fourth block there.
  EXPECT_EQ(Hex(output).substr(0, 48), Hex(TCipher_Blowfish::StaticClass().KnownAnswer, 24));
}

// Encrypts 40 bytes in calls of the given sizes with one cipher.
Bytes EncryptInCalls(TCipherMode mode, std::initializer_list<std::int64_t> calls) {
  // The sizes in calls must not add up to more than these 40 bytes, as nothing checks them against
  // the buffer.
  Bytes data = testing::Pattern(40, 9);
  auto cipher = Blowfish(mode);
  std::int64_t at = 0;
  for (std::int64_t n : calls) {
    cipher->EncodeData(data.data() + at, data.data() + at, n);
    at += n;
  }
  return data;
}

TEST(Modes, BlockModesContinueAcrossCallsOnlyAfterWholeBlocks) {
  for (TCipherMode mode : {cmCTS, cmCBC}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const Bytes whole = EncryptInCalls(mode, {40});
    EXPECT_EQ(EncryptInCalls(mode, {16, 24}), whole);
    EXPECT_EQ(EncryptInCalls(mode, {8, 8, 8, 16}), whole);
    // Each call cuts its blocks from its own start: the first codes bytes 0 to 15 as blocks and 16
    // to 19 as a tail, and the second has blocks at 20 and 28 where the single call has them at
    // 16, 24 and 32.
    const Bytes split = EncryptInCalls(mode, {20, 20});
    EXPECT_NE(split, whole);
    // The first call's whole blocks are unaffected; its tail and what follows differ.
    EXPECT_EQ(Bytes(split.begin(), split.begin() + 16), Bytes(whole.begin(), whole.begin() + 16));
  }
}

TEST(Modes, ByteModesGiveTheSameResultForAnySplit) {
  for (TCipherMode mode : {cmCFB, cmOFB}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const Bytes whole = EncryptInCalls(mode, {40});
    // The first list names its type so that the element type can be deduced for the others. The
    // last one puts an empty call in mid-block, which must not disturb the stream.
    for (auto calls : {std::initializer_list<std::int64_t>{20, 20}, {1, 39}, {7, 5, 28}, {13, 0, 27}})
      EXPECT_EQ(EncryptInCalls(mode, calls), whole);
  }
}

TEST(Modes, CfbMacIsTheFeedbackOfCfbForAnySplit) {
  const Bytes data = testing::Pattern(37, 4);
  auto cfb = Blowfish(cmCFB);
  Bytes scratch = data;
  cfb->EncodeData(scratch.data(), scratch.data(), 37);
  auto mac = Blowfish(cmCFBMAC);
  // In a MAC mode both directions read the source as the text to be summed, so encoding ten bytes
  // and decoding the other 27 makes one MAC. The cut at ten falls inside the second block.
  mac->EncodeData(data.data(), scratch.data(), 10);
  mac->DecodeData(data.data() + 10, scratch.data(), 27);
  EXPECT_EQ(FeedbackHex(*mac), FeedbackHex(*cfb));
}

TEST(Modes, BlockMacsIgnoreTheBytesOfATrailingPartialBlock) {
  for (TCipherMode mode : {cmCTSMAC, cmCBCMAC}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Bytes a = testing::Pattern(21, 5), b = a;
    // Of 21 bytes, 0 to 15 are two whole blocks and 16 to 20 the tail, so both changed bytes lie
    // in the tail.
    b[20] ^= 0xFF;
    b[17] ^= 0x01;
    auto first = Blowfish(mode), second = Blowfish(mode);
    first->EncodeData(a.data(), a.data(), 21);
    second->EncodeData(b.data(), b.data(), 21);
    EXPECT_EQ(FeedbackHex(*first), FeedbackHex(*second));
    b[15] ^= 0x01;  // a byte of a whole block does count
    auto third = Blowfish(mode);
    third->EncodeData(b.data(), b.data(), 21);
    EXPECT_NE(FeedbackHex(*third), FeedbackHex(*first));
  }
}

TEST(Modes, EcbTailIsCodedWithTheKeyStreamAndLeavesTheFeedbackAlone) {
  auto cipher = Blowfish(cmECB);
  const Bytes input = testing::TestPatternBytes(29);
  Bytes data = input;
  cipher->EncodeData(data.data(), data.data(), 29);
  EXPECT_EQ(FeedbackHex(*cipher), "e17c0e1308745001");
  // The tail is the input xor E(F), with F = V throughout.
  auto ecb = Blowfish(cmECB);
  Bytes stream(8);
  // V is copied out first because the next call codes in place and must not overwrite the cipher's
  // own register.
  std::copy(ecb->Vector(), ecb->Vector() + 8, stream.begin());
  ecb->EncodeData(stream.data(), stream.data(), 8);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(data[24 + i], input[24 + i] ^ stream[i]) << i;
  // Later calls find the same F, so tails of separate calls decrypt alike.
  cipher->DecodeData(data.data(), data.data(), 29);
  EXPECT_EQ(data, input);
}

TEST(Modes, ModesAboveSevenCodeNothing) {
  for (int value : {8, 9, 255}) {
    auto cipher = Blowfish(static_cast<TCipherMode>(value));
    Bytes data = testing::TestPatternBytes(), out(32, 0x33);
    cipher->EncodeData(data.data(), out.data(), 32);
    cipher->DecodeData(data.data(), data.data(), 32);
    EXPECT_EQ(out, Bytes(32, 0x33));
    EXPECT_EQ(data, testing::TestPatternBytes());
    EXPECT_EQ(FeedbackHex(*cipher), "e17c0e1308745001");
  }
}

// Sizes across the grouping of whole-block decryption (64 blocks) and with tails.
TEST(Modes, LongDataRoundTripsInEveryWritingMode) {
  for (TCipherMode mode : {cmCTS, cmCBC, cmCFB, cmOFB, cmECB}) {
    // With blocks of 8 bytes, 512 is exactly one group of 64; 511 falls a byte short and has a
    // tail of seven, 520 is one block over, and 1029 is two groups and a tail of five.
    for (std::int64_t size : {1, 8, 511, 512, 520, 1029, 4096}) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(size));
      const Bytes plain = testing::Pattern(static_cast<std::size_t>(size), 11);
      Bytes coded(plain.size()), back(plain.size());
      Blowfish(mode)->EncodeData(plain.data(), coded.data(), size);
      // A single byte may by chance be coded to itself, so a difference is asked for only from a
      // whole block upwards.
      if (size >= 8) {
        EXPECT_NE(coded, plain);
      }
      Blowfish(mode)->DecodeData(coded.data(), back.data(), size);
      EXPECT_EQ(back, plain);
    }
  }
}

TEST(Modes, ProcessBufferEncodeThenDecodeRestoresInEveryWritingMode) {
  for (TCipherMode mode : {cmCTS, cmCBC, cmCFB, cmOFB, cmECB}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto cipher = Blowfish(mode);
    const Bytes plain = testing::Pattern(4099, 2);
    Bytes data = plain;
    EXPECT_EQ(cipher->ProcessBuffer(data.data(), SizeOf(data), actEncode), SizeOf(data));
    EXPECT_NE(data, plain);
    EXPECT_EQ(FeedbackHex(*cipher), testing::VectorHex(*cipher));  // the run ends at V
    // No new cipher is needed here: the encoding run has put F back to V, where decoding has to
    // start.
    cipher->ProcessBuffer(data.data(), SizeOf(data), actDecode);
    EXPECT_EQ(data, plain);
  }
}

TEST(Modes, CalcRunsAccumulateTheMacInTheFeedbackRegister) {
  const Bytes data = testing::Pattern(100, 6);
  auto cipher = Blowfish(cmCBCMAC);
  Bytes copy = data;
  cipher->ProcessBuffer(copy.data(), SizeOf(copy), actCalc);
  EXPECT_EQ(copy, data);
  const std::string mac = FeedbackHex(*cipher);
  // The reference is plain cmCBC through EncodeData, which leaves F standing after the call just
  // as an actCalc run does.
  auto cbc = Blowfish(cmCBC);
  cbc->EncodeData(data.data(), copy.data(), SizeOf(data));
  EXPECT_EQ(mac, FeedbackHex(*cbc));
  // A second actCalc run starts from the MAC the first one left.
  copy = data;
  cipher->ProcessBuffer(copy.data(), SizeOf(copy), actCalc);
  cbc->EncodeData(data.data(), copy.data(), SizeOf(data));
  EXPECT_EQ(FeedbackHex(*cipher), FeedbackHex(*cbc));
}

TEST(Modes, EraseRunsStartFromAClockScrambledRegister) {
  auto cipher = Blowfish(cmCTS);
  const Bytes plain = testing::Pattern(64, 8);
  Bytes encoded = plain, erased = plain;
  cipher->ProcessBuffer(encoded.data(), SizeOf(encoded), actEncode);
  cipher->ProcessBuffer(erased.data(), SizeOf(erased), actErase);
  // The bytes of an erase run are not fixed, so the test can only say what they are not: neither
  // the normal encoding nor something that a later decoding run turns back into the text.
  EXPECT_NE(erased, encoded);
  EXPECT_NE(FeedbackHex(*cipher), testing::VectorHex(*cipher));
  cipher->ProcessBuffer(erased.data(), SizeOf(erased), actDecode);
  EXPECT_NE(erased, plain);
}

}  // namespace
}  // namespace vexo

/*
 * Tests TCipher_TEA and its subclass TCipher_TEAN side by side, running the same checks on both
 * through their class records. Fixed answers pin the output, and the remaining tests check the
 * class records, that decoding undoes encoding, and that coding many blocks in one call equals
 * coding them singly. Data is mostly coded in place, with one buffer as both source and
 * destination.
 */
#include "ciphers/tea.h"

#include <gtest/gtest.h>

#include <string>

#include "cipher_test_util.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Tea() { return TCipher_TEA::StaticClass(); }
const TCipherClass& Tean() { return TCipher_TEAN::StaticClass(); }

using testing::EcbOf;
using testing::Keyed;

TEST(Tea, BothClassesReproduceTheirKnownAnswers) {
  const struct {
    const TCipherClass* cls;
    const char* expected;
  } cases[] = {
      {&Tea(), "b7b8aabb264b06f97086b0e4560429ccbf55ea4eef59261819b0037c298ce277"},
      {&Tean(), "cd7ebba2921a4b3be29e62cff71da5df63339429e2367c663ff81af90278bfa1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    testing::ExpectKnownAnswer(*c.cls, c.expected);
    // The cast holds for both classes because TCipher_TEAN derives from TCipher_TEA, and both must
    // report 16 rounds.
    auto cipher = testing::KeyedByClassName(*c.cls);
    EXPECT_EQ(static_cast<TCipher_TEA&>(*cipher).Rounds(), 16);
  }
}

// The classes' own vectors: their round functions and 16 cycles are not
// those of the published TEA and XTEA, whose vectors do not apply.
TEST(Tea, ReproducesTheListedVectorsInBothDirections) {
  const struct {
    const TCipherClass* cls;
    const char *key, *plain, *cipher;
  } cases[] = {
      {&Tea(), "00000000000000000000000000000000", "0000000000000000", "f981f6e650f874f0"},
      {&Tea(), "000102030405060708090a0b0c0d0e0f", "0001020304050607", "60f3baebd23175f7"},
      {&Tean(), "00000000000000000000000000000000", "0000000000000000", "435d239d65c83288"},
      {&Tean(), "000102030405060708090a0b0c0d0e0f", "0001020304050607", "4324a3a4ccdb2cb2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cls->Name) + " " + c.key);
    auto cipher = Keyed(*c.cls, FromHex(c.key));
    Bytes block = FromHex(c.plain);
    cipher->EncodeData(block.data(), block.data(), 8);
    EXPECT_EQ(Hex(block), c.cipher);
    // Decodes the ciphertext that was just checked, in the same buffer, so a failure above usually
    // brings a second one here.
    cipher->DecodeData(block.data(), block.data(), 8);
    EXPECT_EQ(Hex(block), c.plain);
  }
}

TEST(Tea, ExtendedClassSharesTheContextAndDerivesFromTea) {
  for (const TCipherClass* cls : {&Tea(), &Tean()}) {
    SCOPED_TRACE(cls->Name);
    EXPECT_EQ(cls->BlockSize, 8);
    EXPECT_EQ(cls->MaxKeySize(), 16);
    EXPECT_EQ(cls->UserSize, 32);
  }
  // The parent links are what IsObjectOf depends on below: a TEAN object must report its own class
  // and still count as a TEA object.
  EXPECT_EQ(Tea().Parent, &TCipher::StaticClass());
  EXPECT_EQ(Tean().Parent, &Tea());
  auto tean = Tean().Create();
  EXPECT_EQ(&tean->ClassType(), &Tean());
  EXPECT_TRUE(IsObjectOf(tean.get(), Tea()));
}

// 21 blocks: groups of the multi-block decoder and single blocks after them.
TEST(Tea, DecodesWhatItEncodesUnderEveryKeyLength) {
  const Bytes plain = testing::Pattern(8 * 21, 7);
  for (const TCipherClass* cls : {&Tea(), &Tean()}) {
    // Runs through 0, 4, 8, 12 and 16 bytes, from an empty key to a full one. The length also
    // serves as the pattern's second argument.
    for (std::size_t length = 0; length <= 16; length += 4) {
      for (TCipherMode mode : {cmECB, cmCTS, cmCBC}) {
        SCOPED_TRACE(std::string(cls->Name) + " key length " + std::to_string(length));
        testing::ExpectDecodesWhatItEncodes(*cls, testing::Pattern(length, static_cast<std::uint32_t>(length)), mode,
                                            plain);
      }
    }
  }
}

// The multi-block coders give what block-by-block coding gives, in both
// directions: 27 blocks are a group of 16, one of 8 and single blocks.
TEST(Tea, GroupedCodingEqualsSingleBlocks) {
  const Bytes key = testing::Pattern(16, 11);
  // The same bytes are used as input in both directions; decoding needs no real ciphertext, since
  // a block cipher maps any 8-byte block back to some block.
  const Bytes data = testing::Pattern(8 * 27, 12);
  for (const TCipherClass* cls : {&Tea(), &Tean()}) {
    for (bool decode : {false, true}) {
      SCOPED_TRACE(std::string(cls->Name) + (decode ? " decode" : " encode"));
      auto cipher = Keyed(*cls, key);
      // Codes in place, so source and destination overlap completely in the grouped call as well
      // as in the single ones.
      const auto code = [&](std::uint8_t* at, std::int64_t size) {
        decode ? cipher->DecodeData(at, at, size) : cipher->EncodeData(at, at, size);
      };
      Bytes grouped = data, single = data;
      code(grouped.data(), SizeOf(grouped));
      // The second copy goes through the same cipher object in 27 calls of 8 bytes. The results
      // can match only if the grouped call left nothing behind that alters later calls.
      for (std::size_t at = 0; at < single.size(); at += 8) code(single.data() + at, 8);
      EXPECT_EQ(Hex(grouped), Hex(single));
    }
  }
}

}  // namespace
}  // namespace vexo

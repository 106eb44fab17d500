/*
 * Tests the SAFER cipher classes against fixed answers, listed examples and vector files, and
 * checks their rules for round counts, schedule choice and key lengths. Ciphers come by two
 * routes: from a class record such as those in Family, or from Make, which presets a round count
 * before the first key. Either way the object has to be keyed before it codes anything. Tests that
 * cast to TCipher_SAFER do so to read the round count and variant that the key setup settled on.
 */
#include "ciphers/safer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "cipher_test_util.h"
#include "support/temp_dir.h"
#include "support/vector_file.h"

namespace vexo {
namespace {

// A SAFER object given a round count before its first key, as the count a
// new object starts from; Init keeps a count of 4 to 13.
template <class Class>
class WithRounds : public Class {
 public:
  // The count has to be in place before the first Init, which decides whether to keep it. The
  // this-> is required because the base class depends on the template parameter, so a bare rounds_
  // would not be looked up there.
  explicit WithRounds(std::int32_t rounds) { this->rounds_ = rounds; }
};

using TMaker = TRef<TCipher> (*)(std::int32_t rounds);
// Returning the base reference type gives each instantiation the same signature, so they all fit
// the one pointer type TMaker.
template <class Class>
TRef<TCipher> Make(std::int32_t rounds) {
  return MakeRef<WithRounds<Class>>(rounds);
}
// Looked up by the class name a vector file declares. The lookup uses at(), which throws for a
// name absent here, so such a file fails the test instead of being skipped.
const std::map<std::string, TMaker> Makers = {
    {"TCipher_SAFER", Make<TCipher_SAFER>},           {"TCipher_SAFER_K40", Make<TCipher_SAFER_K40>},
    {"TCipher_SAFER_SK40", Make<TCipher_SAFER_SK40>}, {"TCipher_SAFER_K64", Make<TCipher_SAFER_K64>},
    {"TCipher_SAFER_SK64", Make<TCipher_SAFER_SK64>}, {"TCipher_SAFER_K128", Make<TCipher_SAFER_K128>},
    {"TCipher_SAFER_SK128", Make<TCipher_SAFER_SK128>},
};

using testing::Decoded;
using testing::Encoded;
using testing::Keyed;

// Overloads testing::Keyed for an object that already exists, so that it can be keyed again or
// carry a preset round count. The object is keyed in place: callers may ignore the result and go
// on using their own reference to it.
TRef<TCipher> Keyed(TRef<TCipher> cipher, const Bytes& key) {
  cipher->Mode = cmECB;
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  return cipher;
}

const TCipherClass* const Family[] = {
    &TCipher_SAFER::StaticClass(),      &TCipher_SAFER_K40::StaticClass(),  &TCipher_SAFER_SK40::StaticClass(),
    &TCipher_SAFER_K64::StaticClass(),  &TCipher_SAFER_SK64::StaticClass(), &TCipher_SAFER_K128::StaticClass(),
    &TCipher_SAFER_SK128::StaticClass()};

TEST(Safer, EveryClassReproducesItsKnownAnswer) {
  const std::map<std::string_view, std::string> expected = {
      {"TCipher_SAFER", "003d4920736385aad9c20ade7e9ee9ab24d07434477e211d55f935289884a875"},
      {"TCipher_SAFER_K40", "05b41957265c1360a0829445d6a546d8735096804f6df7e5c81aef444cb45913"},
      {"TCipher_SAFER_SK40", "d903036d1838d1c189e838127f28fcc7c50bb7c4db21a43120088a77f7df26ff"},
      {"TCipher_SAFER_K64", "8cb232f00ec2dacb39082d5c93ffcef38f1fb72cc5c7a7e989be618b00e69f0e"},
      {"TCipher_SAFER_SK64", "dd9c1ad6290cee4fe54bc055bf220ebc194178cf94db2f396b1ea7ca4b5f77e0"},
      {"TCipher_SAFER_K128", "0ca970b9f31487d99e5e783174dfa8bb3d40a5d98c7c04b79c01da63ab2635bc"},
      {"TCipher_SAFER_SK128", "c8a670332938382b69ac61728fdc9fa49e6fc453d889ff4272097dcdd0ea7e28"},
  };
  for (const TCipherClass* cls : Family) {
    SCOPED_TRACE(cls->Name);
    testing::ExpectKnownAnswer(*cls, expected.at(cls->Name));
  }
}

TEST(Safer, ClassesHaveTheirContextsAndParents) {
  struct Row {
    const TCipherClass* cls;
    std::int32_t keySize;
    const TCipherClass* parent;
  };
  // Each SK class descends from the K class of the same key length, and the K classes descend from
  // TCipher_SAFER. The static_casts to TCipher_SAFER& in the other tests rely on this.
  const Row rows[] = {
      {&TCipher_SAFER::StaticClass(), 16, &TCipher::StaticClass()},
      {&TCipher_SAFER_K40::StaticClass(), 5, &TCipher_SAFER::StaticClass()},
      {&TCipher_SAFER_SK40::StaticClass(), 5, &TCipher_SAFER_K40::StaticClass()},
      {&TCipher_SAFER_K64::StaticClass(), 8, &TCipher_SAFER::StaticClass()},
      {&TCipher_SAFER_SK64::StaticClass(), 8, &TCipher_SAFER_K64::StaticClass()},
      {&TCipher_SAFER_K128::StaticClass(), 16, &TCipher_SAFER::StaticClass()},
      {&TCipher_SAFER_SK128::StaticClass(), 16, &TCipher_SAFER_K128::StaticClass()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cls->Name);
    EXPECT_EQ(row.cls->BlockSize, 8);
    EXPECT_EQ(row.cls->MaxKeySize(), row.keySize);
    EXPECT_EQ(row.cls->UserSize, 768);
    EXPECT_EQ(row.cls->Parent, row.parent);
    auto cipher = row.cls->Create();
    EXPECT_EQ(&cipher->ClassType(), row.cls);
    EXPECT_TRUE(IsObjectOf(cipher.get(), TCipher_SAFER::StaticClass()));
  }
}

struct EcbCase {
  const TCipherClass* cls;
  const char* key;
  const char* plain;
  const char* cipher;
};

TEST(Safer, ReproducesTheListedExamples) {
  const EcbCase cases[] = {
      {&TCipher_SAFER_K64::StaticClass(), "0000000000000000", "0102030405060708", "7d28038633b92eb4"},
      {&TCipher_SAFER_SK64::StaticClass(), "0102030405060708", "0102030405060708", "5fce9ba2058438c7"},
      {&TCipher_SAFER_K128::StaticClass(), "01020304050607080102030405060708", "0102030405060708",
       "cf5b32737b730b72"},
      // A key of at most 8 bytes drives both halves of the schedule.
      {&TCipher_SAFER_K128::StaticClass(), "0102030405060708", "0102030405060708", "cf5b32737b730b72"},
  };
  for (const EcbCase& c : cases) {
    SCOPED_TRACE(std::string(c.cls->Name) + " " + c.key);
    auto cipher = Keyed(*c.cls, FromHex(c.key));
    EXPECT_EQ(Encoded(*cipher, FromHex(c.plain)), c.cipher);
    // The object that has just encoded also decodes, so one key setup has to serve both
    // directions.
    EXPECT_EQ(Decoded(*cipher, FromHex(c.cipher)), c.plain);
  }
}

TEST(Safer, ReproducesThePublishedVectors) {
  for (const char* name : {"safer_k64.txt", "safer_k128.txt", "safer_sk64.txt", "safer_sk128.txt"}) {
    const testing::TVectorFile file = testing::ReadClassVectorFile(name);
    for (const auto& record : file.Vectors) {
      SCOPED_TRACE(std::string(name) + " line " + std::to_string(record.Line));
      // The record's round count must be given before the key, because the first key setup fixes
      // it.
      auto cipher = Makers.at(file.Class)(std::stoi(record["Rounds"]));
      Keyed(cipher, FromHex(record["Key"]));
      // Checked ahead of the ciphertext so that a replaced round count shows up as such, not
      // merely as wrong output.
      EXPECT_EQ(static_cast<TCipher_SAFER&>(*cipher).Rounds(), std::stoi(record["Rounds"]));
      EXPECT_EQ(Encoded(*cipher, FromHex(record["Plain"])), record["Cipher"]);
      EXPECT_EQ(Decoded(*cipher, FromHex(record["Cipher"])), record["Plain"]);
    }
  }
}

// The first key setup fixes the round count; later ones only change the
// schedule. Out-of-range counts give way to the variant's own.
TEST(Safer, RoundsAreFixedByTheFirstKeySetup) {
  const Bytes longKey = testing::Pattern(16, 1), shortKey = testing::Pattern(5, 2);
  const Bytes plain = testing::Pattern(24, 3);

  // A 16-byte first key gives the SK128 variant and its 10 rounds. The 5-byte key that follows
  // switches the variant to SK40 but leaves the 10 rounds standing.
  auto base = Keyed(TCipher_SAFER::StaticClass(), longKey);
  auto& safer = static_cast<TCipher_SAFER&>(*base);
  EXPECT_EQ(safer.Rounds(), 10);
  EXPECT_EQ(safer.Variant(), svSK128);
  Keyed(base, shortKey);
  EXPECT_EQ(safer.Rounds(), 10);
  EXPECT_EQ(safer.Variant(), svSK40);
  // The rekeyed object must equal an SK40 cipher forced to 10 rounds, which shows that the new
  // schedule was built for the retained count.
  EXPECT_EQ(Encoded(*base, plain), Encoded(*Keyed(Make<TCipher_SAFER_SK40>(10), shortKey), plain));

  // With the 5-byte key as its first, the same class settles on 5 rounds, so the result depends on
  // the order of the key setups and not just on the current key.
  auto fresh = Keyed(TCipher_SAFER::StaticClass(), shortKey);
  EXPECT_EQ(static_cast<TCipher_SAFER&>(*fresh).Rounds(), 5);
  EXPECT_EQ(Encoded(*fresh, plain), Encoded(*Keyed(TCipher_SAFER_SK40::StaticClass(), shortKey), plain));

  // The values 4 and 13 are the edges of the accepted range and are kept; 3 and 14 lie just
  // outside it and, like 0 and -1, give way to the 6 rounds of SK64.
  const struct {
    std::int32_t given, runs;
  } counts[] = {{0, 6}, {3, 6}, {4, 4}, {13, 13}, {14, 6}, {-1, 6}};
  for (const auto& c : counts) {
    SCOPED_TRACE(c.given);
    auto cipher = Keyed(Make<TCipher_SAFER_SK64>(c.given), testing::Pattern(8, 4));
    EXPECT_EQ(static_cast<TCipher_SAFER&>(*cipher).Rounds(), c.runs);
    // Coding back and forth shows that the encoder and decoder agree on the count at both edges of
    // the range too.
    const std::string coded = Encoded(*cipher, plain);
    EXPECT_EQ(Decoded(*cipher, FromHex(coded)), Hex(plain));
  }
}

// The base class takes the strengthened schedule of the key's length.
TEST(Safer, BaseClassChoosesTheScheduleByKeyLength) {
  // The lengths sit on both sides of each boundary: 5 and 6 bytes part SK40 from SK64, 8 and 9
  // part SK64 from SK128. An empty key takes SK40, and 20 bytes, more than the class uses, still
  // takes SK128.
  const struct {
    std::size_t length;
    TSaferVariant variant;
  } cases[] = {{0, svSK40}, {5, svSK40}, {6, svSK64}, {8, svSK64}, {9, svSK128}, {16, svSK128}, {20, svSK128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    auto cipher = Keyed(TCipher_SAFER::StaticClass(), testing::Pattern(c.length, 9));
    EXPECT_EQ(static_cast<TCipher_SAFER&>(*cipher).Variant(), c.variant);
  }
}

// A short key is filled with zero bytes first; the 40-bit classes then
// compute their extension bytes from the five.
TEST(Safer, ShortKeysAreZeroFilledAndLongOnesCut) {
  const Bytes plain = testing::Pattern(8, 5);
  const Bytes key = testing::Pattern(20, 6);
  for (const TCipherClass* cls : Family) {
    SCOPED_TRACE(cls->Name);
    const auto size = static_cast<std::size_t>(cls->KeySize);
    testing::ExpectLongKeysAreCut(*cls, plain, key, size);
    // Two bytes short is enough to need padding without changing the schedule. With a KeySize of
    // 16 the short key has 14 bytes, which is above the 8 at which a K128 key starts to drive both
    // halves, and in the base class 14 and 16 bytes both select SK128.
    testing::ExpectShortKeysCodeAsPadded(*cls, plain, key, {size - 2}, testing::ZeroPaddedTo(size));
  }
}

// Runs of several blocks exercise the grouped decoder as well as single blocks.
TEST(Safer, DecodesWhatItEncodesForEveryClass) {
  const Bytes plain = testing::Pattern(8 * 13, 7);
  for (const TCipherClass* cls : Family) {
    // For a KeySize of 16 the lengths are 0, 3, 6, 9, 12 and 15, which takes the base class
    // through SK40, SK64 and SK128 in turn.
    for (std::int32_t length = 0; length <= cls->KeySize; length += 3) {
      SCOPED_TRACE(std::string(cls->Name) + " key length " + std::to_string(length));
      for (TCipherMode mode : {cmECB, cmCTS, cmCBC}) {
        testing::ExpectDecodesWhatItEncodes(*cls, testing::Pattern(static_cast<std::size_t>(length), 8), mode, plain);
      }
    }
  }
}

}  // namespace
}  // namespace vexo

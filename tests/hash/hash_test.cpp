// The hash object inside a coding run and a chain, and the MAC.
#include "hash/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hash/mac.h"
#include "hash/md4.h"
#include "hash/md5.h"
#include "hash/ripemd.h"
#include "hash_test_util.h"
#include "protection/string_format.h"
#include "protection/support.h"
#include "support/recorder.h"

namespace vexo {
namespace {

using testing::DigestHex;
using testing::Hex;
using testing::HexDigestOf;
using testing::TRecorder;

std::vector<std::uint8_t> Sample(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return data;
}

// Sizes with and without a short last piece, and one of several chunks' worth.
TEST(HashCodingTest, EncodeThenDecodeRestoresTheData) {
  for (const THashClass* cls : {&THash_MD5::StaticClass(), &THash_RipeMD256::StaticClass()}) {
    for (std::size_t size : {1u, 32u, 100u, 4096u}) {
      SCOPED_TRACE(std::string(cls->Name) + " " + std::to_string(size));
      const auto original = Sample(size);
      auto data = original;
      TRef<THash> hash = cls->Create();
      hash->ProcessBuffer(data.data(), static_cast<std::int64_t>(size), actEncode);
      EXPECT_NE(data, original);
      hash->ProcessBuffer(data.data(), static_cast<std::int64_t>(size), actDecode);
      EXPECT_EQ(data, original);
    }
  }
}

// The first piece of the key stream is the digest of the initial state's own
// bytes: for RIPEMD-256 the published digest of those 32 bytes (computed with
// Crypto++ 8.7).
TEST(HashCodingTest, KeyStreamStartsWithTheDigestOfTheInitialState) {
  std::vector<std::uint8_t> zeros(32, 0);
  THash_RipeMD256::StaticClass().Create()->ProcessBuffer(zeros.data(), 32, actEncode);
  EXPECT_EQ(Hex(zeros), "ecaf9d66857f4f5d1463181b409b337ec49bd8ec9077d3b7e59572e4898d13c1");
}

TEST(HashCodingTest, CalcLeavesTheDataAndKeepsTheDigest) {
  const auto original = Sample(1000);
  auto data = original;
  TRef<THash> hash = THash_RipeMD256::StaticClass().Create();
  hash->ProcessBuffer(data.data(), 1000, actCalc);
  EXPECT_EQ(data, original);
  EXPECT_EQ(DigestHex(*hash), HexDigestOf(THash_RipeMD256::StaticClass(), std::string(data.begin(), data.end())));
}

TEST(HashCodingTest, OneWayReplacesAPieceByItsDigest) {
  std::uint8_t data[3] = {'a', 'b', 'c'};
  THash_MD5::StaticClass().Create()->ProcessBuffer(data, 3, actOneWay);
  EXPECT_EQ(Hex(data, 3), "900150");  // MD5("abc") = 900150983cd2...
}

// After a coding run the object is restarted, so a second run over the same
// data gives the same output; an erase run fills the register from the clock
// and differs from the one-way output.
TEST(HashCodingTest, CodingRunsRestartAndEraseIsUnpredictable) {
  TRef<THash> hash = THash_RipeMD256::StaticClass().Create();
  auto first = Sample(100), second = Sample(100), erased = Sample(100);
  hash->ProcessBuffer(first.data(), 100, actOneWay);
  hash->ProcessBuffer(second.data(), 100, actOneWay);
  EXPECT_EQ(first, second);
  hash->ProcessBuffer(erased.data(), 100, actErase);
  EXPECT_NE(erased, first);
  EXPECT_NE(erased, Sample(100));
}

TEST(HashCodingTest, ActionOutsideActionsOnlyPassesTheChunkOn) {
  auto recorder = MakeRef<TRecorder>("next");
  TRef<THash> hash = THash_MD5::StaticClass().Create(recorder.get());
  hash->Actions.Exclude(actEncode);
  std::uint8_t data[4] = {1, 2, 3, 4};
  hash->ProcessBuffer(data, 4, actEncode);
  EXPECT_EQ(Hex(data, 4), "02030405");  // the recorder's +1 only
}

// Decoding undoes a chain in the reverse order of encoding: the hash's key
// stream and the recorder's byte addition are undone in the right order.
TEST(HashCodingTest, ChainRoundTrip) {
  auto recorder = MakeRef<TRecorder>("next", nullptr, 7);
  TRef<THash> hash = THash_RipeMD160::StaticClass().Create(recorder.get());
  const auto original = Sample(300);
  auto data = original;
  hash->ProcessBuffer(data.data(), 300, actEncode);
  EXPECT_NE(data, original);
  hash->ProcessBuffer(data.data(), 300, actDecode);
  EXPECT_EQ(data, original);
}

TEST(HashCodingTest, NoBufferDoesNothing) {
  std::vector<std::string> log;
  auto recorder = MakeRef<TRecorder>("next", &log);
  TRef<THash> hash = THash_MD5::StaticClass().Create(recorder.get());
  hash->ProcessBuffer(nullptr, 10, actDecode);
  EXPECT_EQ(log, (std::vector<std::string>{"next begin 1", "next end 1"}));
}

TEST(HashCodingTest, AClassWithoutDigestRefusesToCode) {
  auto hash = MakeRef<THash>();
  std::uint8_t data[4] = {};
  EXPECT_THROW(hash->ProcessBuffer(data, 4, actEncode), EProtection);
  EXPECT_NO_THROW(hash->ProcessBuffer(data, 4, actCalc));
  EXPECT_EQ(hash->DigestSize(), 0);
  EXPECT_EQ(hash->KnownAnswer(), TestPattern.data());
}

// A chained object that is not a MAC codes the fresh digest in place.
TEST(HashChainTest, FinishLetsNextCodeTheDigest) {
  auto recorder = MakeRef<TRecorder>("next", nullptr, 1);
  TRef<THash> hash = THash_MD5::StaticClass().Create(recorder.get());
  hash->Start();
  hash->Feed("abc", 3);
  hash->Finish();
  EXPECT_EQ(DigestHex(*hash), "910251993dd350b1d797407e29e28073");  // each byte of MD5("abc") + 1
}

// Starts a hash of Cls behind Mac, feeds Message, and returns the digest.
std::string MacDigest(const THashClass& cls, TMAC* mac, std::string_view message) {
  TRef<THash> hash = cls.Create(mac);
  hash->Start();
  hash->Feed(message.data(), static_cast<std::int64_t>(message.size()));
  hash->Finish();
  return DigestHex(*hash);
}

TEST(MacTest, EmptyKeyChangesNothing) {
  auto mac = MakeRef<TMAC>();
  EXPECT_EQ(MacDigest(THash_RipeMD256::StaticClass(), mac.get(), "abc"),
            HexDigestOf(THash_RipeMD256::StaticClass(), "abc"));
}

// The key digest is mixed into the initial chaining values.
// A running state goes only to an object of the very same class: another
// class, or a class derived under the same descriptor, is refused.
TEST(HashStateTest, GoesOnlyToTheSameClass) {
  class TProbe : public THash_MD5 {
   public:
    std::uint8_t Extra[8] = {};
  };
  TRef<THash> md5 = THash_MD5::StaticClass().Create();
  TRef<THash> md4 = THash_MD4::StaticClass().Create();
  TProbe probe;
  EXPECT_THROW(probe.AssignState(*md5), EProtection);
  EXPECT_THROW(md5->AssignState(probe), EProtection);
  try {
    md5->AssignState(*md4);
    ADD_FAILURE() << "an MD4 state was given to MD5";
  } catch (const EProtection& e) {
    EXPECT_STREQ(e.what(), "The state of THash_MD4 cannot be given to THash_MD5.");
  }
  md5->Start();
  md5->AssignState(*md5);
  md5->Feed("abc", 3);
  md5->Finish();
  EXPECT_EQ(DigestHex(*md5), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MacTest, KeyDigestIsMixedIntoTheInitialState) {
  const THashClass& cls = THash_RipeMD160::StaticClass();
  auto mac = MakeRef<TMAC>("secret key");

  TRef<THash> keyHash = cls.Create();
  keyHash->Start();
  keyHash->Feed("secret key", 10);
  keyHash->Finish();
  TRef<THash> expected = cls.Create();
  expected->Start();
  XORBuffers(expected->DigestBytes(), keyHash->DigestBytes(), cls.DigestSize, expected->DigestBytes());
  expected->Feed("abc", 3);
  expected->Finish();

  EXPECT_EQ(MacDigest(cls, mac.get(), "abc"), DigestHex(*expected));
  EXPECT_NE(MacDigest(cls, mac.get(), "abc"), HexDigestOf(cls, "abc"));
}

// With a Next, the MAC's chain codes both the key digest and the finished
// digest: here the recorder adds 1 to every byte.
TEST(MacTest, NextCodesKeyDigestAndFinishedDigest) {
  const THashClass& cls = THash_MD5::StaticClass();
  auto recorder = MakeRef<TRecorder>("next", nullptr, 1);
  auto mac = MakeRef<TMAC>("k", recorder.get());

  TRef<THash> expected = cls.Create();
  expected->Start();
  std::uint8_t key[16];
  {
    TRef<THash> keyHash = cls.Create();
    keyHash->Start();
    keyHash->Feed("k", 1);
    keyHash->Finish();
    for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(keyHash->DigestBytes()[i] + 1);
  }
  XORBuffers(expected->DigestBytes(), key, 16, expected->DigestBytes());
  expected->Feed("abc", 3);
  expected->Finish();
  for (int i = 0; i < 16; ++i) expected->DigestBytes()[i] = static_cast<std::uint8_t>(expected->DigestBytes()[i] + 1);

  EXPECT_EQ(MacDigest(cls, mac.get(), "abc"), DigestHex(*expected));
}

// StringDigest: the digest of a text in a string format, through a
// temporary instance chained to Chain.
TEST(StringDigestTest, DigestAsTextInEachFormat) {
  InitSupport();
  const THashClass& md5 = THash_MD5::StaticClass();
  const std::string raw = md5.StringDigest("abc", nullptr, 1);
  ASSERT_EQ(raw.size(), 16u);
  EXPECT_EQ(Hex(reinterpret_cast<const std::uint8_t*>(raw.data()), 16), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5.StringDigest("abc", nullptr, 16), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(md5.StringDigest("abc", nullptr, 1016), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5.StringDigest("abc"), BinaryToText(raw.data(), 16, 4196));
  EXPECT_EQ(md5.StringDigest("abc", nullptr, 0), "");
  EXPECT_THROW(md5.StringDigest("abc", nullptr, 7), EStringFormat);
}

// A Chain its caller never counted is still the caller's afterwards: here an
// object on the stack, which a release to 0 would delete.
TEST(StringDigestTest, UncountedChainSurvivesAndCodesTheDigest) {
  InitSupport();
  TRecorder chain("chain");
  const int destroyed = TRecorder::Destroyed;
  EXPECT_EQ(THash_MD5::StaticClass().StringDigest("abc", &chain, 1016), "910251993dd350b1d797407e29e28073");
  EXPECT_EQ(chain.RefCount(), 0);
  EXPECT_EQ(TRecorder::Destroyed, destroyed);

  // A counted Chain keeps its holders' count.
  auto counted = MakeRef<TRecorder>("counted");
  THash_MD5::StaticClass().StringDigest("abc", counted.get(), 16);
  EXPECT_EQ(counted->RefCount(), 1);
}

}  // namespace
}  // namespace vexo

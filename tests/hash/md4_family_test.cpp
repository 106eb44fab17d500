// The block machinery of the MD4 family: MD4, MD5, RIPEMD-128/160/256/320,
// SHA (1993) and SHA-1. Their known answers and published vectors are in
// tests/data/ and run in the conformance suite.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hash/hash_registry.h"
#include "hash/md4.h"
#include "hash/md5.h"
#include "hash/ripemd.h"
#include "hash/sha.h"
#include "hash_test_util.h"
#include "protection/support.h"

namespace vexo {
namespace {

using testing::DigestHex;
using testing::Hex;
using testing::HexDigestOf;
using testing::ShaRoutes;
using testing::TShaRouteInUse;

using TClassGetter = const THashClass& (*)();

const TClassGetter AllClasses[] = {&THash_MD4::StaticClass,       &THash_MD5::StaticClass,
                                   &THash_RipeMD128::StaticClass, &THash_RipeMD160::StaticClass,
                                   &THash_RipeMD256::StaticClass, &THash_RipeMD320::StaticClass,
                                   &THash_SHA::StaticClass,       &THash_SHA1::StaticClass};

// The start-up takes the instructions wherever the processor has them, and
// the route installs its own block routines.
TEST(MD4FamilyTest, StartUpChoosesTheShaRouteByTheProcessorsFeatures) {
  const TShaRoute saved = ShaRoute;
  UseShaRoute(TShaRoute::Portable);
  InitHashFramework();
  const bool instructions = ProcessorHasShaInstructions();
  EXPECT_EQ(ShaRoute, instructions ? TShaRoute::Instructions : TShaRoute::Portable);
  EXPECT_EQ(Sha1Blocks, instructions ? &Sha1BlocksWithShaInstructions : &Sha1BlocksPortable);
  EXPECT_EQ(Sha0Blocks, instructions ? &Sha0BlocksWithShaInstructions : &Sha0BlocksPortable);
  UseShaRoute(saved);
}

// Every schedule and block routine gives the published digests, also over
// many blocks and from unaligned memory.
TEST(MD4FamilyTest, EveryShaRoutineAgrees) {
  const TShaScheduleProc savedSchedule = ShaSchedule;
  const std::string millionA = " " + std::string(1000000, 'a');
  const std::string_view unaligned = std::string_view(millionA).substr(1);
  for (TShaScheduleProc schedule : {&ShaScheduleBSwap, &ShaScheduleXRX}) {
    for (TShaRoute route : ShaRoutes()) {
      ShaSchedule = schedule;
      const TShaRouteInUse use(route);
      EXPECT_EQ(HexDigestOf(THash_SHA::StaticClass(), "abc"), "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880");
      EXPECT_EQ(HexDigestOf(THash_SHA::StaticClass(), unaligned), "3232affa48628a26653b5aaa44541fd90d690603");
      EXPECT_EQ(HexDigestOf(THash_SHA1::StaticClass(), "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
      EXPECT_EQ(HexDigestOf(THash_SHA1::StaticClass(), unaligned), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    }
  }
  ShaSchedule = savedSchedule;
}

// The instruction routines and the portable ones agree on random data of
// every length up to several blocks.
TEST(MD4FamilyTest, ShaInstructionRoutinesMatchThePortableOnes) {
  if (!ProcessorHasShaInstructions()) GTEST_SKIP() << "no SHA instructions on this processor";
  const std::vector<TShaRoute> routes = ShaRoutes();
  std::string data(700, '\0');
  std::uint32_t seed = 20240611;
  for (char& c : data) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
  for (const THashClass* cls : {&THash_SHA::StaticClass(), &THash_SHA1::StaticClass()}) {
    for (std::size_t size = 0; size <= data.size(); size += 13) {
      const std::string_view piece(data.data(), size);
      std::string digests[2];
      for (int i = 0; i < 2; ++i) {
        const TShaRouteInUse use(routes[static_cast<std::size_t>(i)]);
        digests[i] = HexDigestOf(*cls, piece);
      }
      EXPECT_EQ(digests[0], digests[1]) << cls->Name << ", " << size << " bytes";
    }
  }
}

// The last block formed in registers agrees with the portable padding at
// every length left in the buffer, one and two final blocks, after whole
// blocks and after a partial one fed on its own.
TEST(MD4FamilyTest, ShaInstructionPaddingMatchesThePortableOneAtEveryLength) {
  if (!ProcessorHasShaInstructions()) GTEST_SKIP() << "no SHA instructions on this processor";
  const std::vector<TShaRoute> routes = ShaRoutes();
  std::string data(3 * 64, '\0');
  std::uint32_t seed = 20261222;
  for (char& c : data) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
  for (const THashClass* cls : {&THash_SHA::StaticClass(), &THash_SHA1::StaticClass()}) {
    for (std::size_t size = 0; size <= data.size(); ++size) {
      std::string digests[2];
      for (int i = 0; i < 2; ++i) {
        const TShaRouteInUse use(routes[static_cast<std::size_t>(i)]);
        TRef<THash> hash = cls->Create();
        hash->Start();
        const std::size_t first = size / 3;
        hash->Feed(data.data(), static_cast<std::int64_t>(first));
        hash->Feed(data.data() + first, static_cast<std::int64_t>(size - first));
        hash->Finish();
        digests[i] = std::string(reinterpret_cast<const char*>(hash->DigestBytes()), 20);
      }
      EXPECT_EQ(digests[0], digests[1]) << cls->Name << ", " << size << " bytes";
    }
  }
}

// Feeding in pieces, across every offset in the block, gives the digest of
// one call.
TEST(MD4FamilyTest, PiecesGiveTheDigestOfOneCall) {
  std::vector<std::uint8_t> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::vector<std::vector<std::int64_t>> cuttings = {
      {1, 7, 24}, {1, 1, 1, 61, 64, 65, 128, 63}, {55, 1, 8, 200}, {999, 1}, {0, -3, 1000}};
  for (TClassGetter getter : AllClasses) {
    const THashClass& cls = getter();
    SCOPED_TRACE(std::string(cls.Name));
    const std::string whole = HexDigestOf(cls, std::string(data.begin(), data.end()));
    for (const auto& pieces : cuttings) {
      TRef<THash> hash = cls.Create();
      hash->Start();
      std::int64_t offset = 0;
      for (std::int64_t n : pieces) {
        hash->Feed(data.data() + offset, n);
        if (n > 0) offset += n;
      }
      hash->Feed(data.data() + offset, static_cast<std::int64_t>(data.size()) - offset);
      hash->Finish();
      EXPECT_EQ(DigestHex(*hash), whole);
    }
  }
}

// Finish does not restart: a second Finish pads the finished state again.
// Start always returns to the initial state.
TEST(MD4FamilyTest, FinishTwiceDiffersAndStartResets) {
  for (TClassGetter getter : AllClasses) {
    const THashClass& cls = getter();
    SCOPED_TRACE(std::string(cls.Name));
    TRef<THash> hash = cls.Create();
    hash->Start();
    hash->Feed(TestPattern.data(), 32);
    hash->Finish();
    const std::string first = DigestHex(*hash);
    hash->Finish();
    EXPECT_NE(DigestHex(*hash), first);
    hash->Start();
    hash->Feed(TestPattern.data(), 32);
    hash->Finish();
    EXPECT_EQ(DigestHex(*hash), first);
  }
}

// The schedule choice belongs to each object: a started SHA-1 object does not
// turn another SHA object into SHA-1.
TEST(MD4FamilyTest, ShaAndSha1DifferAndShaStaysSha) {
  TRef<THash> sha1 = THash_SHA1::StaticClass().Create();
  sha1->Start();
  TRef<THash> sha = THash_SHA::StaticClass().Create();
  for (int run = 0; run < 2; ++run) {
    sha->Start();
    sha->Feed("abc", 3);
    sha->Finish();
    EXPECT_EQ(DigestHex(*sha), "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880");
  }
  EXPECT_NE(HexDigestOf(THash_SHA::StaticClass(), "x"), HexDigestOf(THash_SHA1::StaticClass(), "x"));
}

// The digest bytes are the chaining state itself: word 0 of RIPEMD-256 in
// little-endian order, and a write between Start and Finish changes the
// digest.
TEST(MD4FamilyTest, DigestBytesAreTheWritableState) {
  TRef<THash> hash = THash_RipeMD256::StaticClass().Create();
  hash->Start();
  EXPECT_EQ(Hex(hash->DigestBytes(), 4), "01234567");
  hash->Finish();
  const std::string plain = DigestHex(*hash);
  hash->Start();
  hash->DigestBytes()[0] ^= 1;
  hash->Finish();
  EXPECT_NE(DigestHex(*hash), plain);
}

}  // namespace
}  // namespace vexo

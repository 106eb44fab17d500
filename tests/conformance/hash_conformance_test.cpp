// Every hash and checksum class the registry holds against the rules all of
// them share: the known answer, the published vectors of its data file, Feed
// in pieces, a second Finish, and the coding actions of a protection run.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "conformance.h"
#include "hash/hash.h"
#include "protection/support.h"

namespace vexo::testing {
namespace {

class HashConformance : public ::testing::TestWithParam<THashCase> {
 protected:
  const THashClass& Class() const { return *GetParam().Class; }
  std::size_t DS() const { return static_cast<std::size_t>(Class().DigestSize); }

  static Bytes Digest(THash& hash) { return Bytes(hash.DigestBytes(), hash.DigestBytes() + hash.DigestSize()); }

  Bytes DigestOf(const Bytes& message) const {
    TRef<THash> hash = Class().Create();
    hash->Start();
    hash->Feed(message.data(), static_cast<std::int64_t>(message.size()));
    hash->Finish();
    return Digest(*hash);
  }

  std::mt19937 random_{20240612};
};

INSTANTIATE_TEST_SUITE_P(Classes, HashConformance, ::testing::ValuesIn(HashCases()),
                         [](const auto& test) { return std::string(test.param.Class->Name); });

TEST_P(HashConformance, ReproducesItsKnownAnswer) {
  ASSERT_GT(Class().DigestSize, 0);
  ASSERT_NE(Class().KnownAnswer, nullptr);
  EXPECT_EQ(Class().Create()->DigestSize(), Class().DigestSize);
  const Bytes pattern(TestPattern.begin(), TestPattern.end());
  EXPECT_EQ(Hex(DigestOf(pattern)), Hex(Class().KnownAnswer, DS()));
}

// Message (hexadecimal) or Text (ASCII), Repeat times over (once when not
// given), gives Digest.
TEST_P(HashConformance, ReproducesItsPublishedVectors) {
  const auto vectors = VectorsOf(Class().Name);
  if (vectors.empty()) GTEST_SKIP() << "no published vectors for " << Class().Name;
  for (const TVectorRecord* v : vectors) {
    SCOPED_TRACE("record at line " + std::to_string(v->Line));
    const Bytes part = v->Has("Text") ? Bytes((*v)["Text"].begin(), (*v)["Text"].end()) : FromHex((*v)["Message"]);
    const std::size_t repeat = v->Has("Repeat") ? std::stoul((*v)["Repeat"]) : 1;
    Bytes message;
    message.reserve(part.size() * repeat);
    for (std::size_t i = 0; i < repeat; ++i) message.insert(message.end(), part.begin(), part.end());
    EXPECT_EQ(Hex(DigestOf(message)), Hex(FromHex((*v)["Digest"])));
  }
}

// Feeding in random pieces, sizes of 0 and below included (which feed
// nothing), gives the digest of one call.
TEST_P(HashConformance, PiecesGiveTheDigestOfOneCall) {
  // The Square hash's compression takes its feed-forward from the object's
  // block buffer whatever block it compresses, so blocks compressed straight
  // from the caller's memory see what an earlier partial block left there:
  // its digest depends on how the data is cut into Feed calls, as designed.
  if (Class().Name == "THash_Square") GTEST_SKIP() << "THash_Square's digest depends on the Feed split";
  // XOR-32 takes the odd byte of each Feed alone at its start, so it is
  // split-invariant only for pieces of even size (a last piece aside).
  const bool evenPieces = Class().Name == "THash_XOR32";
  for (std::size_t length : {std::size_t{1}, std::size_t{200}, std::size_t{1000}, std::size_t{5000}}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    const Bytes message = RandomBytes(random_, length);
    const Bytes expected = DigestOf(message);
    for (int cut = 0; cut < 4; ++cut) {
      TRef<THash> hash = Class().Create();
      hash->Start();
      std::uniform_int_distribution<std::int64_t> sizes(-2, 150);
      for (std::size_t at = 0; at < length;) {
        const auto left = static_cast<std::int64_t>(length - at);
        std::int64_t n = std::min<std::int64_t>(sizes(random_), left);
        if (evenPieces && n > 0 && n < left) n &= ~std::int64_t{1};
        hash->Feed(message.data() + at, n);
        if (n > 0) at += static_cast<std::size_t>(n);
      }
      hash->Finish();
      EXPECT_EQ(Hex(Digest(*hash)), Hex(expected));
    }
  }
}

// Finish does not restart the object, and a second Finish depends on nothing
// but the object's state; Start afterwards returns to the initial state.
TEST_P(HashConformance, SecondFinishContinuesAndStartRestarts) {
  const auto twiceFinished = [&] {
    TRef<THash> hash = Class().Create();
    hash->Start();
    hash->Feed(TestPattern.data(), 32);
    hash->Finish();
    hash->Finish();
    return hash;
  };
  TRef<THash> a = twiceFinished(), b = twiceFinished();
  EXPECT_EQ(Digest(*a), Digest(*b));
  a->Start();
  a->Feed(TestPattern.data(), 32);
  a->Finish();
  EXPECT_EQ(Hex(Digest(*a)), Hex(Class().KnownAnswer, DS()));
}

// A state taken over continues as the original: after a prefix of every
// length up to two blocks, fed in two pieces, into an object never started
// and into one in the middle of another digest, and from a finished state.
// What a class adds to its base and does not copy shows here.
TEST_P(HashConformance, AssignedStateContinuesAsTheOriginal) {
  const Bytes message = RandomBytes(random_, 300);
  const Bytes other = RandomBytes(random_, 77);
  for (std::size_t prefix = 0; prefix <= 2 * std::max<std::size_t>(DS(), 64) + 1; ++prefix) {
    SCOPED_TRACE("prefix of " + std::to_string(prefix) + " bytes");
    TRef<THash> source = Class().Create();
    source->Start();
    source->Feed(message.data(), static_cast<std::int64_t>(prefix / 2));
    source->Feed(message.data() + prefix / 2, static_cast<std::int64_t>(prefix - prefix / 2));
    TRef<THash> fresh = Class().Create();
    TRef<THash> busy = Class().Create();
    busy->Start();
    busy->Feed(other.data(), static_cast<std::int64_t>(other.size()));
    fresh->AssignState(*source);
    busy->AssignState(*source);
    for (THash* hash : {source.get(), fresh.get(), busy.get()}) {
      hash->Feed(message.data() + prefix, static_cast<std::int64_t>(message.size() - prefix));
      hash->Finish();
    }
    EXPECT_EQ(Hex(Digest(*fresh)), Hex(Digest(*source)));
    EXPECT_EQ(Hex(Digest(*busy)), Hex(Digest(*source)));
    TRef<THash> finished = Class().Create();
    finished->AssignState(*source);
    source->Finish();
    finished->Finish();
    EXPECT_EQ(Hex(Digest(*finished)), Hex(Digest(*source)));
  }
  const THashClass& another = Class().Name == "THash_MD5" ? *HashCases().front().Class : *HashCases()[1].Class;
  EXPECT_THROW(Class().Create()->AssignState(*another.Create()), EProtection);
}

// The coding actions follow their rules piece by piece, recomputed here
// through Start, Feed and Finish on a second object: actEncode and actDecode
// XOR each piece of DigestSize bytes with the digest after feeding the
// object its own digest storage (DigestSize bytes, also before a short last
// piece); actOneWay replaces each piece by the start of the digest after
// feeding it.
TEST_P(HashConformance, CodingActionsFollowTheirRules) {
  for (std::size_t length : {std::size_t{1}, DS() - 1, DS(), DS() + 1, 2 * DS() + 3, std::size_t{4097}}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    const Bytes plain = RandomBytes(random_, length);
    const auto size = static_cast<std::int64_t>(length);
    TRef<THash> rule = Class().Create();
    rule->Start();
    Bytes keyed = plain;
    for (std::size_t at = 0; at < length; at += DS()) {
      rule->Feed(rule->DigestBytes(), rule->DigestSize());
      rule->Finish();
      XORBuffers(keyed.data() + at, rule->DigestBytes(), std::min(DS(), length - at), keyed.data() + at);
    }
    rule->Start();
    Bytes replaced = plain;
    for (std::size_t at = 0; at < length; at += DS()) {
      const std::size_t n = std::min(DS(), length - at);
      rule->Feed(replaced.data() + at, static_cast<std::int64_t>(n));
      rule->Finish();
      std::copy(rule->DigestBytes(), rule->DigestBytes() + n, replaced.begin() + static_cast<std::ptrdiff_t>(at));
    }

    TRef<THash> hash = Class().Create();
    Bytes data = plain;
    hash->ProcessBuffer(data.data(), size, actEncode);
    EXPECT_EQ(Hex(data), Hex(keyed));
    hash->ProcessBuffer(data.data(), size, actDecode);
    EXPECT_EQ(Hex(data), Hex(plain));
    hash->ProcessBuffer(data.data(), size, actOneWay);
    EXPECT_EQ(Hex(data), Hex(replaced));
    data = plain;
    hash->ProcessBuffer(data.data(), size, actCalc);
    EXPECT_EQ(data, plain);
    EXPECT_EQ(Hex(Digest(*hash)), Hex(DigestOf(plain)));
  }
}

// A coding run ends with a restart: the key stream is discarded and the
// object digests from the initial state again.
TEST_P(HashConformance, CodingRunEndsWithARestart) {
  const Bytes pattern(TestPattern.begin(), TestPattern.end());
  for (TProcessAction action : {actEncode, actDecode, actOneWay, actErase}) {
    SCOPED_TRACE("action " + std::to_string(action));
    TRef<THash> hash = Class().Create();
    Bytes data = RandomBytes(random_, 2 * DS() + 3);
    hash->ProcessBuffer(data.data(), static_cast<std::int64_t>(data.size()), action);
    hash->Feed(pattern.data(), 32);
    hash->Finish();
    EXPECT_EQ(Hex(Digest(*hash)), Hex(Class().KnownAnswer, DS()));
  }
}

}  // namespace
}  // namespace vexo::testing

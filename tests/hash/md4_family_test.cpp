// Known answers, published test vectors and the block machinery of the MD4
// family: MD4, MD5, RIPEMD-128/160/256/320, SHA (1993) and SHA-1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

using TClassGetter = const THashClass& (*)();

const TClassGetter AllClasses[] = {&THash_MD4::StaticClass,       &THash_MD5::StaticClass,
                                   &THash_RipeMD128::StaticClass, &THash_RipeMD160::StaticClass,
                                   &THash_RipeMD256::StaticClass, &THash_RipeMD320::StaticClass,
                                   &THash_SHA::StaticClass,       &THash_SHA1::StaticClass};

std::string PatternText() { return std::string(reinterpret_cast<const char*>(TestPattern.data()), TestPattern.size()); }

struct TKnownAnswer {
  TClassGetter Class;
  std::int32_t DigestSize;
  const char* Expected;  // digest of TestPattern
};

TEST(MD4FamilyTest, EveryClassReproducesItsKnownAnswer) {
  const TKnownAnswer cases[] = {
      {&THash_MD4::StaticClass, 16, "25eabfcc8cc96fd92dcf7ebd7f877c7c"},
      {&THash_MD5::StaticClass, 16, "3ed8348cd2a445d6755d4bc9fedcc2c6"},
      {&THash_RipeMD128::StaticClass, 16, "cfa032cfd08f873a78df13e7ebcd980f"},
      {&THash_RipeMD160::StaticClass, 20, "1954debc1b553530081d9b8070a0f24a9df73404"},
      {&THash_RipeMD256::StaticClass, 32, "c3b1d7aca89a477a38d36d39ef00fb45fc4ec31a7121db9e1c76c5de998818c2"},
      {&THash_RipeMD320::StaticClass, 40,
       "b7bd2c75b7135091e4670946f1415a4845df8e07ba674ea9fd66ed01d96f2320b51112c5a741a65c"},
      {&THash_SHA::StaticClass, 20, "dc1f7d7c96ddc7fc4d0af2cc12e7f7665bb185ac"},
      {&THash_SHA1::StaticClass, 20, "9a012e63962a92ebd82ef0bc1ca4516a08692e68"},
  };
  for (const TKnownAnswer& k : cases) {
    const THashClass& cls = k.Class();
    SCOPED_TRACE(std::string(cls.Name));
    EXPECT_EQ(cls.DigestSize, k.DigestSize);
    EXPECT_EQ(HexDigestOf(cls, PatternText()), k.Expected);
    EXPECT_EQ(Hex(cls.KnownAnswer, cls.DigestSize), k.Expected);
    EXPECT_EQ(cls.Create()->DigestSize(), k.DigestSize);
  }
}

// The messages of the published suites.
const char* const Messages[] = {
    "",
    "a",
    "abc",
    "message digest",
    "abcdefghijklmnopqrstuvwxyz",
    "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
};

struct TVectorSet {
  TClassGetter Class;
  const char* Digests[std::size(Messages)];  // nullptr: no published value
  const char* MillionA;                      // one million "a"
};

// RFC 1320 and 1321, the RIPEMD designers' set, FIPS 180 (SHA) and 180-1
// (SHA-1). Every value was confirmed with Crypto++ 8.7, except SHA (1993),
// which no library still offers; its values are those of FIPS 180.
const TVectorSet PublishedVectors[] = {
    {&THash_MD4::StaticClass,
     {"31d6cfe0d16ae931b73c59d7e0c089c0", "bde52cb31de33e46245e05fbdbd6fb24", "a448017aaf21d8525fc10ae87aa6729d",
      "d9130a8164549fe818874806e1c7014b", "d79e1c308aa5bbcdeea8ed63df412da9", "4691a9ec81b1a6bd1ab8557240b245c5",
      "043f8582f241db351ce627e153e7f0e4", "e33b4ddc9c38f2199c3e7b164fcc0536"},
     "bbce80cc6bb65e5c6745e30d4eeca9a4"},
    {&THash_MD5::StaticClass,
     {"d41d8cd98f00b204e9800998ecf8427e", "0cc175b9c0f1b6a831c399e269772661", "900150983cd24fb0d6963f7d28e17f72",
      "f96b697d7cb7938d525a2f31aaf161d0", "c3fcd3d76192e4007dfb496cca67e13b", "8215ef0796a20bcaaae116d3876c664a",
      "d174ab98d277d9f5a5611c2c9f419d9f", "57edf4a22be3c955ac49da2e2107b67a"},
     "7707d6ae4e027c70eea2a935c2296f21"},
    {&THash_RipeMD128::StaticClass,
     {"cdf26213a150dc3ecb610f18f6b38b46", "86be7afa339d0fc7cfc785e72f578d33", "c14a12199c66e4ba84636b0f69144c77",
      "9e327b3d6e523062afc1132d7df9d1b8", "fd2aa607f71dc8f510714922b371834e", "a1aa0689d0fafa2ddc22e88b49133a06",
      "d1e959eb179c911faea4624c60c5c702", "3f45ef194732c2dbb2c4a2c769795fa3"},
     "4a7f5723f954eba1216c9d8f6320431f"},
    {&THash_RipeMD160::StaticClass,
     {"9c1185a5c5e9fc54612808977ee8f548b2258d31", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe",
      "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", "5d0689ef49d2fae572b881b123a85ffa21595f36",
      "f71c27109c692c1b56bbdceb5b9d2865b3708dbc", "12a053384a9c0c88e405a06c27dcf49ada62eb2b",
      "b0e20b6e3116640286ed3a87a5713079b21f5189", "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
     "52783243c1697bdbe16d37f97f68f08325dc1528"},
    {&THash_RipeMD256::StaticClass,
     {"02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d",
      "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925",
      "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65",
      "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e",
      "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133",
      "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f",
      "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8",
      "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
     "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"},
    {&THash_RipeMD320::StaticClass,
     {"22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8",
      "ce78850638f92658a5a585097579926dda667a5716562cfcf6fbe77f63542f99b04705d6970dff5d",
      "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d",
      "3a8e28502ed45d422f68844f9dd316e7b98533fa3f2a91d29f84d425c88d6b4eff727df66a7c0197",
      "cabdb1810b92470a2093aa6bce05952c28348cf43ff60841975166bb40ed234004b8824463e6b009",
      "d034a7950cf722021ba4b84df769a5de2060e259df4c9bb4a4268c0e935bbc7470a969c9d072a1ac",
      "ed544940c86d67f250d232c30b7b3e5770e0c60c8cb9a4cafe3b11388af9920e1b99230b843c86a4",
      "557888af5f6d8ed62ab66945c6d2a0a47ecd5341e915eb8fea1d0524955f825dc717e4a008ab2d42"},
     "bdee37f4371e20646b8b0d862dda16292ae36f40965e8c8509e63d1dbddecc503e2b63eb9245bb66"},
    {&THash_SHA::StaticClass,
     {nullptr, nullptr, "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880", nullptr, nullptr,
      "d2516ee1acfa5baf33dfc1c471e438449ef134c8", nullptr, nullptr},
     "3232affa48628a26653b5aaa44541fd90d690603"},
    {&THash_SHA1::StaticClass,
     {"da39a3ee5e6b4b0d3255bfef95601890afd80709", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8",
      "a9993e364706816aba3e25717850c26c9cd0d89d", "c12252ceda8be8994d5fa0290a47231c1d16aae3",
      "32d10c7b8cf96570ca04ce37f2a19d84240d3a89", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
      "761c457bf73b14d27e9e9265c46f4b4dda11f940", "50abf5706a150990a08b2c5ea40fa0e585554732"},
     "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

TEST(MD4FamilyTest, EveryClassReproducesThePublishedVectors) {
  const std::string millionA(1000000, 'a');
  for (const TVectorSet& set : PublishedVectors) {
    const THashClass& cls = set.Class();
    SCOPED_TRACE(std::string(cls.Name));
    for (std::size_t i = 0; i < std::size(Messages); ++i) {
      if (set.Digests[i] == nullptr) continue;
      EXPECT_EQ(HexDigestOf(cls, Messages[i]), set.Digests[i]) << Messages[i];
    }
    EXPECT_EQ(HexDigestOf(cls, millionA), set.MillionA);
  }
}

// Every schedule and SHA-1 block routine gives the published digests, also
// over many blocks and from unaligned memory.
TEST(MD4FamilyTest, EveryShaRoutineAgrees) {
  const TShaScheduleProc savedSchedule = ShaSchedule;
  const TSha1BlocksProc savedBlocks = Sha1Blocks;
  std::vector<TSha1BlocksProc> blockRoutines = {&Sha1BlocksPortable};
  if (ProcessorHasShaInstructions()) blockRoutines.push_back(&Sha1BlocksWithShaInstructions);
  const std::string millionA = " " + std::string(1000000, 'a');
  for (TShaScheduleProc schedule : {&ShaScheduleBSwap, &ShaScheduleXRX}) {
    for (TSha1BlocksProc blocks : blockRoutines) {
      ShaSchedule = schedule;
      Sha1Blocks = blocks;
      EXPECT_EQ(HexDigestOf(THash_SHA::StaticClass(), "abc"), "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880");
      EXPECT_EQ(HexDigestOf(THash_SHA1::StaticClass(), "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
      EXPECT_EQ(HexDigestOf(THash_SHA1::StaticClass(), std::string_view(millionA).substr(1)),
                "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    }
  }
  ShaSchedule = savedSchedule;
  Sha1Blocks = savedBlocks;
}

// Around the end of a block: 55 bytes leave room for the length, 56 do not
// (0x80 lands at offset 56), 63, 64 and 65 fill or pass one block. Computed
// with OpenSSL 3.0 (MD5, SHA-1) and Crypto++ 8.7 (RIPEMD-256) over n "a".
TEST(MD4FamilyTest, LengthsAroundTheBlockEnd) {
  struct TEdge {
    int Length;
    const char* MD5;
    const char* RipeMD256;
    const char* SHA1;
  };
  const TEdge edges[] = {
      {55, "ef1772b6dff9a122358552954ad0df65", "7780dbe5f483206a1e397f7850f23ee6c595ff2d1a1846eb3ec6b0be03f1e161",
       "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {56, "3b0c8ac703f828b04c6c197006d17218", "d210e3e343f73334320d4b8f28fc8079ca06f30f0ba6f7baa8928a707ac45593",
       "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {63, "b06521f39153d618550606be297466d5", "84744d0f20efc6bf2969e5655dd6e59262d762a4f2abe103918056652f8c3148",
       "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {64, "014842d480b571495a4a0363793f7367", "8147678472c129cabb59f57f637c622ccd5707af80a583303e6dde7d0800ced6",
       "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {65, "c743a45e0d2e6a95cb859adae0248435", "bfd646700879077f15a30706bb77e9c0d4e21c3f9e73f79725eafcb2fd934a43",
       "11655326c708d70319be2610e8a57d9a5b959d3b"},
  };
  for (const TEdge& e : edges) {
    const std::string message(static_cast<std::size_t>(e.Length), 'a');
    EXPECT_EQ(HexDigestOf(THash_MD5::StaticClass(), message), e.MD5) << e.Length;
    EXPECT_EQ(HexDigestOf(THash_RipeMD256::StaticClass(), message), e.RipeMD256) << e.Length;
    EXPECT_EQ(HexDigestOf(THash_SHA1::StaticClass(), message), e.SHA1) << e.Length;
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

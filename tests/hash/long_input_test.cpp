// Inputs of 512 MiB and more: the byte counter and the length field are 64
// bits wide, so every member gives the published digest at these lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hash/haval.h"
#include "hash/md4.h"
#include "hash/md5.h"
#include "hash/ripemd.h"
#include "hash/sha.h"
#include "hash/tiger.h"
#include "hash_test_util.h"
#include "peers.h"

namespace vexo {
namespace {

constexpr std::int64_t MiB = std::int64_t{1} << 20;
constexpr std::int64_t Period = 251;

// Digests Length bytes of the pattern byte[i] = i mod 251, fed in pieces of
// 1 MiB - 1 bytes, so that the pieces start at every offset in the block.
std::string DigestOfPattern(const THashClass& cls, std::int64_t length) {
  std::vector<std::uint8_t> source(static_cast<std::size_t>(MiB + Period));
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i % Period);
  TRef<THash> hash = cls.Create();
  hash->Start();
  for (std::int64_t done = 0; done < length;) {
    const std::int64_t n = std::min(MiB - 1, length - done);
    hash->Feed(source.data() + done % Period, n);
    done += n;
  }
  hash->Finish();
  return testing::DigestHex(*hash);
}

// The expected digests were computed with the OpenSSL 3.0 command-line tool
// over the same bytes (tools-free: a Python loop writing the pattern into
// `openssl md5 -r`, `openssl sha1 -r`, `openssl dgst -ripemd160 -r`).
TEST(LongInputTest, DigestsBeyond512MiBMatchOpenSSL) {
  const std::int64_t justOver512MiB = (std::int64_t{1} << 29) + 13;
  EXPECT_EQ(DigestOfPattern(THash_MD5::StaticClass(), justOver512MiB), "a5ff00c3d1decfd363527f3b24cd4209");
  EXPECT_EQ(DigestOfPattern(THash_SHA1::StaticClass(), justOver512MiB), "a4351e53a4f5af50429beaf5a025d6858af10ba1");
  EXPECT_EQ(DigestOfPattern(THash_RipeMD160::StaticClass(), justOver512MiB),
            "b3e7c80ba87e7e128305b71e408593f1afdea705");
}

// Past 4 GiB a 32-bit byte counter would wrap as well.
TEST(LongInputTest, DigestBeyond4GiBMatchesOpenSSL) {
  const std::int64_t over4GiB = (std::int64_t{1} << 32) + 77;
  EXPECT_EQ(DigestOfPattern(THash_MD5::StaticClass(), over4GiB), "8698d6bab11dce7eb058cceb7511043f");
}

// The pattern source for the peers: Length bytes of i mod 251.
struct TPatternSource {
  std::int64_t Length;
  std::int64_t Done = 0;
};

std::size_t NextPatternPiece(std::uint8_t* buffer, std::size_t capacity, void* context) {
  auto& source = *static_cast<TPatternSource*>(context);
  const auto n = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(capacity), source.Length - source.Done));
  for (std::size_t i = 0; i < n; ++i)
    buffer[i] = static_cast<std::uint8_t>((source.Done + static_cast<std::int64_t>(i)) % Period);
  source.Done += static_cast<std::int64_t>(n);
  return n;
}

// Tiger and HAVAL write the full 64-bit bit count, so past 512 MiB, where a
// 32-bit bit count would wrap, they still give the published digests:
// Crypto++'s Tiger and mhash's HAVAL over the same bytes.
TEST(LongInputTest, TigerAndHavalBeyond512MiBMatchTheirPeers) {
  const std::int64_t justOver512MiB = (std::int64_t{1} << 29) + 13;
  TPatternSource forTiger{justOver512MiB};
  EXPECT_EQ(DigestOfPattern(THash_Tiger::StaticClass(), justOver512MiB),
            peers::CryptoppTigerStreamed(&NextPatternPiece, &forTiger));
  TPatternSource forHaval{justOver512MiB};
  EXPECT_EQ(DigestOfPattern(THash_Haval128::StaticClass(), justOver512MiB),
            peers::MhashHavalStreamed(&NextPatternPiece, &forHaval, 3, 16));
}

// Every member writes the full 64-bit bit length into its last block, in its
// own byte order. The probe starts its count just past 4 GiB instead of
// feeding that much.
template <class Base>
class TLengthProbe : public Base {
 public:
  using Base::Base;
  void SetByteCount(std::uint64_t count) { this->ByteCount = count; }
  void Transform(const std::uint8_t* block) override {
    std::memcpy(LastBlock, block, sizeof LastBlock);
    Base::Transform(block);
  }
  std::uint8_t LastBlock[64] = {};
};

template <class Base>
std::string LengthFieldAfter(std::uint64_t byteCount) {
  TLengthProbe<Base> probe;
  probe.Start();
  probe.SetByteCount(byteCount);
  probe.Finish();
  return testing::Hex(probe.LastBlock + 56, 8);
}

TEST(LongInputTest, EveryMemberWritesTheFullBitLength) {
  const std::uint64_t count = (std::uint64_t{1} << 32) + 5;  // 0x0000000800000028 bits
  const char* const littleEndian = "2800000008000000";
  const char* const bigEndian = "0000000800000028";
  EXPECT_EQ(LengthFieldAfter<THash_MD4>(count), littleEndian);
  EXPECT_EQ(LengthFieldAfter<THash_MD5>(count), littleEndian);
  EXPECT_EQ(LengthFieldAfter<THash_RipeMD128>(count), littleEndian);
  EXPECT_EQ(LengthFieldAfter<THash_RipeMD160>(count), littleEndian);
  EXPECT_EQ(LengthFieldAfter<THash_RipeMD256>(count), littleEndian);
  EXPECT_EQ(LengthFieldAfter<THash_RipeMD320>(count), littleEndian);
  EXPECT_EQ(LengthFieldAfter<THash_SHA>(count), bigEndian);
  EXPECT_EQ(LengthFieldAfter<THash_SHA1>(count), bigEndian);
}

}  // namespace
}  // namespace vexo

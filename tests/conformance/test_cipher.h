// TCipher_Test<BS>: a cipher for the tests only, at the block sizes no real
// cipher had when the modes were written (8, 12, 16 and 128 bytes). It is
// not meant to be strong, only invertible and key-dependent in every byte:
// two rounds of a keyed byte xor, a keyed byte substitution, a keyed byte
// permutation and a running xor that carries each byte into all later ones.
//
// Like a real cipher it overrides the grouped encoding and decoding (stage
// by stage over all blocks of the group, not block by block) and the chained
// encoding (the feedback register kept in a local copy), so the modes meet
// every hook at every block size.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cipher/cipher_frame.h"

namespace vexo::testing {

template <int BS>
struct TTestCipherKey {
  static constexpr int Rounds = 2;
  std::uint8_t Mask[Rounds][BS];
  std::uint8_t Order[BS];  // output byte i is input byte Order[i]
  std::uint8_t Sbox[256];
  std::uint8_t InverseSbox[256];
};

constexpr std::string_view TestCipherName(int blockSize) {
  switch (blockSize) {
    case 8: return "TCipher_Test8";
    case 12: return "TCipher_Test12";
    case 16: return "TCipher_Test16";
    case 128: return "TCipher_Test128";
    default: return "TCipher_Test";
  }
}

// The known answers: the test pattern in cmCTS under the class name, as for
// every cipher class. The conformance suite recomputes and compares them.
constexpr std::array<std::uint8_t, 32> TestCipherKnownAnswer(int blockSize) {
  switch (blockSize) {
    case 8:
      return {0x93, 0xb1, 0x15, 0x47, 0xa2, 0x01, 0x3c, 0x41, 0x88, 0x18, 0xaa, 0x86, 0xca, 0x71, 0x5e, 0x40,
              0xda, 0x42, 0xba, 0x86, 0xce, 0x95, 0x89, 0x3e, 0x1e, 0x4e, 0x11, 0xd5, 0x40, 0xbf, 0xf0, 0xd7};
    case 12:
      return {0x56, 0xae, 0x8e, 0xa2, 0xbf, 0x46, 0x77, 0x75, 0xc5, 0x52, 0xe6, 0xf6, 0xb9, 0x07, 0x80, 0x16,
              0x67, 0x5d, 0x00, 0xe0, 0x94, 0xb8, 0x2f, 0x29, 0xc0, 0x13, 0x75, 0xba, 0x78, 0xc8, 0xcd, 0x58};
    case 16:
      return {0x95, 0xfd, 0x9a, 0x64, 0x42, 0xd7, 0x6f, 0xde, 0xae, 0xe9, 0x7e, 0x7d, 0x92, 0x78, 0xfc, 0x3a,
              0x98, 0xbc, 0x76, 0xa4, 0x38, 0x92, 0x29, 0xb4, 0x34, 0x47, 0x7c, 0x3e, 0x53, 0xb9, 0x1b, 0x12};
    case 128:
      return {0x89, 0x2b, 0x51, 0xde, 0x5b, 0xf0, 0x76, 0x94, 0x4b, 0x65, 0xca, 0xcc, 0x36, 0xdd, 0x22, 0x15,
              0x6d, 0x2b, 0xa6, 0x86, 0xc4, 0x6c, 0xdc, 0x7c, 0xb7, 0x88, 0x5e, 0x6e, 0xae, 0x43, 0xa7, 0x3d};
    default:
      return {};
  }
}

template <int BS>
class TCipher_Test : public TCipherFrame<TCipher_Test<BS>, TTestCipherKey<BS>> {
  using Frame = TCipherFrame<TCipher_Test<BS>, TTestCipherKey<BS>>;
  using TKey = TTestCipherKey<BS>;

 public:
  static constexpr std::array<std::uint8_t, 32> KnownAnswerVector = TestCipherKnownAnswer(BS);
  static constexpr TCipherTraits Traits{.Name = TestCipherName(BS),
                                        .BlockSize = BS,
                                        .KeySize = 16,
                                        .UserSize = sizeof(TKey),
                                        .KnownAnswer = KnownAnswerVector.data()};

  using Frame::Frame;

  void EncodeBlock(void* block) override { EncodeGroup(this->Key(), static_cast<std::uint8_t*>(block), 1); }
  void EncodeBlocks(void* blocks, std::int64_t count) override {
    EncodeGroup(this->Key(), static_cast<std::uint8_t*>(blocks), count);
  }
  void DecodeBlock(void* block) override { DecodeGroup(this->Key(), static_cast<std::uint8_t*>(block), 1); }
  void DecodeBlocks(void* blocks, std::int64_t count) override {
    DecodeGroup(this->Key(), static_cast<std::uint8_t*>(blocks), count);
  }

  void EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                   bool doubleFeedback) override {
    const auto* src = static_cast<const std::uint8_t*>(source);
    auto* dst = static_cast<std::uint8_t*>(dest);
    std::uint8_t f[BS];
    std::memcpy(f, feedback, BS);
    for (std::int64_t b = 0; b < count; ++b, src += BS, dst += BS) {
      std::uint8_t c[BS];
      for (int i = 0; i < BS; ++i) c[i] = src[i] ^ f[i];
      EncodeGroup(this->Key(), c, 1);
      std::memcpy(dst, c, BS);
      for (int i = 0; i < BS; ++i) f[i] = doubleFeedback ? f[i] ^ c[i] : c[i];
    }
    std::memcpy(feedback, f, BS);
  }

 private:
  friend Frame;

  // A keyed byte generator: every key byte and the key's length enter the
  // seed, so keys that differ anywhere (or only in length) differ throughout.
  void SetupKey(const std::uint8_t* key, std::int32_t size) {
    std::uint64_t seed = 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(size);
    for (std::int32_t i = 0; i < size; ++i) seed = (seed ^ key[i]) * 0x100000001B3u + static_cast<std::uint64_t>(i);
    auto next = [&seed] {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      return seed;
    };
    TKey& k = this->Key();
    for (auto& mask : k.Mask)
      for (auto& m : mask) m = static_cast<std::uint8_t>(next());
    Shuffle(k.Order, BS, next);
    Shuffle(k.Sbox, 256, next);
    for (int i = 0; i < 256; ++i) k.InverseSbox[k.Sbox[i]] = static_cast<std::uint8_t>(i);
  }

  template <class Next>
  static void Shuffle(std::uint8_t* p, int n, Next& next) {
    for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(i);
    for (int i = n - 1; i > 0; --i) std::swap(p[i], p[next() % static_cast<std::uint64_t>(i + 1)]);
  }

  // Every stage of a round runs over all blocks of the group before the next.
  static void EncodeGroup(const TKey& k, std::uint8_t* blocks, std::int64_t count) {
    const auto each = [&](auto stage) {
      for (std::int64_t b = 0; b < count; ++b) stage(blocks + b * BS);
    };
    for (int r = 0; r < TKey::Rounds; ++r) {
      each([&k, r](std::uint8_t* x) {
        for (int i = 0; i < BS; ++i) x[i] = k.Sbox[x[i] ^ k.Mask[r][i]];
      });
      each([&k](std::uint8_t* x) {
        std::uint8_t t[BS];
        for (int i = 0; i < BS; ++i) t[i] = x[k.Order[i]];
        std::memcpy(x, t, BS);
      });
      each([](std::uint8_t* x) {
        for (int i = 1; i < BS; ++i) x[i] ^= x[i - 1];
      });
    }
  }

  static void DecodeGroup(const TKey& k, std::uint8_t* blocks, std::int64_t count) {
    const auto each = [&](auto stage) {
      for (std::int64_t b = 0; b < count; ++b) stage(blocks + b * BS);
    };
    for (int r = TKey::Rounds - 1; r >= 0; --r) {
      each([](std::uint8_t* x) {
        for (int i = BS - 1; i > 0; --i) x[i] ^= x[i - 1];
      });
      each([&k](std::uint8_t* x) {
        std::uint8_t t[BS];
        for (int i = 0; i < BS; ++i) t[k.Order[i]] = x[i];
        std::memcpy(x, t, BS);
      });
      each([&k, r](std::uint8_t* x) {
        for (int i = 0; i < BS; ++i) x[i] = k.InverseSbox[x[i]] ^ k.Mask[r][i];
      });
    }
  }
};

}  // namespace vexo::testing

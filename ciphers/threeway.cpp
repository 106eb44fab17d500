#include "ciphers/threeway.h"

#include <cstring>

#include "protection/bytes.h"

namespace vexo {

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_3Way" (two whole blocks and an 8-byte tail).
const std::uint8_t TCipher_3Way::KnownAnswerVector[32] = {
    0x77, 0xfc, 0x77, 0x94, 0x7c, 0x8f, 0xde, 0x21, 0xe9, 0x81, 0xdf, 0x2a, 0xb1, 0xbc, 0x7e, 0xf8,
    0xa3, 0xb6, 0x44, 0x4b, 0xb6, 0xfc, 0x79, 0xc4, 0x9b, 0x68, 0x4f, 0x09, 0xc7, 0xbf, 0x0e, 0x05};

namespace {

constexpr int Rounds = 11;

// rc(i+1) is rc(i) shifted left by one bit, reduced by 0x11011 when the shift
// reaches bit 16, so every constant stays below 0x10000.
constexpr void RoundConstants(std::uint32_t start, std::uint32_t (&rc)[Rounds + 1]) noexcept {
  for (int i = 0; i <= Rounds; ++i) {
    rc[i] = start;
    start <<= 1;
    if (start & 0x10000) start ^= 0x11011;
  }
}

constexpr std::uint32_t EncodeStart = 0x0B0B;
constexpr std::uint32_t DecodeStart = 0xB1B1;

struct Words {
  std::uint32_t a0, a1, a2;
};

// The linear step. Each output word is
//   b0 = a0 ^ (a0 >> 16) ^ (a1 << 16) ^ (a1 >> 16) ^ (a2 << 16) ^ (a1 >> 24) ^ (a2 << 8)
//           ^ (a2 >> 8) ^ (a0 << 24) ^ (a2 >> 16) ^ (a0 << 16) ^ (a2 >> 24) ^ (a0 << 8),
// and b1, b2 the same with the indices moved on by one and two. Gathering
// the shifts into rotations, with c = a0 ^ a1 ^ a2, this is
//   b0 = a0 ^ rotl16(c) ^ rotl8(c) ^ (a0 << 24) ^ (a0 >> 24) ^ (a1 << 8) ^ (a2 >> 8),
// which shares rotl16(c) ^ rotl8(c) among the three words.
inline Words Theta(const Words& a) noexcept {
  const std::uint32_t c = a.a0 ^ a.a1 ^ a.a2;
  const std::uint32_t shared = RotateLeft(c, 16) ^ RotateLeft(c, 8);
  const auto own = [](std::uint32_t x, std::uint32_t next, std::uint32_t last) {
    return (x << 24) ^ (x >> 24) ^ (next << 8) ^ (last >> 8);
  };
  return {a.a0 ^ shared ^ own(a.a0, a.a1, a.a2), a.a1 ^ shared ^ own(a.a1, a.a2, a.a0),
          a.a2 ^ shared ^ own(a.a2, a.a0, a.a1)};
}

// theta, pi1, gamma (the nonlinear step, all three words from the old
// values), pi2.
inline Words Rho(const Words& in) noexcept {
  Words a = Theta(in);
  a.a0 = RotateRight(a.a0, 10);
  a.a2 = RotateLeft(a.a2, 1);
  Words b{a.a0 ^ (a.a1 | ~a.a2), a.a1 ^ (a.a2 | ~a.a0), a.a2 ^ (a.a0 | ~a.a1)};
  b.a0 = RotateLeft(b.a0, 1);
  b.a2 = RotateRight(b.a2, 10);
  return b;
}

// The bits of each byte in reverse order, in every byte of the word at once.
template <class T>
inline T MirrorByteBits(T v) noexcept {
  constexpr T m1 = static_cast<T>(0x5555555555555555ull), m2 = static_cast<T>(0x3333333333333333ull),
              m4 = static_cast<T>(0x0F0F0F0F0F0F0F0Full);
  v = (v >> 1 & m1) | (v & m1) << 1;
  v = (v >> 2 & m2) | (v & m2) << 2;
  return (v >> 4 & m4) | (v & m4) << 4;
}

// The bit reversal of the whole 96 bits. It runs twice per decoded block, so
// it is kept inline, and a0 and a1 are reversed together as one 64-bit word
// (which also exchanges them).
inline Words Mu(const Words& a) noexcept {
  const std::uint64_t low = MirrorByteBits(ByteSwap64(std::uint64_t{a.a1} << 32 | a.a0));
  return {MirrorByteBits(ByteSwap32(a.a2)), static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32)};
}

// The key words and constants are read into locals once: the block words
// then stay in registers, not reloaded in case a store changed the key.
struct TRoundKey {
  std::uint32_t k0, k1, k2;
};

inline void AddKey(Words& a, const TRoundKey& key, std::uint32_t rc) noexcept {
  a.a0 ^= key.k0 ^ (rc << 16);
  a.a1 ^= key.k1;
  a.a2 ^= key.k2 ^ rc;
}

// N blocks in lockstep: the rounds of one block do not wait for another's,
// so the processor overlaps them.
template <int N>
inline void CoreGroup(Words (&blocks)[N], const std::uint32_t* k, const std::uint32_t* constants) noexcept {
  const TRoundKey key{k[0], k[1], k[2]};
  std::uint32_t rc[Rounds + 1];
  std::memcpy(rc, constants, sizeof rc);
  Words a[N];
  for (int n = 0; n < N; ++n) a[n] = blocks[n];
  for (int i = 0; i < Rounds; ++i) {
    for (int n = 0; n < N; ++n) {
      AddKey(a[n], key, rc[i]);
      a[n] = Rho(a[n]);
    }
  }
  for (int n = 0; n < N; ++n) {
    AddKey(a[n], key, rc[Rounds]);
    blocks[n] = Theta(a[n]);
  }
}

inline Words Load(const std::uint8_t* p) noexcept { return {LoadLE32(p), LoadLE32(p + 4), LoadLE32(p + 8)}; }

inline void Store(std::uint8_t* p, const Words& a) noexcept {
  StoreLE32(p, a.a0);
  StoreLE32(p + 4, a.a1);
  StoreLE32(p + 8, a.a2);
}

template <int N>
void DecodeGroup(const T3WayKey& key, std::uint8_t* b) noexcept {
  Words a[N];
  for (int n = 0; n < N; ++n) a[n] = Mu(Load(b + 12 * n));
  CoreGroup<N>(a, key.DecodeKey, key.DecodeConstants);
  for (int n = 0; n < N; ++n) Store(b + 12 * n, Mu(a[n]));
}

}  // namespace

void TCipher_3Way::EncodeBlock(void* block) {
  auto* b = static_cast<std::uint8_t*>(block);
  Words a[1] = {Load(b)};
  CoreGroup<1>(a, Key().EncodeKey, Key().EncodeConstants);
  Store(b, a[0]);
}

// The chained whole blocks of cmCTS and cmCBC with F held as three words.
void TCipher_3Way::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                               bool doubleFeedback) {
  const auto* s = static_cast<const std::uint8_t*>(source);
  auto* d = static_cast<std::uint8_t*>(dest);
  auto* f = static_cast<std::uint8_t*>(feedback);
  Words chain = Load(f);
  for (; count > 0; --count, s += 12, d += 12) {
    const Words plain = Load(s);
    Words a[1] = {{plain.a0 ^ chain.a0, plain.a1 ^ chain.a1, plain.a2 ^ chain.a2}};
    CoreGroup<1>(a, Key().EncodeKey, Key().EncodeConstants);
    Store(d, a[0]);
    chain = doubleFeedback ? Words{chain.a0 ^ a[0].a0, chain.a1 ^ a[0].a1, chain.a2 ^ a[0].a2} : a[0];
  }
  Store(f, chain);
}

void TCipher_3Way::DecodeBlock(void* block) { DecodeGroup<1>(Key(), static_cast<std::uint8_t*>(block)); }

void TCipher_3Way::EncodeBlocks(void* blocks, std::int64_t count) {
  constexpr int Group = 4;
  auto* b = static_cast<std::uint8_t*>(blocks);
  for (; count >= Group; count -= Group, b += 12 * Group) {
    Words a[Group];
    for (int n = 0; n < Group; ++n) a[n] = Load(b + 12 * n);
    CoreGroup<Group>(a, Key().EncodeKey, Key().EncodeConstants);
    for (int n = 0; n < Group; ++n) Store(b + 12 * n, a[n]);
  }
  for (; count > 0; --count, b += 12) EncodeBlock(b);
}

void TCipher_3Way::DecodeBlocks(void* blocks, std::int64_t count) {
  constexpr int Group = 4;
  auto* b = static_cast<std::uint8_t*>(blocks);
  for (; count >= Group; count -= Group, b += 12 * Group) DecodeGroup<Group>(Key(), b);
  // The last one to three blocks side by side too: a lone block waits on
  // its own chain.
  switch (count) {
    case 3:
      DecodeGroup<3>(Key(), b);
      break;
    case 2:
      DecodeGroup<2>(Key(), b);
      break;
    case 1:
      DecodeGroup<1>(Key(), b);
      break;
    default:
      break;
  }
}

void TCipher_3Way::SetupKey(const std::uint8_t* k, std::int32_t size) {
  // A short key is extended with zero bytes: the area is zero after the wipe.
  T3WayKey& key = Key();
  std::uint8_t bytes[12] = {};
  if (size > 0) std::memcpy(bytes, k, static_cast<std::size_t>(size));
  const Words user = Load(bytes);
  SecureZero(bytes, sizeof bytes);

  key.EncodeKey[0] = user.a0;
  key.EncodeKey[1] = user.a1;
  key.EncodeKey[2] = user.a2;
  RoundConstants(EncodeStart, key.EncodeConstants);
  const Words inverse = Mu(Theta(user));
  key.DecodeKey[0] = inverse.a0;
  key.DecodeKey[1] = inverse.a1;
  key.DecodeKey[2] = inverse.a2;
  RoundConstants(DecodeStart, key.DecodeConstants);
}

}  // namespace vexo

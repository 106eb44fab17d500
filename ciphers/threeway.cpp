#include "ciphers/threeway.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "protection/bytes.h"
#include "protection/support.h"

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
  ThreeWayCodeBlocks(Key(), static_cast<std::uint8_t*>(blocks), count, false);
}

void TCipher_3Way::DecodeBlocks(void* blocks, std::int64_t count) {
  ThreeWayCodeBlocks(Key(), static_cast<std::uint8_t*>(blocks), count, true);
}

void ThreeWayCodeBlocksPortable(const T3WayKey& key, std::uint8_t* b, std::int64_t count, bool decode) noexcept {
  constexpr int Group = 4;
  if (!decode) {
    for (; count >= Group; count -= Group, b += 12 * Group) {
      Words a[Group];
      for (int n = 0; n < Group; ++n) a[n] = Load(b + 12 * n);
      CoreGroup<Group>(a, key.EncodeKey, key.EncodeConstants);
      for (int n = 0; n < Group; ++n) Store(b + 12 * n, a[n]);
    }
    for (; count > 0; --count, b += 12) {
      Words a[1] = {Load(b)};
      CoreGroup<1>(a, key.EncodeKey, key.EncodeConstants);
      Store(b, a[0]);
    }
    return;
  }
  for (; count >= Group; count -= Group, b += 12 * Group) DecodeGroup<Group>(key, b);
  // The last one to three blocks side by side too: a lone block waits on
  // its own chain.
  switch (count) {
    case 3:
      DecodeGroup<3>(key, b);
      break;
    case 2:
      DecodeGroup<2>(key, b);
      break;
    case 1:
      DecodeGroup<1>(key, b);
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

#if defined(__x86_64__)

namespace {

// Eight blocks at a time in three 256-bit registers, one per block word:
// lane j of W0, W1 and W2 holds the words of the same block. Every step of
// the rounds is then a handful of lane-wise operations for all eight.
using V = __m256i;

struct TPlanes {
  V w0, w1, w2;
};

#define VEXO_AVX2 __attribute__((target("avx2"), always_inline)) inline

VEXO_AVX2 V Xor(V a, V b) { return _mm256_xor_si256(a, b); }

template <int Left>
VEXO_AVX2 V Rotl(V x) {
  return _mm256_or_si256(_mm256_slli_epi32(x, Left), _mm256_srli_epi32(x, 32 - Left));
}

// The bytes of each 32-bit word moved by a shuffle: output byte i of every
// word is byte From[i] of the same word, -1 a zero byte. The same pattern in
// both 128-bit halves.
constexpr int ShuffleWord(const std::int8_t (&from)[4], int word) noexcept {
  std::uint32_t pattern = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t index = from[i] < 0 ? 0x80u : static_cast<std::uint32_t>(from[i] + 4 * word);
    pattern |= index << 8 * i;
  }
  return static_cast<int>(pattern);
}

VEXO_AVX2 V WordShuffle(std::int8_t b0, std::int8_t b1, std::int8_t b2, std::int8_t b3) {
  const std::int8_t from[4] = {b0, b1, b2, b3};
  const int w0 = ShuffleWord(from, 0), w1 = ShuffleWord(from, 1), w2 = ShuffleWord(from, 2), w3 = ShuffleWord(from, 3);
  return _mm256_setr_epi32(w0, w1, w2, w3, w0, w1, w2, w3);
}

// (x << 24) ^ (x >> 24) ^ (next << 8) ^ (last >> 8), the part of a theta
// output word that is not shared.
VEXO_AVX2 V OwnTerms(V x, V next, V last, V outer) {
  return Xor(Xor(_mm256_shuffle_epi8(x, outer), _mm256_slli_epi32(next, 8)), _mm256_srli_epi32(last, 8));
}

// The linear step as in Theta above. The rotations by 8 and 16 bits and
// (x << 24) ^ (x >> 24), which keeps only the outer bytes exchanged, are
// byte shuffles.
VEXO_AVX2 TPlanes ThetaPlanes(const TPlanes& a) {
  const V rot8 = WordShuffle(3, 0, 1, 2), rot16 = WordShuffle(2, 3, 0, 1), outer = WordShuffle(3, -1, -1, 0);
  const V c = Xor(Xor(a.w0, a.w1), a.w2);
  const V shared = Xor(_mm256_shuffle_epi8(c, rot16), _mm256_shuffle_epi8(c, rot8));
  return {Xor(Xor(a.w0, shared), OwnTerms(a.w0, a.w1, a.w2, outer)),
          Xor(Xor(a.w1, shared), OwnTerms(a.w1, a.w2, a.w0, outer)),
          Xor(Xor(a.w2, shared), OwnTerms(a.w2, a.w0, a.w1, outer))};
}

// The round keys of one call, broadcast: word 0 and word 2 carry the round
// constant, word 1 is the key word alone.
struct TKeyPlanes {
  V k0[Rounds + 1], k2[Rounds + 1], k1, last1;
};

// The nonlinear step b0 = a0 ^ (a1 | ~a2) is ~(a0 ^ (~a1 & a2)): one
// and-not and one xor, with the result complemented. The complement passes
// unchanged through the key addition, the rotations and theta (theta of all
// ones is all ones), so the rounds simply alternate: a round on true words
// leaves complemented ones, and on complemented words x = ~a the true result
// is x0 ^ (x1 & ~x2). After the odd number of rounds the words are
// complemented; the final key words are stored complemented to undo it.
template <bool Complemented>
VEXO_AVX2 TPlanes RoundPlanes(TPlanes a, const TKeyPlanes& key, int i) {
  a.w0 = Xor(a.w0, key.k0[i]);
  a.w1 = Xor(a.w1, key.k1);
  a.w2 = Xor(a.w2, key.k2[i]);
  a = ThetaPlanes(a);
  a.w0 = Rotl<22>(a.w0);
  a.w2 = Rotl<1>(a.w2);
  TPlanes b;
  if (Complemented) {
    b = {Xor(a.w0, _mm256_andnot_si256(a.w2, a.w1)), Xor(a.w1, _mm256_andnot_si256(a.w0, a.w2)),
         Xor(a.w2, _mm256_andnot_si256(a.w1, a.w0))};
  } else {
    b = {Xor(a.w0, _mm256_andnot_si256(a.w1, a.w2)), Xor(a.w1, _mm256_andnot_si256(a.w2, a.w0)),
         Xor(a.w2, _mm256_andnot_si256(a.w0, a.w1))};
  }
  b.w0 = Rotl<1>(b.w0);
  b.w2 = Rotl<22>(b.w2);
  return b;
}

static_assert(Rounds % 2 == 1, "the rounds end on complemented words");

VEXO_AVX2 TPlanes CorePlanes(TPlanes a, const TKeyPlanes& key) {
  for (int i = 0; i + 1 < Rounds; i += 2) {
    a = RoundPlanes<false>(a, key, i);
    a = RoundPlanes<true>(a, key, i + 1);
  }
  a = RoundPlanes<false>(a, key, Rounds - 1);
  a.w0 = Xor(a.w0, key.k0[Rounds]);
  a.w1 = Xor(a.w1, key.last1);
  a.w2 = Xor(a.w2, key.k2[Rounds]);
  return ThetaPlanes(a);
}

__attribute__((target("avx2"))) void BroadcastKey(TKeyPlanes& planes, const std::uint32_t* k,
                                                  const std::uint32_t* rc) noexcept {
  for (int i = 0; i <= Rounds; ++i) {
    const std::uint32_t flip = i == Rounds ? ~0u : 0u;
    planes.k0[i] = _mm256_set1_epi32(static_cast<int>((k[0] ^ rc[i] << 16) ^ flip));
    planes.k2[i] = _mm256_set1_epi32(static_cast<int>((k[2] ^ rc[i]) ^ flip));
  }
  planes.k1 = _mm256_set1_epi32(static_cast<int>(k[1]));
  planes.last1 = _mm256_set1_epi32(static_cast<int>(~k[1]));
}

// The bit reversal of every 32-bit word: the bytes reversed by a shuffle,
// then the bits of each byte by two table look-ups of its nibbles.
VEXO_AVX2 V ReverseWordBits(V x) {
  const V nibble = _mm256_set1_epi8(0x0F);
  const V low = _mm256_setr_epi8(0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0, 0x10, 0x90, 0x50, 0xD0, 0x30, 0xB0,
                                 0x70, 0xF0, 0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0, 0x10, 0x90, 0x50, 0xD0,
                                 0x30, 0xB0, 0x70, 0xF0);
  const V high = _mm256_srli_epi32(low, 4);
  x = _mm256_shuffle_epi8(x, WordShuffle(3, 2, 1, 0));
  const V lo = _mm256_and_si256(x, nibble), hi = _mm256_and_si256(_mm256_srli_epi32(x, 4), nibble);
  return _mm256_or_si256(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, hi));
}

// Mu on planes: the reversed words, the first and the last exchanged.
VEXO_AVX2 TPlanes MuPlanes(const TPlanes& a) {
  return {ReverseWordBits(a.w2), ReverseWordBits(a.w1), ReverseWordBits(a.w0)};
}

// Eight consecutive blocks are 24 words; word i sits at position i % 8 of
// register i / 8. Word 0 of the blocks falls on positions 0, 3, 6 of the
// first register, 1, 4, 7 of the second and 2, 5 of the third, which do not
// overlap, so two blends gather it (blocks in the lane order 0 3 6 1 4 7 2
// 5). Words 1 and 2 gather the same way, in that order moved on by one and
// two lanes, which one lane permutation each puts right.
constexpr int Lanes0 = 0x49, Lanes1 = 0x92, Lanes2 = 0x24;  // positions 0 3 6, 1 4 7, 2 5

VEXO_AVX2 TPlanes LoadPlanes(const std::uint8_t* p) {
  const V r0 = _mm256_loadu_si256(reinterpret_cast<const V*>(p));
  const V r1 = _mm256_loadu_si256(reinterpret_cast<const V*>(p + 32));
  const V r2 = _mm256_loadu_si256(reinterpret_cast<const V*>(p + 64));
  const V w0 = _mm256_blend_epi32(_mm256_blend_epi32(r0, r1, Lanes1), r2, Lanes2);
  const V w1 = _mm256_blend_epi32(_mm256_blend_epi32(r0, r1, Lanes2), r2, Lanes0);
  const V w2 = _mm256_blend_epi32(_mm256_blend_epi32(r0, r1, Lanes0), r2, Lanes1);
  return {w0, _mm256_permutevar8x32_epi32(w1, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0)),
          _mm256_permutevar8x32_epi32(w2, _mm256_setr_epi32(2, 3, 4, 5, 6, 7, 0, 1))};
}

VEXO_AVX2 void StorePlanes(std::uint8_t* p, const TPlanes& a) {
  const V w1 = _mm256_permutevar8x32_epi32(a.w1, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
  const V w2 = _mm256_permutevar8x32_epi32(a.w2, _mm256_setr_epi32(6, 7, 0, 1, 2, 3, 4, 5));
  _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_blend_epi32(_mm256_blend_epi32(a.w0, w1, Lanes1), w2, Lanes2));
  _mm256_storeu_si256(reinterpret_cast<V*>(p + 32),
                      _mm256_blend_epi32(_mm256_blend_epi32(a.w0, w1, Lanes2), w2, Lanes0));
  _mm256_storeu_si256(reinterpret_cast<V*>(p + 64),
                      _mm256_blend_epi32(_mm256_blend_epi32(a.w0, w1, Lanes0), w2, Lanes1));
}

template <bool Decode>
VEXO_AVX2 void CodeGroupOf8(std::uint8_t* p, const TKeyPlanes& key) {
  TPlanes a = LoadPlanes(p);
  if (Decode) a = MuPlanes(a);
  a = CorePlanes(a, key);
  if (Decode) a = MuPlanes(a);
  StorePlanes(p, a);
}

template <bool Decode>
__attribute__((target("avx2"))) void CodeBlocksAvx2(const T3WayKey& key, std::uint8_t* b, std::int64_t count) noexcept {
  // A lone block is quicker alone: a pass of eight lanes costs about what
  // one and a half blocks cost one at a time.
  if (count % 8 == 1) {
    ThreeWayCodeBlocksPortable(key, b + 96 * (count / 8), 1, Decode);
    if (--count == 0) return;
  }
  TKeyPlanes planes;
  if (Decode)
    BroadcastKey(planes, key.DecodeKey, key.DecodeConstants);
  else
    BroadcastKey(planes, key.EncodeKey, key.EncodeConstants);
  for (; count >= 8; count -= 8, b += 96) CodeGroupOf8<Decode>(b, planes);
  if (count == 0) return;
  // Two to seven blocks still go through one pass of eight lanes. The spare
  // lanes code zeros that are never stored.
  alignas(32) std::uint8_t group[96] = {};
  const auto bytes = static_cast<std::size_t>(count) * 12;
  std::memcpy(group, b, bytes);
  CodeGroupOf8<Decode>(group, planes);
  std::memcpy(b, group, bytes);
  SecureZero(group, sizeof group);
}

#undef VEXO_AVX2

}  // namespace

void ThreeWayCodeBlocksAvx2(const T3WayKey& key, std::uint8_t* blocks, std::int64_t count, bool decode) noexcept {
  if (decode)
    CodeBlocksAvx2<true>(key, blocks, count);
  else
    CodeBlocksAvx2<false>(key, blocks, count);
}

// AVX2, and the system saving the 256-bit registers.
bool ProcessorHasAvx2() noexcept { return ProcessorFeatures().Avx2; }

#else

void ThreeWayCodeBlocksAvx2(const T3WayKey& key, std::uint8_t* blocks, std::int64_t count, bool decode) noexcept {
  ThreeWayCodeBlocksPortable(key, blocks, count, decode);
}

bool ProcessorHasAvx2() noexcept { return false; }

#endif

TThreeWayBlocksProc ThreeWayCodeBlocks = ProcessorHasAvx2() ? ThreeWayCodeBlocksAvx2 : ThreeWayCodeBlocksPortable;

}  // namespace vexo

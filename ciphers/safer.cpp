#include "ciphers/safer.h"

#include <array>
#include <cstring>

#include <emmintrin.h>

#include "cipher/block_loops.h"
#include "protection/bytes.h"

namespace vexo {

// The classes' known answers: the 32-byte test pattern encrypted in cmCTS
// under the key of each class name, cut to the class's key size.
const std::uint8_t TCipher_SAFER::KnownAnswerVector[32] = {
    0x00, 0x3d, 0x49, 0x20, 0x73, 0x63, 0x85, 0xaa, 0xd9, 0xc2, 0x0a, 0xde, 0x7e, 0x9e, 0xe9, 0xab,
    0x24, 0xd0, 0x74, 0x34, 0x47, 0x7e, 0x21, 0x1d, 0x55, 0xf9, 0x35, 0x28, 0x98, 0x84, 0xa8, 0x75};
const std::uint8_t TCipher_SAFER_K40::KnownAnswerVector[32] = {
    0x05, 0xb4, 0x19, 0x57, 0x26, 0x5c, 0x13, 0x60, 0xa0, 0x82, 0x94, 0x45, 0xd6, 0xa5, 0x46, 0xd8,
    0x73, 0x50, 0x96, 0x80, 0x4f, 0x6d, 0xf7, 0xe5, 0xc8, 0x1a, 0xef, 0x44, 0x4c, 0xb4, 0x59, 0x13};
const std::uint8_t TCipher_SAFER_SK40::KnownAnswerVector[32] = {
    0xd9, 0x03, 0x03, 0x6d, 0x18, 0x38, 0xd1, 0xc1, 0x89, 0xe8, 0x38, 0x12, 0x7f, 0x28, 0xfc, 0xc7,
    0xc5, 0x0b, 0xb7, 0xc4, 0xdb, 0x21, 0xa4, 0x31, 0x20, 0x08, 0x8a, 0x77, 0xf7, 0xdf, 0x26, 0xff};
const std::uint8_t TCipher_SAFER_K64::KnownAnswerVector[32] = {
    0x8c, 0xb2, 0x32, 0xf0, 0x0e, 0xc2, 0xda, 0xcb, 0x39, 0x08, 0x2d, 0x5c, 0x93, 0xff, 0xce, 0xf3,
    0x8f, 0x1f, 0xb7, 0x2c, 0xc5, 0xc7, 0xa7, 0xe9, 0x89, 0xbe, 0x61, 0x8b, 0x00, 0xe6, 0x9f, 0x0e};
const std::uint8_t TCipher_SAFER_SK64::KnownAnswerVector[32] = {
    0xdd, 0x9c, 0x1a, 0xd6, 0x29, 0x0c, 0xee, 0x4f, 0xe5, 0x4b, 0xc0, 0x55, 0xbf, 0x22, 0x0e, 0xbc,
    0x19, 0x41, 0x78, 0xcf, 0x94, 0xdb, 0x2f, 0x39, 0x6b, 0x1e, 0xa7, 0xca, 0x4b, 0x5f, 0x77, 0xe0};
const std::uint8_t TCipher_SAFER_K128::KnownAnswerVector[32] = {
    0x0c, 0xa9, 0x70, 0xb9, 0xf3, 0x14, 0x87, 0xd9, 0x9e, 0x5e, 0x78, 0x31, 0x74, 0xdf, 0xa8, 0xbb,
    0x3d, 0x40, 0xa5, 0xd9, 0x8c, 0x7c, 0x04, 0xb7, 0x9c, 0x01, 0xda, 0x63, 0xab, 0x26, 0x35, 0xbc};
const std::uint8_t TCipher_SAFER_SK128::KnownAnswerVector[32] = {
    0xc8, 0xa6, 0x70, 0x33, 0x29, 0x38, 0x38, 0x2b, 0x69, 0xac, 0x61, 0x72, 0x8f, 0xdc, 0x9f, 0xa4,
    0x9e, 0x6f, 0xc4, 0x53, 0xd8, 0x89, 0xff, 0x42, 0x72, 0x09, 0x7d, 0xcd, 0xd0, 0xea, 0x7e, 0x28};

namespace {

// E[x] = 45^x mod 257 with 256 kept as 0, and L its inverse; the key
// schedule copies both into each object's key area.
struct TExpLog {
  std::array<std::uint8_t, 256> Exp{}, Log{};
};

constexpr TExpLog MakeExpLog() {
  TExpLog t;
  unsigned x = 1;
  for (unsigned i = 0; i < 256; ++i) {
    t.Exp[i] = static_cast<std::uint8_t>(x);
    t.Log[x & 0xFF] = static_cast<std::uint8_t>(i);
    x = 45 * x % 257;
  }
  return t;
}

constexpr TExpLog ExpLog = MakeExpLog();

constexpr bool LogInvertsExp() {
  for (unsigned x = 0; x < 256; ++x)
    if (ExpLog.Log[ExpLog.Exp[x]] != x) return false;
  return true;
}
static_assert(ExpLog.Exp[0] == 1 && ExpLog.Exp[1] == 45 && ExpLog.Exp[128] == 0);
static_assert(ExpLog.Log[1] == 0 && ExpLog.Log[0] == 128 && LogInvertsExp());

// The schedule's bias words: byte j of Bias[n] is E[E[9 n + j + 1]], which
// the schedule adds to byte j of subkey K(n) for n from 2 on (K1 has none).
// In the round i of the schedule that is E[E[18 i + j + 1]] for K(2i) and
// E[E[18 i + j + 10]] for K(2i + 1).
using TBiasWords = std::array<std::uint64_t, TSaferKey::MaxSubkeys + 1>;
constexpr TBiasWords MakeBias() {
  TBiasWords bias{};
  for (unsigned n = 2; n < bias.size(); ++n)
    for (unsigned j = 0; j < 8; ++j) bias[n] |= std::uint64_t{ExpLog.Exp[ExpLog.Exp[9 * n + j + 1]]} << (8 * j);
  return bias;
}
constexpr TBiasWords Bias = MakeBias();

constexpr std::int32_t DefaultRounds(TSaferVariant v) noexcept {
  switch (v) {
    case svK40:
    case svSK40:
      return 5;
    case svK64:
    case svSK64:
      return 6;
    default:
      return 10;
  }
}

// A schedule register of nine bytes, held twice over in 128 bits: bytes 0 to
// 8 are the register, bytes 9 to 15 its bytes 0 to 6 again, so that the
// eight bytes from any of the nine places on, wrapping round, are one shift.
using TRegister = unsigned __int128;

TRegister RegisterOf(const std::uint8_t (&r)[9]) noexcept {
  const std::uint64_t low = LoadLE64(r);
  return TRegister{low} | TRegister{r[8]} << 64 | TRegister{low} << 72;
}

// Every byte rotated left by Shift bits, the register's sixteen at once.
template <int Shift>
TRegister RotateBytesLeft(TRegister r) noexcept {
  constexpr std::uint64_t High = 0x0101010101010101ull * (0xFFu << Shift & 0xFFu);
  constexpr TRegister HighBits = TRegister{High} << 64 | High;
  return (r << Shift & HighBits) | (r >> (8 - Shift) & ~HighBits);
}

// The register's bytes Offset, Offset + 1, ... (mod 9) as a little-endian word.
std::uint64_t Window(TRegister r, unsigned offset) noexcept { return static_cast<std::uint64_t>(r >> (8 * offset)); }

// Byte-wise sums, modulo 256 in each byte.
constexpr std::uint64_t AddBytes(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
  return ((a & Low7) + (b & Low7)) ^ ((a ^ b) & ~Low7);
}

// The eight bytes of a block, byte 0 first, each in a word of its own: the
// arithmetic is modulo 256, so only the low byte of each word counts, and it
// is taken where a table is indexed and where the block is stored.
struct TBytes {
  unsigned a, b, c, d, e, f, g, h;
};

inline TBytes Load(const std::uint8_t* p) noexcept { return {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]}; }
inline void Store(std::uint8_t* p, const TBytes& x) noexcept {
  const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(x.a), static_cast<std::uint8_t>(x.b),
                                 static_cast<std::uint8_t>(x.c), static_cast<std::uint8_t>(x.d),
                                 static_cast<std::uint8_t>(x.e), static_cast<std::uint8_t>(x.f),
                                 static_cast<std::uint8_t>(x.g), static_cast<std::uint8_t>(x.h)};
  std::memcpy(p, bytes, 8);
}

// PHT(x, y): x := 2x + y, y := x + y; IPHT undoes it.
inline void Pht(unsigned& x, unsigned& y) noexcept {
  y += x;
  x += y;
}
inline void Ipht(unsigned& x, unsigned& y) noexcept {
  x -= y;
  y -= x;
}

// The key layer: xor at bytes 0, 3, 4, 7 and addition at the others.
inline void MixKey(TBytes& x, const std::uint8_t* p) noexcept {
  x.a ^= p[0], x.b += p[1], x.c += p[2], x.d ^= p[3];
  x.e ^= p[4], x.f += p[5], x.g += p[6], x.h ^= p[7];
}
inline void UnmixKey(TBytes& x, const std::uint8_t* p) noexcept {
  x.a ^= p[0], x.b -= p[1], x.c -= p[2], x.d ^= p[3];
  x.e ^= p[4], x.f -= p[5], x.g -= p[6], x.h ^= p[7];
}

inline void ForwardRound(TBytes& x, const TSaferKey& k, const std::uint8_t* p, const std::uint8_t* q) noexcept {
  const std::uint8_t* E = k.Exp;
  const std::uint8_t* L = k.Log;
  MixKey(x, p);
  x.a = E[x.a & 0xFF] + q[0];
  x.b = L[x.b & 0xFF] ^ q[1];
  x.c = L[x.c & 0xFF] ^ q[2];
  x.d = E[x.d & 0xFF] + q[3];
  x.e = E[x.e & 0xFF] + q[4];
  x.f = L[x.f & 0xFF] ^ q[5];
  x.g = L[x.g & 0xFF] ^ q[6];
  x.h = E[x.h & 0xFF] + q[7];
  Pht(x.a, x.b), Pht(x.c, x.d), Pht(x.e, x.f), Pht(x.g, x.h);
  Pht(x.a, x.c), Pht(x.e, x.g), Pht(x.b, x.d), Pht(x.f, x.h);
  Pht(x.a, x.e), Pht(x.b, x.f), Pht(x.c, x.g), Pht(x.d, x.h);
  x = {x.a, x.e, x.b, x.f, x.c, x.g, x.d, x.h};
}

inline void BackwardRound(TBytes& x, const TSaferKey& k, const std::uint8_t* p, const std::uint8_t* q) noexcept {
  const std::uint8_t* E = k.Exp;
  const std::uint8_t* L = k.Log;
  x = {x.a, x.c, x.e, x.g, x.b, x.d, x.f, x.h};
  Ipht(x.a, x.e), Ipht(x.b, x.f), Ipht(x.c, x.g), Ipht(x.d, x.h);
  Ipht(x.a, x.c), Ipht(x.e, x.g), Ipht(x.b, x.d), Ipht(x.f, x.h);
  Ipht(x.a, x.b), Ipht(x.c, x.d), Ipht(x.e, x.f), Ipht(x.g, x.h);
  x.a = L[(x.a - q[0]) & 0xFF] ^ p[0];
  x.b = E[(x.b ^ q[1]) & 0xFF] - p[1];
  x.c = E[(x.c ^ q[2]) & 0xFF] - p[2];
  x.d = L[(x.d - q[3]) & 0xFF] ^ p[3];
  x.e = L[(x.e - q[4]) & 0xFF] ^ p[4];
  x.f = E[(x.f ^ q[5]) & 0xFF] - p[5];
  x.g = E[(x.g ^ q[6]) & 0xFF] - p[6];
  x.h = L[(x.h - q[7]) & 0xFF] ^ p[7];
}

inline void EncryptBytes(const TSaferKey& k, std::int32_t rounds, TBytes& x) noexcept {
  for (std::int32_t r = 0; r < rounds; ++r) ForwardRound(x, k, k.Subkeys[2 * r], k.Subkeys[2 * r + 1]);
  MixKey(x, k.Subkeys[2 * rounds]);
}

void Encrypt(const TSaferKey& k, std::int32_t rounds, std::uint8_t* block) noexcept {
  TBytes x = Load(block);
  EncryptBytes(k, rounds, x);
  Store(block, x);
}

// The block's bytes from and to a little-endian word, byte 0 the lowest,
// by shifts in registers.
inline TBytes BytesOf(std::uint64_t w) noexcept {
  const auto byte = [w](int i) { return static_cast<unsigned>(w >> (8 * i) & 0xFF); };
  return {byte(0), byte(1), byte(2), byte(3), byte(4), byte(5), byte(6), byte(7)};
}
inline std::uint64_t WordOf(const TBytes& x) noexcept {
  const auto at = [](unsigned b, int i) { return std::uint64_t{b & 0xFF} << (8 * i); };
  return (at(x.a, 0) | at(x.b, 1)) | (at(x.c, 2) | at(x.d, 3)) | ((at(x.e, 4) | at(x.f, 5)) | (at(x.g, 6) | at(x.h, 7)));
}

void Decrypt(const TSaferKey& k, std::int32_t rounds, std::uint8_t* block) noexcept {
  TBytes x = Load(block);
  UnmixKey(x, k.Subkeys[2 * rounds]);
#pragma GCC unroll 2
  for (std::int32_t r = rounds - 1; r >= 0; --r) BackwardRound(x, k, k.Subkeys[2 * r], k.Subkeys[2 * r + 1]);
  Store(block, x);
}

// Several blocks at once, two to a 128-bit register in their natural byte
// order. The key layers, the pseudo-Hadamard transforms and the byte
// permutations run sixteen bytes at a time; the table lookups cannot, so each
// register's bytes go through the tables one by one from a copy on the stack,
// several registers side by side so that their lookups overlap.
namespace multi {

using V = __m128i;

// The bytes at 0, 3, 4, 7 of each block (xor in the first key layer, the
// exponent table forwards) and the others (addition, the logarithm table).
inline V XorLanes() noexcept { return _mm_set1_epi64x(static_cast<long long>(0xFF0000FFFF0000FFull)); }

// A subkey in both halves of a register, split into its bytes at the xor
// positions and those at the addition positions.
struct TSubkey {
  V x, a;
};
inline TSubkey Subkey(const std::uint8_t* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  const V k = _mm_set1_epi64x(static_cast<long long>(w));
  return {_mm_and_si128(k, XorLanes()), _mm_andnot_si128(XorLanes(), k)};
}

// One pseudo-Hadamard layer on the byte pairs `distance` apart within lanes of
// twice that width: the lower byte x and the upper y become 2x + y and x + y,
// or back for the inverse.
template <int Distance>
inline V Pht(V v) noexcept {
  if constexpr (Distance == 1) {
    v = _mm_add_epi8(v, _mm_slli_epi16(v, 8));
    return _mm_add_epi8(v, _mm_srli_epi16(v, 8));
  } else if constexpr (Distance == 2) {
    v = _mm_add_epi8(v, _mm_slli_epi32(v, 16));
    return _mm_add_epi8(v, _mm_srli_epi32(v, 16));
  } else {
    v = _mm_add_epi8(v, _mm_slli_epi64(v, 32));
    return _mm_add_epi8(v, _mm_srli_epi64(v, 32));
  }
}
template <int Distance>
inline V Ipht(V v) noexcept {
  if constexpr (Distance == 1) {
    v = _mm_sub_epi8(v, _mm_srli_epi16(v, 8));
    return _mm_sub_epi8(v, _mm_slli_epi16(v, 8));
  } else if constexpr (Distance == 2) {
    v = _mm_sub_epi8(v, _mm_srli_epi32(v, 16));
    return _mm_sub_epi8(v, _mm_slli_epi32(v, 16));
  } else {
    v = _mm_sub_epi8(v, _mm_srli_epi64(v, 32));
    return _mm_sub_epi8(v, _mm_slli_epi64(v, 32));
  }
}

// (a,b,c,d,e,f,g,h) -> (a,e,b,f,c,g,d,h) in each block: the first four bytes
// interleaved with the last four.
inline V Interleave(V v) noexcept {
  const V t = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0));
  return _mm_unpacklo_epi8(t, _mm_srli_si128(t, 8));
}
// The inverse: the even bytes of each block, then the odd ones.
inline V Deinterleave(V v) noexcept {
  const V even = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
  const V odd = _mm_srli_epi16(v, 8);
  return _mm_shuffle_epi32(_mm_packus_epi16(even, odd), _MM_SHUFFLE(3, 1, 2, 0));
}

// Each byte through its table: tx at the xor positions, ta at the others.
inline std::uint64_t LookupHalf(const std::uint8_t* b, const std::uint8_t* tx, const std::uint8_t* ta) noexcept {
  return std::uint64_t{tx[b[0]]} | std::uint64_t{ta[b[1]]} << 8 | std::uint64_t{ta[b[2]]} << 16 |
         std::uint64_t{tx[b[3]]} << 24 | std::uint64_t{tx[b[4]]} << 32 | std::uint64_t{ta[b[5]]} << 40 |
         std::uint64_t{ta[b[6]]} << 48 | std::uint64_t{tx[b[7]]} << 56;
}
template <int N>
inline void Lookup(V (&v)[N], const std::uint8_t* tx, const std::uint8_t* ta) noexcept {
  alignas(16) std::uint8_t b[N][16];
  for (int j = 0; j < N; ++j) _mm_store_si128(reinterpret_cast<V*>(b[j]), v[j]);
  for (int j = 0; j < N; ++j)
    v[j] = _mm_set_epi64x(static_cast<long long>(LookupHalf(b[j] + 8, tx, ta)),
                          static_cast<long long>(LookupHalf(b[j], tx, ta)));
}

// 2 N blocks forwards, as Encrypt does one.
template <int N>
void EncryptGroup(const TSaferKey& k, std::int32_t rounds, std::uint8_t* blocks) noexcept {
  V v[N];
  for (int j = 0; j < N; ++j) v[j] = _mm_loadu_si128(reinterpret_cast<const V*>(blocks + 16 * j));
  for (std::int32_t r = 0; r < rounds; ++r) {
    const TSubkey p = Subkey(k.Subkeys[2 * r]);
    for (auto& x : v) x = _mm_add_epi8(_mm_xor_si128(x, p.x), p.a);
    Lookup(v, k.Exp, k.Log);
    const TSubkey q = Subkey(k.Subkeys[2 * r + 1]);
    for (auto& x : v) x = Interleave(Pht<4>(Pht<2>(Pht<1>(_mm_xor_si128(_mm_add_epi8(x, q.x), q.a)))));
  }
  const TSubkey last = Subkey(k.Subkeys[2 * rounds]);
  for (int j = 0; j < N; ++j)
    _mm_storeu_si128(reinterpret_cast<V*>(blocks + 16 * j), _mm_add_epi8(_mm_xor_si128(v[j], last.x), last.a));
}

// 2 N blocks backwards, as Decrypt does one.
template <int N>
void DecryptGroup(const TSaferKey& k, std::int32_t rounds, std::uint8_t* blocks) noexcept {
  V v[N];
  const TSubkey last = Subkey(k.Subkeys[2 * rounds]);
  for (int j = 0; j < N; ++j)
    v[j] = _mm_sub_epi8(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const V*>(blocks + 16 * j)), last.x), last.a);
  for (std::int32_t r = rounds - 1; r >= 0; --r) {
    const TSubkey q = Subkey(k.Subkeys[2 * r + 1]);
    for (auto& x : v) x = _mm_xor_si128(_mm_sub_epi8(Ipht<1>(Ipht<2>(Ipht<4>(Deinterleave(x)))), q.x), q.a);
    Lookup(v, k.Log, k.Exp);
    const TSubkey p = Subkey(k.Subkeys[2 * r]);
    for (auto& x : v) x = _mm_sub_epi8(_mm_xor_si128(x, p.x), p.a);
  }
  for (int j = 0; j < N; ++j) _mm_storeu_si128(reinterpret_cast<V*>(blocks + 16 * j), v[j]);
}

}  // namespace multi

struct TSaferContext {
  const TSaferKey* K;
  std::int32_t Rounds;
};

// The block loops' word routines: groups of eight blocks (four registers),
// then pairs, then the odd block. The chained blocks of cmCTS and cmCBC hold
// F as one little-endian word, which enters the next block by shifts: a
// round trip of the block through memory would lengthen the chain, whose
// latency is the whole cost there.
struct SaferWords {
  using Context = TSaferContext;
  using Block = std::uint64_t;
  static constexpr std::array EncodeGroups{8, 2, 1};
  static constexpr std::array DecodeGroups = EncodeGroups;

  static Block Load(const std::uint8_t* p) noexcept { return LoadLE64(p); }
  static void Store(std::uint8_t* p, Block w) noexcept { StoreLE64(p, w); }
  template <int N>
    requires(N == 1)
  static void Encrypt(const Context& c, Block (&w)[N]) noexcept {
    TBytes x = BytesOf(w[0]);
    EncryptBytes(*c.K, c.Rounds, x);
    w[0] = WordOf(x);
  }
  template <int N, bool Decode>
  static void CodeBytes(const Context& c, std::uint8_t* b) noexcept {
    if constexpr (N == 1 && Decode)
      vexo::Decrypt(*c.K, c.Rounds, b);
    else if constexpr (N == 1)
      vexo::Encrypt(*c.K, c.Rounds, b);
    else if constexpr (Decode)
      multi::DecryptGroup<N / 2>(*c.K, c.Rounds, b);
    else
      multi::EncryptGroup<N / 2>(*c.K, c.Rounds, b);
  }
};

using SaferLoops = TBlockLoops<SaferWords>;

}  // namespace

void TCipher_SAFER::EncodeBlock(void* block) { Encrypt(Key(), rounds_, static_cast<std::uint8_t*>(block)); }

void TCipher_SAFER::DecodeBlock(void* block) { Decrypt(Key(), rounds_, static_cast<std::uint8_t*>(block)); }

void TCipher_SAFER::EncodeBlocks(void* blocks, std::int64_t count) {
  SaferLoops::EncodeBlocks({&Key(), rounds_}, blocks, count);
}

void TCipher_SAFER::DecodeBlocks(void* blocks, std::int64_t count) {
  SaferLoops::DecodeBlocks({&Key(), rounds_}, blocks, count);
}

void TCipher_SAFER::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                                bool doubleFeedback) {
  SaferLoops::EncodeChain({&Key(), rounds_}, source, dest, count, feedback, doubleFeedback);
}

void TCipher_SAFER::SetupVariant(const std::uint8_t* key, std::int32_t size, TSaferVariant requested) {
  variant_ = requested != svSK ? requested : size <= 5 ? svSK40 : size <= 8 ? svSK64 : svSK128;
  // The range check keeps the subkeys inside the key area and their bias
  // words inside the bias table.
  if (rounds_ < MinRounds || rounds_ > MaxRounds) rounds_ = DefaultRounds(variant_);
  const bool strengthened = variant_ >= svSK;

  TSaferKey& k = Key();
  std::memcpy(k.Exp, ExpLog.Exp.data(), sizeof k.Exp);
  std::memcpy(k.Log, ExpLog.Log.data(), sizeof k.Log);

  // ka drives the even subkeys, kb K1 and the odd ones; the ninth byte is
  // what the strengthened schedule rotates in.
  std::uint8_t ka[9] = {}, kb[9] = {};
  if (size > 0) std::memcpy(ka, key, static_cast<std::size_t>(size < 8 ? size : 8));
  if (variant_ == svK40 || variant_ == svSK40) {
    // A 40-bit key is extended to 64 bits; its ninth byte is set here too, so
    // the xor of the other eight below is not applied to it.
    ka[5] = ka[0] ^ ka[2] ^ 0x81;
    ka[6] = ka[0] ^ ka[3] ^ ka[4] ^ 0x42;
    ka[7] = ka[1] ^ ka[2] ^ ka[4] ^ 0x24;
    ka[8] = ka[1] ^ ka[3] ^ 0x18;
    std::memcpy(kb, ka, sizeof kb);
  } else {
    if (size > 8)
      std::memcpy(kb, key + 8, static_cast<std::size_t>(size - 8));
    else
      std::memcpy(kb, ka, sizeof kb);
    for (int j = 0; j < 8; ++j) {
      ka[8] ^= ka[j];
      kb[8] ^= kb[j];
    }
  }

  // Both registers turn by 6 bits a round and ka by 5 more before the
  // first; subkey K(n) is the eight bytes of its register from place n - 1
  // (mod 9) on in the strengthened schedules, from place 0 in the others,
  // plus its bias word.
  std::memcpy(k.Subkeys[0], kb, 8);
  TRegister a = RotateBytesLeft<5>(RegisterOf(ka)), b = RegisterOf(kb);
  unsigned place = 1;  // 2i - 1 (mod 9)
  for (std::int32_t i = 1; i <= rounds_; ++i) {
    const unsigned next = place == 8 ? 0 : place + 1;
    a = RotateBytesLeft<6>(a);
    b = RotateBytesLeft<6>(b);
    StoreLE64(k.Subkeys[2 * i - 1], AddBytes(Window(a, strengthened ? place : 0), Bias[2 * i]));
    StoreLE64(k.Subkeys[2 * i], AddBytes(Window(b, strengthened ? next : 0), Bias[2 * i + 1]));
    place = next == 8 ? 0 : next + 1;
  }
  SecureZero(ka, sizeof ka);
  SecureZero(kb, sizeof kb);
}

}  // namespace vexo

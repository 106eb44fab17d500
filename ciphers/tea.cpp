#include "ciphers/tea.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cipher/block_loops.h"
#include "protection/bytes.h"

namespace vexo {

// The classes' known answers: the 32-byte test pattern encrypted in cmCTS
// under the key of each class name.
const std::uint8_t TCipher_TEA::KnownAnswerVector[32] = {
    0xb7, 0xb8, 0xaa, 0xbb, 0x26, 0x4b, 0x06, 0xf9, 0x70, 0x86, 0xb0, 0xe4, 0x56, 0x04, 0x29, 0xcc,
    0xbf, 0x55, 0xea, 0x4e, 0xef, 0x59, 0x26, 0x18, 0x19, 0xb0, 0x03, 0x7c, 0x29, 0x8c, 0xe2, 0x77};
const std::uint8_t TCipher_TEAN::KnownAnswerVector[32] = {
    0xcd, 0x7e, 0xbb, 0xa2, 0x92, 0x1a, 0x4b, 0x3b, 0xe2, 0x9e, 0x62, 0xcf, 0xf7, 0x1d, 0xa5, 0xdf,
    0x63, 0x33, 0x94, 0x29, 0xe2, 0x36, 0x7c, 0x66, 0x3f, 0xf8, 0x1a, 0xf9, 0x02, 0x78, 0xbf, 0xa1};

namespace {

constexpr std::uint32_t Delta = 0x9E3779B9u;

// Each cipher as a pair of routines on the block's words (y, z): one cycle
// forwards with the sum after it, and backwards from the sum after it. The
// multi-block decoder runs the backward cycle on several blocks at once.
struct Tea {
  // v is xored in before the sum is added; the published TEA adds the sum to v.
  static std::uint32_t F(std::uint32_t v, std::uint32_t sum, std::uint32_t a, std::uint32_t b) noexcept {
    return ((((v << 4) + a) ^ v) + sum) ^ ((v >> 5) + b);
  }
  static void Forward(const std::uint32_t* k, std::uint32_t& sum, std::uint32_t& y, std::uint32_t& z) noexcept {
    sum += Delta;
    y += F(z, sum, k[0], k[1]);
    z += F(y, sum, k[2], k[3]);
  }
  static void Backward(const std::uint32_t* k, std::uint32_t sum, std::uint32_t& y, std::uint32_t& z) noexcept {
    z -= F(y, sum, k[2], k[3]);
    y -= F(z, sum, k[0], k[1]);
  }
  // All cycles of one block, for the serial paths where the latency of the
  // chain is the whole cost. F(v) starts with (v << 4) + a, two steps after
  // v; since v itself is the other word plus the last F, that term is kept
  // alongside each word and advanced by F << 4, which is ready one step after
  // F, in parallel with v. That leaves five dependent steps per half cycle
  // instead of six.
  static void EncodeWords(const std::uint32_t* k, std::int32_t rounds, std::uint32_t& y, std::uint32_t& z) noexcept {
    std::uint32_t yk = (y << 4) + k[2], zk = (z << 4) + k[0], sum = 0;
    for (std::int32_t i = 0; i < rounds; ++i) {
      sum += Delta;
      const std::uint32_t fz = ((zk ^ z) + sum) ^ ((z >> 5) + k[1]);
      y += fz;
      yk += fz << 4;
      const std::uint32_t fy = ((yk ^ y) + sum) ^ ((y >> 5) + k[3]);
      z += fy;
      zk += fy << 4;
    }
  }
};

struct Tean {
  // The shift mix plus v xor sum plus the key word; the published extended
  // TEA xors (mix + v) with (sum + key word) instead.
  static std::uint32_t G(std::uint32_t v, std::uint32_t sum, std::uint32_t k) noexcept {
    return ((v << 4) ^ (v >> 5)) + (v ^ sum) + k;
  }
  static void Forward(const std::uint32_t* k, std::uint32_t& sum, std::uint32_t& y, std::uint32_t& z) noexcept {
    y += G(z, sum, k[sum & 3]);
    sum += Delta;
    z += G(y, sum, k[sum >> 11 & 3]);
  }
  static void Backward(const std::uint32_t* k, std::uint32_t sum, std::uint32_t& y, std::uint32_t& z) noexcept {
    z -= G(y, sum, k[sum >> 11 & 3]);
    y -= G(z, sum - Delta, k[(sum - Delta) & 3]);
  }
  static void EncodeWords(const std::uint32_t* k, std::int32_t rounds, std::uint32_t& y, std::uint32_t& z) noexcept {
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < rounds; ++i) Forward(k, sum, y, z);
  }
};

// Each cipher's word routines for the block loops: the block is its words
// (y, z), little-endian.
struct TTeaContext {
  const std::uint32_t* K;
  std::int32_t Rounds;
};

template <class Cipher>
struct TeaWords {
  using Context = TTeaContext;
  using Block = TBlockWords<std::uint32_t, 2>;
  static constexpr std::array EncodeGroups{8, 1};
  static constexpr std::array DecodeGroups{8, 1};

  static Block Load(const std::uint8_t* p) noexcept { return {{LoadLE32(p), LoadLE32(p + 4)}}; }
  static void Store(std::uint8_t* p, const Block& b) noexcept {
    StoreLE32(p, b[0]);
    StoreLE32(p + 4, b[1]);
  }

  // N blocks in lockstep; a lone block takes the serial route.
  template <int N>
  static void Encrypt(const Context& c, Block (&x)[N]) noexcept {
    if constexpr (N == 1) {
      Cipher::EncodeWords(c.K, c.Rounds, x[0][0], x[0][1]);
    } else {
      std::uint32_t sum = 0;
      for (std::int32_t i = 0; i < c.Rounds; ++i)
        for (int j = 0; j < N; ++j) {
          std::uint32_t s = sum;
          Cipher::Forward(c.K, s, x[j][0], x[j][1]);
          if (j == N - 1) sum = s;
        }
    }
  }

  // The cycles of one block form a single dependency chain, so several
  // independent chains keep the processor busy.
  template <int N>
  static void Decrypt(const Context& c, Block (&x)[N]) noexcept {
    std::uint32_t sum = Delta * static_cast<std::uint32_t>(c.Rounds);
    for (std::int32_t i = 0; i < c.Rounds; ++i, sum -= Delta)
      for (int j = 0; j < N; ++j) Cipher::Backward(c.K, sum, x[j][0], x[j][1]);
  }
};

#if defined(__SSE2__)
namespace sse2 {

// Four blocks as two registers, one per word: lane j holds block j's y in
// the first and its z in the second. TEA's cycle only adds, xors and shifts
// 32-bit words, so the four lanes run the scalar routine side by side.
struct TWords4 {
  __m128i Y, Z;
};

inline TWords4 Gather(const std::uint8_t* b) noexcept {
  const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));       // y0 z0 y1 z1
  const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16));  // y2 z2 y3 z3
  const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpackhi_epi32(r0, r1);  // y0 y2 z0 z2, y1 y3 z1 z3
  return {_mm_unpacklo_epi32(t0, t1), _mm_unpackhi_epi32(t0, t1)};
}

inline void Scatter(const TWords4& x, std::uint8_t* b) noexcept {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm_unpacklo_epi32(x.Y, x.Z));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 16), _mm_unpackhi_epi32(x.Y, x.Z));
}

inline __m128i Splat(std::uint32_t v) noexcept { return _mm_set1_epi32(static_cast<int>(v)); }

// Tea::F on four words.
inline __m128i F(__m128i v, __m128i sum, __m128i a, __m128i b) noexcept {
  const __m128i left = _mm_xor_si128(_mm_add_epi32(_mm_slli_epi32(v, 4), a), v);
  return _mm_xor_si128(_mm_add_epi32(left, sum), _mm_add_epi32(_mm_srli_epi32(v, 5), b));
}

// Sets of four blocks in lockstep: one set's cycle is a single dependency
// chain, so the sets overlap one another.
template <int Sets, bool Decode>
void Crypt(const TTeaContext& c, std::uint8_t* b) noexcept {
  const __m128i k0 = Splat(c.K[0]), k1 = Splat(c.K[1]), k2 = Splat(c.K[2]), k3 = Splat(c.K[3]);
  TWords4 x[Sets];
  for (int s = 0; s < Sets; ++s) x[s] = Gather(b + 32 * s);
  if constexpr (Decode) {
    std::uint32_t sum = Delta * static_cast<std::uint32_t>(c.Rounds);
    for (std::int32_t i = 0; i < c.Rounds; ++i, sum -= Delta) {
      const __m128i vsum = Splat(sum);
      for (int s = 0; s < Sets; ++s) {
        x[s].Z = _mm_sub_epi32(x[s].Z, F(x[s].Y, vsum, k2, k3));
        x[s].Y = _mm_sub_epi32(x[s].Y, F(x[s].Z, vsum, k0, k1));
      }
    }
  } else {
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < c.Rounds; ++i) {
      sum += Delta;
      const __m128i vsum = Splat(sum);
      for (int s = 0; s < Sets; ++s) {
        x[s].Y = _mm_add_epi32(x[s].Y, F(x[s].Z, vsum, k0, k1));
        x[s].Z = _mm_add_epi32(x[s].Z, F(x[s].Y, vsum, k2, k3));
      }
    }
  }
  for (int s = 0; s < Sets; ++s) Scatter(x[s], b + 32 * s);
}

}  // namespace sse2

// Where the build has SSE2, TEA's groups go through the vector registers,
// four blocks to a register pair; the lone blocks stay scalar. In general
// registers eight blocks' words already spill, and the compilers do not
// turn those lockstep loops into vector code themselves. Groups of 16 are
// four sets, enough to hide the chain's latency while the words, key and
// sum still fit the 16 vector registers; 8 serves the shorter runs.
struct TeaVectorWords : TeaWords<Tea> {
  static constexpr std::array EncodeGroups{16, 8, 1};
  static constexpr std::array DecodeGroups = EncodeGroups;

  template <int N, bool Decode>
    requires(N % 4 == 0)
  static void CodeBytes(const Context& c, std::uint8_t* b) noexcept {
    sse2::Crypt<N / 4, Decode>(c, b);
  }
};

using TeaLoops = TBlockLoops<TeaVectorWords>;
#else
using TeaLoops = TBlockLoops<TeaWords<Tea>>;
#endif
using TeanLoops = TBlockLoops<TeaWords<Tean>>;

}  // namespace

void TCipher_TEA::SetupKey(const std::uint8_t* key, std::int32_t size) {
  std::uint8_t bytes[16] = {};
  if (size > 0) std::memcpy(bytes, key, static_cast<std::size_t>(size));
  for (int i = 0; i < 4; ++i) Key().Words[i] = LoadLE32(bytes + 4 * i);
  SecureZero(bytes, sizeof bytes);
  rounds_ = std::clamp(rounds_, MinRounds, MaxRounds);
}

void TCipher_TEA::EncodeBlock(void* block) { TeaLoops::EncodeBlock({Key().Words, rounds_}, block); }

void TCipher_TEA::DecodeBlock(void* block) { TeaLoops::DecodeBlock({Key().Words, rounds_}, block); }

void TCipher_TEA::EncodeBlocks(void* blocks, std::int64_t count) {
  TeaLoops::EncodeBlocks({Key().Words, rounds_}, blocks, count);
}

void TCipher_TEA::DecodeBlocks(void* blocks, std::int64_t count) {
  TeaLoops::DecodeBlocks({Key().Words, rounds_}, blocks, count);
}

void TCipher_TEA::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                              bool doubleFeedback) {
  TeaLoops::EncodeChain({Key().Words, rounds_}, source, dest, count, feedback, doubleFeedback);
}

void TCipher_TEAN::EncodeBlock(void* block) { TeanLoops::EncodeBlock({Key().Words, rounds_}, block); }

void TCipher_TEAN::DecodeBlock(void* block) { TeanLoops::DecodeBlock({Key().Words, rounds_}, block); }

void TCipher_TEAN::EncodeBlocks(void* blocks, std::int64_t count) {
  TeanLoops::EncodeBlocks({Key().Words, rounds_}, blocks, count);
}

void TCipher_TEAN::DecodeBlocks(void* blocks, std::int64_t count) {
  TeanLoops::DecodeBlocks({Key().Words, rounds_}, blocks, count);
}

void TCipher_TEAN::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                              bool doubleFeedback) {
  TeanLoops::EncodeChain({Key().Words, rounds_}, source, dest, count, feedback, doubleFeedback);
}

}  // namespace vexo

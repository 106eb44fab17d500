#include "hash/sha.h"

#include "protection/bytes.h"
#include "protection/compiler.h"
#include "protection/cpu_features.h"
#include "protection/support.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VEXO_SHA_INSTRUCTIONS 1
#endif

namespace vexo {

namespace {

// The integer parts of 2^30 times the square roots of 2, 3, 5 and 10.
constexpr std::uint32_t K1 = 0x5A827999, K2 = 0x6ED9EBA1, K3 = 0x8F1BBCDC, K4 = 0xCA62C1D6;

inline std::uint32_t Choose(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
inline std::uint32_t Parity(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t Majority(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (z & (x | y)); }

// The expansion stays scalar: each word depends on the one three places back,
// and the vectoriser's two-word loads across those fresh stores stall on
// store forwarding, at a quarter of the scalar speed.
template <std::uint32_t (*ReadWord)(const void*)>
VEXO_SCALAR_FUNCTION_NO_SLP inline void ExpandSchedule(std::uint32_t* w, const std::uint8_t* block,
                                                       bool rotate) noexcept {
  for (int t = 0; t < 16; ++t) w[t] = ReadWord(block + 4 * t);
  if (rotate) {
    VEXO_SCALAR_LOOP_NO_INTERLEAVE
    for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  } else {
    VEXO_SCALAR_LOOP_NO_INTERLEAVE
    for (int t = 16; t < 80; ++t) w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
  }
}

inline std::uint32_t LoadBE32XRX(const void* p) { return SwapIntegerXRX(LoadLE32(p)); }

// One step: E takes the new value, B turns by 30 bits; five steps with the
// register names rotated bring the names back to where they started.
#define SHA_STEP(f, k, a, b, c, d, e, w)            \
  do {                                              \
    e += RotateLeft(a, 5) + f(b, c, d) + (w) + (k); \
    b = RotateLeft(b, 30);                          \
  } while (0)
#define SHA_STEPS5(f, k, t)                    \
  do {                                         \
    SHA_STEP(f, k, a, b, c, d, e, w[(t) + 0]); \
    SHA_STEP(f, k, e, a, b, c, d, w[(t) + 1]); \
    SHA_STEP(f, k, d, e, a, b, c, w[(t) + 2]); \
    SHA_STEP(f, k, c, d, e, a, b, w[(t) + 3]); \
    SHA_STEP(f, k, b, c, d, e, a, w[(t) + 4]); \
  } while (0)

}  // namespace

void ShaScheduleBSwap(std::uint32_t* w, const std::uint8_t* block, bool rotate) noexcept {
  ExpandSchedule<LoadBE32>(w, block, rotate);
}

void ShaScheduleXRX(std::uint32_t* w, const std::uint8_t* block, bool rotate) noexcept {
  ExpandSchedule<LoadBE32XRX>(w, block, rotate);
}

TShaScheduleProc ShaSchedule = ShaScheduleBSwap;

// The digests of TestPattern.
const std::uint8_t THash_SHA::KnownAnswerVector[20] = {0xdc, 0x1f, 0x7d, 0x7c, 0x96, 0xdd, 0xc7, 0xfc, 0x4d, 0x0a,
                                                       0xf2, 0xcc, 0x12, 0xe7, 0xf7, 0x66, 0x5b, 0xb1, 0x85, 0xac};

const std::uint8_t THash_SHA1::KnownAnswerVector[20] = {0x9a, 0x01, 0x2e, 0x63, 0x96, 0x2a, 0x92, 0xeb, 0xd8, 0x2e,
                                                        0xf0, 0xbc, 0x1c, 0xa4, 0x51, 0x6a, 0x08, 0x69, 0x2e, 0x68};

void THash_SHA1::Start() {
  UseRotation = true;
  THash_SHA::Start();
}

void THash_SHA::Finish() {
  // With the instruction routine the last block(s) are formed in registers:
  // no byte-wise padding in the buffer for the 16-byte loads to wait on.
#if VEXO_SHA_INSTRUCTIONS
  if (ShaRoute == TShaRoute::Instructions) {
    ShaFinalWithShaInstructions(State, Block, static_cast<std::size_t>(ByteCount % BlockSize), ByteCount * 8,
                                UseRotation);
    SecureZero(Block, sizeof Block);
  } else
#endif
  {
    PadAndCompress(true);
    SwapIntegerBuffer(State, State, 5);
  }
  NotifyChain(false);
}

namespace {

VEXO_ALWAYS_INLINE void CompressSHA(std::uint32_t* state, const std::uint8_t* block, bool rotate) {
  std::uint32_t w[80];
  ShaSchedule(w, block, rotate);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

  SHA_STEPS5(Choose, K1, 0);
  SHA_STEPS5(Choose, K1, 5);
  SHA_STEPS5(Choose, K1, 10);
  SHA_STEPS5(Choose, K1, 15);

  SHA_STEPS5(Parity, K2, 20);
  SHA_STEPS5(Parity, K2, 25);
  SHA_STEPS5(Parity, K2, 30);
  SHA_STEPS5(Parity, K2, 35);

  SHA_STEPS5(Majority, K3, 40);
  SHA_STEPS5(Majority, K3, 45);
  SHA_STEPS5(Majority, K3, 50);
  SHA_STEPS5(Majority, K3, 55);

  SHA_STEPS5(Parity, K4, 60);
  SHA_STEPS5(Parity, K4, 65);
  SHA_STEPS5(Parity, K4, 70);
  SHA_STEPS5(Parity, K4, 75);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

void Sha1BlocksPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept {
  for (; count > 0; --count, data += 64) CompressSHA(state, data, true);
}

void Sha0BlocksPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept {
  for (; count > 0; --count, data += 64) CompressSHA(state, data, false);
}

#if VEXO_SHA_INSTRUCTIONS

bool ProcessorHasShaInstructions() noexcept {
  const TProcessorFeatures& features = ProcessorFeatures();
  return features.Sha && features.Sse41 && features.Ssse3;
}

namespace {

// The instructions hold A..D in one register, A in the highest lane, and E
// in the highest lane of a second one; a block's words enter big-endian,
// word 0 in the highest lane, four at a time.
VEXO_TARGET_SHA inline __m128i LoadWords4(const std::uint8_t* p) {
  const __m128i reverseBytes = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverseBytes);
}

}  // namespace

// The next four schedule words from the four groups before them (W0 the
// oldest): W[t-16] ^ W[t-14] by the first schedule instruction, then W[t-8]
// and W[t-3]. SHA-1's second schedule instruction adds the W[t-3] part and
// the rotation. SHA (1993) has no rotation, so its W[t-3] part is formed with
// plain vector operations: new words 0..2 take W3's words 1..3, and new word
// 3 takes new word 0, which is complete by then.
template <bool Rotate>
VEXO_TARGET_SHA VEXO_ALWAYS_INLINE __m128i NextWords(__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
  const __m128i partial = _mm_xor_si128(_mm_sha1msg1_epu32(w0, w1), w2);
  if constexpr (Rotate) return _mm_sha1msg2_epu32(partial, w3);
  // New word 3 is partial word 3 ^ W3's word 1 ^ partial word 0. The part of
  // the older words is formed first, partial word 0 moved from the highest
  // lane into the lowest; W3, the group just formed, then joins in one
  // shuffle and one XOR: its word 1 into the places of new words 0 and 3,
  // its words 2 and 3 into those of new words 1 and 2.
  const __m128i older = _mm_xor_si128(partial, _mm_srli_si128(partial, 12));
  return _mm_xor_si128(older, _mm_shuffle_epi32(w3, _MM_SHUFFLE(2, 1, 0, 2)));
}

// Four steps on A..D, the value before them kept in Previous for the next
// group's E. The round instruction overwrites its operand, so one of the two
// needs a copy; it is taken into Previous, beside the round instruction, so
// that the chain of round instructions runs through one register with no
// copy on it (the compilers otherwise tend to round on the copy).
template <int F>
VEXO_TARGET_SHA VEXO_ALWAYS_INLINE void Rounds4(__m128i& abcd, __m128i& previous, __m128i eWithWords) {
  __asm__("movdqa %0, %1\n\tsha1rnds4 %3, %2, %0" : "+x"(abcd), "=&x"(previous) : "x"(eWithWords), "i"(F));
}

// Four steps per round instruction. Group g uses the schedule words 4g..4g+3:
// the first four groups take them from the block, every later group forms
// them from the four groups before it.
#define SHA1_GROUP(f, w)                                         \
  do {                                                           \
    const __m128i eWithWords = _mm_sha1nexte_epu32(previous, w); \
    Rounds4<f>(abcd, previous, eWithWords);                      \
  } while (0)
#define SHA1_NEXT_GROUP(f, w, w1, w2, w3)   \
  do {                                      \
    w = NextWords<Rotate>(w, w1, w2, w3); \
    SHA1_GROUP(f, w);                       \
  } while (0)

// One block, its words already in the lanes LoadWords4 gives, into A..D and
// E.
template <bool Rotate>
VEXO_TARGET_SHA VEXO_ALWAYS_INLINE void CompressWords(__m128i& abcd, __m128i& e, __m128i w0, __m128i w1, __m128i w2,
                                                      __m128i w3) {
  const __m128i abcdBefore = abcd, eBefore = e;
  __m128i previous;
  Rounds4<0>(abcd, previous, _mm_add_epi32(e, w0));
  SHA1_GROUP(0, w1);
  SHA1_GROUP(0, w2);
  SHA1_GROUP(0, w3);
  SHA1_NEXT_GROUP(0, w0, w1, w2, w3);

  SHA1_NEXT_GROUP(1, w1, w2, w3, w0);
  SHA1_NEXT_GROUP(1, w2, w3, w0, w1);
  SHA1_NEXT_GROUP(1, w3, w0, w1, w2);
  SHA1_NEXT_GROUP(1, w0, w1, w2, w3);
  SHA1_NEXT_GROUP(1, w1, w2, w3, w0);

  SHA1_NEXT_GROUP(2, w2, w3, w0, w1);
  SHA1_NEXT_GROUP(2, w3, w0, w1, w2);
  SHA1_NEXT_GROUP(2, w0, w1, w2, w3);
  SHA1_NEXT_GROUP(2, w1, w2, w3, w0);
  SHA1_NEXT_GROUP(2, w2, w3, w0, w1);

  SHA1_NEXT_GROUP(3, w3, w0, w1, w2);
  SHA1_NEXT_GROUP(3, w0, w1, w2, w3);
  SHA1_NEXT_GROUP(3, w1, w2, w3, w0);
  SHA1_NEXT_GROUP(3, w2, w3, w0, w1);
  SHA1_NEXT_GROUP(3, w3, w0, w1, w2);

  e = _mm_sha1nexte_epu32(previous, eBefore);
  abcd = _mm_add_epi32(abcd, abcdBefore);
}

VEXO_TARGET_SHA VEXO_ALWAYS_INLINE void LoadState(const std::uint32_t* state, __m128i& abcd, __m128i& e) {
  abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
}

VEXO_TARGET_SHA VEXO_ALWAYS_INLINE void StoreState(std::uint32_t* state, __m128i abcd, __m128i e) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

template <bool Rotate>
VEXO_TARGET_SHA void ShaBlocksWithInstructions(std::uint32_t* state, const std::uint8_t* data,
                                               std::size_t count) noexcept {
  __m128i abcd, e;
  LoadState(state, abcd, e);
  for (; count > 0; --count, data += 64)
    CompressWords<Rotate>(abcd, e, LoadWords4(data), LoadWords4(data + 16), LoadWords4(data + 32),
                          LoadWords4(data + 48));
  StoreState(state, abcd, e);
}

// Sixteen bytes of the last block at Offset: the buffered bytes below Filled,
// the marker 0x80 at Filled, zeros above, in the lanes LoadWords4 gives. The
// buffer is read only where it holds data.
VEXO_TARGET_SHA VEXO_ALWAYS_INLINE __m128i PaddedWords4(const std::uint8_t* block, std::size_t offset, __m128i filled) {
  const __m128i index = _mm_add_epi8(_mm_set_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
                                     _mm_set1_epi8(static_cast<char>(offset)));
  const __m128i marker = _mm_and_si128(_mm_cmpeq_epi8(index, filled), _mm_set1_epi8(static_cast<char>(0x80)));
  __m128i bytes = marker;
  if (offset < static_cast<std::size_t>(_mm_cvtsi128_si32(filled) & 0xFF)) {
    const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + offset));
    bytes = _mm_or_si128(bytes, _mm_and_si128(data, _mm_cmpgt_epi8(filled, index)));
  }
  const __m128i reverseBytes = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  return _mm_shuffle_epi8(bytes, reverseBytes);
}

// The padding and the last compression(s) in registers: the buffered Filled
// (< 64) bytes, the marker, zeros and the big-endian bit length, one block or
// two when the length has no room left. The state is read once and left as
// the big-endian digest.
template <bool Rotate>
VEXO_TARGET_SHA void ShaFinalWithInstructions(std::uint32_t* state, const std::uint8_t* block, std::size_t filled,
                                              std::uint64_t bits) noexcept {
  __m128i abcd, e;
  LoadState(state, abcd, e);
  const __m128i at = _mm_set1_epi8(static_cast<char>(filled));
  const __m128i w0 = PaddedWords4(block, 0, at), w1 = PaddedWords4(block, 16, at), w2 = PaddedWords4(block, 32, at);
  __m128i w3 = PaddedWords4(block, 48, at);
  // After the lane reversal the last eight bytes, big-endian, are the low
  // 64 bits of the register in the processor's order.
  const __m128i length = _mm_set_epi64x(0, static_cast<long long>(bits));
  if (filled >= 56) {
    CompressWords<Rotate>(abcd, e, w0, w1, w2, w3);
    const __m128i zero = _mm_setzero_si128();
    CompressWords<Rotate>(abcd, e, zero, zero, zero, length);
  } else {
    w3 = _mm_or_si128(w3, length);
    CompressWords<Rotate>(abcd, e, w0, w1, w2, w3);
  }
  // A..D, A in the highest lane, reversed byte by byte are A..D big-endian.
  const __m128i reverseAll = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi8(abcd, reverseAll));
  state[4] = __builtin_bswap32(static_cast<std::uint32_t>(_mm_extract_epi32(e, 3)));
}

void Sha1BlocksWithShaInstructions(std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept {
  ShaBlocksWithInstructions<true>(state, data, count);
}

void Sha0BlocksWithShaInstructions(std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept {
  ShaBlocksWithInstructions<false>(state, data, count);
}

void ShaFinalWithShaInstructions(std::uint32_t* state, const std::uint8_t* block, std::size_t filled,
                                 std::uint64_t bits, bool rotate) noexcept {
  if (rotate)
    ShaFinalWithInstructions<true>(state, block, filled, bits);
  else
    ShaFinalWithInstructions<false>(state, block, filled, bits);
}

#else

bool ProcessorHasShaInstructions() noexcept { return false; }

void Sha1BlocksWithShaInstructions(std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept {
  Sha1BlocksPortable(state, data, count);
}

void Sha0BlocksWithShaInstructions(std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept {
  Sha0BlocksPortable(state, data, count);
}

#endif

TSha1BlocksProc Sha1Blocks = Sha1BlocksPortable;
TSha1BlocksProc Sha0Blocks = Sha0BlocksPortable;
TShaRoute ShaRoute = TShaRoute::Portable;

void UseShaRoute(TShaRoute route) noexcept {
  const bool instructions = route == TShaRoute::Instructions;
  Sha1Blocks = instructions ? Sha1BlocksWithShaInstructions : Sha1BlocksPortable;
  Sha0Blocks = instructions ? Sha0BlocksWithShaInstructions : Sha0BlocksPortable;
  ShaRoute = route;
}

void THash_SHA::TransformBlocks(const std::uint8_t* data, std::size_t count) {
  (UseRotation ? Sha1Blocks : Sha0Blocks)(State, data, count);
}

void THash_SHA::Transform(const std::uint8_t* block) { TransformBlocks(block, 1); }

void THash_SHA::CopyState(const THash& source) {
  THash_RipeMD160::CopyState(source);
  UseRotation = static_cast<const THash_SHA&>(source).UseRotation;
}

}  // namespace vexo

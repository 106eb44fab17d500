/*
 * Computes HAVAL digests of 16 to 32 bytes from 128-byte blocks, with 3, 4 or 5 passes of 32
 * steps. Start selects the compression for the pass count and loads the initial state, Feed passes
 * data to the block buffering, and Finish pads, compresses and folds the surplus state words into
 * the digest. State is both the running state and the digest storage, and Passes and PassRoutine
 * must agree from Start to Finish.
 */
#include "hash/haval.h"

#include <array>
#include <cstring>
#include <utility>

#include "protection/bytes.h"

namespace vexo {

namespace {

// Pi's fractional digits: the initial state, then the constants of passes
// 2 to 5.
constexpr std::uint32_t PiWords[8 + 4 * 32] = {
#include "hash/haval_constants.inc"
};

// Pass 0 adds no constant. The others take 32 words each: pass 1 step 0 reads PiWords[8], and pass
// 4 step 31 reads PiWords[135], the last one.
constexpr std::uint32_t Constant(int pass, int step) { return pass == 0 ? 0 : PiWords[8 + 32 * (pass - 1) + step]; }

// The message word each step of a pass reads.
constexpr std::uint8_t WordOrder[5][32] = {
    {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {5,  14, 26, 18, 11, 28, 7,  16, 0,  23, 20, 22, 1, 10, 4,  8,
     30, 3,  21, 9,  17, 24, 29, 6,  19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9,  4, 20, 28, 17, 8,  22, 29, 14, 25, 12, 24, 30, 16, 26,
     31, 15, 7, 3,  1,  0,  18, 27, 13, 6,  21, 10, 23, 11, 5,  2},
    {24, 4,  0,  14, 2, 7,  28, 23, 26, 6,  30, 20, 18, 25, 19, 3,
     22, 11, 31, 21, 8, 27, 12, 9,  1,  29, 5,  15, 17, 10, 16, 13},
    {27, 3, 21, 26, 17, 11, 20, 29, 19, 0,  12, 7,  13, 8, 31, 10,
     5,  9, 14, 30, 18, 6,  28, 24, 2,  23, 16, 22, 4,  1, 25, 15},
};

// The boolean function of each pass, arguments (x6, x5, x4, x3, x2, x1, x0).
template <int Pass>
inline std::uint32_t F(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                       std::uint32_t x1, std::uint32_t x0) {
  if constexpr (Pass == 0) return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
  if constexpr (Pass == 1) return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
  if constexpr (Pass == 2) return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
  if constexpr (Pass == 3)
    return (x4 & ((x5 & ~x2) ^ (x3 & ~x6) ^ x1 ^ x6 ^ x0)) ^ (x3 & ((x1 & x2) ^ x5 ^ x6)) ^ (x2 & x6) ^ x0;
  if constexpr (Pass == 4) return (x0 & ((x1 & x2 & x3) ^ ~x5)) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6);
}

// The permutation phi of each pass for each number of passes: the working
// word given as argument x6, x5, ..., x0 of the pass's function.
constexpr std::uint8_t Phi3[3][7] = {{1, 0, 3, 5, 6, 2, 4}, {4, 2, 1, 0, 5, 3, 6}, {6, 1, 2, 3, 4, 5, 0}};
constexpr std::uint8_t Phi4[4][7] = {
    {2, 6, 1, 4, 5, 3, 0}, {3, 5, 2, 0, 1, 6, 4}, {1, 4, 3, 6, 0, 2, 5}, {6, 4, 0, 5, 2, 1, 3}};
constexpr std::uint8_t Phi5[5][7] = {
    {3, 4, 1, 0, 5, 2, 6}, {6, 2, 1, 0, 3, 4, 5}, {2, 6, 0, 4, 3, 1, 5}, {1, 5, 3, 2, 0, 4, 6}, {2, 5, 0, 6, 4, 3, 1}};

// Row Phi3[0] begins 1, 0, so the function's x6 is working word x1 and its x5 is x0. No row holds
// 7, because x7 is the word being replaced.
template <int Passes>
constexpr const std::uint8_t (&Phi(int pass))[7] {
  if constexpr (Passes == 3) return Phi3[pass];
  if constexpr (Passes == 4) return Phi4[pass];
  if constexpr (Passes == 5) return Phi5[pass];
}

// One step: the working words rotate by one place per step, so working word
// xk of step S is t[(k - S) mod 8], and the step replaces x7.
template <int Passes, int Pass, int Step>
__attribute__((always_inline)) inline void HavalStep(std::uint32_t (&t)[8], const std::uint32_t (&w)[32]) {
  constexpr auto& phi = Phi<Passes>(Pass);
  // The mask also wraps negative differences. Step 0 replaces t[7]; step 1 replaces t[6] and reads
  // the new t[7] as x0. Step 31 replaces t[0], so the numbering is back in place for the next
  // pass.
  constexpr auto x = [](int k) { return (k - Step) & 7; };
  const std::uint32_t f =
      F<Pass>(t[x(phi[0])], t[x(phi[1])], t[x(phi[2])], t[x(phi[3])], t[x(phi[4])], t[x(phi[5])], t[x(phi[6])]);
  std::uint32_t& x7 = t[x(7)];
  x7 = RotateRight(f, 7) + RotateRight(x7, 11) + w[WordOrder[Pass][Step]] + Constant(Pass, Step);
}

// The comma fold runs the steps strictly from left to right, as later steps read words that
// earlier ones wrote.
template <int Passes, int Pass, std::size_t... Steps>
__attribute__((always_inline)) inline void HavalPass(std::uint32_t (&t)[8], const std::uint32_t (&w)[32],
                                                     std::index_sequence<Steps...>) {
  (HavalStep<Passes, Pass, static_cast<int>(Steps)>(t, w), ...);
}

template <int Passes, std::size_t... Passes_>
__attribute__((always_inline)) inline void HavalPasses(std::uint32_t (&t)[8], const std::uint32_t (&w)[32],
                                                       std::index_sequence<Passes_...>) {
  (HavalPass<Passes, static_cast<int>(Passes_)>(t, w, std::make_index_sequence<32>{}), ...);
}

// The compression with Passes passes, each written out step by step by the
// expansions above.
template <int Passes>
void Compress(std::uint32_t* state, const std::uint8_t* data, std::size_t count) {
  for (; count > 0; --count, data += 128) {
    std::uint32_t w[32];
    for (int i = 0; i < 32; ++i) w[i] = LoadLE32(data + 4 * i);
    std::uint32_t t[8];
    for (int i = 0; i < 8; ++i) t[i] = state[i];
    HavalPasses<Passes>(t, w, std::make_index_sequence<Passes>{});
    // The old state is added in, not replaced, so that the steps cannot simply be run backwards
    // from the result.
    for (int i = 0; i < 8; ++i) state[i] += t[i];
  }
}

}  // namespace

// The digests of TestPattern, each with the class's default passes.
const std::uint8_t THash_Haval256::KnownAnswerVector[32] = {
    0xe9, 0x92, 0xc1, 0xfb, 0x79, 0xe9, 0xba, 0xa8, 0x28, 0x5c, 0x7a, 0x73, 0x0b, 0xeb, 0x0c, 0x7c,
    0xad, 0xf3, 0xf7, 0xad, 0x26, 0xd7, 0xef, 0xe2, 0x1f, 0xf4, 0xbf, 0x67, 0x57, 0x69, 0xd5, 0x9a};
const std::uint8_t THash_Haval224::KnownAnswerVector[28] = {0x32, 0x3a, 0xdc, 0xb3, 0x75, 0xb5, 0x8f, 0x5a, 0x6a, 0xf1,
                                                            0x66, 0x89, 0x99, 0x5a, 0x7a, 0x98, 0x71, 0x6e, 0x22, 0x77,
                                                            0xbc, 0x02, 0x29, 0x38, 0x67, 0xa5, 0xcc, 0xe1};
const std::uint8_t THash_Haval192::KnownAnswerVector[24] = {0x30, 0xae, 0xec, 0x3f, 0xc1, 0x8e, 0x61, 0x18,
                                                            0xa4, 0xf2, 0xa3, 0xe8, 0x06, 0x6c, 0x3b, 0x64,
                                                            0xa6, 0xa9, 0x2e, 0x7d, 0xe2, 0x52, 0xa0, 0xb5};
const std::uint8_t THash_Haval160::KnownAnswerVector[20] = {0x13, 0xdd, 0xbd, 0x32, 0x33, 0xbc, 0x04, 0x8d, 0x6d, 0xf6,
                                                            0x63, 0x56, 0x37, 0xe2, 0xa0, 0xd0, 0x53, 0x1b, 0x99, 0x03};
const std::uint8_t THash_Haval128::KnownAnswerVector[16] = {0xd8, 0xcb, 0xcd, 0xec, 0x7a, 0xfd, 0xc8, 0xa5,
                                                            0xf2, 0x7b, 0xd2, 0x12, 0xb9, 0x33, 0x9a, 0xbd};

THash_Haval256::~THash_Haval256() { SecureZero(State, sizeof State); }

void THash_Haval256::CopyState(const THash& source) {
  TBlockHash::CopyState(source);
  const auto& other = static_cast<const THash_Haval256&>(source);
  std::memcpy(State, other.State, sizeof State);
  // The trailer names Passes and PassRoutine does the compressing, so the copy needs both to
  // finish as the source would.
  Passes = other.Passes;
  PassRoutine = other.PassRoutine;
}

std::uint8_t* THash_Haval256::DigestBytes() noexcept { return reinterpret_cast<std::uint8_t*>(State); }

// Passes from 3 to 5 is kept; any other value becomes the default: 3 for 16 and 20 bytes, 4 for 24
// and 28, 5 for 32. DigestSize asks the virtual ClassType, so a base constructor could not choose
// for a derived class.
void THash_Haval256::SelectPasses() noexcept {
  if (Passes < 3 || Passes > 5) {
    const std::int32_t size = DigestSize();
    Passes = size <= 20 ? 3 : size <= 28 ? 4 : 5;
  }
  PassRoutine = Passes == 3 ? &Compress<3> : Passes == 4 ? &Compress<4> : &Compress<5>;
}

void THash_Haval256::Start() {
  RestartBlocks();
  SelectPasses();
  std::memcpy(State, PiWords, sizeof State);
  // Comes last, because a chained MAC mixes in its key here and needs the routine and state ready.
  NotifyChain(true);
}

void THash_Haval256::Feed(const void* data, std::int64_t size) {
  // Without an earlier Start no routine is chosen yet, and a full block would need one.
  if (PassRoutine == nullptr) SelectPasses();
  TBlockHash::Feed(data, size);
}

void THash_Haval256::Finish() {
  if (PassRoutine == nullptr) SelectPasses();
  const std::int32_t bits = DigestSize() * 8;
  // The first byte holds 1 in its low three bits, then the passes, then the low two bits of the
  // digest length in bits. For 32 bytes and 5 passes the trailer is 0x29, 0x40.
  const std::uint8_t trailer[2] = {static_cast<std::uint8_t>(((bits & 3) << 6) | (Passes << 3) | 1),
                                   static_cast<std::uint8_t>(bits >> 2)};
  PadAndCompress(0x01, false, trailer);
  // Follows the last compression, which needs all eight words, and precedes the notice, so that a
  // chained object codes the finished digest.
  Fold();
  NotifyChain(false);
}

// The output tailoring: bit fields of the words beyond the digest are added
// into the words of the digest.
void THash_Haval256::Fold() noexcept {
  std::uint32_t* s = State;
  // Each case reads only words beyond the digest and changes only words within it, so the order of
  // its lines does not matter.
  switch (DigestSize()) {
    case 16: {
      // Takes one byte from each surplus word; the rotation lines them up as s[7], s[6], s[5],
      // s[4] from the top byte down.
      s[0] += RotateRight((s[7] & 0x000000FF) | (s[6] & 0xFF000000) | (s[5] & 0x00FF0000) | (s[4] & 0x0000FF00), 8);
      s[1] += RotateRight((s[7] & 0x0000FF00) | (s[6] & 0x000000FF) | (s[5] & 0xFF000000) | (s[4] & 0x00FF0000), 16);
      s[2] += RotateRight((s[7] & 0x00FF0000) | (s[6] & 0x0000FF00) | (s[5] & 0x000000FF) | (s[4] & 0xFF000000), 24);
      s[3] += (s[7] & 0xFF000000) | (s[6] & 0x00FF0000) | (s[5] & 0x0000FF00) | (s[4] & 0x000000FF);
      break;
    }
    case 20: {
      // The masks cut each surplus word into fields of 6, 6, 7, 6 and 7 bits, so each bit is used
      // once. Rotating by 19 moves the s[5] field to bit 0, that of s[6] to bit 6 and that of s[7]
      // to bit 13.
      s[0] += RotateRight((s[7] & 0x3F) | (s[6] & (0x7Fu << 25)) | (s[5] & (0x3Fu << 19)), 19);
      s[1] += RotateRight((s[7] & (0x3Fu << 6)) | (s[6] & 0x3F) | (s[5] & (0x7Fu << 25)), 25);
      s[2] += (s[7] & (0x7Fu << 12)) | (s[6] & (0x3Fu << 6)) | (s[5] & 0x3F);
      s[3] += ((s[7] & (0x3Fu << 19)) | (s[6] & (0x7Fu << 12)) | (s[5] & (0x3Fu << 6))) >> 6;
      s[4] += ((s[7] & (0x7Fu << 25)) | (s[6] & (0x3Fu << 19)) | (s[5] & (0x7Fu << 12))) >> 12;
      break;
    }
    case 24: {
      // Here the fields are 5, 5, 6, 5, 5 and 6 bits wide, and each digest word receives one from
      // s[6] and one from s[7].
      s[0] += RotateRight((s[7] & 0x1F) | (s[6] & (0x3Fu << 26)), 26);
      s[1] += (s[7] & (0x1Fu << 5)) | (s[6] & 0x1F);
      s[2] += ((s[7] & (0x3Fu << 10)) | (s[6] & (0x1Fu << 5))) >> 5;
      s[3] += ((s[7] & (0x1Fu << 16)) | (s[6] & (0x3Fu << 10))) >> 10;
      s[4] += ((s[7] & (0x1Fu << 21)) | (s[6] & (0x1Fu << 16))) >> 16;
      s[5] += ((s[7] & (0x3Fu << 26)) | (s[6] & (0x1Fu << 21))) >> 21;
      break;
    }
    case 28: {
      // Only s[7] is surplus. All ones in it would add 31, 31, 15, 31, 15, 31 and 15 to the seven
      // digest words.
      s[0] += (s[7] >> 27) & 0x1F;
      s[1] += (s[7] >> 22) & 0x1F;
      s[2] += (s[7] >> 18) & 0x0F;
      s[3] += (s[7] >> 13) & 0x1F;
      s[4] += (s[7] >> 9) & 0x0F;
      s[5] += (s[7] >> 4) & 0x1F;
      s[6] += s[7] & 0x0F;
      break;
    }
    default:
      break;
  }
}

}  // namespace vexo

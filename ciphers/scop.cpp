#include "ciphers/scop.h"

#include <cstring>

#include "protection/bytes.h"

namespace vexo {

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_SCOP". The pattern is shorter than a block, so it
// is coded by the tail rule with a second block call.
const std::uint8_t TCipher_SCOP::KnownAnswerVector[32] = {
    0x14, 0xc0, 0x09, 0xe8, 0x73, 0xb6, 0x53, 0x92, 0x8b, 0x13, 0x69, 0xa9, 0xf2, 0x99, 0xfe, 0x5e,
    0xee, 0x3b, 0xfd, 0xc1, 0x50, 0x59, 0x0e, 0x94, 0x62, 0x17, 0x08, 0x1e, 0xa4, 0x1a, 0x4d, 0x8f};

namespace {

constexpr int BlockWords = 32;
constexpr int TableStart = 4;  // A[k] is word 4 + k
constexpr int SecondWindow = 128;  // j addresses A[128 + j]

// The key-setup work data: 32 coefficient bytes, then the generator's state
// as four little-endian words X0..X3 in bytes 32..47.
constexpr int BufferBytes = 48;
constexpr int Coefficients = 32;
using TGeneratorBuffer = std::uint8_t[BufferBytes];

// a*x^4 + b*x^3 + c*x^2 + d*x + 1 modulo 2^32.
inline std::uint32_t Polynomial(std::uint32_t x, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                std::uint32_t d) noexcept {
  return (((a * x + b) * x + c) * x + d) * x + 1;
}

// One step of the polynomial generator: four output words, and the state
// X0..X3 replaced. Y2's coefficients lie five bytes apart, so for m = 3 three
// of them are bytes of the state itself, read as the step finds it.
void GeneratorStep(TGeneratorBuffer& b, std::uint32_t* out) noexcept {
  std::uint32_t n[4];
  for (int m = 0; m < 4; ++m) {
    const std::uint32_t x = LoadLE32(b + Coefficients + 4 * m);
    const std::uint8_t* c = b + 8 * m;
    const std::uint32_t y1 = Polynomial(x >> 16, c[0], c[1], c[2], c[3]);
    const std::uint32_t y2 = Polynomial(x & 0xFFFF, c[4], c[9], c[14], c[19]);
    out[m] = y1 << 16 | (y2 & 0xFFFF);
    n[m] = (y1 & 0xFFFF0000u) | y2 >> 16;
  }
  StoreLE32(b + Coefficients, n[0] >> 16 | n[3] << 16);
  StoreLE32(b + Coefficients + 4, n[0] << 16 | n[1] >> 16);
  StoreLE32(b + Coefficients + 8, n[1] << 16 | n[2] >> 16);
  StoreLE32(b + Coefficients + 12, n[2] << 16 | n[3] >> 16);
}

// The key, then each further byte the sum of the byte Size places back and
// the one after it; then every zero coefficient gets the next of 1, 2, ...
// A key of 0 bytes has no byte to start from: the buffer stays zero, which
// is where the sum rule leads with the missing byte taken as 0, so it
// behaves as 48 zero bytes. The key pointer is not read then.
void ExpandKey(TGeneratorBuffer& b, const std::uint8_t* key, std::int32_t size) noexcept {
  if (size > 0) {
    std::memcpy(b, key, static_cast<std::size_t>(size));
    for (int n = size; n < BufferBytes; ++n)
      b[n] = static_cast<std::uint8_t>(b[n - size] + b[n - size + 1]);
  }
  std::uint8_t counter = 0;
  for (int n = 0; n < Coefficients; ++n)
    if (b[n] == 0) b[n] = ++counter;
}

}  // namespace

template <bool Encode>
void TCipher_SCOP::CodeBlock(void* block) noexcept {
  std::uint32_t* state = Key().Working.Words;
  std::uint32_t* a = state + TableStart;
  std::uint32_t* window = a + SecondWindow;
  std::uint8_t i = static_cast<std::uint8_t>(state[0]);
  std::uint8_t j = static_cast<std::uint8_t>(state[1]);
  std::uint32_t s = state[3];
  auto* w = static_cast<std::uint8_t*>(block);
  for (int k = 0; k < BlockWords; ++k, w += 4) {
    const std::uint32_t t1 = window[j];
    j = static_cast<std::uint8_t>(j + s);
    const std::uint32_t t2 = window[j];
    s = a[i++] + t2;
    window[j] = s;
    j = static_cast<std::uint8_t>(j + t2);
    const std::uint32_t word = LoadLE32(w);
    StoreLE32(w, Encode ? word + (t1 + t2) : word - (t1 + t2));
  }
}

void TCipher_SCOP::EncodeBlock(void* block) { CodeBlock<true>(block); }

void TCipher_SCOP::DecodeBlock(void* block) { CodeBlock<false>(block); }

void TCipher_SCOP::SetupKey(const std::uint8_t* key, std::int32_t size) {
  std::uint32_t* state = Key().Working.Words;
  TGeneratorBuffer b = {};
  std::uint32_t thrown[4] = {};
  ExpandKey(b, key, size);

  constexpr int Warmup = 8;
  constexpr int Passes = 12;
  constexpr int StepsPerPass = 8;
  for (int step = 0; step < Warmup; ++step) GeneratorStep(b, thrown);
  // Words 3..386 in order; one output is thrown away after each pass.
  std::uint32_t* out = state + 3;
  for (int pass = 0; pass < Passes; ++pass) {
    for (int step = 0; step < StepsPerPass; ++step, out += 4) GeneratorStep(b, out);
    GeneratorStep(b, thrown);
  }
  GeneratorStep(b, thrown);

  // One of words 3..130 is made odd; i and j start from the last output.
  const std::uint32_t last = thrown[3];
  state[3 + last % 128] |= 1;
  state[0] = last >> 24;
  state[1] = last >> 16;

  SecureZero(b, sizeof b);
  SecureZero(thrown, sizeof thrown);
}

void TCipher_SCOP::FinishSetup(const void* iv) {
  TCipherFrame::FinishSetup(iv);
  Key().Saved = Key().Working;
}

void TCipher_SCOP::Reset() {
  TCipherFrame::Reset();
  Key().Working = Key().Saved;
}

}  // namespace vexo

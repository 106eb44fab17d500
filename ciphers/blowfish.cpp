#include "ciphers/blowfish.h"

#include <cstring>

#include "protection/bytes.h"
#include "protection/support.h"

namespace vexo {

namespace {

constexpr int SBoxWords = 4 * 256;
constexpr int PArrayWords = 18;
constexpr int TableWords = SBoxWords + PArrayWords;

// The initial S-boxes and P-array, pi's hexadecimal digits, in the order of
// the key-schedule area.
constexpr std::uint32_t InitialTables[TableWords] = {
#include "ciphers/blowfish_tables.inc"
};
static_assert(InitialTables[SBoxWords] == 0x243F6A88u && InitialTables[0] == 0xD1310BA6u);

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_Blowfish".
constexpr std::uint8_t BlowfishKnownAnswer[32] = {
    0x19, 0x71, 0xca, 0xcd, 0x2b, 0x9c, 0x85, 0x29, 0xda, 0x81, 0x47, 0xb7, 0xeb, 0xce, 0x16, 0xc6,
    0x91, 0x0e, 0x1d, 0xc8, 0x40, 0x12, 0x3e, 0x35, 0x70, 0xed, 0xbc, 0x96, 0x4c, 0x13, 0xd0, 0xb8};

// The two ways of reading and writing the block's big-endian words.
struct SwapInstruction {
  static std::uint32_t Load(const std::uint8_t* p) noexcept { return LoadBE32(p); }
  static void Store(std::uint8_t* p, std::uint32_t v) noexcept { StoreBE32(p, v); }
};
struct ExchangeRotate {
  static std::uint32_t Load(const std::uint8_t* p) noexcept { return SwapIntegerXRX(LoadLE32(p)); }
  static void Store(std::uint8_t* p, std::uint32_t v) noexcept { StoreLE32(p, SwapIntegerXRX(v)); }
};

// F(x) = ((S1[a] + S2[b]) xor S3[c]) + S4[d], a the most significant byte.
inline std::uint32_t Feistel(const std::uint32_t* s, std::uint32_t x) noexcept {
  return ((s[x >> 24] + s[256 + (x >> 16 & 0xFF)]) ^ s[512 + (x >> 8 & 0xFF)]) + s[768 + (x & 0xFF)];
}

template <class Order>
void EncodeOne(const std::uint32_t* tables, void* block) noexcept {
  auto* b = static_cast<std::uint8_t*>(block);
  const std::uint32_t* p = tables + SBoxWords;
  std::uint32_t l = Order::Load(b) ^ p[0];
  std::uint32_t r = Order::Load(b + 4);
#pragma GCC unroll 8
  for (int i = 1; i < 17; i += 2) {
    r ^= Feistel(tables, l) ^ p[i];
    l ^= Feistel(tables, r) ^ p[i + 1];
  }
  Order::Store(b, r ^ p[17]);
  Order::Store(b + 4, l);
}

// Decrypts N blocks in lockstep: each round's table lookups of one block do
// not wait for another's, so the processor overlaps them.
template <class Order, int N>
void DecodeGroup(const std::uint32_t* tables, std::uint8_t* b) noexcept {
  const std::uint32_t* p = tables + SBoxWords;
  std::uint32_t l[N], r[N];
  for (int k = 0; k < N; ++k) {
    l[k] = Order::Load(b + 8 * k) ^ p[17];
    r[k] = Order::Load(b + 8 * k + 4);
  }
#pragma GCC unroll 8
  for (int i = 16; i > 0; i -= 2) {
    for (int k = 0; k < N; ++k) r[k] ^= Feistel(tables, l[k]) ^ p[i];
    for (int k = 0; k < N; ++k) l[k] ^= Feistel(tables, r[k]) ^ p[i - 1];
  }
  for (int k = 0; k < N; ++k) {
    Order::Store(b + 8 * k, r[k] ^ p[0]);
    Order::Store(b + 8 * k + 4, l[k]);
  }
}

template <class Order>
void DecodeMany(const std::uint32_t* tables, void* blocks, std::int64_t count) noexcept {
  constexpr int Group = 4;
  auto* b = static_cast<std::uint8_t*>(blocks);
  for (; count >= Group; count -= Group, b += 8 * Group) DecodeGroup<Order, Group>(tables, b);
  for (; count > 0; --count, b += 8) DecodeGroup<Order, 1>(tables, b);
}

}  // namespace

const TCipher_Blowfish::TBlockRoutines TCipher_Blowfish::SwapInstructionRoutines = {
    EncodeOne<SwapInstruction>, DecodeMany<SwapInstruction>};
const TCipher_Blowfish::TBlockRoutines TCipher_Blowfish::ExchangeRotateRoutines = {
    EncodeOne<ExchangeRotate>, DecodeMany<ExchangeRotate>};
TCipher_Blowfish::TBlockRoutines TCipher_Blowfish::routines_ = {EncodeOne<SwapInstruction>,
                                                                DecodeMany<SwapInstruction>};

const TCipherClass& TCipher_Blowfish::StaticClass() noexcept {
  static const TCipherClass info{{"TCipher_Blowfish", &TCipher::StaticClass()},
                                 8,
                                 56,
                                 4 * TableWords,
                                 BlowfishKnownAnswer,
                                 NewCipher<TCipher_Blowfish>};
  return info;
}

TCipher_Blowfish::TCipher_Blowfish(TProtection* next) : TCipher(StaticClass(), next) {}

// The key-schedule area is a new[]-allocated byte block (aligned for any
// word) that only these 32-bit words are ever read from or written through.
std::uint32_t* TCipher_Blowfish::Tables() noexcept { return reinterpret_cast<std::uint32_t*>(UserArea()); }

void TCipher_Blowfish::EncodeBlock(void* block) { routines_.Encode(Tables(), block); }

void TCipher_Blowfish::DecodeBlock(void* block) { routines_.Decode(Tables(), block, 1); }

void TCipher_Blowfish::DecodeBlocks(void* blocks, std::int64_t count) { routines_.Decode(Tables(), blocks, count); }

void TCipher_Blowfish::Init(const void* key, std::int32_t size, const void* iv) {
  size = CheckKeySize(size);
  std::uint32_t* tables = Tables();
  std::uint32_t* p = tables + SBoxWords;
  std::memcpy(tables, InitialTables, sizeof InitialTables);

  // The key, cycled from its start, is mixed into the P-array as big-endian
  // words. An empty key mixes nothing in: the schedule below then runs from
  // the initial tables alone.
  const auto* k = static_cast<const std::uint8_t*>(key);
  if (size > 0) {
    int pos = 0;
    for (int i = 0; i < PArrayWords; ++i) {
      std::uint32_t word = 0;
      for (int j = 0; j < 4; ++j, pos = (pos + 1) % size) word = word << 8 | k[pos];
      p[i] ^= word;
    }
  }

  // A running block, encrypted with the tables as modified so far, replaces
  // the P-array and then the S-boxes two words at a time.
  std::uint8_t block[8] = {};
  const auto refill = [&](std::uint32_t* words, int count) {
    for (int i = 0; i < count; i += 2) {
      EncodeBlock(block);
      words[i] = SwapInteger(LoadLE32(block));
      words[i + 1] = SwapInteger(LoadLE32(block + 4));
    }
  };
  refill(p, PArrayWords);
  refill(tables, SBoxWords);
  SecureZero(block, sizeof block);

  FinishSetup(iv);
}

}  // namespace vexo

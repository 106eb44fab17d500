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

}  // namespace

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_Blowfish".
const std::uint8_t TCipher_Blowfish::KnownAnswerVector[32] = {
    0x19, 0x71, 0xca, 0xcd, 0x2b, 0x9c, 0x85, 0x29, 0xda, 0x81, 0x47, 0xb7, 0xeb, 0xce, 0x16, 0xc6,
    0x91, 0x0e, 0x1d, 0xc8, 0x40, 0x12, 0x3e, 0x35, 0x70, 0xed, 0xbc, 0x96, 0x4c, 0x13, 0xd0, 0xb8};

namespace {

// The two ways of reading and writing the block's two big-endian words. The
// byte-swap form moves the whole block as one 64-bit word, so the next load
// of a chained block is served straight from this store.
struct SwapInstruction {
  static void Load(const std::uint8_t* p, std::uint32_t& first, std::uint32_t& second) noexcept {
    const std::uint64_t v = LoadBE64(p);
    first = static_cast<std::uint32_t>(v >> 32);
    second = static_cast<std::uint32_t>(v);
  }
  static void Store(std::uint8_t* p, std::uint32_t first, std::uint32_t second) noexcept {
    StoreBE64(p, std::uint64_t{first} << 32 | second);
  }
};
struct ExchangeRotate {
  static void Load(const std::uint8_t* p, std::uint32_t& first, std::uint32_t& second) noexcept {
    first = SwapIntegerXRX(LoadLE32(p));
    second = SwapIntegerXRX(LoadLE32(p + 4));
  }
  static void Store(std::uint8_t* p, std::uint32_t first, std::uint32_t second) noexcept {
    StoreLE32(p, SwapIntegerXRX(first));
    StoreLE32(p + 4, SwapIntegerXRX(second));
  }
};

// F(x) = ((S1[a] + S2[b]) xor S3[c]) + S4[d], a the most significant byte.
inline std::uint32_t Feistel(const std::uint32_t* s, std::uint32_t x) noexcept {
  const std::uint32_t* s2 = s + 256;
  const std::uint32_t* s3 = s + 512;
  const std::uint32_t* s4 = s + 768;
  return ((s[x >> 24] + s2[x >> 16 & 0xFF]) ^ s3[x >> 8 & 0xFF]) + s4[x & 0xFF];
}

// The 16 rounds on the block's two words; (L, R) in, the output words out.
inline void EncryptWords(const std::uint32_t* tables, std::uint32_t& first, std::uint32_t& second) noexcept {
  const std::uint32_t* p = tables + SBoxWords;
  std::uint32_t l = first ^ p[0];
  std::uint32_t r = second;
#pragma GCC unroll 8
  for (int i = 1; i < 17; i += 2) {
    r ^= Feistel(tables, l) ^ p[i];
    l ^= Feistel(tables, r) ^ p[i + 1];
  }
  first = r ^ p[17];
  second = l;
}

template <class Order>
void EncodeOne(const std::uint32_t* tables, void* block) noexcept {
  auto* b = static_cast<std::uint8_t*>(block);
  std::uint32_t first, second;
  Order::Load(b, first, second);
  EncryptWords(tables, first, second);
  Order::Store(b, first, second);
}

// The chained whole blocks of cmCTS and cmCBC with F held as two words:
// the chain from one block to the next never goes through memory.
template <class Order>
void EncodeChained(const std::uint32_t* tables, const void* source, void* dest, std::int64_t count, void* feedback,
                   bool doubleFeedback) noexcept {
  const auto* s = static_cast<const std::uint8_t*>(source);
  auto* d = static_cast<std::uint8_t*>(dest);
  auto* f = static_cast<std::uint8_t*>(feedback);
  std::uint32_t f0, f1;
  Order::Load(f, f0, f1);
  for (; count > 0; --count, s += 8, d += 8) {
    std::uint32_t first, second;
    Order::Load(s, first, second);
    first ^= f0;
    second ^= f1;
    EncryptWords(tables, first, second);
    Order::Store(d, first, second);
    f0 = doubleFeedback ? f0 ^ first : first;
    f1 = doubleFeedback ? f1 ^ second : second;
  }
  Order::Store(f, f0, f1);
}

// The 16 rounds on N blocks in lockstep, (L, R) in, the output words out:
// each round's table lookups of one block do not wait for another's, so the
// processor overlaps them. Decryption runs the P-array backwards.
template <int N, bool Decrypt>
__attribute__((always_inline)) inline void RoundsInLockstep(const std::uint32_t* tables, std::uint32_t (&l)[N],
                                                            std::uint32_t (&r)[N]) noexcept {
  const std::uint32_t* p = tables + SBoxWords;
  const auto key = [p](int i) { return Decrypt ? p[17 - i] : p[i]; };
  for (int k = 0; k < N; ++k) l[k] ^= key(0);
#pragma GCC unroll 8
  for (int i = 1; i < 17; i += 2) {
    for (int k = 0; k < N; ++k) r[k] ^= Feistel(tables, l[k]) ^ key(i);
    for (int k = 0; k < N; ++k) l[k] ^= Feistel(tables, r[k]) ^ key(i + 1);
  }
  for (int k = 0; k < N; ++k) {
    const std::uint32_t first = r[k] ^ key(17);
    r[k] = l[k];
    l[k] = first;
  }
}

// Encrypts or decrypts N consecutive blocks in place.
template <class Order, int N, bool Decrypt>
void CryptGroup(const std::uint32_t* tables, std::uint8_t* b) noexcept {
  std::uint32_t l[N], r[N];
  for (int k = 0; k < N; ++k) Order::Load(b + 8 * k, l[k], r[k]);
  RoundsInLockstep<N, Decrypt>(tables, l, r);
  for (int k = 0; k < N; ++k) Order::Store(b + 8 * k, l[k], r[k]);
}

template <class Order, bool Decrypt>
void CryptMany(const std::uint32_t* tables, void* blocks, std::int64_t count) noexcept {
  constexpr int Group = 4;
  auto* b = static_cast<std::uint8_t*>(blocks);
  for (; count >= Group; count -= Group, b += 8 * Group) CryptGroup<Order, Group, Decrypt>(tables, b);
  for (; count > 0; --count, b += 8) CryptGroup<Order, 1, Decrypt>(tables, b);
}

// Decrypts N consecutive blocks in place with the chaining of cmCTS
// (DoubleFeedback) or cmCBC, F held as two words. Each block's F follows from
// the ciphertext words just loaded, so the chain costs no pass over memory.
// The block orders load and store by byte permutations, so the XOR with F
// can be done on the words.
template <class Order, int N, bool DoubleFeedback>
void DecodeChainGroup(const std::uint32_t* tables, std::uint8_t* b, std::uint32_t& f0, std::uint32_t& f1) noexcept {
  std::uint32_t l[N], r[N], mask0[N], mask1[N];
  for (int k = 0; k < N; ++k) {
    Order::Load(b + 8 * k, l[k], r[k]);
    mask0[k] = f0;
    mask1[k] = f1;
    f0 = DoubleFeedback ? f0 ^ l[k] : l[k];
    f1 = DoubleFeedback ? f1 ^ r[k] : r[k];
  }
  RoundsInLockstep<N, true>(tables, l, r);
  for (int k = 0; k < N; ++k) Order::Store(b + 8 * k, l[k] ^ mask0[k], r[k] ^ mask1[k]);
}

template <class Order, bool DoubleFeedback>
void DecodeChainedAs(const std::uint32_t* tables, std::uint8_t* b, std::int64_t count, std::uint8_t* f) noexcept {
  constexpr int Group = 4;
  std::uint32_t f0, f1;
  Order::Load(f, f0, f1);
  for (; count >= Group; count -= Group, b += 8 * Group)
    DecodeChainGroup<Order, Group, DoubleFeedback>(tables, b, f0, f1);
  for (; count > 0; --count, b += 8) DecodeChainGroup<Order, 1, DoubleFeedback>(tables, b, f0, f1);
  Order::Store(f, f0, f1);
}

template <class Order>
void DecodeChained(const std::uint32_t* tables, void* data, std::int64_t count, void* feedback,
                   bool doubleFeedback) noexcept {
  auto* b = static_cast<std::uint8_t*>(data);
  auto* f = static_cast<std::uint8_t*>(feedback);
  if (doubleFeedback)
    DecodeChainedAs<Order, true>(tables, b, count, f);
  else
    DecodeChainedAs<Order, false>(tables, b, count, f);
}

template <class Order>
constexpr TCipher_Blowfish::TBlockRoutines RoutinesOf() noexcept {
  return {EncodeOne<Order>, EncodeChained<Order>, CryptMany<Order, false>, CryptMany<Order, true>,
          DecodeChained<Order>};
}

}  // namespace

const TCipher_Blowfish::TBlockRoutines TCipher_Blowfish::SwapInstructionRoutines = RoutinesOf<SwapInstruction>();
const TCipher_Blowfish::TBlockRoutines TCipher_Blowfish::ExchangeRotateRoutines = RoutinesOf<ExchangeRotate>();
TCipher_Blowfish::TBlockRoutines TCipher_Blowfish::routines_ = RoutinesOf<SwapInstruction>();

void TCipher_Blowfish::EncodeBlock(void* block) { routines_.Encode(Tables(), block); }

void TCipher_Blowfish::DecodeBlock(void* block) { routines_.Decode(Tables(), block, 1); }

void TCipher_Blowfish::EncodeBlocks(void* blocks, std::int64_t count) {
  routines_.EncodeMany(Tables(), blocks, count);
}

void TCipher_Blowfish::DecodeBlocks(void* blocks, std::int64_t count) { routines_.Decode(Tables(), blocks, count); }

void TCipher_Blowfish::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                                   bool doubleFeedback) {
  routines_.EncodeChain(Tables(), source, dest, count, feedback, doubleFeedback);
}

void TCipher_Blowfish::DecodeChain(void* data, std::int64_t count, void* feedback, bool doubleFeedback) {
  routines_.DecodeChain(Tables(), data, count, feedback, doubleFeedback);
}

void TCipher_Blowfish::SetupKey(const std::uint8_t* k, std::int32_t size) {
  std::uint32_t* tables = Tables();
  std::uint32_t* p = tables + SBoxWords;
  std::memcpy(tables, InitialTables, sizeof InitialTables);

  // The key, cycled from its start, is mixed into the P-array as big-endian
  // words. An empty key mixes nothing in: the schedule below then runs from
  // the initial tables alone.
  if (size > 0) {
    std::int32_t pos = 0;
    for (int i = 0; i < PArrayWords; ++i) {
      std::uint32_t word = 0;
      for (int j = 0; j < 4; ++j) {
        word = word << 8 | k[pos];
        if (++pos == size) pos = 0;
      }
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
}

}  // namespace vexo

#include "ciphers/blowfish.h"

#include <array>
#include <cstring>

#include "cipher/block_loops.h"
#include "protection/bytes.h"
#include "protection/compiler.h"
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

// A block is its two words (L, R) as one of the orders reads them.
using TBlock = TBlockWords<std::uint32_t, 2>;

// The 16 rounds on N blocks in lockstep, (L, R) in, the output words out:
// each round's table lookups of one block do not wait for another's, so the
// processor overlaps them. Decryption runs the P-array backwards.
template <int N, bool Decrypt>
VEXO_ALWAYS_INLINE void RoundsInLockstep(const std::uint32_t* tables, TBlock (&x)[N]) noexcept {
  const std::uint32_t* p = tables + SBoxWords;
  const auto key = [p](int i) { return Decrypt ? p[17 - i] : p[i]; };
  for (int k = 0; k < N; ++k) x[k][0] ^= key(0);
#pragma GCC unroll 8
  for (int i = 1; i < 17; i += 2) {
    for (int k = 0; k < N; ++k) x[k][1] ^= Feistel(tables, x[k][0]) ^ key(i);
    for (int k = 0; k < N; ++k) x[k][0] ^= Feistel(tables, x[k][1]) ^ key(i + 1);
  }
  for (int k = 0; k < N; ++k) x[k] = {{x[k][1] ^ key(17), x[k][0]}};
}

// The block loops' word routines in either block order. The block orders
// load and store by byte permutations, so the chained decoding can apply F
// to the words. A lone block to encrypt, as in the chained encoding, takes
// the serial rounds.
template <class Order>
struct BlowfishWords {
  using Context = const std::uint32_t*;
  using Block = TBlock;
  static constexpr std::array EncodeGroups{4, 1};
  static constexpr std::array DecodeGroups{4, 1};

  static Block Load(const std::uint8_t* p) noexcept {
    Block b;
    Order::Load(p, b[0], b[1]);
    return b;
  }
  static void Store(std::uint8_t* p, const Block& b) noexcept { Order::Store(p, b[0], b[1]); }
  template <int N>
  static void Encrypt(Context tables, Block (&x)[N]) noexcept {
    if constexpr (N == 1)
      EncryptWords(tables, x[0][0], x[0][1]);
    else
      RoundsInLockstep<N, false>(tables, x);
  }
  template <int N>
  static void Decrypt(Context tables, Block (&x)[N]) noexcept {
    RoundsInLockstep<N, true>(tables, x);
  }
};

template <class Order>
constexpr TCipher_Blowfish::TBlockRoutines RoutinesOf() noexcept {
  using Loops = TBlockLoops<BlowfishWords<Order>>;
  return {Loops::EncodeBlock, Loops::EncodeChain, Loops::EncodeBlocks, Loops::DecodeBlocks, Loops::DecodeChain};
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
  // the P-array and then the S-boxes two words at a time. The block is the
  // two big-endian words (L, R) and stays in registers from one encryption
  // to the next: the 521 encryptions are one serial chain, and a round trip
  // through the block's bytes would add its store and load to every link.
  std::uint32_t l = 0, r = 0;
  const auto refill = [&](std::uint32_t* words, int count) {
    for (int i = 0; i < count; i += 2) {
      EncryptWords(tables, l, r);
      words[i] = l;
      words[i + 1] = r;
    }
  };
  refill(p, PArrayWords);
  refill(tables, SBoxWords);
}

}  // namespace vexo

// Blowfish in the framework's cmCTS beside OpenSSL's Blowfish CBC, in one run.
// Each iteration times our routine and the peer's on the same work, and the
// counters report both rates and the ratio ours / peer (above 1: we are faster).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "ciphers/blowfish.h"
#include "side_by_side.h"

namespace {

using vexo::bench::Clock;
using vexo::bench::Compare;
constexpr std::int64_t BufferSize = 16 * 1024;



const std::uint8_t Key[32] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba,
                              0x98, 0x76, 0x54, 0x32, 0x10, 0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a,
                              0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};

struct Pair {
  vexo::TRef<vexo::TCipher> ours = vexo::TCipher_Blowfish::StaticClass().Create();
  BF_KEY peer;
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(BufferSize, 0x5A);
  unsigned char iv[8] = {};
  Pair() {
    ours->Mode = vexo::cmCTS;
    ours->Init(Key, sizeof Key);
    BF_set_key(&peer, sizeof Key, Key);
  }
};

void BM_BlowfishEncode(benchmark::State& state) {
  Pair p;
  Compare(
      state, BufferSize, [&] { p.ours->EncodeData(p.data.data(), p.data.data(), BufferSize); },
      [&] { BF_cbc_encrypt(p.data.data(), p.data.data(), BufferSize, &p.peer, p.iv, BF_ENCRYPT); });
  benchmark::DoNotOptimize(p.data.data());
}
BENCHMARK(BM_BlowfishEncode);

void BM_BlowfishDecode(benchmark::State& state) {
  Pair p;
  Compare(
      state, BufferSize, [&] { p.ours->DecodeData(p.data.data(), p.data.data(), BufferSize); },
      [&] { BF_cbc_encrypt(p.data.data(), p.data.data(), BufferSize, &p.peer, p.iv, BF_DECRYPT); });
  benchmark::DoNotOptimize(p.data.data());
}
BENCHMARK(BM_BlowfishDecode);

// Our raw-key schedule (which also derives the initial vector) beside the peer's.
void BM_BlowfishInit(benchmark::State& state) {
  Pair p;
  Compare(
      state, 1, [&] { p.ours->Init(Key, sizeof Key); }, [&] { BF_set_key(&p.peer, sizeof Key, Key); });
}
BENCHMARK(BM_BlowfishInit);

// InitKey adds the RIPEMD-256 digest of the passphrase and the encryption of
// the digest; the peer sets a 32-byte key.
void BM_BlowfishInitKey(benchmark::State& state) {
  Pair p;
  Compare(
      state, 1, [&] { p.ours->InitKey("a passphrase of ordinary length"); },
      [&] { BF_set_key(&p.peer, sizeof Key, Key); });
}
BENCHMARK(BM_BlowfishInitKey);

}  // namespace

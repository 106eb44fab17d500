// 3-Way beside Crypto++'s ThreeWay in one run, and the rates of SCOP and
// Q128, which have no peer. Each 3-Way iteration times our routine and the
// peer's on the same work; the counters report both rates and the ratio
// ours / peer (above 1: we are faster). Crypto++ reads big-endian words, we
// little-endian ones: the byte order does not change the work.
#include <crypto++/3way.h>
#include <crypto++/modes.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "ciphers/q128.h"
#include "ciphers/scop.h"
#include "ciphers/threeway.h"
#include "side_by_side.h"

namespace {

using vexo::bench::Clock;
using vexo::bench::Compare;
// One file chunk; 3-Way's ECB works on its 341 whole blocks.
constexpr std::int64_t ChunkSize = 4096;
constexpr std::int64_t WholeBlocks3Way = ChunkSize / 12 * 12;



const std::uint8_t Key[48] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98,
                              0x76, 0x54, 0x32, 0x10, 0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78,
                              0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0, 0x11, 0x22, 0x33, 0x44,
                              0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x00};
const std::uint8_t Iv[12] = {};

vexo::TRef<vexo::TCipher> Keyed(const vexo::TCipherClass& cls, vexo::TCipherMode mode) {
  auto cipher = cls.Create();
  cipher->Mode = mode;
  cipher->Init(Key, cls.KeySize);
  return cipher;
}

struct ThreeWayPair {
  vexo::TRef<vexo::TCipher> ours;
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(ChunkSize, 0x5A);
  explicit ThreeWayPair(vexo::TCipherMode mode) : ours(Keyed(vexo::TCipher_3Way::StaticClass(), mode)) {}
};

void BM_3WayEcbEncode(benchmark::State& state) {
  ThreeWayPair p(vexo::cmECB);
  CryptoPP::ECB_Mode<CryptoPP::ThreeWay>::Encryption peer(Key, 12);
  Compare(
      state, WholeBlocks3Way, [&] { p.ours->EncodeData(p.data.data(), p.data.data(), WholeBlocks3Way); },
      [&] { peer.ProcessData(p.data.data(), p.data.data(), WholeBlocks3Way); });
  benchmark::DoNotOptimize(p.data.data());
}
BENCHMARK(BM_3WayEcbEncode);

void BM_3WayEcbDecode(benchmark::State& state) {
  ThreeWayPair p(vexo::cmECB);
  CryptoPP::ECB_Mode<CryptoPP::ThreeWay>::Decryption peer(Key, 12);
  Compare(
      state, WholeBlocks3Way, [&] { p.ours->DecodeData(p.data.data(), p.data.data(), WholeBlocks3Way); },
      [&] { peer.ProcessData(p.data.data(), p.data.data(), WholeBlocks3Way); });
  benchmark::DoNotOptimize(p.data.data());
}
BENCHMARK(BM_3WayEcbDecode);

// A file chunk in cmCTS (341 blocks and the 4-byte tail) beside the peer's
// CBC over the chunk's whole blocks.
void BM_3WayChunkEncode(benchmark::State& state) {
  ThreeWayPair p(vexo::cmCTS);
  CryptoPP::CBC_Mode<CryptoPP::ThreeWay>::Encryption peer(Key, 12, Iv);
  Compare(
      state, ChunkSize, [&] { p.ours->EncodeData(p.data.data(), p.data.data(), ChunkSize); },
      [&] { peer.ProcessData(p.data.data(), p.data.data(), WholeBlocks3Way); });
  benchmark::DoNotOptimize(p.data.data());
}
BENCHMARK(BM_3WayChunkEncode);

void BM_3WayChunkDecode(benchmark::State& state) {
  ThreeWayPair p(vexo::cmCTS);
  CryptoPP::CBC_Mode<CryptoPP::ThreeWay>::Decryption peer(Key, 12, Iv);
  Compare(
      state, ChunkSize, [&] { p.ours->DecodeData(p.data.data(), p.data.data(), ChunkSize); },
      [&] { peer.ProcessData(p.data.data(), p.data.data(), WholeBlocks3Way); });
  benchmark::DoNotOptimize(p.data.data());
}
BENCHMARK(BM_3WayChunkDecode);

// SCOP and Q128 alone: a file chunk in cmCTS each way.
void Alone(benchmark::State& state, const vexo::TCipherClass& cls, bool decode) {
  auto cipher = Keyed(cls, vexo::cmCTS);
  std::vector<std::uint8_t> data(ChunkSize, 0x5A);
  for (auto _ : state) {
    if (decode)
      cipher->DecodeData(data.data(), data.data(), ChunkSize);
    else
      cipher->EncodeData(data.data(), data.data(), ChunkSize);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(state.iterations() * ChunkSize);
}

void BM_SCOPChunkEncode(benchmark::State& state) { Alone(state, vexo::TCipher_SCOP::StaticClass(), false); }
void BM_SCOPChunkDecode(benchmark::State& state) { Alone(state, vexo::TCipher_SCOP::StaticClass(), true); }
void BM_Q128ChunkEncode(benchmark::State& state) { Alone(state, vexo::TCipher_Q128::StaticClass(), false); }
void BM_Q128ChunkDecode(benchmark::State& state) { Alone(state, vexo::TCipher_Q128::StaticClass(), true); }
BENCHMARK(BM_SCOPChunkEncode);
BENCHMARK(BM_SCOPChunkDecode);
BENCHMARK(BM_Q128ChunkEncode);
BENCHMARK(BM_Q128ChunkDecode);

// Key setups: SCOP's runs 117 generator steps, Q128's nineteen mixing passes.
void BM_KeySetup(benchmark::State& state, const vexo::TCipherClass& cls) {
  auto cipher = cls.Create();
  for (auto _ : state) cipher->Init(Key, cls.KeySize);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_KeySetup, SCOP, vexo::TCipher_SCOP::StaticClass());
BENCHMARK_CAPTURE(BM_KeySetup, Q128, vexo::TCipher_Q128::StaticClass());
BENCHMARK_CAPTURE(BM_KeySetup, 3Way, vexo::TCipher_3Way::StaticClass());

}  // namespace

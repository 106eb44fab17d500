// SAFER and TEA in the framework's modes beside Crypto++, in one run. SAFER
// K and SK are the same algorithms on both sides (cmCTS against the peer's
// CBC, which costs the same per block). Crypto++'s TEA and XTEA are other
// algorithms than ours (32 cycles, other round functions, big-endian words)
// and serve only as a speed reference. Each iteration times our routine and
// the peer's on the same 4 KiB buffer; "ratio" is ours / peer (above 1: we are
// faster).
#include <benchmark/benchmark.h>
#include <cryptopp/modes.h>
#include <cryptopp/safer.h>
#include <cryptopp/tea.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "ciphers/safer.h"
#include "ciphers/tea.h"
#include "side_by_side.h"

namespace {

using vexo::bench::Clock;
using vexo::bench::Compare;
constexpr std::int64_t BufferSize = 4096;



const std::uint8_t Key[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                              0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

// Our class keyed with KeyBytes of Key, in cmCTS, beside the peer in CBC.
template <class Ours, class PeerCipher, int KeyBytes, int PeerRounds>
struct Pair {
  vexo::TRef<vexo::TCipher> ours = Ours::StaticClass().Create();
  typename CryptoPP::CBC_Mode<PeerCipher>::Encryption peerEncode;
  typename CryptoPP::CBC_Mode<PeerCipher>::Decryption peerDecode;
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(BufferSize, 0x5A);
  Pair() {
    ours->Mode = vexo::cmCTS;
    ours->Init(Key, KeyBytes);
    SetPeerKey(peerEncode);
    SetPeerKey(peerDecode);
  }
  // The SAFER peers are given our round count; TEA and XTEA keep their own.
  template <class Mode>
  static void SetPeerKey(Mode& mode) {
    const std::uint8_t iv[8] = {};
    if constexpr (PeerRounds > 0)
      mode.SetKey(Key, KeyBytes,
                  CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), PeerRounds)(
                      CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(iv, 8)));
    else
      mode.SetKeyWithIV(Key, KeyBytes, iv);
  }
};

template <class P>
void Encode(benchmark::State& state) {
  P p;
  Compare(
      state, BufferSize, [&] { p.ours->EncodeData(p.data.data(), p.data.data(), BufferSize); },
      [&] { p.peerEncode.ProcessData(p.data.data(), p.data.data(), BufferSize); });
  benchmark::DoNotOptimize(p.data.data());
}

template <class P>
void Decode(benchmark::State& state) {
  P p;
  Compare(
      state, BufferSize, [&] { p.ours->DecodeData(p.data.data(), p.data.data(), BufferSize); },
      [&] { p.peerDecode.ProcessData(p.data.data(), p.data.data(), BufferSize); });
  benchmark::DoNotOptimize(p.data.data());
}

using SaferK64 = Pair<vexo::TCipher_SAFER_K64, CryptoPP::SAFER_K, 8, 6>;
using SaferSK64 = Pair<vexo::TCipher_SAFER_SK64, CryptoPP::SAFER_SK, 8, 6>;
using SaferK128 = Pair<vexo::TCipher_SAFER_K128, CryptoPP::SAFER_K, 16, 10>;
using SaferSK128 = Pair<vexo::TCipher_SAFER_SK128, CryptoPP::SAFER_SK, 16, 10>;
using TeaRef = Pair<vexo::TCipher_TEA, CryptoPP::TEA, 16, 0>;
using TeanRef = Pair<vexo::TCipher_TEAN, CryptoPP::XTEA, 16, 0>;

BENCHMARK(Encode<SaferK64>)->Name("SAFER_K64_Encode");
BENCHMARK(Decode<SaferK64>)->Name("SAFER_K64_Decode");
BENCHMARK(Encode<SaferSK64>)->Name("SAFER_SK64_Encode");
BENCHMARK(Decode<SaferSK64>)->Name("SAFER_SK64_Decode");
BENCHMARK(Encode<SaferK128>)->Name("SAFER_K128_Encode");
BENCHMARK(Decode<SaferK128>)->Name("SAFER_K128_Decode");
BENCHMARK(Encode<SaferSK128>)->Name("SAFER_SK128_Encode");
BENCHMARK(Decode<SaferSK128>)->Name("SAFER_SK128_Decode");
BENCHMARK(Encode<TeaRef>)->Name("TEA_Encode_vs_CryptoppTEA32_reference");
BENCHMARK(Decode<TeaRef>)->Name("TEA_Decode_vs_CryptoppTEA32_reference");
BENCHMARK(Encode<TeanRef>)->Name("TEAN_Encode_vs_CryptoppXTEA32_reference");
BENCHMARK(Decode<TeanRef>)->Name("TEAN_Decode_vs_CryptoppXTEA32_reference");

// Key setup (which also derives the initial vector) beside the peer's.
void BM_SaferSK128Init(benchmark::State& state) {
  SaferSK128 p;
  Compare(
      state, 1, [&] { p.ours->Init(Key, 16); },
      [&] { SaferSK128::SetPeerKey(p.peerEncode); });
}
BENCHMARK(BM_SaferSK128Init)->Name("SAFER_SK128_Init");

}  // namespace

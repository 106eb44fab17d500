// IDEA, Square and SHARK in the framework's cmCTS beside the peers that have
// the algorithm, in one run: Crypto++ (all three, CBC) and Botan (IDEA, CBC).
// Each iteration times our routine and the peer's on the same 16 KiB, and the
// counters report both rates and the ratio ours / peer (above 1: we are
// faster). cmCTS encryption chains every block to the previous one, as CBC
// encryption does; decryption of both works on independent blocks.
#include <botan/cipher_mode.h>
#include <cryptopp/idea.h>
#include <cryptopp/modes.h>
#include <cryptopp/shark.h>
#include <cryptopp/square.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "ciphers/idea.h"
#include "ciphers/shark.h"
#include "ciphers/square.h"
#include "side_by_side.h"

namespace {

using vexo::bench::Clock;
using vexo::bench::Compare;
constexpr std::int64_t BufferSize = 16 * 1024;



const std::uint8_t Key[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                              0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
const std::uint8_t IV[16] = {};

struct Data {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(BufferSize, 0x5A);
  std::uint8_t* data() { return bytes.data(); }
};

vexo::TRef<vexo::TCipher> Ours(const vexo::TCipherClass& cls) {
  vexo::TRef<vexo::TCipher> cipher = cls.Create();
  cipher->Mode = vexo::cmCTS;
  cipher->Init(Key, sizeof Key);
  return cipher;
}

// Ours beside Crypto++'s CBC of the same algorithm.
template <class Peer>
void CompareWithCryptoPP(benchmark::State& state, const vexo::TCipherClass& cls, bool encode) {
  Data d;
  auto ours = Ours(cls);
  if (encode) {
    typename CryptoPP::CBC_Mode<Peer>::Encryption peer(Key, sizeof Key, IV);
    Compare(
        state, BufferSize, [&] { ours->EncodeData(d.data(), d.data(), BufferSize); },
        [&] { peer.ProcessData(d.data(), d.data(), BufferSize); });
  } else {
    typename CryptoPP::CBC_Mode<Peer>::Decryption peer(Key, sizeof Key, IV);
    Compare(
        state, BufferSize, [&] { ours->DecodeData(d.data(), d.data(), BufferSize); },
        [&] { peer.ProcessData(d.data(), d.data(), BufferSize); });
  }
  benchmark::DoNotOptimize(d.data());
}

// Ours beside Botan's CBC of the same algorithm.
void CompareWithBotan(benchmark::State& state, const vexo::TCipherClass& cls, const char* mode, bool encode) {
  Data d;
  auto ours = Ours(cls);
  auto peer = Botan::Cipher_Mode::create_or_throw(mode, encode ? Botan::ENCRYPTION : Botan::DECRYPTION);
  peer->set_key(Key, sizeof Key);
  peer->start(IV, peer->default_nonce_length());
  Compare(
      state, BufferSize,
      [&] {
        if (encode) {
          ours->EncodeData(d.data(), d.data(), BufferSize);
        } else {
          ours->DecodeData(d.data(), d.data(), BufferSize);
        }
      },
      [&] { peer->process(d.data(), BufferSize); });
  benchmark::DoNotOptimize(d.data());
}

void BM_IDEAEncode_CryptoPP(benchmark::State& s) {
  CompareWithCryptoPP<CryptoPP::IDEA>(s, vexo::TCipher_IDEA::StaticClass(), true);
}
void BM_IDEADecode_CryptoPP(benchmark::State& s) {
  CompareWithCryptoPP<CryptoPP::IDEA>(s, vexo::TCipher_IDEA::StaticClass(), false);
}
void BM_IDEAEncode_Botan(benchmark::State& s) {
  CompareWithBotan(s, vexo::TCipher_IDEA::StaticClass(), "IDEA/CBC/NoPadding", true);
}
void BM_IDEADecode_Botan(benchmark::State& s) {
  CompareWithBotan(s, vexo::TCipher_IDEA::StaticClass(), "IDEA/CBC/NoPadding", false);
}
void BM_SquareEncode_CryptoPP(benchmark::State& s) {
  CompareWithCryptoPP<CryptoPP::Square>(s, vexo::TCipher_Square::StaticClass(), true);
}
void BM_SquareDecode_CryptoPP(benchmark::State& s) {
  CompareWithCryptoPP<CryptoPP::Square>(s, vexo::TCipher_Square::StaticClass(), false);
}
void BM_SharkEncode_CryptoPP(benchmark::State& s) {
  CompareWithCryptoPP<CryptoPP::SHARK>(s, vexo::TCipher_Shark::StaticClass(), true);
}
void BM_SharkDecode_CryptoPP(benchmark::State& s) {
  CompareWithCryptoPP<CryptoPP::SHARK>(s, vexo::TCipher_Shark::StaticClass(), false);
}
BENCHMARK(BM_IDEAEncode_CryptoPP);
BENCHMARK(BM_IDEADecode_CryptoPP);
BENCHMARK(BM_IDEAEncode_Botan);
BENCHMARK(BM_IDEADecode_Botan);
BENCHMARK(BM_SquareEncode_CryptoPP);
BENCHMARK(BM_SquareDecode_CryptoPP);
BENCHMARK(BM_SharkEncode_CryptoPP);
BENCHMARK(BM_SharkDecode_CryptoPP);

}  // namespace

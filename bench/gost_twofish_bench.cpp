// GOST and Twofish in the framework's cmCTS beside Crypto++'s and Botan's CBC
// of the same ciphers, on 4 KiB (the file chunk), in one run. Each iteration
// times our routine and both peers on the same work; the counters report the
// rates and the ratios ours / peer (above 1: we are faster).
#include <benchmark/benchmark.h>
#include <botan/cipher_mode.h>
#include <crypto++/gost.h>
#include <crypto++/modes.h>
#include <crypto++/twofish.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ciphers/gost.h"
#include "ciphers/twofish.h"
#include "side_by_side.h"

namespace {

using vexo::bench::Clock;
// A whole number of blocks for both ciphers: 512 of GOST's 8 bytes, 256 of Twofish's 16. The CBC
// calls below run without padding and depend on this.
constexpr std::size_t ChunkSize = 4096;


// Taking the callable as a template parameter lets the compiler inline it, so no indirect call is
// added to the measured time.
template <class F>
double Seconds(F f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The three routines take turns within each iteration, so a drift in the machine's speed falls on
// all of them. The library's own time column therefore covers the sum of the three; only the
// counters tell them apart.
template <class Ours, class CryptoPP, class Botan>
void Compare(benchmark::State& state, Ours ours, CryptoPP cryptopp, Botan botan) {
  double oursSeconds = 0, cryptoppSeconds = 0, botanSeconds = 0;
  for (auto _ : state) {
    oursSeconds += Seconds(ours);
    cryptoppSeconds += Seconds(cryptopp);
    botanSeconds += Seconds(botan);
  }
  const double bytes = static_cast<double>(ChunkSize) * static_cast<double>(state.iterations());
  state.counters["ours_per_s"] = bytes / oursSeconds;
  state.counters["cryptopp_per_s"] = bytes / cryptoppSeconds;
  state.counters["botan_per_s"] = bytes / botanSeconds;
  // All three handle the same bytes, so the ratio of rates is the inverse ratio of times: 2 s for
  // the peer against 1 s for ours gives 2.
  state.counters["ratio_cryptopp"] = cryptoppSeconds / oursSeconds;
  state.counters["ratio_botan"] = botanSeconds / oursSeconds;
}

// 32 bytes is the one key length GOST takes and the longest Twofish takes.
const std::uint8_t Key[32] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba,
                              0x98, 0x76, 0x54, 0x32, 0x10, 0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a,
                              0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};

// Our class and the peers' CBC in one direction, all keyed with Key.
template <class CryptoPPCipher>
struct Contestants {
  vexo::TRef<vexo::TCipher> ours;
  typename CryptoPP::CBC_Mode<CryptoPPCipher>::Encryption cryptoppEncrypt;
  typename CryptoPP::CBC_Mode<CryptoPPCipher>::Decryption cryptoppDecrypt;
  std::unique_ptr<Botan::Cipher_Mode> botanEncrypt, botanDecrypt;
  // Worked on in place by all three in turn, so each call starts from what the previous one left.
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(ChunkSize, 0x5A);

  Contestants(const vexo::TCipherClass& cls, const std::string& botanName) : ours(cls.Create()) {
    ours->Mode = vexo::cmCTS;
    ours->Init(Key, sizeof Key);
    // The IV must be one block long, 8 bytes for GOST and 16 for Twofish, so its length comes from
    // the cipher type.
    const std::vector<std::uint8_t> iv(CryptoPPCipher::BLOCKSIZE, 0);
    cryptoppEncrypt.SetKeyWithIV(Key, sizeof Key, iv.data());
    cryptoppDecrypt.SetKeyWithIV(Key, sizeof Key, iv.data());
    // An unknown name throws here, so the pointers are never null afterwards.
    botanEncrypt = Botan::Cipher_Mode::create_or_throw(botanName + "/CBC/NoPadding", Botan::ENCRYPTION);
    botanDecrypt = Botan::Cipher_Mode::create_or_throw(botanName + "/CBC/NoPadding", Botan::DECRYPTION);
    // Botan wants the key before start. No finish follows, so the chaining value simply runs on
    // from one process call to the next.
    for (auto* mode : {botanEncrypt.get(), botanDecrypt.get()}) {
      mode->set_key(Key, sizeof Key);
      mode->start(iv);
    }
  }

  void Encode(benchmark::State& state) {
    std::uint8_t* p = data.data();
    Compare(
        state, [&] { ours->EncodeData(p, p, ChunkSize); }, [&] { cryptoppEncrypt.ProcessData(p, p, ChunkSize); },
        [&] { botanEncrypt->process(p, ChunkSize); });
    benchmark::DoNotOptimize(p);
  }
  // The buffer need not hold real ciphertext: without padding there is nothing for decryption to
  // check.
  void Decode(benchmark::State& state) {
    std::uint8_t* p = data.data();
    Compare(
        state, [&] { ours->DecodeData(p, p, ChunkSize); }, [&] { cryptoppDecrypt.ProcessData(p, p, ChunkSize); },
        [&] { botanDecrypt->process(p, ChunkSize); });
    benchmark::DoNotOptimize(p);
  }
};

using GostContestants = Contestants<CryptoPP::GOST>;
using TwofishContestants = Contestants<CryptoPP::Twofish>;

// Google Benchmark may call this several times while it settles the iteration count. Each call
// builds and keys new contestants before the loop, so key setup stays out of the times.
void BM_GostEncode(benchmark::State& state) {
  GostContestants(vexo::TCipher_Gost::StaticClass(), "GOST-28147-89").Encode(state);
}
void BM_GostDecode(benchmark::State& state) {
  GostContestants(vexo::TCipher_Gost::StaticClass(), "GOST-28147-89").Decode(state);
}
// The alias, the class and Botan's name must all mean the same cipher; nothing checks that they
// agree.
void BM_TwofishEncode(benchmark::State& state) {
  TwofishContestants(vexo::TCipher_Twofish::StaticClass(), "Twofish").Encode(state);
}
void BM_TwofishDecode(benchmark::State& state) {
  TwofishContestants(vexo::TCipher_Twofish::StaticClass(), "Twofish").Decode(state);
}
BENCHMARK(BM_GostEncode);
BENCHMARK(BM_GostDecode);
BENCHMARK(BM_TwofishEncode);
BENCHMARK(BM_TwofishDecode);

}  // namespace

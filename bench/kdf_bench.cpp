// PBKDF2 with HMAC over SHA-1 and RIPEMD-160 beside OpenSSL's
// PKCS5_PBKDF2_HMAC, and HMAC-SHA-1 of short messages beside OpenSSL's.
//
// Each benchmark runs one iteration of Rounds rounds; a round times ours and
// the peer once each on the same work, the order swapped from round to round
// so that neither always runs first. The counters give the median time of
// each in milliseconds with its range (min and max), and "ratio" = the
// peer's median / ours (above 1: we are faster). Pin it to one core:
//   taskset -c 3 build/bench/kdf_bench
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/params.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hash/hash_registry.h"
#include "hash/hmac.h"
#include "hash/pbkdf2.h"
#include "hash/ripemd.h"
#include "hash/sha.h"
#include "protection/support.h"

namespace {

using Clock = std::chrono::steady_clock;

const bool FrameworkStarted = [] {
  vexo::InitSupport();
  vexo::InitHashFramework();
  return true;
}();

constexpr int Rounds = 15;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

template <class Work>
double TimeOf(Work& work) {
  const auto t0 = Clock::now();
  work();
  return Milliseconds(t0, Clock::now());
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Rounds of Ours and Peer, alternating which goes first; the medians, the
// ranges and the ratio as counters.
template <class Ours, class Peer>
void Interleaved(benchmark::State& state, Ours ours, Peer peer) {
  std::vector<double> oursMs, peerMs;
  for (auto _ : state) {
    for (int round = 0; round < Rounds; ++round) {
      if (round % 2 == 0) {
        oursMs.push_back(TimeOf(ours));
        peerMs.push_back(TimeOf(peer));
      } else {
        peerMs.push_back(TimeOf(peer));
        oursMs.push_back(TimeOf(ours));
      }
    }
  }
  const double oursMedian = Median(oursMs), peerMedian = Median(peerMs);
  state.counters["ours_ms"] = oursMedian;
  state.counters["ours_min"] = *std::min_element(oursMs.begin(), oursMs.end());
  state.counters["ours_max"] = *std::max_element(oursMs.begin(), oursMs.end());
  state.counters["peer_ms"] = peerMedian;
  state.counters["peer_min"] = *std::min_element(peerMs.begin(), peerMs.end());
  state.counters["peer_max"] = *std::max_element(peerMs.begin(), peerMs.end());
  state.counters["ratio"] = peerMedian / oursMedian;
}

constexpr std::uint32_t Iterations = 100000;
const std::string Passphrase = "correct horse battery staple";
const std::uint8_t Salt[16] = {0x5a, 0x17, 0x3c, 0x99, 0x01, 0xfe, 0x42, 0x7d,
                               0x88, 0x13, 0xc0, 0x6b, 0x2e, 0xd4, 0x90, 0x35};

// One derivation of 20 bytes, a single PBKDF2 block: Iterations MACs.
void Pbkdf2(benchmark::State& state, const vexo::THashClass& cls, const char* peerName) {
  const EVP_MD* md = EVP_get_digestbyname(peerName);
  if (md == nullptr) {
    state.SkipWithError("OpenSSL lacks this digest");
    return;
  }
  std::uint8_t theirs[20];
  Interleaved(
      state,
      [&] {
        const vexo::TSecureBytes key = vexo::Pbkdf2(cls, Passphrase, Salt, Iterations, 20);
        benchmark::DoNotOptimize(key.data()[0]);
      },
      [&] {
        PKCS5_PBKDF2_HMAC(Passphrase.data(), static_cast<int>(Passphrase.size()), Salt, sizeof Salt,
                          static_cast<int>(Iterations), md, sizeof theirs, theirs);
        benchmark::DoNotOptimize(theirs[0]);
      });
  state.counters["iterations_per_s"] = Iterations / (state.counters["ours_ms"] / 1000);
}

void BM_Pbkdf2HmacSha1(benchmark::State& state) { Pbkdf2(state, vexo::THash_SHA1::StaticClass(), "SHA1"); }
void BM_Pbkdf2HmacRipeMD160(benchmark::State& state) {
  Pbkdf2(state, vexo::THash_RipeMD160::StaticClass(), "RIPEMD160");
}
BENCHMARK(BM_Pbkdf2HmacSha1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pbkdf2HmacRipeMD160)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10 000 MACs of 64-byte messages under one key: the key set once, each
// message started from the states after the key blocks, at both.
void BM_HmacSha1Short(benchmark::State& state) {
  const std::uint8_t key[20] = {1, 2, 3};
  std::uint8_t message[64] = {};
  std::uint8_t mac[20];
  vexo::THMAC ours(vexo::THash_SHA1::StaticClass(), key, sizeof key);
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free);
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> peer(EVP_MAC_CTX_new(hmac.get()), &EVP_MAC_CTX_free);
  char digest[] = "SHA1";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0), OSSL_PARAM_construct_end()};
  EVP_MAC_init(peer.get(), key, sizeof key, params);
  Interleaved(
      state,
      [&] {
        for (int i = 0; i < 10000; ++i) {
          ours.Feed(message, sizeof message);
          ours.Finish(mac);
          message[0] = mac[0];
        }
      },
      [&] {
        std::size_t size = 0;
        for (int i = 0; i < 10000; ++i) {
          EVP_MAC_init(peer.get(), nullptr, 0, nullptr);
          EVP_MAC_update(peer.get(), message, sizeof message);
          EVP_MAC_final(peer.get(), mac, &size, sizeof mac);
          message[0] = mac[0];
        }
      });
}
BENCHMARK(BM_HmacSha1Short)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

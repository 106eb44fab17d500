// The MD4 family over 16 KiB buffers beside peer implementations of the same
// algorithms: OpenSSL for MD5, SHA-1 and RIPEMD-160, Crypto++ for RIPEMD-256
// (OpenSSL has none). Each pair runs peer first, then ours; our benchmark
// reports "ratio" = our rate / the peer's rate in this run (above 1: faster).
#include <benchmark/benchmark.h>
#include <cryptopp/ripemd.h>
#include <openssl/evp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/hash_timing.h"
#include "hash/hash_registry.h"
#include "hash/md5.h"
#include "hash/ripemd.h"
#include "hash/sha.h"
#include "protection/support.h"

namespace {

using vexo::bench::MeasureDigest;

// The program's start-up chooses the byte-order and SHA routines; the
// benchmarks measure what it chooses on this machine.
const bool FrameworkStarted = [] {
  vexo::InitSupport();
  vexo::InitHashFramework();
  return true;
}();

// Bytes per second of the last peer run, by algorithm.
std::map<std::string, double>& PeerRates() {
  static std::map<std::string, double> rates;
  return rates;
}

void Ours(benchmark::State& state, const vexo::THashClass& cls, const std::string& algorithm) {
  vexo::TRef<vexo::THash> hash = cls.Create();
  const double rate = MeasureDigest(state, [&](const std::uint8_t* data, std::size_t size) {
    hash->Start();
    hash->Feed(data, static_cast<std::int64_t>(size));
    hash->Finish();
    benchmark::DoNotOptimize(hash->DigestBytes()[0]);
  });
  const auto peer = PeerRates().find(algorithm);
  if (peer != PeerRates().end()) state.counters["ratio"] = rate / peer->second;
}

void OpenSSL(benchmark::State& state, const char* name, const std::string& algorithm) {
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, name, nullptr), &EVP_MD_free);
  if (!md) {
    state.SkipWithError("OpenSSL lacks this digest");
    return;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char out[EVP_MAX_MD_SIZE];
  PeerRates()[algorithm] = MeasureDigest(state, [&](const std::uint8_t* data, std::size_t size) {
    unsigned int length = 0;
    EVP_DigestInit_ex(ctx.get(), md.get(), nullptr);
    EVP_DigestUpdate(ctx.get(), data, size);
    EVP_DigestFinal_ex(ctx.get(), out, &length);
    benchmark::DoNotOptimize(out[0]);
  });
}

template <class THashPeer>
void CryptoPP(benchmark::State& state, const std::string& algorithm) {
  THashPeer hash;
  CryptoPP::byte out[THashPeer::DIGESTSIZE];
  PeerRates()[algorithm] = MeasureDigest(state, [&](const std::uint8_t* data, std::size_t size) {
    hash.Update(data, size);
    hash.Final(out);
    benchmark::DoNotOptimize(out[0]);
  });
}

void BM_MD5_OpenSSL(benchmark::State& s) { OpenSSL(s, "MD5", "MD5"); }
void BM_MD5_Vexo(benchmark::State& s) { Ours(s, vexo::THash_MD5::StaticClass(), "MD5"); }
void BM_SHA1_OpenSSL(benchmark::State& s) { OpenSSL(s, "SHA1", "SHA1"); }
void BM_SHA1_Vexo(benchmark::State& s) { Ours(s, vexo::THash_SHA1::StaticClass(), "SHA1"); }
void BM_RipeMD160_OpenSSL(benchmark::State& s) { OpenSSL(s, "RIPEMD160", "RipeMD160"); }
void BM_RipeMD160_Vexo(benchmark::State& s) { Ours(s, vexo::THash_RipeMD160::StaticClass(), "RipeMD160"); }
void BM_RipeMD256_CryptoPP(benchmark::State& s) { CryptoPP<CryptoPP::RIPEMD256>(s, "RipeMD256"); }
void BM_RipeMD256_Vexo(benchmark::State& s) { Ours(s, vexo::THash_RipeMD256::StaticClass(), "RipeMD256"); }

BENCHMARK(BM_MD5_OpenSSL);
BENCHMARK(BM_MD5_Vexo);
BENCHMARK(BM_SHA1_OpenSSL);
BENCHMARK(BM_SHA1_Vexo);
BENCHMARK(BM_RipeMD160_OpenSSL);
BENCHMARK(BM_RipeMD160_Vexo);
BENCHMARK(BM_RipeMD256_CryptoPP);
BENCHMARK(BM_RipeMD256_Vexo);

}  // namespace

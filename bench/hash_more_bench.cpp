// HAVAL, Tiger, Snefru and the checksums over 16 KiB buffers beside peer
// implementations of the same algorithms: mhash for HAVAL; Crypto++, Botan
// and rhash for Tiger; rhash and mhash for Snefru (whose Snefru is the
// published one, so only the speed compares); zlib for CRC-32; a plain
// byte-at-a-time table coder for CRC-16. Each group runs its peers first,
// then ours; ours reports "ratio_<peer>" = our rate / the peer's rate in this
// run (above 1: faster).
#include <benchmark/benchmark.h>
#include <botan/hash.h>
#include <cryptopp/tiger.h>
#include <mhash.h>
#include <rhash.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hash/checksums.h"
#include "bench/hash_timing.h"
#include "hash/hash_registry.h"
#include "hash/haval.h"
#include "hash/snefru.h"
#include "hash/tiger.h"
#include "protection/support.h"

// mhash keeps its HAVAL with a choice of passes out of its public header; its
// context is 208 bytes.
extern "C" {
// With C linkage the linker compares names only, so these signatures must match mhash's own
// definitions by hand.
int havalInit(void* context, int passes, int bits);
int havalUpdate(void* context, const std::uint8_t* data, std::size_t size);
int havalFinal(void* context, std::uint8_t* digest);
}

namespace {

using vexo::bench::MeasureDigest;

// The initializer runs during static initialization, before main starts any benchmark; the value
// itself only gives it something to initialize.
const bool FrameworkStarted = [] {
  vexo::InitSupport();
  vexo::InitHashFramework();
  // rhash requires this before any other of its calls, and Rhash below relies on it.
  rhash_library_init();
  return true;
}();

// Bytes per second of the last peer runs, by algorithm and peer.
std::map<std::string, std::map<std::string, double>>& PeerRates() {
  // A local static is constructed on first use, so it does not depend on the order of static
  // initialization.
  static std::map<std::string, std::map<std::string, double>> rates;
  return rates;
}

// Measures a peer and files its rate for Ours to read later. A repeated run overwrites the earlier
// rate, and digest must hash one complete message per call.
template <class TDigest>
void Peer(benchmark::State& state, const std::string& algorithm, const std::string& peer, TDigest&& digest) {
  PeerRates()[algorithm][peer] = MeasureDigest(state, digest);
}

void Ours(benchmark::State& state, const vexo::THashClass& cls, const std::string& algorithm) {
  vexo::TRef<vexo::THash> hash = cls.Create();
  const double rate = MeasureDigest(state, [&](const std::uint8_t* data, std::size_t size) {
    // Start begins a new message on the one object, so creating it is not part of the measured
    // work.
    hash->Start();
    hash->Feed(data, static_cast<std::int64_t>(size));
    hash->Finish();
    benchmark::DoNotOptimize(hash->DigestBytes()[0]);
  });
  // If no peer of this algorithm has run, for example because a filter left them out, the lookup
  // adds an empty map and no ratio is reported.
  for (const auto& [peer, peerRate] : PeerRates()[algorithm]) state.counters["ratio_" + peer] = rate / peerRate;
}

void MhashHaval(benchmark::State& s, const std::string& algorithm, int passes, int bits) {
  Peer(s, algorithm, "mhash", [&](const std::uint8_t* data, std::size_t size) {
    // Larger than the context needs, and aligned because the bytes stand in for a structure whose
    // type is not declared here.
    alignas(16) std::uint8_t context[1024];
    // Room for 256 bits, the longest digest requested below.
    std::uint8_t out[32];
    havalInit(context, passes, bits);
    havalUpdate(context, data, size);
    havalFinal(context, out);
    benchmark::DoNotOptimize(out[0]);
  });
}

void Rhash(benchmark::State& s, const std::string& algorithm, unsigned id) {
  Peer(s, algorithm, "rhash", [&](const std::uint8_t* data, std::size_t size) {
    // Enough for both digests asked for here, Tiger's 24 bytes and Snefru's 32.
    std::uint8_t out[64];
    rhash_msg(id, data, size, out);
    benchmark::DoNotOptimize(out[0]);
  });
}

// CRC-16/ARC one table step per byte: the plain coder the CRC-16s compare with.
std::uint16_t PlainCrc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  // Built on the first call only; later calls pay just the check that it exists.
  static const auto table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned c = i;
      // Eight shifts push one byte through the register, low bit first. For i = 1 the first step
      // gives 0xA001 and the eighth leaves table[1] = 0xC0C1.
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
      t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
  }();
  // The low byte of crc combined with the data byte picks the entry, and the high byte moves down.
  // From crc 0, byte 0x01 gives 0 ^ table[1] = 0xC0C1.
  for (std::size_t i = 0; i < size; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
  return crc;
}

// The algorithm string is the key that joins a peer to ours, so both must spell it alike. The
// passes grow with the digest: 3 for 128 bits, 4 for 224, 5 for 256.
void BM_Haval256_mhash(benchmark::State& s) { MhashHaval(s, "Haval256", 5, 256); }
void BM_Haval256_Vexo(benchmark::State& s) { Ours(s, vexo::THash_Haval256::StaticClass(), "Haval256"); }
void BM_Haval224_mhash(benchmark::State& s) { MhashHaval(s, "Haval224", 4, 224); }
void BM_Haval224_Vexo(benchmark::State& s) { Ours(s, vexo::THash_Haval224::StaticClass(), "Haval224"); }
void BM_Haval128_mhash(benchmark::State& s) { MhashHaval(s, "Haval128", 3, 128); }
void BM_Haval128_Vexo(benchmark::State& s) { Ours(s, vexo::THash_Haval128::StaticClass(), "Haval128"); }

void BM_Tiger_CryptoPP(benchmark::State& s) {
  CryptoPP::Tiger tiger;
  Peer(s, "Tiger", "cryptopp", [&](const std::uint8_t* data, std::size_t size) {
    CryptoPP::byte out[CryptoPP::Tiger::DIGESTSIZE];
    tiger.Update(data, size);
    // Final also restarts the object, so the next message needs no separate reset.
    tiger.Final(out);
    benchmark::DoNotOptimize(out[0]);
  });
}
void BM_Tiger_Botan(benchmark::State& s) {
  // The name asks for a 24-byte digest and 3 passes; a Botan build without Tiger throws here.
  const auto tiger = Botan::HashFunction::create_or_throw("Tiger(24,3)");
  Peer(s, "Tiger", "botan", [&](const std::uint8_t* data, std::size_t size) {
    std::uint8_t out[24];
    tiger->update(data, size);
    tiger->final(out);
    benchmark::DoNotOptimize(out[0]);
  });
}
void BM_Tiger_rhash(benchmark::State& s) { Rhash(s, "Tiger", RHASH_TIGER); }
void BM_Tiger_Vexo(benchmark::State& s) { Ours(s, vexo::THash_Tiger::StaticClass(), "Tiger"); }

void BM_Snefru_rhash(benchmark::State& s) { Rhash(s, "Snefru", RHASH_SNEFRU256); }
void BM_Snefru_mhash(benchmark::State& s) {
  Peer(s, "Snefru", "mhash", [&](const std::uint8_t* data, std::size_t size) {
    std::uint8_t out[32];
    // The public interface gives a handle per message, so its allocation and release count in this
    // peer's time.
    MHASH td = mhash_init(MHASH_SNEFRU256);
    mhash(td, data, static_cast<mutils_word32>(size));
    // Writes the digest and frees td, which must not be used afterwards.
    mhash_deinit(td, out);
    benchmark::DoNotOptimize(out[0]);
  });
}
void BM_Snefru_Vexo(benchmark::State& s) { Ours(s, vexo::THash_Snefru::StaticClass(), "Snefru"); }

void BM_CRC32_zlib(benchmark::State& s) {
  Peer(s, "CRC32", "zlib", [&](const std::uint8_t* data, std::size_t size) {
    // The first argument is the running checksum, and 0 is zlib's starting value.
    benchmark::DoNotOptimize(crc32(0, data, static_cast<uInt>(size)));
  });
}
void BM_CRC32_Vexo(benchmark::State& s) { Ours(s, vexo::THash_CRC32::StaticClass(), "CRC32"); }

void BM_CRC16_PlainTable(benchmark::State& s) {
  Peer(s, "CRC16", "table",
       [&](const std::uint8_t* data, std::size_t size) { benchmark::DoNotOptimize(PlainCrc16(0, data, size)); });
}
void BM_CRC16_Standard_Vexo(benchmark::State& s) { Ours(s, vexo::Thash_CRC16_Standard::StaticClass(), "CRC16"); }
// Shares the CRC16 key, so its ratio is also against the table above: another polynomial, but the
// same one step per byte.
void BM_CRC16_CCITT_Vexo(benchmark::State& s) { Ours(s, vexo::THash_CRC16_CCITT::StaticClass(), "CRC16"); }

// Benchmarks run in the order registered here. A peer placed after ours would have no rate stored
// yet and its ratio would be missing, so new peers belong before the Vexo line of their group.
BENCHMARK(BM_Haval256_mhash);
BENCHMARK(BM_Haval256_Vexo);
BENCHMARK(BM_Haval224_mhash);
BENCHMARK(BM_Haval224_Vexo);
BENCHMARK(BM_Haval128_mhash);
BENCHMARK(BM_Haval128_Vexo);
BENCHMARK(BM_Tiger_CryptoPP);
BENCHMARK(BM_Tiger_Botan);
BENCHMARK(BM_Tiger_rhash);
BENCHMARK(BM_Tiger_Vexo);
BENCHMARK(BM_Snefru_rhash);
BENCHMARK(BM_Snefru_mhash);
BENCHMARK(BM_Snefru_Vexo);
BENCHMARK(BM_CRC32_zlib);
BENCHMARK(BM_CRC32_Vexo);
BENCHMARK(BM_CRC16_PlainTable);
BENCHMARK(BM_CRC16_Standard_Vexo);
BENCHMARK(BM_CRC16_CCITT_Vexo);

}  // namespace

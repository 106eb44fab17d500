// The string formats over 1 MiB of data, beside peers: OpenSSL's base 64
// (EVP_EncodeBlock / EVP_DecodeBlock) and a plain table hexadecimal coder.
// Each pair runs the peer first, then ours; our benchmark reports "ratio" =
// our rate / the peer's rate in this run (above 1: faster). UU has no peer;
// it is measured for its MB/s alone.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "protection/string_format.h"
#include "protection/support.h"

namespace {

// Times binary-to-text and text-to-binary conversion over one shared pseudo-random buffer. Each
// benchmark passes its conversion to Measure, which returns bytes per second; peers store that
// rate under a string key, and our runs look the same key up to form the ratio. Data, TextOf and
// PeerRates hold the state shared between benchmarks, each built on first use. The ratio depends
// on order: the peer has to run earlier in the same process.
constexpr std::size_t DataSize = 1 << 20;

// A namespace-scope initializer, so InitSupport runs before main and before the registrations
// further down.
const bool FrameworkStarted = [] {
  vexo::InitSupport();
  return true;
}();

const std::string& Data() {
  static const std::string data = [] {
    std::string d(DataSize, '\0');
    std::uint32_t x = 1;
    // A linear congruential step modulo 2^32; bits 16 to 23 become the byte, since the lowest bits
    // of such a generator repeat after short cycles. From x = 1 the first step gives 0x41C67EA6,
    // so the first byte is 0xC6. The fixed seed gives every run the same input.
    for (auto& c : d) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    return d;
  }();
  return data;
}

const std::string& TextOf(std::int32_t format) {
  static std::map<std::int32_t, std::string> texts;
  // An empty entry means not yet converted. References into a std::map survive later insertions,
  // so callers may keep the returned text while other formats are added.
  auto& text = texts[format];
  if (text.empty()) text = vexo::BinaryToText(Data().data(), static_cast<std::int64_t>(Data().size()), format);
  return text;
}

std::map<std::string, double>& PeerRates() {
  static std::map<std::string, double> rates;
  return rates;
}

// Runs Work once per iteration; the rate counts the binary side's bytes.
template <class TWork>
double Measure(benchmark::State& state, TWork&& work) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    work();
    // Makes the compiler treat memory as read and written here, so the output stores of an
    // iteration can't be dropped.
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
  // Timed with its own clock because the caller needs the rate as a number, for the ratio.
  return static_cast<double>(state.iterations() * DataSize) / elapsed.count();
}

// The library may call a benchmark several times while it settles the iteration count; each call
// overwrites the rate, so the last one stays.
void Peer(benchmark::State&, const std::string& key, double rate) { PeerRates()[key] = rate; }

void Ours(benchmark::State& state, const std::string& key, double rate) {
  const auto peer = PeerRates().find(key);
  // Without a stored peer rate, as for UU or when a filter leaves the peer out, no ratio is
  // reported.
  if (peer != PeerRates().end()) state.counters["ratio"] = rate / peer->second;
}

void OpenSslEncode(benchmark::State& state) {
  // Four characters per started group of three bytes, plus the terminating NUL that
  // EVP_EncodeBlock writes: 4 * 349526 + 1 = 1398105.
  std::string out(4 * ((DataSize + 2) / 3) + 1, '\0');
  Peer(state, "base64 encode", Measure(state, [&] {
         benchmark::DoNotOptimize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                  reinterpret_cast<const unsigned char*>(Data().data()),
                                                  static_cast<int>(DataSize)));
       }));
}

void OpenSslDecode(benchmark::State& state) {
  const std::string& text = TextOf(4196);
  // Sized from the text, not from DataSize: EVP_DecodeBlock writes three bytes for every four
  // characters and turns padding into zero bytes.
  std::string out(text.size() / 4 * 3 + 1, '\0');
  Peer(state, "base64 decode", Measure(state, [&] {
         benchmark::DoNotOptimize(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                  reinterpret_cast<const unsigned char*>(text.data()),
                                                  static_cast<int>(text.size())));
       }));
}

// The plain table coder: one lookup per nibble out, one per character in.
void TableHexEncode(benchmark::State& state) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out(2 * DataSize, '\0');
  Peer(state, "hex encode", Measure(state, [&] {
         const auto* in = reinterpret_cast<const std::uint8_t*>(Data().data());
         for (std::size_t i = 0; i < DataSize; ++i) {
           // High nibble first: 0xC6 becomes "C6".
           out[2 * i] = digits[in[i] >> 4];
           out[2 * i + 1] = digits[in[i] & 15];
         }
         benchmark::DoNotOptimize(out.data());
       }));
}

void TableHexDecode(benchmark::State& state) {
  static const auto values = [] {
    std::array<std::uint8_t, 256> v{};
    for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<std::uint8_t>(i);
    // Both letter cases map to 10 to 15. Other characters stay 0, so the decoder doesn't reject
    // bad input.
    for (int i = 0; i < 6; ++i) v['A' + i] = v['a' + i] = static_cast<std::uint8_t>(10 + i);
    return v;
  }();
  const std::string& text = TextOf(16);
  std::string out(DataSize, '\0');
  Peer(state, "hex decode", Measure(state, [&] {
         const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
         // Reads exactly two characters per byte, so the text must hold 2 * DataSize digits
         // without separators. "C6" gives 12 << 4 | 6 = 0xC6.
         for (std::size_t i = 0; i < DataSize; ++i)
           out[i] = static_cast<char>(values[in[2 * i]] << 4 | values[in[2 * i + 1]]);
         benchmark::DoNotOptimize(out.data());
       }));
}

// Takes a returned result in each iteration, while the peers write into a buffer allocated once
// before timing.
void OursEncode(benchmark::State& state, std::int32_t format, const std::string& key) {
  Ours(state, key, Measure(state, [&] {
         benchmark::DoNotOptimize(vexo::BinaryToText(Data().data(), static_cast<std::int64_t>(DataSize), format));
       }));
}

void OursDecode(benchmark::State& state, std::int32_t format, const std::string& key) {
  // Fetched before Measure starts, so making the text isn't timed.
  const std::string& text = TextOf(format);
  Ours(state, key, Measure(state, [&] {
         benchmark::DoNotOptimize(vexo::TextToBinary(text.data(), static_cast<std::int64_t>(text.size()), format));
       }));
}

// Benchmarks run in registration order by default, so each peer stands before ours. The key
// strings must match those the peers store, or the ratio goes missing.
BENCHMARK(OpenSslEncode)->Name("base64_encode/OpenSSL");
BENCHMARK_CAPTURE(OursEncode, base64, 4196, std::string("base64 encode"))->Name("base64_encode/Vexo");
BENCHMARK(OpenSslDecode)->Name("base64_decode/OpenSSL");
BENCHMARK_CAPTURE(OursDecode, base64, 4196, std::string("base64 decode"))->Name("base64_decode/Vexo");
BENCHMARK(TableHexEncode)->Name("hex_encode/table");
BENCHMARK_CAPTURE(OursEncode, hex, 16, std::string("hex encode"))->Name("hex_encode/Vexo");
BENCHMARK(TableHexDecode)->Name("hex_decode/table");
BENCHMARK_CAPTURE(OursDecode, hex, 16, std::string("hex decode"))->Name("hex_decode/Vexo");
BENCHMARK_CAPTURE(OursEncode, uu, 21845, std::string("uu encode"))->Name("uu_encode/Vexo");
BENCHMARK_CAPTURE(OursDecode, uu, 21845, std::string("uu decode"))->Name("uu_decode/Vexo");

}  // namespace

// What the hash benchmarks share: one 16 KiB buffer of a fixed pattern and
// the rate of a digest routine run over it once per iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo::bench {

inline constexpr std::size_t HashBufferSize = 16 * 1024;

inline const std::vector<std::uint8_t>& HashBuffer() {
  static const std::vector<std::uint8_t> buffer = [] {
    std::vector<std::uint8_t> b(HashBufferSize);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return b;
  }();
  return buffer;
}

// Runs Digest once per iteration over the buffer and returns bytes per second.
template <class TDigest>
double MeasureDigest(benchmark::State& state, TDigest&& digest) {
  const auto& buffer = HashBuffer();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    digest(buffer.data(), buffer.size());
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
  return static_cast<double>(state.iterations() * buffer.size()) / elapsed.count();
}

}  // namespace vexo::bench

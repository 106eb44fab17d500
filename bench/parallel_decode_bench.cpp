// Decoding a file with ProcessFile, serially and on several threads: Blowfish
// in cmCTS (and 3-Way, whose 12-byte blocks end every chunk with a tail, and
// Blowfish in cmCFB), 64 MiB in a temporary directory. The first argument is
// the thread count (1: serial), the file is in the page cache after the
// first iteration, and the output is written, flushed and renamed into place
// as in every file coding run. The "speedup" counter compares with the serial
// run of the same case measured before it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cipher/cipher_registry.h"
#include "ciphers/registrations.h"
#include "hash/hash_registry.h"
#include "protection/parallel_coding.h"
#include "protection/support.h"

namespace {

constexpr std::size_t FileSize = std::size_t{64} << 20;

struct Frameworks {
  Frameworks() {
    vexo::InitSupport();
    vexo::InitHashFramework();
    vexo::InitCipherFramework();
  }
};
const Frameworks frameworks;

// A directory of its own under TMPDIR (or /tmp), removed at exit.
struct TBenchDir {
  TBenchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vexo-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    std::vector<char> data(FileSize);
    std::mt19937_64 random(1);
    for (auto& b : data) b = static_cast<char>(random());
    std::ofstream(path / "coded", std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  ~TBenchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

TBenchDir& Dir() {
  static TBenchDir dir;
  return dir;
}

std::map<std::string, double> serialSeconds;

void DecodeFile(benchmark::State& state, const char* cipherName, vexo::TCipherMode mode) {
  const unsigned threads = static_cast<unsigned>(state.range(0));
  const vexo::TParallelSettings saved = vexo::ParallelSettings();
  vexo::TParallelSettings settings = saved;
  settings.Threads = threads;
  vexo::SetParallelSettings(settings);
  auto cipher = vexo::CipherRegistry().FindClass(cipherName)->Create("bench");
  cipher->Mode = mode;
  const std::string in = Dir().path / "coded", out = Dir().path / "plain";
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    cipher->ProcessFile(in, out, vexo::actDecode);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  vexo::SetParallelSettings(saved);
  const double perRun = seconds / static_cast<double>(state.iterations());
  const std::string key = std::string(cipherName) + std::to_string(mode);
  if (threads == 1) serialSeconds[key] = perRun;
  if (serialSeconds.count(key) != 0) state.counters["speedup"] = serialSeconds[key] / perRun;
  state.counters["threads"] = threads;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
}

void ThreadCounts(benchmark::internal::Benchmark* b) {
  const auto hardware = static_cast<std::int64_t>(vexo::UsableProcessors());
  for (std::int64_t t : {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{8}})
    if (t < hardware) b->Arg(t);
  b->Arg(hardware);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_DecodeFileBlowfishCTS(benchmark::State& state) { DecodeFile(state, "Blowfish", vexo::cmCTS); }
void BM_DecodeFile3WayCTS(benchmark::State& state) { DecodeFile(state, "3Way", vexo::cmCTS); }
void BM_DecodeFileBlowfishCFB(benchmark::State& state) { DecodeFile(state, "Blowfish", vexo::cmCFB); }
BENCHMARK(BM_DecodeFileBlowfishCTS)->Apply(ThreadCounts);
BENCHMARK(BM_DecodeFile3WayCTS)->Apply(ThreadCounts);
BENCHMARK(BM_DecodeFileBlowfishCFB)->Apply(ThreadCounts);

}  // namespace

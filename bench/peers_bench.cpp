// Every primitive of ours beside every peer library on this machine that
// implements the same algorithm, at 64 bytes, 4 KiB and 1 MiB per call, and
// the operations counted per call (key setups, key derivation). The rows
// come from one source per subsystem (cipher_rows.cpp, hash_rows.cpp,
// format_rows.cpp, kdf_rows.cpp); each contestant's state is made once.
//
// Each repetition runs every contestant of a row once, the order rotated by
// one place from repetition to repetition, so that no contestant always runs
// first (cold caches, clock ramps) or last. The table then gives the median
// rate of each with its range (min-max over the repetitions) and the ratio
// of ours to the fastest peer, named; rows without a peer give our rate and
// cycles per byte (time-stamp counter cycles).
//
// Usage: peers_bench [--reps=N] [--min_time=S] [--filter=TEXT] (rows whose
// name contains TEXT). Pin it to one core: taskset -c 3 build/bench/peers_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/peers.h"
#include "ciphers/registrations.h"
#include "hash/hash_registry.h"
#include "protection/support.h"

#if VEXO_PEER_OPENSSL
#include <openssl/provider.h>
#endif
#if VEXO_PEER_GCRYPT
#include <gcrypt.h>
#endif
#if VEXO_PEER_TOMCRYPT
#include <tomcrypt.h>
#endif
#if VEXO_PEER_RHASH
#include <rhash.h>
#endif

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace vexo::bench {

const std::uint8_t Key[48] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98,
                              0x76, 0x54, 0x32, 0x10, 0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78,
                              0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0, 0x11, 0x22, 0x33, 0x44,
                              0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x00};
const std::uint8_t IV[16] = {};
volatile unsigned long Sink = 0;

namespace {

struct Row {
  std::string Primitive;  // "Blowfish cmCTS encode"
  std::size_t Size = 0;   // bytes per run; 0: counted per call
  std::vector<Contestant> Contestants;  // ours first
  std::string PeerNote;                 // what the peers run, when it differs
  double UnitsPerRun() const { return Size != 0 ? static_cast<double>(Size) : 1.0; }
};

std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

// The rates of each run (bytes or calls per second), by row and contestant.
std::map<std::pair<std::size_t, std::size_t>, std::vector<double>>& Rates() {
  static std::map<std::pair<std::size_t, std::size_t>, std::vector<double>> rates;
  return rates;
}

}  // namespace

std::vector<std::uint8_t>& Buffer(std::size_t size) {
  static std::map<std::size_t, std::vector<std::uint8_t>> buffers;
  auto& b = buffers[size];
  if (b.empty()) {
    b.resize(size);
    std::uint32_t x = static_cast<std::uint32_t>(size);
    for (auto& c : b) c = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  }
  return b;
}

void AddRow(std::string primitive, std::size_t size, Work ours, std::vector<Contestant> peers, std::string note) {
  Row row{std::move(primitive), size, {{"vexo", std::move(ours)}}, std::move(note)};
  for (auto& p : peers) row.Contestants.push_back(std::move(p));
  Rows().push_back(std::move(row));
}

void Add(std::vector<Contestant>& peers, const char* library, Work work) {
  if (work) peers.push_back({library, std::move(work)});
}

namespace {

// Loads OpenSSL's legacy provider and starts libgcrypt, libtomcrypt and rhash.
void InitPeers() {
#if VEXO_PEER_OPENSSL
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
#endif
#if VEXO_PEER_GCRYPT
  gcry_check_version(nullptr);
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
#endif
#if VEXO_PEER_TOMCRYPT
  for (const ltc_cipher_descriptor* c : {&blowfish_desc, &twofish_desc, &safer_k64_desc, &safer_sk64_desc,
                                         &safer_k128_desc, &safer_sk128_desc, &xtea_desc})
    register_cipher(c);
  for (const ltc_hash_descriptor* h :
       {&md4_desc, &md5_desc, &sha1_desc, &rmd128_desc, &rmd160_desc, &rmd256_desc, &rmd320_desc, &tiger_desc})
    register_hash(h);
#endif
#if VEXO_PEER_RHASH
  rhash_library_init();
#endif
}

// ---- running ----

void RunOne(benchmark::State& state, std::size_t row, std::size_t contestant) {
  Row& r = Rows()[row];
  std::vector<std::uint8_t>& data = Buffer(r.Size);
  Work& work = r.Contestants[contestant].Run;
  for (auto _ : state) {
    work(data.data(), data.size());
    benchmark::ClobberMemory();
  }
  if (r.Size != 0) state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.Size));
}

// Collects each run's rate instead of printing a line per run.
class Collector : public benchmark::BenchmarkReporter {
 public:
  explicit Collector(std::vector<std::pair<std::size_t, std::size_t>> order) : order_(std::move(order)) {}
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto key = order_.at(next_++);
      const double seconds = run.real_accumulated_time;
      const double units = static_cast<double>(run.iterations) * Rows()[key.first].UnitsPerRun();
      if (seconds > 0) Rates()[key].push_back(units / seconds);
    }
  }

 private:
  std::vector<std::pair<std::size_t, std::size_t>> order_;
  std::size_t next_ = 0;
};

// The median and the range of a contestant's rates.
struct Spread {
  double Median = 0, Min = 0, Max = 0;
};

Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

// Time-stamp counter ticks per second, for the cycles-per-byte column.
double TicksPerSecond() {
#if defined(__x86_64__)
  const auto t0 = std::chrono::steady_clock::now();
  const unsigned long long c0 = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const unsigned long long c1 = __rdtsc();
  const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
  return static_cast<double>(c1 - c0) / dt.count();
#else
  return 0;
#endif
}

std::string SizeName(std::size_t size) {
  if (size >= (1 << 20) && size % (1 << 20) == 0) return std::to_string(size >> 20) + " MiB";
  if (size >= 1024 && size % 1024 == 0) return std::to_string(size >> 10) + " KiB";
  return std::to_string(size) + " B";
}

// A rate with its range: MB/s for the per-byte rows, calls per second for
// the others.
std::string RateText(const Spread& s, bool perByte) {
  const double scale = perByte ? 1e6 : 1;
  char text[96];
  std::snprintf(text, sizeof text, perByte ? "%.1f (%.1f-%.1f)" : "%.0f (%.0f-%.0f)", s.Median / scale,
                s.Min / scale, s.Max / scale);
  return text;
}

// The fastest peer of a row by median rate, and every peer's median.
struct PeerSummary {
  std::size_t Fastest = 0;  // 0: no peer
  std::string All;
};

PeerSummary SummarizePeers(std::size_t row, bool perByte) {
  const Row& r = Rows()[row];
  PeerSummary summary;
  double best = 0;
  for (std::size_t c = 1; c < r.Contestants.size(); ++c) {
    const double rate = SpreadOf(Rates()[{row, c}]).Median;
    char part[96];
    std::snprintf(part, sizeof part, "%s%s %.*f", summary.All.empty() ? "" : ", ", r.Contestants[c].Library.c_str(),
                  perByte ? 0 : 1, rate / (perByte ? 1e6 : 1));
    summary.All += part;
    if (rate > best) {
      best = rate;
      summary.Fastest = c;
    }
  }
  if (!r.PeerNote.empty() && !summary.All.empty()) summary.All += " (" + r.PeerNote + ")";
  return summary;
}

void PrintRow(std::size_t i, double ticks) {
  const Row& r = Rows()[i];
  const bool perByte = r.Size != 0;
  const Spread ours = SpreadOf(Rates()[{i, 0}]);
  const PeerSummary peers = SummarizePeers(i, perByte);
  const std::string size = perByte ? SizeName(r.Size) : "call";
  const double perUnit = ours.Median > 0 && ticks > 0 ? ticks / ours.Median : 0;
  char cost[32];  // cycles per byte, or per call
  std::snprintf(cost, sizeof cost, perByte ? "%.2f" : "%.0f", perUnit);
  if (peers.Fastest == 0) {
    std::printf("| %s | %s | %s | %s | - | - | - | no peer |\n", r.Primitive.c_str(), size.c_str(),
                RateText(ours, perByte).c_str(), cost);
    return;
  }
  const Spread best = SpreadOf(Rates()[{i, peers.Fastest}]);
  std::printf("| %s | %s | %s | %s | %s | %s | %.2f (%.2f-%.2f) | %s |\n", r.Primitive.c_str(), size.c_str(),
              RateText(ours, perByte).c_str(), cost, r.Contestants[peers.Fastest].Library.c_str(),
              RateText(best, perByte).c_str(), ours.Median / best.Median, ours.Min / best.Max, ours.Max / best.Min,
              peers.All.c_str());
}

// The ratio's range sets our slowest run beside the peer's fastest and our
// fastest beside its slowest.
void PrintTable(double ticks) {
  std::printf("\n| primitive | size | vexo MB/s (range) | cpb | fastest peer | peer MB/s (range) | ratio (range) | "
              "all peers (MB/s) |\n");
  std::printf("|---|---|---:|---:|---|---:|---:|---|\n");
  for (std::size_t i = 0; i < Rows().size(); ++i)
    if (Rows()[i].Size != 0) PrintRow(i, ticks);
  std::printf("\n| operation | per | vexo per s (range) | cycles | fastest peer | peer per s (range) | ratio (range) | "
              "all peers (per s) |\n");
  std::printf("|---|---|---:|---:|---|---:|---:|---|\n");
  for (std::size_t i = 0; i < Rows().size(); ++i)
    if (Rows()[i].Size == 0) PrintRow(i, ticks);
}

}  // namespace

}  // namespace vexo::bench

int main(int argc, char** argv) {
  using namespace vexo::bench;
  int reps = 7;
  double minTime = 0.02;
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--reps=", 0) == 0) reps = std::max(1, std::stoi(arg.substr(7)));
    if (arg.rfind("--min_time=", 0) == 0) minTime = std::stod(arg.substr(11));
    if (arg.rfind("--filter=", 0) == 0) filter = arg.substr(9);
  }
  vexo::InitSupport();
  vexo::InitHashFramework();
  vexo::InitCipherFramework();
  InitPeers();
  AddCipherRows(filter);
  AddHashRows(filter);
  AddFormatRows(filter);
  AddKdfRows(filter);

  // Registration order is run order: repetition by repetition, each row's
  // contestants rotated by the repetition number.
  std::vector<std::pair<std::size_t, std::size_t>> order;
  for (int rep = 0; rep < reps; ++rep) {
    for (std::size_t row = 0; row < Rows().size(); ++row) {
      const std::size_t n = Rows()[row].Contestants.size();
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t c = (k + static_cast<std::size_t>(rep)) % n;
        order.emplace_back(row, c);
        const std::string name = Rows()[row].Primitive + "/" + SizeName(Rows()[row].Size) + "/" +
                                 Rows()[row].Contestants[c].Library + "/" + std::to_string(rep);
        benchmark::RegisterBenchmark(name.c_str(), RunOne, row, c)->MinTime(minTime);
      }
    }
  }
  int gbArgc = 1;
  benchmark::Initialize(&gbArgc, argv);
  Collector collector(order);
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintTable(TicksPerSecond());
  std::fflush(stdout);
  // The peers' states go while their libraries are still up: OpenSSL, for
  // one, cleans up at exit, before the destructors of static objects run.
  Rows().clear();
  benchmark::Shutdown();
  return 0;
}

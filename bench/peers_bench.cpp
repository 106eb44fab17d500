// Every primitive of ours beside every peer library on this machine that
// implements the same algorithm, at 64 bytes, 4 KiB and 1 MiB per call.
//
// Each repetition runs every contestant of a row once, the order rotated by
// one place from repetition to repetition, so that no contestant always runs
// first (cold caches, clock ramps) or last. The table then gives the median
// rate of each and the ratio of ours to the fastest peer; rows without a peer
// give our rate and cycles per byte (time-stamp counter cycles).
//
// Our cmCTS has no peer; it is set beside the peers' CBC, whose work per
// block is the same. Our cmCFB is the 8-bit one (CFB8 at the peers). SHA as
// first published has no peer; it is set beside SHA-1, with the processor's
// SHA instructions where the peer uses them.
//
// Usage: peers_bench [--reps=N] [--min_time=S] [--filter=TEXT] (rows whose
// name contains TEXT). Pin it to one core: taskset -c 3 build/bench/peers_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/peers.h"
#include "cipher/cipher.h"
#include "cipher/cipher_registry.h"
#include "ciphers/registrations.h"
#include "hash/hash.h"
#include "hash/hash_registry.h"
#include "protection/string_format.h"
#include "protection/support.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace {

using vexo::bench::Op;
using vexo::bench::Work;

const std::size_t Sizes[] = {64, 4096, 1 << 20};

struct Contestant {
  std::string Library;
  Work Run;
};

struct Row {
  std::string Primitive;  // "Blowfish cmCTS encode"
  std::size_t Size = 0;
  std::vector<Contestant> Contestants;  // ours first
  std::string PeerNote;                 // what the peers run, when it differs
};

std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

// Median rates in bytes per second, by row and contestant.
std::map<std::pair<std::size_t, std::size_t>, std::vector<double>>& Rates() {
  static std::map<std::pair<std::size_t, std::size_t>, std::vector<double>> rates;
  return rates;
}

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

// ---- ours ----

struct CipherOp {
  const char* Name;
  vexo::TCipherMode Mode;
  bool Encode;
  Op PeerOp;
};
constexpr CipherOp CipherOps[] = {
    {"cmCTS encode", vexo::cmCTS, true, Op::CbcEncode},  {"cmCTS decode", vexo::cmCTS, false, Op::CbcDecode},
    {"cmCBC encode", vexo::cmCBC, true, Op::CbcEncode},  {"cmCBC decode", vexo::cmCBC, false, Op::CbcDecode},
    {"cmECB encode", vexo::cmECB, true, Op::EcbEncode},  {"cmECB decode", vexo::cmECB, false, Op::EcbDecode},
    {"cmCFB decode", vexo::cmCFB, false, Op::Cfb8Decode},
};

Work OurCipher(const vexo::TCipherClass& cls, const CipherOp& op) {
  vexo::TRef<vexo::TCipher> cipher = cls.Create();
  std::vector<std::uint8_t> key(static_cast<std::size_t>(std::max(cls.KeySize, 1)), 0x5C);
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  cipher->Mode = op.Mode;
  return [cipher, encode = op.Encode](std::uint8_t* data, std::size_t size) {
    if (encode)
      cipher->EncodeData(data, data, static_cast<std::int64_t>(size));
    else
      cipher->DecodeData(data, data, static_cast<std::int64_t>(size));
  };
}

Work OurHash(const vexo::THashClass& cls) {
  vexo::TRef<vexo::THash> hash = cls.Create();
  return [hash](std::uint8_t* data, std::size_t size) {
    hash->Start();
    hash->Feed(data, static_cast<std::int64_t>(size));
    hash->Finish();
    benchmark::DoNotOptimize(hash->DigestBytes()[0]);
  };
}

// Text formats: the rate counts the binary side's bytes; decoding reads the
// text that encoding the buffer gives.
Work OurFormat(std::int32_t format, bool encode, std::size_t size) {
  if (encode)
    return [format](std::uint8_t* data, std::size_t n) {
      benchmark::DoNotOptimize(vexo::BinaryToText(data, static_cast<std::int64_t>(n), format));
    };
  auto text = std::make_shared<std::string>(
      vexo::BinaryToText(Buffer(size).data(), static_cast<std::int64_t>(size), format));
  return [format, text](std::uint8_t*, std::size_t) {
    benchmark::DoNotOptimize(vexo::TextToBinary(text->data(), static_cast<std::int64_t>(text->size()), format));
  };
}

void AddRow(std::string primitive, std::size_t size, Work ours, std::vector<vexo::bench::PeerWork> peers,
            std::string note = {}) {
  Row row{std::move(primitive), size, {{"vexo", std::move(ours)}}, std::move(note)};
  for (auto& p : peers) row.Contestants.push_back({std::move(p.Library), std::move(p.Run)});
  Rows().push_back(std::move(row));
}

void BuildRows(const std::string& filter) {
  const auto wanted = [&](const std::string& name) { return filter.empty() || name.find(filter) != std::string::npos; };
  for (const auto& entry : vexo::CipherRegistry().Entries()) {
    const vexo::TCipherClass* cls = entry.Class;
    const std::string name = vexo::ShortClassName(cls);
    for (const CipherOp& op : CipherOps) {
      const std::string primitive = name + " " + op.Name;
      if (!wanted(primitive)) continue;
      for (std::size_t size : Sizes) {
        auto peers = vexo::bench::CipherPeers(cls->Name, op.PeerOp);
        const bool cts = op.Mode == vexo::cmCTS;
        const bool cfb = op.Mode == vexo::cmCFB;
        AddRow(primitive, size, OurCipher(*cls, op), std::move(peers), cts ? "peers: CBC" : cfb ? "peers: CFB8" : "");
      }
    }
  }
  for (const auto& entry : vexo::HashRegistry().Entries()) {
    const vexo::THashClass* cls = entry.Class;
    const std::string name = vexo::ShortClassName(cls);
    if (!wanted(name)) continue;
    for (std::size_t size : Sizes) {
      const bool sha0 = cls->Name == "THash_SHA";
      AddRow(name, size, OurHash(*cls), vexo::bench::HashPeers(sha0 ? "THash_SHA1" : std::string(cls->Name)),
             sha0 ? "peers: SHA-1" : "");
    }
  }
  const struct {
    const char* Name;
    std::int32_t Format;
    bool Encode;
    Op PeerOp;
  } formats[] = {{"base64 encode", 4196, true, Op::Base64Encode},
                 {"base64 decode", 4196, false, Op::Base64Decode},
                 {"hex encode", 16, true, Op::HexEncode},
                 {"hex decode", 16, false, Op::HexDecode}};
  for (const auto& f : formats) {
    if (!wanted(f.Name)) continue;
    for (std::size_t size : Sizes)
      AddRow(f.Name, size, OurFormat(f.Format, f.Encode, size), vexo::bench::FormatPeers(f.PeerOp, Buffer(size)));
  }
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
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.Size));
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
      const double bytes = static_cast<double>(run.iterations) * static_cast<double>(Rows()[key.first].Size);
      if (seconds > 0) Rates()[key].push_back(bytes / seconds);
    }
  }

 private:
  std::vector<std::pair<std::size_t, std::size_t>> order_;
  std::size_t next_ = 0;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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
  if (size >= (1 << 20)) return std::to_string(size >> 20) + " MiB";
  if (size >= 1024) return std::to_string(size >> 10) + " KiB";
  return std::to_string(size) + " B";
}

void PrintTable(double ticks) {
  std::printf("\n| primitive | size | vexo MB/s | cpb | fastest peer | peer MB/s | ratio | all peers (MB/s) |\n");
  std::printf("|---|---|---:|---:|---|---:|---:|---|\n");
  for (std::size_t i = 0; i < Rows().size(); ++i) {
    const Row& r = Rows()[i];
    const double ours = Median(Rates()[{i, 0}]);
    double best = 0;
    std::string bestName = "-", all;
    for (std::size_t c = 1; c < r.Contestants.size(); ++c) {
      const double rate = Median(Rates()[{i, c}]);
      char part[64];
      std::snprintf(part, sizeof part, "%s%s %.0f", all.empty() ? "" : ", ", r.Contestants[c].Library.c_str(),
                    rate / 1e6);
      all += part;
      if (rate > best) {
        best = rate;
        bestName = r.Contestants[c].Library;
      }
    }
    const double cpb = ours > 0 && ticks > 0 ? ticks / ours : 0;
    if (!r.PeerNote.empty() && !all.empty()) all += " (" + r.PeerNote + ")";
    if (best > 0)
      std::printf("| %s | %s | %.1f | %.2f | %s | %.1f | %.2f | %s |\n", r.Primitive.c_str(), SizeName(r.Size).c_str(),
                  ours / 1e6, cpb, bestName.c_str(), best / 1e6, ours / best, all.c_str());
    else
      std::printf("| %s | %s | %.1f | %.2f | - | - | - | no peer |\n", r.Primitive.c_str(), SizeName(r.Size).c_str(),
                  ours / 1e6, cpb);
  }
}

}  // namespace

int main(int argc, char** argv) {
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
  vexo::bench::InitPeers();
  BuildRows(filter);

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

// What the cipher benchmarks share: the frameworks started once before any
// benchmark runs, and the timing of our routine beside a peer's on the same
// buffer, one call of each per iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "ciphers/registrations.h"
#include "hash/hash_registry.h"
#include "protection/support.h"

namespace vexo::bench {

using Clock = std::chrono::steady_clock;

struct TFrameworks {
  TFrameworks() {
    InitSupport();
    InitHashFramework();
    InitCipherFramework();
  }
};
inline const TFrameworks Frameworks;

// Runs Ours and Peer once per iteration and reports their rates in units per
// second (bytes or key setups) and the ratio of the two (above 1: ours is
// faster).
template <class Ours, class Peer>
void Compare(benchmark::State& state, double unitsPerCall, Ours ours, Peer peer) {
  double oursSeconds = 0, peerSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours();
    auto t1 = Clock::now();
    peer();
    auto t2 = Clock::now();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    peerSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double calls = static_cast<double>(state.iterations());
  state.counters["ours_per_s"] = unitsPerCall * calls / oursSeconds;
  state.counters["peer_per_s"] = unitsPerCall * calls / peerSeconds;
  state.counters["ratio"] = peerSeconds / oursSeconds;
}

}  // namespace vexo::bench

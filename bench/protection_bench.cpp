// The coding loop of ProcessStream over a memory stream, with a coder that
// does nothing, so the figure is the framework's own overhead per byte.
#include <benchmark/benchmark.h>

#include <vector>

#include "protection/protection.h"

namespace {

class TPassThrough : public vexo::TProtection {
 public:
  static const vexo::TClassInfo& StaticClass() noexcept {
    static const vexo::TClassInfo info{"TPassThrough", &TProtection::StaticClass()};
    return info;
  }
  const vexo::TClassInfo& ClassType() const noexcept override { return StaticClass(); }
};

void BM_ProcessStreamInPlace(benchmark::State& state) {
  auto coder = vexo::MakeRef<TPassThrough>();
  vexo::TMemoryStream stream(std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 0x5A));
  for (auto _ : state) {
    coder->ProcessStream(&stream, nullptr, -1, vexo::actEncode);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProcessStreamInPlace)->Arg(1 << 20);

}  // namespace

// The processor's instruction-set extensions, asked of the processor once
// (CPUID). The frameworks' start-ups (InitSupport, InitHashFramework,
// InitCipherFramework) choose every routine that depends on them, and only
// they do; the routines themselves never ask.
#pragma once

#include <cstdint>

namespace vexo {

struct TProcessorFeatures {
  // 3: no alignment-check flag (a 386); 4: no identification flag (early
  // 486); otherwise the family number of the identification instruction.
  std::int32_t Class = 0;
  bool Sse2 = false;
  bool Ssse3 = false;
  bool Sse41 = false;
  bool Pclmul = false;  // carry-less multiplication
  bool Sha = false;     // the SHA-1 and SHA-256 instructions
  // AVX2, with the system saving the 256-bit registers (OSXSAVE and AVX,
  // and the SSE and AVX state in XCR0).
  bool Avx2 = false;
  // AVX-512 with the 512-bit carry-less multiply (VPCLMULQDQ), with the
  // system saving the 512-bit registers (the opmask and ZMM state in XCR0).
  bool Avx512Clmul = false;
};

// What this processor has, detected on the first call.
const TProcessorFeatures& ProcessorFeatures() noexcept;

}  // namespace vexo

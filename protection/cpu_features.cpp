#include "protection/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vexo {

namespace {

#if defined(__x86_64__)

TProcessorFeatures DetectProcessorFeatures() noexcept {
  TProcessorFeatures f;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Every x86-64 processor has both the alignment-check and the
  // identification flag, so the class comes straight from leaf 1.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
    f.Class = 4;
    return f;
  }
  f.Class = static_cast<std::int32_t>((eax >> 8) & 0xF);
  f.Sse2 = (edx & bit_SSE2) != 0;
  f.Ssse3 = (ecx & bit_SSSE3) != 0;
  f.Sse41 = (ecx & bit_SSE4_1) != 0;
  f.Pclmul = (ecx & bit_PCLMUL) != 0;
  bool avxState = false, avx512State = false;
  if ((ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0) {
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    avxState = (xcr0 & 6) == 6;
    avx512State = (xcr0 & 0xE6) == 0xE6;
  }
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
    f.Sha = (ebx & bit_SHA) != 0;
    f.Avx2 = avxState && (ebx & bit_AVX2) != 0;
    f.Avx512Clmul = avx512State && f.Pclmul && f.Sse2 && (ebx & bit_AVX512F) != 0 && (ecx & bit_VPCLMULQDQ) != 0;
  }
  return f;
}

#else

// Other architectures have a byte-swap instruction or an equivalent; only
// "above 3" matters to the framework. None of the extensions above exists.
TProcessorFeatures DetectProcessorFeatures() noexcept {
  TProcessorFeatures f;
  f.Class = 6;
  return f;
}

#endif

}  // namespace

const TProcessorFeatures& ProcessorFeatures() noexcept {
  static const TProcessorFeatures features = DetectProcessorFeatures();
  return features;
}

}  // namespace vexo

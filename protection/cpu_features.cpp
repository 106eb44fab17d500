#include "protection/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#if __has_include(<sys/platform/x86.h>)
// The header's two inline tests are written in C and return _Bool, which
// Clang, unlike GCC, does not take in C++.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define VEXO_LIBC_CPU_FEATURES 1
#endif
#endif

namespace vexo {

namespace {

#if defined(__x86_64__) && defined(VEXO_LIBC_CPU_FEATURES)

// The C library asked the processor when the process started and keeps the
// answers: in a virtual machine every CPUID traps to the hypervisor, tens of
// microseconds each, which a program started for a --version would pay
// several times over. Its features count as active only where the system
// saves their registers too (AVX2, AVX-512).
TProcessorFeatures DetectProcessorFeatures() noexcept {
  TProcessorFeatures f;
  const unsigned signature = __x86_get_cpuid_feature_leaf(0)->cpuid_array[0];
  f.Class = signature != 0 ? static_cast<std::int32_t>((signature >> 8) & 0xF) : 4;
  f.Sse2 = CPU_FEATURE_ACTIVE(SSE2);
  f.Ssse3 = CPU_FEATURE_ACTIVE(SSSE3);
  f.Sse41 = CPU_FEATURE_ACTIVE(SSE4_1);
  f.Pclmul = CPU_FEATURE_ACTIVE(PCLMULQDQ);
  f.Sha = CPU_FEATURE_ACTIVE(SHA);
  f.Avx2 = CPU_FEATURE_ACTIVE(AVX2);
  f.Avx512Clmul = f.Pclmul && f.Sse2 && CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(VPCLMULQDQ);
  return f;
}

#elif defined(__x86_64__)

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

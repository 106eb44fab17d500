#include "protection/support.h"

#include "protection/string_format.h"

#include <chrono>
#include <ctime>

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

std::int32_t ProcessorClass = 0;
TSwapIntegerProc SwapInteger = SwapIntegerBSwap;
TSwapIntegerBufferProc SwapIntegerBuffer = SwapIntegerBufferBSwap;

namespace {

TProcessorFeatures FindProcessorFeatures() noexcept {
  TProcessorFeatures f;
#if defined(VEXO_LIBC_CPU_FEATURES)
  // The C library's features are active only where the system supports them
  // too (AVX2 with the 256-bit state saved); leaf 1 is its index 0.
  f.Identified = true;
  f.Signature = __x86_get_cpuid_feature_leaf(0)->cpuid_array[0];
  f.Sse2 = CPU_FEATURE_ACTIVE(SSE2);
  f.Ssse3 = CPU_FEATURE_ACTIVE(SSSE3);
  f.Sse41 = CPU_FEATURE_ACTIVE(SSE4_1);
  f.Pclmul = CPU_FEATURE_ACTIVE(PCLMULQDQ);
  f.Avx2 = CPU_FEATURE_ACTIVE(AVX2);
  f.Sha = CPU_FEATURE_ACTIVE(SHA);
#elif defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return f;
  f.Identified = true;
  f.Signature = eax;
  f.Sse2 = (edx & bit_SSE2) != 0;
  f.Ssse3 = (ecx & bit_SSSE3) != 0;
  f.Sse41 = (ecx & bit_SSE4_1) != 0;
  f.Pclmul = (ecx & bit_PCLMUL) != 0;
  // AVX2 needs the system to save the 256-bit registers: OSXSAVE and AVX in
  // leaf 1, the SSE and AVX state bits in XCR0.
  bool avxState = false;
  if ((ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0) {
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    avxState = (xcr0 & 6) == 6;
  }
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
    f.Avx2 = avxState && (ebx & bit_AVX2) != 0;
    f.Sha = (ebx & bit_SHA) != 0;
  }
#endif
  return f;
}

}  // namespace

const TProcessorFeatures& ProcessorFeatures() noexcept {
  static const TProcessorFeatures features = FindProcessorFeatures();
  return features;
}

std::int32_t DetectProcessorClass() noexcept {
#if defined(__x86_64__)
  // Every x86-64 processor has both the alignment-check and the identification
  // flag, so the answer comes straight from the identification instruction.
  const TProcessorFeatures& features = ProcessorFeatures();
  if (features.Identified) return static_cast<std::int32_t>((features.Signature >> 8) & 0xF);
  return 4;
#else
  // Other architectures have a byte-swap instruction or an equivalent; only
  // "above 3" matters to the framework.
  return 6;
#endif
}

std::uint32_t SwapIntegerBSwap(std::uint32_t value) noexcept { return ByteSwap32(value); }

std::uint32_t SwapIntegerXRX(std::uint32_t value) noexcept {
  auto exchangeLowBytes = [](std::uint32_t v) {
    return (v & 0xFFFF0000u) | ((v & 0xFFu) << 8) | ((v >> 8) & 0xFFu);
  };
  return exchangeLowBytes(RotateLeft(exchangeLowBytes(value), 16));
}

void SwapIntegerBufferBSwap(const std::uint32_t* source, std::uint32_t* dest, std::int32_t count) noexcept {
  for (std::int32_t i = count - 1; i >= 0; --i) dest[i] = ByteSwap32(source[i]);
}

void SwapIntegerBufferXRX(const std::uint32_t* source, std::uint32_t* dest, std::int32_t count) noexcept {
  for (std::int32_t i = count - 1; i >= 0; --i) dest[i] = SwapIntegerXRX(source[i]);
}

void InitSupport() {
  ProcessorClass = DetectProcessorClass();
  if (ProcessorClass > 3) {
    SwapInteger = SwapIntegerBSwap;
    SwapIntegerBuffer = SwapIntegerBufferBSwap;
  } else {
    SwapInteger = SwapIntegerXRX;
    SwapIntegerBuffer = SwapIntegerBufferXRX;
  }
  RegisterStringFormats({&TStringFormat::StaticClass(), &TStringFormat_HEX::StaticClass(),
                         &TStringFormat_HEXL::StaticClass(), &TStringFormat_MIME64::StaticClass(),
                         &TStringFormat_UU::StaticClass(), &TStringFormat_XX::StaticClass()});
}

void DoneSupport() noexcept { DestroyStringFormatRegistry(); }

std::uint32_t ReverseBits(std::uint32_t value) noexcept {
  std::uint32_t v = ProcessorClass > 3 ? SwapIntegerBSwap(value) : SwapIntegerXRX(value);
  v = ((v & 0xAAAAAAAAu) >> 1) | ((v & 0x55555555u) << 1);
  v = ((v & 0xCCCCCCCCu) >> 2) | ((v & 0x33333333u) << 2);
  v = ((v & 0xF0F0F0F0u) >> 4) | ((v & 0x0F0F0F0Fu) << 4);
  return v;
}

std::int32_t CompareBytes(const void* a, const void* b, std::int64_t count) noexcept {
  const auto* pa = static_cast<const std::uint8_t*>(a);
  const auto* pb = static_cast<const std::uint8_t*>(b);
  for (std::int64_t i = 0; i < count; ++i)
    if (pa[i] != pb[i]) return static_cast<std::int32_t>(pa[i]) - static_cast<std::int32_t>(pb[i]);
  return 0;
}

void XORBuffers(const void* a, const void* b, std::int64_t count, void* dest) noexcept {
  if (count <= 0) return;
  const auto* pa = static_cast<const std::uint8_t*>(a);
  const auto* pb = static_cast<const std::uint8_t*>(b);
  auto* pd = static_cast<std::uint8_t*>(dest);
  // Trailing bytes first, from the top down, then whole words from the top
  // down: each position is read before it is written, so Dest may be A or B.
  std::int64_t i = count;
  for (; i % 4 != 0; --i) pd[i - 1] = pa[i - 1] ^ pb[i - 1];
  for (i -= 4; i >= 0; i -= 4) StoreLE32(pd + i, LoadLE32(pa + i) ^ LoadLE32(pb + i));
}

std::string ShortClassName(std::string_view className) {
  const auto cut = className.find('_');
  return std::string(cut == std::string_view::npos ? className : className.substr(cut + 1));
}

std::string ShortClassName(const TClassInfo* cls) {
  return cls == nullptr ? std::string() : ShortClassName(cls->Name);
}

std::uint32_t RandomizeBuffer(std::uint32_t seed, void* buffer, std::int64_t size) noexcept {
  if (buffer == nullptr || size <= 0) return seed;
  auto* p = static_cast<std::uint8_t*>(buffer);
  for (std::int64_t i = 0; i < size; ++i) {
    seed ^= p[i];
    seed = seed * 134775813u + 1u;
    p[i] = static_cast<std::uint8_t>(seed >> 24);
  }
  return seed;
}

std::uint32_t TimeSeed() noexcept {
  using namespace std::chrono;
  const auto now = system_clock::now().time_since_epoch();
  const auto sinceMidnight = duration_cast<milliseconds>(now) % duration_cast<milliseconds>(days(1));
  const auto t = static_cast<std::uint32_t>(sinceMidnight.count());
  const auto counter = static_cast<std::uint64_t>(steady_clock::now().time_since_epoch().count());
  return t ^ static_cast<std::uint32_t>(counter) ^ static_cast<std::uint32_t>(counter >> 32);
}

std::uint32_t UpdateCRC16(std::uint32_t crc, const void* data, std::int64_t size) noexcept {
  if (data == nullptr || size <= 0) return crc;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t c = crc & 0xFFFFu;
  for (std::int64_t i = 0; i < size; ++i) c = (c >> 8) ^ CRC16Table[(c ^ p[i]) & 0xFF];
  return (crc & 0xFFFF0000u) | c;
}

std::string_view TrimBlanks(std::string_view text) noexcept {
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace vexo

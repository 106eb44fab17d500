// Process-wide support routines shared by the protection, cipher and hash
// frameworks: byte-order reversal, bit reversal, buffer comparison and XOR,
// the CRC updates, the clock-seeded buffer scrambler and class-name helpers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bytes.h"
#include "object.h"

namespace vexo {

// 3: no alignment-check flag (a 386); 4: no identification flag (early 486);
// otherwise the family number of the identification instruction. Written by
// InitSupport and read-only afterwards.
extern std::int32_t ProcessorClass;

std::int32_t DetectProcessorClass() noexcept;

// What the processor offers the routines that choose by it. Found once per
// process, from the copy of the identification (CPUID) leaves that the C
// library made when the process started, where it offers one: in a virtual
// machine every CPUID traps to the hypervisor, tens of microseconds each,
// which a program that starts for a --version would otherwise pay several
// times over.
struct TProcessorFeatures {
  bool Identified = false;      // the identification instruction answered
  std::uint32_t Signature = 0;  // its leaf 1 EAX: stepping, model, family
  bool Sse2 = false;
  bool Ssse3 = false;
  bool Sse41 = false;
  bool Pclmul = false;
  bool Avx2 = false;  // and the system saves the 256-bit registers
  bool Sha = false;
};
const TProcessorFeatures& ProcessorFeatures() noexcept;

using TSwapIntegerProc = std::uint32_t (*)(std::uint32_t value);
using TSwapIntegerBufferProc = void (*)(const std::uint32_t* source, std::uint32_t* dest,
                                        std::int32_t count);

// Routine variables chosen at start-up by ProcessorClass.
extern TSwapIntegerProc SwapInteger;
extern TSwapIntegerBufferProc SwapIntegerBuffer;

// The two interchangeable implementations: with the processor's byte-swap
// instruction, and by exchanging the low bytes, rotating by 16 bits and
// exchanging the low bytes again.
std::uint32_t SwapIntegerBSwap(std::uint32_t value) noexcept;
std::uint32_t SwapIntegerXRX(std::uint32_t value) noexcept;
void SwapIntegerBufferBSwap(const std::uint32_t* source, std::uint32_t* dest, std::int32_t count) noexcept;
void SwapIntegerBufferXRX(const std::uint32_t* source, std::uint32_t* dest, std::int32_t count) noexcept;

// Start-up of the support routines: processor class, byte-order routines and
// the string format registry. Running it again changes nothing.
void InitSupport();
// Shut-down: destroys the string format registry.
void DoneSupport() noexcept;

std::uint32_t ReverseBits(std::uint32_t value) noexcept;

// 0 when the first Count bytes are equal, else A[i] - B[i] at the first difference.
std::int32_t CompareBytes(const void* a, const void* b, std::int64_t count) noexcept;

// Dest[i] = A[i] xor B[i]; Dest may be A or B.
void XORBuffers(const void* a, const void* b, std::int64_t count, void* dest) noexcept;

// The class name less everything up to and including its first "_".
std::string ShortClassName(std::string_view className);
std::string ShortClassName(const TClassInfo* cls);

std::uint32_t RandomizeBuffer(std::uint32_t seed, void* buffer, std::int64_t size) noexcept;
std::uint32_t TimeSeed() noexcept;

std::uint32_t UpdateCRC16(std::uint32_t crc, const void* data, std::int64_t size) noexcept;
// The reflected CRC-32 step (polynomial 0xEDB88320, no inversion). It takes
// the fastest route this processor offers; the two below are the plain
// byte-at-a-time table step that defines the result and the portable sliced
// route, kept callable so that the routes can be compared.
std::uint32_t UpdateCRC32(std::uint32_t crc, const void* data, std::int64_t size) noexcept;
std::uint32_t UpdateCRC32Bytewise(std::uint32_t crc, const void* data, std::int64_t size) noexcept;
std::uint32_t UpdateCRC32Sliced(std::uint32_t crc, const void* data, std::int64_t size) noexcept;

namespace detail {
template <class T, T Polynomial>
constexpr std::array<T, 256> ReflectedCrcTable() {
  std::array<T, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    T c = static_cast<T>(i);
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? static_cast<T>((c >> 1) ^ Polynomial) : static_cast<T>(c >> 1);
    table[i] = c;
  }
  return table;
}
}  // namespace detail

inline constexpr std::array<std::uint16_t, 256> CRC16Table =
    detail::ReflectedCrcTable<std::uint16_t, 0xA001>();
inline constexpr std::array<std::uint32_t, 256> CRC32Table =
    detail::ReflectedCrcTable<std::uint32_t, 0xEDB88320u>();

// The input of every known-answer vector.
inline constexpr std::array<std::uint8_t, 32> TestPattern = {
    0x30, 0x44, 0xed, 0x6e, 0x45, 0xa4, 0x96, 0xf5, 0xf6, 0x35, 0xa2, 0xeb, 0x3d, 0x1a, 0x5d, 0xd6,
    0xcb, 0x1d, 0x09, 0x82, 0x2d, 0xbd, 0xf5, 0x60, 0xc2, 0xb8, 0x58, 0xa1, 0x91, 0xf9, 0x81, 0xb1};

// Trims leading and trailing blanks and control characters (bytes <= 0x20).
std::string_view TrimBlanks(std::string_view text) noexcept;

}  // namespace vexo

// Byte-order loads and stores, rotations and wiping that the optimiser keeps.
// Every algorithm reads and writes its words through these helpers instead of
// casting byte pointers, so alignment and byte order are handled in one place.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexo {

static_assert(std::endian::native == std::endian::little,
              "the framework's tables and state words assume a little-endian machine");

inline constexpr std::uint32_t RotateLeft(std::uint32_t value, unsigned shift) noexcept {
  return std::rotl(value, static_cast<int>(shift & 31));
}

inline constexpr std::uint32_t RotateRight(std::uint32_t value, unsigned shift) noexcept {
  return std::rotr(value, static_cast<int>(shift & 31));
}

inline constexpr std::uint16_t ByteSwap16(std::uint16_t v) noexcept { return __builtin_bswap16(v); }
inline constexpr std::uint32_t ByteSwap32(std::uint32_t v) noexcept { return __builtin_bswap32(v); }
inline constexpr std::uint64_t ByteSwap64(std::uint64_t v) noexcept { return __builtin_bswap64(v); }

inline std::uint16_t LoadLE16(const void* p) noexcept {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint32_t LoadLE32(const void* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint64_t LoadLE64(const void* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint16_t LoadBE16(const void* p) noexcept { return ByteSwap16(LoadLE16(p)); }
inline std::uint32_t LoadBE32(const void* p) noexcept { return ByteSwap32(LoadLE32(p)); }
inline std::uint64_t LoadBE64(const void* p) noexcept { return ByteSwap64(LoadLE64(p)); }

inline void StoreLE16(void* p, std::uint16_t v) noexcept { std::memcpy(p, &v, sizeof v); }
inline void StoreLE32(void* p, std::uint32_t v) noexcept { std::memcpy(p, &v, sizeof v); }
inline void StoreLE64(void* p, std::uint64_t v) noexcept { std::memcpy(p, &v, sizeof v); }
inline void StoreBE16(void* p, std::uint16_t v) noexcept { StoreLE16(p, ByteSwap16(v)); }
inline void StoreBE32(void* p, std::uint32_t v) noexcept { StoreLE32(p, ByteSwap32(v)); }
inline void StoreBE64(void* p, std::uint64_t v) noexcept { StoreLE64(p, ByteSwap64(v)); }

// Fills memory in a way the compiler may not drop as a dead store: the asm
// statement tells it the bytes are read afterwards.
inline void SecureFill(void* p, std::size_t n, std::uint8_t value) noexcept {
  if (n == 0) return;
  std::memset(p, value, n);
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

inline void SecureZero(void* p, std::size_t n) noexcept { SecureFill(p, n, 0); }

// SecureFill where the compiler may know the size. Small fills it writes in
// line, which is quickest; a larger fill of known size it expands into rep
// stos, which costs two to three times the C library's memset (the widest
// vector stores the processor has) up to several kilobytes, so above
// LargeFill bytes the size is hidden from it and the library fills.
inline constexpr std::size_t LargeFill = 128;
inline void SecureFillSized(void* p, std::size_t n, std::uint8_t value) noexcept {
  if (n > LargeFill) __asm__("" : "+r"(n));
  SecureFill(p, n, value);
}

// Key material is overwritten three times before it is released: 0xAA, 0x55, then 0x00.
inline void SecureWipe(void* p, std::size_t n) noexcept {
  SecureFill(p, n, 0xAA);
  SecureFill(p, n, 0x55);
  SecureFill(p, n, 0x00);
}

}  // namespace vexo

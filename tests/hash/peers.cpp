/*
 * Computes HAVAL and Tiger digests with other libraries and returns them as lower-case hex, so
 * that tests can compare text with text. The one-call functions hash a message that lies in
 * memory; the streamed ones let a callback refill one buffer of 1 MiB until it returns 0, and then
 * close the digest. A refused HAVAL set-up or a failed rhash call throws, so no digest comes back
 * from it.
 */
#include "peers.h"

#include <cryptopp/tiger.h>
#include <rhash.h>

#include <stdexcept>
#include <vector>

// mhash keeps its HAVAL with a choice of passes out of its public header; its
// context is 208 bytes, which the opaque buffer below holds with room to spare.
extern "C" {
int havalInit(void* context, int passes, int bits);
int havalUpdate(void* context, const std::uint8_t* data, std::size_t size);
int havalFinal(void* context, std::uint8_t* digest);
}

namespace vexo::peers {

namespace {

std::string ToHex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

struct THavalContext {
  // Aligned to 16 bytes because the library lays its own structure over this buffer, and a plain
  // byte array promises no such alignment.
  alignas(16) std::uint8_t Opaque[1024];
};

constexpr std::size_t StreamPiece = 1 << 20;

}  // namespace

std::string MhashHaval(const std::uint8_t* data, std::size_t size, int passes, int digestBytes) {
  THavalContext context;
  // havalInit takes the size in bits, so 16 bytes become 128. The 32-byte digest below holds
  // HAVAL's largest output, 256 bits.
  if (havalInit(&context, passes, 8 * digestBytes) != 0) throw std::invalid_argument("havalInit refused");
  havalUpdate(&context, data, size);
  std::uint8_t digest[32];
  havalFinal(&context, digest);
  return ToHex(digest, static_cast<std::size_t>(digestBytes));
}

std::string MhashHavalStreamed(TSource next, void* context, int passes, int digestBytes) {
  THavalContext haval;
  if (havalInit(&haval, passes, 8 * digestBytes) != 0) throw std::invalid_argument("havalInit refused");
  std::vector<std::uint8_t> buffer(StreamPiece);
  while (const std::size_t n = next(buffer.data(), buffer.size(), context)) havalUpdate(&haval, buffer.data(), n);
  std::uint8_t digest[32];
  havalFinal(&haval, digest);
  return ToHex(digest, static_cast<std::size_t>(digestBytes));
}

std::string CryptoppTiger(const std::uint8_t* data, std::size_t size) {
  std::uint8_t digest[CryptoPP::Tiger::DIGESTSIZE];
  CryptoPP::Tiger().CalculateDigest(digest, data, size);
  return ToHex(digest, sizeof digest);
}

std::string CryptoppTigerStreamed(TSource next, void* context) {
  CryptoPP::Tiger tiger;
  std::vector<std::uint8_t> buffer(StreamPiece);
  while (const std::size_t n = next(buffer.data(), buffer.size(), context)) tiger.Update(buffer.data(), n);
  std::uint8_t digest[CryptoPP::Tiger::DIGESTSIZE];
  tiger.Final(digest);
  return ToHex(digest, sizeof digest);
}

std::string RhashTiger(const std::uint8_t* data, std::size_t size) {
  // A local static is initialised once, on the first call, so rhash is set up before it is used
  // here and not again later.
  static const bool initialised = [] {
    rhash_library_init();
    return true;
  }();
  (void)initialised;
  std::uint8_t digest[24];
  if (rhash_msg(RHASH_TIGER, data, size, digest) != 0) throw std::runtime_error("rhash_msg failed");
  return ToHex(digest, sizeof digest);
}

}  // namespace vexo::peers

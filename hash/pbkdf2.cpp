/*
 * Builds the key one MAC-sized block at a time with a single keyed THMAC, relying on each Finish
 * to leave it ready for the next message under the same passphrase. In each block u carries the
 * chain from one MAC to the next while t gathers their XOR.
 */
#include "hash/pbkdf2.h"

#include <algorithm>
#include <cstring>

#include "hash/hmac.h"
#include "protection/bytes.h"
#include "protection/errors.h"
#include "protection/support.h"

namespace vexo {

TSecureBytes Pbkdf2(const THashClass& hashClass, std::string_view passphrase, std::span<const std::uint8_t> salt,
                    std::uint32_t iterations, std::size_t length) {
  if (iterations == 0) throw EProtection("PBKDF2 needs at least one iteration.");
  if (length == 0) throw EProtection("PBKDF2 cannot derive a key of 0 bytes.");
  THMAC prf(hashClass, passphrase);
  const auto macSize = static_cast<std::size_t>(prf.MacSize());
  // Rounds up, and needs the check above because length - 1 would wrap at 0. With a 20-byte MAC,
  // 50 bytes give 49 / 20 + 1 = 3 blocks, the last cut to 10 bytes; 40 bytes give 2.
  const std::size_t blocks = (length - 1) / macSize + 1;
  if (blocks > 0xFFFFFFFFu) throw EProtection("PBKDF2 cannot derive a key that long.");

  TSecureBytes key(length), u(macSize), t(macSize);
  for (std::size_t block = 1, at = 0; at < length; ++block, at += macSize) {
    // U1 = PRF(salt || block number, big-endian); each later U is the PRF of
    // the one before, and the block is the XOR of them all.
    std::uint8_t number[4];
    StoreBE32(number, static_cast<std::uint32_t>(block));
    prf.Feed(salt.data(), static_cast<std::int64_t>(salt.size()));
    prf.Feed(number, sizeof number);
    prf.Finish(u.data());
    std::memcpy(t.data(), u.data(), macSize);
    for (std::uint32_t i = 1; i < iterations; ++i) {
      prf.Feed(u.data(), static_cast<std::int64_t>(macSize));
      prf.Finish(u.data());
      XORBuffers(t.data(), u.data(), static_cast<std::int64_t>(macSize), t.data());
    }
    std::memcpy(key.data() + at, t.data(), std::min(macSize, length - at));
  }
  return key;
}

}  // namespace vexo

// PBKDF2 (RFC 8018, section 5.2): a key of any length from a passphrase and
// a salt, with HMAC over a hash class of the framework as the pseudo-random
// function. Each block of the key is the XOR of Iterations chained MACs of
// the salt and the block's number, so a guess at the passphrase costs
// Iterations MACs per block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "hash.h"
#include "../protection/secure_bytes.h"

namespace vexo {

// The Length-byte key. Iterations and Length of 0, a key longer than
// PBKDF2 defines (2^32 - 1 blocks) and a class HMAC refuses are refused with
// EProtection.
TSecureBytes Pbkdf2(const THashClass& hashClass, std::string_view passphrase, std::span<const std::uint8_t> salt,
                    std::uint32_t iterations, std::size_t length);

}  // namespace vexo

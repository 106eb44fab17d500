// Peer implementations of the published algorithms, as test oracles: each
// returns the digest of Data in lower-case hexadecimal, in the byte order in
// which the algorithm's publication prints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexo::peers {

// mhash's HAVAL with the given passes (3 to 5) and digest size in bytes.
std::string MhashHaval(const std::uint8_t* data, std::size_t size, int passes, int digestBytes);

// Crypto++'s and rhash's Tiger.
std::string CryptoppTiger(const std::uint8_t* data, std::size_t size);
std::string RhashTiger(const std::uint8_t* data, std::size_t size);

// A peer digest over input that is produced piece by piece, for inputs too
// large to hold: Next fills the buffer it is given and returns the bytes
// written, 0 at the end.
using TSource = std::size_t (*)(std::uint8_t* buffer, std::size_t capacity, void* context);
std::string CryptoppTigerStreamed(TSource next, void* context);
std::string MhashHavalStreamed(TSource next, void* context, int passes, int digestBytes);

}  // namespace vexo::peers

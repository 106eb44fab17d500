// The inputs that meet the special cases of IDEA's multiplication, shared by
// the grouped-decoding test and its comparison with the peer.
#pragma once

#include <vector>

#include "cipher_test_util.h"

namespace vexo::testing {

// Keys whose subkeys are 0 or 1 meet the special cases of the inverse.
inline const std::vector<Bytes> IdeaSpecialKeys = {
    Bytes(16, 0x00), Bytes(16, 0xFF), FromHex("00010001000100010001000100010001"),
    FromHex("00000000000000000000000000000001"), FromHex("80000000000000000000000000000000")};

// Twenty blocks whose words 0 (standing for 65536) and 1 meet the special
// cases of the multiplication in every lane of the grouped decode.
inline Bytes IdeaSpecialWordBlocks() {
  const Bytes words = FromHex("0000 0001 ffff 8000 0002 0000 0000 0001");
  Bytes data;
  for (int block = 0; block < 20; ++block)
    for (int w = 0; w < 4; ++w) {
      const std::size_t at = 2 * static_cast<std::size_t>((block + 3 * w) % 8);
      data.insert(data.end(), words.begin() + static_cast<std::ptrdiff_t>(at),
                  words.begin() + static_cast<std::ptrdiff_t>(at + 2));
    }
  return data;
}

}  // namespace vexo::testing

// Helpers of the cipher tests: bytes from hexadecimal text, and ciphers keyed
// the way the known-answer vectors are.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/cipher.h"
#include "ciphers/blowfish.h"
#include "hash/hash_test_util.h"
#include "protection/support.h"

namespace vexo::testing {

using Bytes = std::vector<std::uint8_t>;

// "0123 45ab" -> {0x01, 0x23, 0x45, 0xab}; blanks are ignored.
inline Bytes FromHex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char ch : text) {
    if (ch == ' ') continue;
    const int v = ch >= '0' && ch <= '9' ? ch - '0'
                  : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                  : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                           : throw std::invalid_argument("not hexadecimal");
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline std::int64_t SizeOf(const Bytes& bytes) { return static_cast<std::int64_t>(bytes.size()); }

inline std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), SizeOf(bytes)); }

inline std::string VectorHex(const TCipher& c) { return Hex(c.Vector(), c.BlockSize()); }
inline std::string FeedbackHex(const TCipher& c) { return Hex(c.Feedback(), c.BlockSize()); }
inline std::string BufferHex(const TCipher& c) { return Hex(c.Buffer(), c.BlockSize()); }

// A cipher keyed by Init with the ASCII bytes of its class name and no
// initial vector, as for the known-answer vectors.
inline TRef<TCipher> KeyedByClassName(const TCipherClass& cls, TCipherMode mode = cmCTS) {
  TRef<TCipher> cipher = cls.Create();
  cipher->Mode = mode;
  cipher->Init(cls.Name.data(), static_cast<std::int32_t>(cls.Name.size()));
  return cipher;
}

inline Bytes TestPatternBytes(std::size_t count = TestPattern.size()) {
  return Bytes(TestPattern.begin(), TestPattern.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace vexo::testing

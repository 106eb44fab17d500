// Bytes as lower-case hexadecimal text and back, for every test.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::testing {

using Bytes = std::vector<std::uint8_t>;

inline std::string Hex(const std::uint8_t* bytes, std::int64_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::int64_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

inline std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), static_cast<std::int64_t>(bytes.size())); }

// "0123 45ab" -> {0x01, 0x23, 0x45, 0xab}; blanks are ignored, an odd
// number of digits is refused.
inline Bytes FromHex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char ch : text) {
    if (ch == ' ') continue;
    const int v = ch >= '0' && ch <= '9'   ? ch - '0'
                  : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                  : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                           : throw std::invalid_argument("not hexadecimal: " + std::string(text));
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hexadecimal digits: " + std::string(text));
  return out;
}

}  // namespace vexo::testing

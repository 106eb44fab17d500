#include "cli/formats.h"

#include <charconv>

namespace vexo::cli {

const TFormatInfo* FindFormat(std::string_view text) noexcept {
  for (const auto& format : KnownFormats)
    if (format.Name == text) return &format;
  std::int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return nullptr;
  for (const auto& format : KnownFormats)
    if (format.Number == number) return &format;
  return nullptr;
}

std::string BytesToText(const std::uint8_t* data, std::size_t size, const TFormatInfo& format) {
  // Two digits per byte, high nibble first, no separators.
  const char* digits = format.Number == 16 ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}

}  // namespace vexo::cli

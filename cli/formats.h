// The text formats the command line names: hex, HEX, base64, uu, xx, raw, or
// their format numbers. This build writes digests in the two hexadecimal
// formats; the others arrive with the framework's string formats.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo::cli {

struct TFormatInfo {
  std::string_view Name;
  std::int32_t Number;
  std::string_view DisplayName;
  bool Available;  // false: known, but this build cannot convert it yet
};

inline constexpr std::array<TFormatInfo, 6> KnownFormats = {{
    {"hex", 1016, "Hexadecimal lowercase", true},
    {"HEX", 16, "Hexadecimal", true},
    {"base64", 4196, "MIME Base 64", false},
    {"uu", 21845, "UU Coding", false},
    {"xx", 22616, "XX Coding", false},
    {"raw", 1, "copy Input to Output", false},
}};

// The format named by Text (a name, letter case significant, or a number);
// nullptr when none is.
const TFormatInfo* FindFormat(std::string_view text) noexcept;

// Data as text of an available format.
std::string BytesToText(const std::uint8_t* data, std::size_t size, const TFormatInfo& format);

}  // namespace vexo::cli

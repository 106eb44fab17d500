// The text formats as the command line names them: hex, HEX, base64, uu, xx,
// raw, the formats' display names, or their numbers (-1: the default).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "protection/string_format.h"

namespace vexo::cli {

struct TFormatName {
  std::string_view Name;
  std::int32_t Number;
};

inline constexpr std::array<TFormatName, 6> FormatNames = {{
    {"hex", 1016},
    {"HEX", 16},
    {"base64", 4196},
    {"uu", 21845},
    {"xx", 22616},
    {"raw", 1},
}};

// The registered format named by Text, letter case significant; nullptr
// when none is.
const TStringFormat* FindFormat(std::string_view text);

}  // namespace vexo::cli

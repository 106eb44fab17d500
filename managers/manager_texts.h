// The one-line description the managers give of a class: the registered
// description, if any, then the class's size in bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// "Hash, 256bit Digestsize", "448bit Key".
inline std::string DescriptionLine(std::string description, std::int32_t bytes, std::string_view unit) {
  if (!description.empty()) description += ", ";
  return description + std::to_string(bytes * 8) + "bit " + std::string(unit);
}

}  // namespace vexo

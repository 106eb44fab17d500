/*
 * Formats in two passes, one to measure and one to write; a formatting error gives an empty
 * string.
 */
#include "protection/errors.h"

#include <cstdio>
#include <vector>

namespace vexo {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up its list, so it gets a copy.
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result;
  if (needed > 0) {
    // Room for the terminating NUL: "abc" takes 4 bytes, then is cut to 3.
    result.resize(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(result.data(), result.size(), format, args);
    result.resize(static_cast<std::size_t>(needed));
  }
  va_end(args);
  return result;
}

}  // namespace vexo

#include "cli/formats.h"

#include <charconv>

namespace vexo::cli {

const TStringFormat* FindFormat(std::string_view text) {
  for (const auto& format : FormatNames)
    if (format.Name == text) return FindStringFormat(format.Number);
  if (const auto* registry = StringFormatRegistry())
    for (const auto& entry : registry->Entries())
      if (entry.Class->DisplayName() == text) return entry.Class;
  std::int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return nullptr;
  // 0 is no format at all: it would turn every input into nothing.
  return number == 0 ? nullptr : FindStringFormat(number);
}

}  // namespace vexo::cli

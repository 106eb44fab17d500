/*
 * Turns names holding control bytes into shell-quoted text, and swaps such names inside longer
 * messages for that form. One pass over the bytes alternates between '...' runs and one $'...'
 * piece per control byte.
 */
#include "cli/shown_names.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace vexo::cli {

namespace {

// Bytes from 0x80 up do not count, so UTF-8 letters stay as they are.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

std::string Escaped(unsigned char c) {
  switch (c) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  // ESC (0x1b) becomes \033: four characters and the terminating null.
  char octal[8];
  std::snprintf(octal, sizeof octal, "\\%03o", c);
  return octal;
}

}  // namespace

std::string ShownName(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); }))
    return std::string(name);
  std::string shown;
  // True while a '...' run is open; it must be closed before a $'...' piece and at the end.
  bool quoted = false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c)) {
      if (quoted) shown += '\'';
      quoted = false;
      shown += "$'" + Escaped(c) + "'";
      continue;
    }
    if (!quoted) shown += '\'';
    quoted = true;
    // A single quote cannot stand inside '...', so the run closes, an escaped quote follows and a
    // new run opens: it's plus a line feed gives 'it'\''s'$'\n'.
    if (c == '\'')
      shown += "'\\''";
    else
      shown += ch;
  }
  if (quoted) shown += '\'';
  return shown;
}

std::string WithShownNames(std::string text, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    const std::string shown = ShownName(name);
    if (name.empty() || shown == name) continue;
    // The search resumes past the inserted text, which is longer than the name.
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + shown.size()))
      text.replace(at, name.size(), shown);
  }
  return text;
}

}  // namespace vexo::cli

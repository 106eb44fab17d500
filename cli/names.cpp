/*
 * Renders file names so that control characters in them cannot reach a terminal raw, and reads and
 * writes the name field of digest lines. The two jobs use different escapes: ShownName quotes for
 * a shell, while DigestLineName escapes just backslash, line feed and carriage return, which
 * ParseDigestLine undoes through UnescapeDigestLineName. The functions keep no state between
 * calls.
 */
#include "cli/names.h"

#include <algorithm>
#include <cstdio>

namespace vexo::cli {

namespace {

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
  // Control characters without a letter escape become three octal digits, so 0x1b gives \033; the
  // fixed width keeps a digit that follows from being read as part of it.
  char octal[8];
  std::snprintf(octal, sizeof octal, "\\%03o", c);
  return octal;
}

}  // namespace

std::string ShownName(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); }))
    return std::string(name);
  std::string shown;
  bool quoted = false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c)) {
      // An open plain quote must close before the $'...' piece. For a, line feed, b the pieces are
      // 'a', $'\n' and 'b', joined without blanks into one shell word.
      if (quoted) shown += '\'';
      quoted = false;
      shown += "$'" + Escaped(c) + "'";
      continue;
    }
    if (!quoted) shown += '\'';
    quoted = true;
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
    // The search resumes behind the inserted text, so a replacement is not itself searched again.
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + shown.size()))
      text.replace(at, name.size(), shown);
  }
  return text;
}

std::string DigestLineName(std::string_view name, bool* escaped) {
  std::string field;
  *escaped = false;
  for (const char c : name) {
    switch (c) {
      case '\\': field += "\\\\"; break;
      case '\n': field += "\\n"; break;
      case '\r': field += "\\r"; break;
      default: field += c; continue;
    }
    *escaped = true;
  }
  return field;
}

bool UnescapeDigestLineName(std::string_view field, std::string* name) {
  name->clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      *name += field[i];
      continue;
    }
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\': *name += '\\'; break;
      case 'n': *name += '\n'; break;
      case 'r': *name += '\r'; break;
      default: return false;
    }
  }
  return true;
}

bool ParseDigestLine(std::string line, TDigestLine* parsed) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const bool escaped = !line.empty() && line.front() == '\\';
  if (escaped) line.erase(0, 1);
  const auto blank = line.find(' ');
  // With "ab " the blank is at 2 and 4 > 3 refuses the line, which keeps the read of line[blank +
  // 1] in range.
  if (blank == std::string::npos || blank == 0 || blank + 2 > line.size()) return false;
  if (line[blank + 1] != ' ' && line[blank + 1] != '*') return false;
  parsed->Digest = line.substr(0, blank);
  const std::string field = line.substr(blank + 2);
  if (field.empty()) return false;
  // Without the leading backslash the name is taken literally, so a backslash inside it stays as
  // it is.
  if (!escaped) {
    parsed->FileName = field;
    return true;
  }
  return UnescapeDigestLineName(field, &parsed->FileName);
}

}  // namespace vexo::cli

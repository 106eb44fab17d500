/*
 * Writes the lines of a digest list and reads them back. DigestLine escapes the name and marks a
 * line that needed it with a leading backslash. TDigestListReader::Read strips the carriage
 * return, the leading blanks and that mark, picks the tagged or the untagged form, and has Accepts
 * judge the digest and TakeName the name. The reader carries separator_ from line to line, so one
 * reader serves one list and must get its lines in order. GuessDigestLine keeps no state and
 * checks less, as it serves lines that Read refused.
 */
#include "cli/digest_lines.h"

#include <algorithm>
#include <optional>

namespace vexo::cli {

namespace {

// A digest holds no control character (nor a blank).
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

std::string DigestLineName(std::string_view name, bool* escaped) {
  std::string field;
  *escaped = false;
  for (const char c : name) {
    switch (c) {
      case '\\': field += "\\\\"; break;
      case '\n': field += "\\n"; break;
      case '\r': field += "\\r"; break;
      // The continue belongs to the loop, not to the switch: a plain character skips the
      // assignment below, so *escaped ends up true only when something was replaced.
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
    // A backslash at the very end has nothing to escape. On this and the other failure *name keeps
    // what was decoded so far, so callers must go by the result.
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

std::string DigestLine(std::string_view tag, std::string_view digest, std::string_view name) {
  bool escaped = false;
  const std::string field = DigestLineName(name, &escaped);
  std::string line = escaped ? "\\" : "";
  if (tag.empty()) {
    line.append(digest).append("  ").append(field);
  } else {
    line.append(tag).append(" (").append(field).append(") = ").append(digest);
  }
  return line;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view DropTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsTagCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The text after "TAG (" or "TAG(", when Rest begins with Tag so; else none.
std::optional<std::string_view> AfterTag(std::string_view rest, std::string_view tag) {
  // GuessDigestLine passes an empty tag for a line that starts with no tag character. Without this
  // test an empty tag would match a line that merely starts with "(".
  if (tag.empty() || !rest.starts_with(tag)) return std::nullopt;
  rest.remove_prefix(tag.size());
  if (rest.starts_with(' ')) rest.remove_prefix(1);
  if (!rest.starts_with('(')) return std::nullopt;
  return rest.substr(1);
}

// "NAME) = DIGEST" with Digest the last Length characters; false when the
// text before them is not ") =" with blanks or tabs around the "=".
bool SplitAtDigest(std::string_view text, std::size_t length, std::string_view* field, std::string_view* digest) {
  if (length == 0 || text.size() < length) return false;
  *digest = text.substr(text.size() - length);
  // With a length of 4, "a) = 12)4" gives the digest "12)4" and leaves "a) = ", from which "=" and
  // ")" are peeled off to get the field "a". Splitting at the last ")" would find "4" where the
  // "=" has to be.
  std::string_view before = DropTrailingBlanks(text.substr(0, text.size() - length));
  if (!before.ends_with('=')) return false;
  before = DropTrailingBlanks(before.substr(0, before.size() - 1));
  if (!before.ends_with(')')) return false;
  *field = before.substr(0, before.size() - 1);
  return true;
}

// The same with the name ending at the last ")", as md5sum splits.
bool SplitAtLastParenthesis(std::string_view text, std::string_view* field, std::string_view* digest) {
  // Searching from the end keeps a ")" that is part of the name: "x(1)) = ab" gives the field
  // "x(1)".
  const auto close = text.rfind(')');
  if (close == std::string_view::npos) return false;
  *field = text.substr(0, close);
  std::string_view after = SkipBlanks(text.substr(close + 1));
  if (!after.starts_with('=')) return false;
  *digest = SkipBlanks(after.substr(1));
  return true;
}

}  // namespace

TDigestListReader::TLineKind TDigestListReader::Read(std::string_view line, TDigestLine* parsed) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  // Tested before blanks are skipped, so "#" marks a comment in the first column only, and a line
  // of nothing but blanks is Improper, not Ignored.
  if (line.empty() || line.front() == '#') return TLineKind::Ignored;
  *parsed = {};
  std::string_view rest = SkipBlanks(line);
  const bool escaped = rest.starts_with('\\');
  if (escaped) rest.remove_prefix(1);
  // A line that begins with the tag and "(" is held to the BSD form: when it fails there it is not
  // tried as an untagged one, and separator_ stays as it was.
  if (AfterTag(rest, tag_)) return ReadTaggedAs(tag_, rest, escaped, parsed) ? TLineKind::Parsed : TLineKind::Improper;
  return ReadUntagged(rest, escaped, parsed) ? TLineKind::Parsed : TLineKind::Improper;
}

TDigestLine GuessDigestLine(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::string_view rest = SkipBlanks(line);
  if (rest.starts_with('\\')) rest.remove_prefix(1);
  TDigestLine guess;
  std::size_t tagEnd = 0;
  while (tagEnd < rest.size() && IsTagCharacter(rest[tagEnd])) ++tagEnd;
  std::string_view field, digest;
  if (const auto text = AfterTag(rest, rest.substr(0, tagEnd)); text && SplitAtLastParenthesis(*text, &field, &digest)) {
    guess.Tag = std::string(rest.substr(0, tagEnd));
    guess.Digest = std::string(digest);
    return guess;
  }
  const auto blank = rest.find_first_of(" \t");
  // The first word counts as a digest only when something follows its blank. Its characters are
  // not checked: "hello world" gives "hello", and the caller has to compare the length.
  if (blank != std::string_view::npos && blank > 0 && blank + 1 < rest.size()) guess.Digest = std::string(rest.substr(0, blank));
  return guess;
}

bool TDigestListReader::ReadTaggedAs(std::string_view tag, std::string_view rest, bool escaped,
                                     TDigestLine* parsed) const {
  const auto text = AfterTag(rest, tag);
  if (!text) return false;
  std::string_view field, digest;
  // A digest of the expected length tells where the name ends, even when
  // the digest holds a ")" (as UU digits may); else the last ")" does.
  if (!SplitAtDigest(*text, digestLength_, &field, &digest) && !SplitAtLastParenthesis(*text, &field, &digest))
    return false;
  if (!Accepts(digest)) return false;
  if (!TakeName(field, escaped, parsed)) return false;
  parsed->Tag = std::string(tag);
  parsed->Digest = std::string(digest);
  return true;
}

bool TDigestListReader::ReadUntagged(std::string_view rest, bool escaped, TDigestLine* parsed) {
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  if (end == 0 || end == rest.size() || (digestLength_ != 0 && end != digestLength_)) return false;
  const std::string_view digest = rest.substr(0, end);
  // Must come before separator_ is touched, so that a line of other text cannot fix the form for
  // the rest of the list.
  if (!Accepts(digest)) return false;
  std::string_view field = rest.substr(end + 1);
  // One blank or tab before the name, or two characters of which the second
  // is a blank or "*"; a single character left is a name of its own.
  const bool two = field.size() > 1 && (field.front() == ' ' || field.front() == '*');
  // In a new list "AB  x" leaves the field " x", which sets Two and gives the name "x". After an
  // earlier "AB y" had set One, the same line keeps its blank and names " x".
  if (two && separator_ != TSeparator::One) {
    separator_ = TSeparator::Two;
    field.remove_prefix(1);
  } else if (separator_ == TSeparator::Two) {
    return false;
  } else {
    separator_ = TSeparator::One;
  }
  if (!TakeName(field, escaped, parsed)) return false;
  parsed->Digest = std::string(digest);
  return true;
}

// No text format writes blanks or control characters into a digest.
bool TDigestListReader::Accepts(std::string_view digest) const {
  // A tab is refused as a control character; bytes from 0x80 up pass.
  if (digest.empty() || std::any_of(digest.begin(), digest.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)) || c == ' '; }))
    return false;
  return !acceptsDigest_ || acceptsDigest_(digest);
}

bool TDigestListReader::TakeName(std::string_view field, bool escaped, TDigestLine* parsed) const {
  if (field.empty()) return false;
  if (escaped) {
    if (!UnescapeDigestLineName(field, &parsed->FileName)) return false;
  } else {
    parsed->FileName = std::string(field);
  }
  // "-" is refused only in a list that itself comes from standard input. FileName is already
  // filled by then, so it means nothing when the result is false.
  return !(fromStandardInput_ && parsed->FileName == "-");
}

}  // namespace vexo::cli

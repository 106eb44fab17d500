// How encode lays text out in lines and what decode takes away before the
// framework's decoder sees a text: line wrapping, the begin and end lines
// that uuencode writes around UU text, line ends, and (with -i) characters
// outside a format's alphabet. The framework's formats stay as they are:
// their text has no line breaks, and a UU line follows the one before it
// directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "protection/string_format.h"

namespace vexo::cli {

// ---- encode

// Writes text in lines of Columns characters (0: one line), each ended by a
// line feed; the last line too, and an empty text is one empty line.
class TLineWrapper {
 public:
  explicit TLineWrapper(std::uint64_t columns) : columns_(columns) {}
  void Put(std::string_view text, std::string& out);
  void End(std::string& out);

 private:
  std::uint64_t columns_;
  std::uint64_t column_ = 0;
  bool ended_ = false;  // the last character put ended a line
};

// The begin line of a UU or XX text for a file of that name and permission
// bits, as uuencode writes it: "begin 644 report.pdf". The name is the last
// part of the path, "-" for standard input; control characters in it are
// written as "?", so that the line stays one line.
std::string BeginLine(std::string_view path, unsigned permissions);

// The framework's UU or XX text of whole 45-byte lines (and a shorter last
// one) with a line feed after each line.
void PutFramedLines(const std::string& text, std::string& out);

// The line of length 0 and the end line that close a framed text.
std::string EndLines(const TStringFormat_UU& format);

// ---- decode

// Takes from a text what the decoder is to see, piece by piece.
class TTextFilter {
 public:
  virtual ~TTextFilter() = default;
  // Appends what the decoder is to see of the piece to Out.
  virtual void Apply(const char* text, std::size_t size, std::string& out) = 0;
  // After the last piece; raises EStringFormat for a text that ended too soon.
  virtual void End(std::string&) {}
};

// The filter a decode of Format needs, or none when the text goes to the
// decoder as it is: every UU and XX text has its line ends taken out and
// its frame read, and IgnoreGarbage skips characters outside the alphabet.
std::unique_ptr<TTextFilter> NewTextFilter(const TStringFormat& format, bool ignoreGarbage);

}  // namespace vexo::cli

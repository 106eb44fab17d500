// text_frames: what decode hands the framework's decoder of a text, through
// the filters of UU, XX and base-64 texts (line ends, the frames of
// uuencode, -i), the format, the option, the cut and a set of data taken
// from the fuzz input, the text being the rest of it.
//
// The rules checked:
// - However the text is cut into pieces, the filter gives the same text, or
//   refuses it with EStringFormat, as it does for the text whole.
// - What a UU or XX filter gives holds no line end.
// - With -i, what the filter gives holds only characters of the alphabet.
// - Data written as encode writes it (begin line, lines, end lines), with
//   uuencode's variants applied as the input chooses (blanks for the digit
//   0 in UU, blanks at line ends lost, CRLF line ends), comes through as the
//   framework's text of the data.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/text_layout.h"
#include "fuzz_input.h"
#include "protection/string_format.h"

namespace vexo::fuzz {
namespace {

constexpr std::size_t MaxText = 4096;
constexpr std::size_t MaxPieces = 16;

const TStringFormat& FormatOf(std::uint8_t choice) {
  switch (choice % 4) {
    case 0: return TStringFormat_UU::StaticClass();
    case 1: return TStringFormat_XX::StaticClass();
    case 2: return TStringFormat_MIME64::StaticClass();
    default: return TStringFormat_HEX::StaticClass();
  }
}

// The filter's text for Text cut at Ends, or none when it is refused.
std::optional<std::string> Filtered(const TStringFormat& format, bool ignoreGarbage, const std::string& text,
                                    const std::vector<std::size_t>& ends) {
  const auto filter = cli::NewTextFilter(format, ignoreGarbage);
  if (!filter) return text;
  std::string seen;
  try {
    std::size_t at = 0;
    for (std::size_t end : ends) {
      end = std::min(std::max(end, at), text.size());
      filter->Apply(text.data() + at, end - at, seen);
      at = end;
    }
    filter->Apply(text.data() + at, text.size() - at, seen);
    filter->End(seen);
  } catch (const EStringFormat&) {
    return std::nullopt;
  }
  return seen;
}

void CheckPieces(const TStringFormat& format, bool ignoreGarbage, const std::string& text,
                 const std::vector<std::size_t>& ends) {
  const auto whole = Filtered(format, ignoreGarbage, text, {});
  VEXO_FUZZ_CHECK(Filtered(format, ignoreGarbage, text, ends) == whole);
  if (!whole) return;
  const auto* uu = dynamic_cast<const TStringFormat_UU*>(&format);
  if (uu != nullptr) VEXO_FUZZ_CHECK(whole->find_first_of("\r\n") == std::string::npos);
  if (!ignoreGarbage) return;
  const TAlphabetTable& positions =
      uu != nullptr ? uu->Positions() : dynamic_cast<const TStringFormat_HEX&>(format).Positions();
  for (const char c : *whole) VEXO_FUZZ_CHECK(positions[static_cast<unsigned char>(c)] >= 0);
}

// A framed text of Data with the variants Flags choose.
std::string FramedText(const TStringFormat_UU& format, const std::string& data, std::uint8_t flags) {
  std::string text = cli::BeginLine("name", 0644);
  cli::PutFramedLines(format.ToText(data.data(), static_cast<std::int64_t>(data.size())), text);
  text += cli::EndLines(format);
  std::string varied;
  const bool uu = format.Alphabet()[0] == '`';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool lineEnd = c == '\n';
    if (lineEnd && (flags & 2)) {
      // Blanks at the line's end lost, as mail loses them.
      while (!varied.empty() && varied.back() == ' ') varied.pop_back();
    }
    if (lineEnd && (flags & 4)) varied += '\r';
    varied += uu && (flags & 1) && c == '`' ? ' ' : c;
  }
  return varied;
}

void CheckFramedData(const TStringFormat_UU& format, const std::string& data, std::uint8_t flags,
                     const std::vector<std::size_t>& ends) {
  const std::string text = FramedText(format, data, flags);
  const auto seen = Filtered(format, false, text, ends);
  VEXO_FUZZ_CHECK(seen.has_value());
  VEXO_FUZZ_CHECK(*seen == format.ToText(data.data(), static_cast<std::int64_t>(data.size())));
}

}  // namespace
}  // namespace vexo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexo;
  using namespace vexo::fuzz;
  TFuzzInput input(data, size);
  const std::uint8_t choice = input.Byte();
  const TStringFormat& format = FormatOf(choice);
  const bool ignoreGarbage = (choice & 4) != 0;
  const std::uint8_t flags = input.Byte();
  std::vector<std::size_t> ends(input.UpTo(MaxPieces));
  for (auto& end : ends) end = input.UpTo(MaxText);
  const auto rest = input.Rest(MaxText);
  const std::string text(rest.begin(), rest.end());
  CheckPieces(format, ignoreGarbage, text, ends);
  if (const auto* uu = dynamic_cast<const TStringFormat_UU*>(&format)) CheckFramedData(*uu, text, flags, ends);
  return 0;
}

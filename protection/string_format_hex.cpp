// The hexadecimal formats, upper and lower case.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "protection/string_format.h"
#include "protection/compiler.h"
#include "protection/string_format_parts.h"


namespace vexo {

using detail::DecodeOnStack;
using detail::PositionsOf;
using detail::SizeUpToZero;
using detail::TAppender;

namespace {

// The sixteen digits come first, in the order of their values; the
// characters after them may stand in a text and are skipped by the decoder.
constexpr std::string_view HexAlphabet = "0123456789ABCDEF" "X$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
constexpr std::string_view HexLowerAlphabet = "0123456789abcdef" "X$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";

static_assert(HexAlphabet.size() == 48 && HexLowerAlphabet.size() == 48);

// Value of a hexadecimal digit in either letter case, -1 for anything else.
constexpr std::array<std::int8_t, 256> HexValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) values['A' + i] = values['a' + i] = static_cast<std::int8_t>(10 + i);
  return values;
}();

// Accepts by the whole alphabet; decodes nibbles of either letter case. The
// first prefix mark (X, x or $) drops everything decoded before it, so the
// first pass finds it and the second pass starts right after it.
class THexDecoder final : public TTextDecoder {
 public:
  explicit THexDecoder(const TAlphabetTable& positions) : positions_(positions) {}

  // The table lookups of the scanning loop do not vectorise: GCC's attempt
  // moves every byte through the stack and runs at a third of the scalar
  // speed.
  VEXO_SCALAR_FUNCTION void Scan(const char* text, std::size_t size) override {
    int outside = 0;  // negative once a character outside the alphabet came
    for (std::size_t i = 0; i < size; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      outside |= positions_[c];
      if (mark_ < 0 && IsPrefixMark(c)) mark_ = scanned_ + static_cast<std::int64_t>(i);
    }
    if (outside < 0) accepted_ = false;
    scanned_ += static_cast<std::int64_t>(size);
  }
  bool Accepted() const override { return accepted_; }

  // One pass while the text is pairs of digits, which are accepted and hold
  // no prefix mark; only the rest from the first other character on gets the
  // first pass. A prefix mark there drops what was decoded before it.
  void DecodeText(const char* text, std::size_t size, std::string& out, bool requireAccepted) override {
    const std::size_t start = out.size();
    std::size_t i = 0;
    {
      TAppender put(out, size / 2);
      i = WholeBytes(text, 0, size, put);
    }
    scanned_ = static_cast<std::int64_t>(i);
    Scan(text + i, size - i);
    if (requireAccepted && !accepted_) {
      out.resize(start);
      return;
    }
    if (mark_ >= 0) {
      out.resize(start);
      Decode(text, size, out);
    } else {
      decoded_ = static_cast<std::int64_t>(i);
      Decode(text + i, size - i, out);
    }
    Finish(out);
  }

  // The first prefix mark drops what earlier pieces gave, and the nibble begun.
  void DecodeOnce(const char* text, std::size_t size, TDecodedSink& sink) override {
    const bool marked = mark_ >= 0;
    Scan(text, size);
    if (!marked && mark_ >= 0) {
      sink.Cut(0);
      high_ = -1;
    }
    std::string out;
    Decode(text, size, out);
    sink.Append(out.data(), out.size());
  }

  void Decode(const char* text, std::size_t size, std::string& out) override {
    std::size_t i = 0;
    if (decoded_ <= mark_) i = static_cast<std::size_t>(std::min<std::int64_t>(mark_ + 1 - decoded_, static_cast<std::int64_t>(size)));
    decoded_ += static_cast<std::int64_t>(size);
    TAppender put(out, (size - i + 1) / 2 + 1);
    for (; i < size; ++i) {
      if (high_ < 0) i = WholeBytes(text, i, size, put);
      if (i >= size) break;
      const int v = HexValues[static_cast<unsigned char>(text[i])];
      if (v < 0) continue;
      if (high_ < 0) {
        high_ = v;
      } else {
        put.Put(static_cast<std::uint8_t>(high_ << 4 | v));
        high_ = -1;
      }
    }
  }

 private:
  static bool IsPrefixMark(unsigned char c) noexcept { return c == 'X' || c == 'x' || c == '$'; }

  // Pairs of digits from I on, each a byte; returns where they end.
  static std::size_t WholeBytes(const char* text, std::size_t i, std::size_t size, TAppender& put) noexcept {
    char* out = put.At();
    for (; i + 1 < size; i += 2) {
      const int a = HexValues[static_cast<unsigned char>(text[i])];
      const int b = HexValues[static_cast<unsigned char>(text[i + 1])];
      if ((a | b) < 0) break;
      *out++ = static_cast<char>(a << 4 | b);
    }
    put.MoveTo(out);
    return i;
  }

  const TAlphabetTable& positions_;
  bool accepted_ = true;
  std::int64_t mark_ = -1;  // offset of the first prefix mark
  std::int64_t scanned_ = 0;
  std::int64_t decoded_ = 0;
  int high_ = -1;  // the high nibble of the byte begun
};

}  // namespace

TStringFormat_HEX::TStringFormat_HEX(std::string_view name, const TClassInfo* parent,
                                     std::string_view alphabet) noexcept
    : TStringFormat(name, parent), alphabet_(alphabet), positions_(PositionsOf(alphabet)) {}

const TStringFormat_HEX& TStringFormat_HEX::StaticClass() noexcept {
  static const TStringFormat_HEX format("TStringFormat_HEX", &TStringFormat::StaticClass(), HexAlphabet);
  return format;
}

std::string TStringFormat_HEX::ToText(const void* value, std::int64_t size) const {
  size = SizeUpToZero(value, size);
  const auto* data = static_cast<const std::uint8_t*>(value);
  std::string text(static_cast<std::size_t>(TextSize(size)), '\0');
  const char* digits = alphabet_.data();
  for (std::int64_t i = 0; i < size; ++i) {
    text[static_cast<std::size_t>(2 * i)] = digits[data[i] >> 4];
    text[static_cast<std::size_t>(2 * i + 1)] = digits[data[i] & 15];
  }
  return text;
}

std::string TStringFormat_HEX::DisplayName() const { return "Hexadecimal"; }
std::int32_t TStringFormat_HEX::FormatNumber() const { return FormatHEX; }

std::unique_ptr<TTextDecoder> TStringFormat_HEX::NewDecoder() const {
  return std::make_unique<THexDecoder>(positions_);
}

bool TStringFormat_HEX::DecodeWholeText(const char* text, std::size_t size, std::string& out,
                                        bool requireAccepted) const {
  return DecodeOnStack<THexDecoder>(positions_, text, size, out, requireAccepted);
}

const TStringFormat_HEXL& TStringFormat_HEXL::StaticClass() noexcept {
  static const TStringFormat_HEXL format("TStringFormat_HEXL", &TStringFormat_HEX::StaticClass(), HexLowerAlphabet);
  return format;
}

std::string TStringFormat_HEXL::DisplayName() const { return "Hexadecimal lowercase"; }
std::int32_t TStringFormat_HEXL::FormatNumber() const { return FormatHEXL; }

}  // namespace vexo

// The UU and XX formats: one coding of lines under two alphabets.
#include <algorithm>
#include <cstdint>
#include <string>

#include "protection/bytes.h"
#include "protection/string_format.h"
#include "protection/string_format_parts.h"

namespace vexo {

using detail::DecodeOnStack;
using detail::PlacesOf;
using detail::PositionsOf;
using detail::SizeUpToZero;
using detail::TAppender;

namespace {

// The 64 digits of each alphabet come first, in the order of their values;
// the characters after them may stand in a text and are skipped by the
// decoder.
constexpr std::string_view UUAlphabet =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_" " \t\n\r";
constexpr std::string_view XXAlphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz" " \"()[]'\t\n\r";

static_assert(UUAlphabet.size() == 68 && XXAlphabet.size() == 74);

constexpr int UUDigits = 64;
constexpr int UUMaxLine = 45;

// Lines of a length character and its groups of four digits. The first pass
// is the line test: after each length character c, (4c + 2) div 3 digits
// are expected. The decoder collects 4 * ceil(n / 3) digits per line and, at
// the end of the text, keeps of a short group only the bytes its digits hold.
class TUUDecoder final : public TTextDecoder {
 public:
  explicit TUUDecoder(const TStringFormat_UU& format)
      : format_(format), positions_(format.Positions()), places_(format.DigitPlaces()) {}

  void Scan(const char* text, std::size_t size) override {
    for (std::size_t i = 0; i < size; ++i) {
      if (AtLineStart()) i = WholeLines(text, i, size);
      if (i >= size) break;
      const int c = positions_[static_cast<unsigned char>(text[i])];
      LineTest(c);
      FollowLines(c);
    }
  }
  bool Accepted() const override { return accepted_ && expected_ == 0; }
  bool Decodes() const override { return decodes_; }
  // A line still expecting digits may yet get them.
  bool Refused() const override { return !accepted_ || !decodes_; }

  void Decode(const char* text, std::size_t size, std::string& out) override {
    TAppender put(out, size / 4 * 3 + 4);
    for (std::size_t i = 0; i < size; ++i) {
      if (taken_ == 0 && lineLeft_ > 0) i = WholeGroups(text, i, size, put);
      if (i >= size) break;
      const int c = positions_[static_cast<unsigned char>(text[i])];
      if (lineLeft_ <= 0) {
        if (c < 0 || c > UUMaxLine) throw InvalidTextError(format_);
        lineLeft_ = c;
        continue;
      }
      if (c < 0 || c >= UUDigits) continue;
      group_ = group_ << 6 | static_cast<std::uint32_t>(c);
      if (++taken_ < 4) continue;
      put.PutFirst(group_, std::min(lineLeft_, 3));
      lineLeft_ -= 3;
      group_ = 0;
      taken_ = 0;
    }
  }

  void Finish(std::string& out) override {
    if (taken_ == 0) return;
    // A short group is the start of a group: its digits are the high ones.
    const std::uint32_t group = group_ << (6 * (4 - taken_));
    TAppender put(out, 3);
    put.PutFirst(group, std::min({lineLeft_, 3, 6 * taken_ / 8}));
    taken_ = 0;
  }

 private:
  // Groups of four digits inside the current line from I on; returns where
  // they end.
  // A group of three bytes is written as one four-byte store, so the
  // appender holds a byte more than the groups need.
  std::size_t WholeGroups(const char* text, std::size_t i, std::size_t size, TAppender& put) noexcept {
    const auto& place = places_.Place;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    int left = lineLeft_;
    auto* out = reinterpret_cast<std::uint8_t*>(put.At());
    for (; left > 0 && i + 4 <= size; i += 4, left -= 3) {
      const std::uint32_t group = place[0][t[i]] | place[1][t[i + 1]] | place[2][t[i + 2]] | place[3][t[i + 3]];
      if (group & TDigitPlaces::NotADigit) break;
      if (left >= 3) {
        StoreBE32(out, group << 8);
        out += 3;
        continue;
      }
      for (int k = 0; k < left; ++k) out[k] = static_cast<std::uint8_t>(group >> (16 - 8 * k));
      out += left;
    }
    put.MoveTo(reinterpret_cast<char*>(out));
    lineLeft_ = left;
    return i;
  }

  // Both readings of the lines stand at a line's start, with nothing refused.
  bool AtLineStart() const noexcept {
    return accepted_ && decodes_ && expected_ == 0 && scanLeft_ <= 0 && scanTaken_ == 0;
  }

  // Lines from I on whose length c is a multiple of 3 and whose 4c / 3
  // characters are all digits, as many as the piece holds whole: the line
  // test expects exactly those digits, and the decoder's reading takes them
  // as c / 3 groups, so both end at the next line's start as they began.
  // Returns where they end.
  std::size_t WholeLines(const char* text, std::size_t i, std::size_t size) const noexcept {
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    while (i < size) {
      const int c = positions_[t[i]];
      if (c < 0 || c > UUMaxLine || c % 3 != 0) break;
      const std::size_t n = static_cast<std::size_t>(4 * c / 3);
      if (size - i - 1 < n) break;
      unsigned outside = 0;
      for (std::size_t k = 1; k <= n; ++k) outside |= static_cast<unsigned>(positions_[t[i + k]]) >= UUDigits;
      if (outside != 0) break;
      i += 1 + n;
    }
    return i;
  }

  void LineTest(int c) noexcept {
    if (!accepted_) return;
    if (c < 0) {
      accepted_ = false;
    } else if (expected_ == 0) {
      if (c > UUMaxLine) accepted_ = false;
      expected_ = (4 * c + 2) / 3;
    } else if (c < UUDigits) {
      --expected_;
    }
  }

  // The decoder's reading of the lines, without the bytes: a text can pass
  // the line test and still have a length character decoding refuses.
  void FollowLines(int c) noexcept {
    if (!decodes_) return;
    if (scanLeft_ <= 0) {
      if (c < 0 || c > UUMaxLine) decodes_ = false;
      scanLeft_ = c;
    } else if (c >= 0 && c < UUDigits && ++scanTaken_ == 4) {
      scanLeft_ -= 3;
      scanTaken_ = 0;
    }
  }

  const TStringFormat_UU& format_;
  const TAlphabetTable& positions_;
  const TDigitPlaces& places_;
  bool accepted_ = true;
  bool decodes_ = true;
  int scanLeft_ = 0;
  int scanTaken_ = 0;
  std::int64_t expected_ = 0;  // digits the line test still expects
  int lineLeft_ = 0;           // bytes of the current line still to decode
  std::uint32_t group_ = 0;
  int taken_ = 0;
};

}  // namespace

TStringFormat_UU::TStringFormat_UU(std::string_view name, const TClassInfo* parent,
                                   std::string_view alphabet) noexcept
    : TStringFormat(name, parent), alphabet_(alphabet), positions_(PositionsOf(alphabet)), places_(PlacesOf(alphabet)) {}

const TStringFormat_UU& TStringFormat_UU::StaticClass() noexcept {
  static const TStringFormat_UU format("TStringFormat_UU", &TStringFormat::StaticClass(), UUAlphabet);
  return format;
}

std::int64_t TStringFormat_UU::TextSize(std::int64_t size) const noexcept {
  const std::int64_t rest = size % LineBytes;
  return size / LineBytes * (1 + 4 * LineBytes / 3) + (rest > 0 ? 1 + 4 * ((rest + 2) / 3) : 0);
}

std::string TStringFormat_UU::ToText(const void* value, std::int64_t size) const {
  size = SizeUpToZero(value, size);
  const auto* data = static_cast<const std::uint8_t*>(value);
  std::string text(static_cast<std::size_t>(TextSize(size)), '\0');
  const char* digits = alphabet_.data();
  char* out = text.data();
  for (std::int64_t line = 0; line < size; line += LineBytes) {
    const std::int64_t n = std::min(LineBytes, size - line);
    *out++ = digits[n];
    for (std::int64_t i = line; i < line + n; i += 3, out += 4) {
      // A short last group is filled with zero bytes.
      const std::int64_t left = line + n - i;
      const std::uint32_t group = std::uint32_t{data[i]} << 16 | (left > 1 ? std::uint32_t{data[i + 1]} << 8 : 0) |
                                  (left > 2 ? std::uint32_t{data[i + 2]} : 0);
      out[0] = digits[group >> 18];
      out[1] = digits[(group >> 12) & 63];
      out[2] = digits[(group >> 6) & 63];
      out[3] = digits[group & 63];
    }
  }
  return text;
}

std::string TStringFormat_UU::DisplayName() const { return "UU Coding"; }
std::int32_t TStringFormat_UU::FormatNumber() const { return FormatUU; }

std::unique_ptr<TTextDecoder> TStringFormat_UU::NewDecoder() const { return std::make_unique<TUUDecoder>(*this); }

bool TStringFormat_UU::DecodeWholeText(const char* text, std::size_t size, std::string& out,
                                       bool requireAccepted) const {
  return DecodeOnStack<TUUDecoder>(*this, text, size, out, requireAccepted);
}

const TStringFormat_XX& TStringFormat_XX::StaticClass() noexcept {
  static const TStringFormat_XX format("TStringFormat_XX", &TStringFormat_UU::StaticClass(), XXAlphabet);
  return format;
}

std::string TStringFormat_XX::DisplayName() const { return "XX Coding"; }
std::int32_t TStringFormat_XX::FormatNumber() const { return FormatXX; }

}  // namespace vexo

// The MIME base 64 format.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>

#include "protection/bytes.h"
#include "protection/string_format.h"
#include "protection/compiler.h"
#include "protection/string_format_parts.h"


namespace vexo {

using detail::DecodeOnStack;
using detail::PlacesOf;
using detail::SizeUpToZero;
using detail::TAppender;

namespace {

// The 64 digits come first, in the order of their values, then the pad "=";
// the characters after it may stand in a text and are skipped by the decoder.
constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/" "= $()[]{},;:-_\\*\"'\t\n\r";

static_assert(Base64Alphabet.size() == 85);

constexpr int Base64Pad = 64;  // position of "=" in the base-64 alphabet

// The two base-64 digits of every 12-bit value, the first in the low byte.
constexpr std::array<std::uint16_t, 4096> Base64Pairs = [] {
  std::array<std::uint16_t, 4096> pairs{};
  for (std::size_t v = 0; v < pairs.size(); ++v)
    pairs[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(Base64Alphabet[v >> 6]) |
                                          static_cast<unsigned char>(Base64Alphabet[v & 63]) << 8);
  return pairs;
}();

constexpr TDigitPlaces Base64Places = PlacesOf(Base64Alphabet);
constexpr std::uint32_t NotBase64Digit = TDigitPlaces::NotADigit;

// Digits and "=" count; every other character is skipped. R, the number of
// bytes still to keep, starts from the count of the first pass, with the
// text padded by "=" to whole groups, and each "=" lowers it. Before group
// g (from 0) of G groups it stands at 3(G - g) less the pads before it, so
// the bytes a group keeps depend on the whole text's count and the pads up
// to the group's end, never on later ones: the first pass's count is all the
// second pass needs in advance, whatever pieces the text comes in.
class TBase64Decoder final : public TTextDecoder {
 public:
  explicit TBase64Decoder(const TAlphabetTable& positions) : positions_(positions) {}

  // The table lookups of the scanning loop do not vectorise: GCC's attempt
  // moves every byte through the stack and runs at a third of the scalar
  // speed.
  VEXO_SCALAR_FUNCTION void Scan(const char* text, std::size_t size) override {
    int outside = 0;
    std::int64_t digits = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const int p = positions_[static_cast<unsigned char>(text[i])];
      outside |= p;
      digits += static_cast<unsigned>(p) <= Base64Pad;
    }
    if (outside < 0) accepted_ = false;
    digits_ += digits;
  }
  bool Accepted() const override { return accepted_; }

  // One pass over the groups of four digits at the text's start: they are
  // accepted, and while digits follow, R stays at three bytes or more, so
  // they decode as the second pass would decode them. Only the rest, from
  // the first other character on, gets the first pass (its digits complete
  // the count R starts from) and the general decoding.
  void DecodeText(const char* text, std::size_t size, std::string& out, bool requireAccepted) override {
    const std::size_t start = out.size();
    // Room for the whole groups, Decode's and Finish's slack and the four-byte
    // store: the appenders below never move the bytes.
    out.reserve(start + size / 4 * 3 + 8);
    std::size_t i = 0;
    {
      TAppender put(out, size / 4 * 3 + 1);
      remaining_ = static_cast<std::int64_t>(size / 4 * 3);
      i = WholeGroups(text, 0, size, put);
      if (i == size || (size - i == 4 && PaddedLastGroup(text + i, put))) return;
    }
    Scan(text + i, size - i);
    if (requireAccepted && !accepted_) {
      out.resize(start);
      return;
    }
    const auto groups = static_cast<std::int64_t>(i / 4);
    digits_ += 4 * groups;
    remaining_ = 3 * ((digits_ + 3) / 4) - 3 * groups;
    counting_ = true;
    Decode(text + i, size - i, out);
    Finish(out);
  }

  void Decode(const char* text, std::size_t size, std::string& out) override {
    StartCount();
    TAppender put(out, size / 4 * 3 + 4);
    for (std::size_t i = 0; i < size && !done_; ++i) {
      if (taken_ == 0) i = WholeGroups(text, i, size, put);
      if (i >= size) break;
      const int p = positions_[static_cast<unsigned char>(text[i])];
      if (p >= 0 && p <= Base64Pad) Take(p, put);
    }
  }

  void Finish(std::string& out) override {
    StartCount();
    TAppender put(out, 3);
    while (taken_ != 0 && !done_) Take(Base64Pad, put);
  }

  // Without the count in advance, every group gives its three bytes, and the
  // end cuts them to what the rule keeps. That is a prefix: group g keeps all
  // three while 3g + P(g) < 3G - 3 (P(g) the pads up to its end, G the
  // groups), and the left side grows with g, so the full groups come first,
  // then one group keeps what R leaves, then R is spent.
  void DecodeOnce(const char* text, std::size_t size, TDecodedSink& sink) override {
    Scan(text, size);
    if (!counting_) {
      counting_ = true;
      remaining_ = std::numeric_limits<std::int64_t>::max() / 2;
    }
    CountGroups(text, size);
    std::string out;
    Decode(text, size, out);
    sink.Append(out.data(), out.size());
  }

  void FinishOnce(TDecodedSink& sink) override {
    // The last group is completed with pads, as the text is.
    while (onceTaken_ != 0) CountDigit(Base64Pad);
    std::string out;
    Finish(out);
    sink.Append(out.data(), out.size());
    sink.Cut(KeptBytes());
  }

 private:
  // Groups of four digits from I on while three bytes or more are to be
  // kept; returns where they end.
  // A text that ends in a group of two digits and "==" or three digits and
  // "=", digits before it: its one or two bytes, as the two passes give them
  // (the count of the first pass is the text's length, and each "=" takes a
  // byte off the last group). False, with nothing written, for any other
  // group.
  static bool PaddedLastGroup(const char* text, TAppender& put) noexcept {
    const auto& place = Base64Places.Place;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    if (t[3] != '=') return false;
    const bool twoBytes = t[2] != '=';
    const std::uint32_t group = place[0][t[0]] | place[1][t[1]] | (twoBytes ? place[2][t[2]] : 0);
    if (group & NotBase64Digit) return false;
    put.PutFirst(group, twoBytes ? 2 : 1);
    return true;
  }

  // Each group's three bytes are written as one four-byte store, so the
  // appender holds a byte more than the groups need.
  std::size_t WholeGroups(const char* text, std::size_t i, std::size_t size, TAppender& put) noexcept {
    const auto& place = Base64Places.Place;
    const std::int64_t most = std::min<std::int64_t>(remaining_ / 3, static_cast<std::int64_t>((size - i) / 4));
    const auto* t = reinterpret_cast<const unsigned char*>(text + i);
    auto* out = reinterpret_cast<std::uint8_t*>(put.At());
    std::int64_t k = 0;
    for (; k < most; ++k, t += 4, out += 3) {
      const std::uint32_t group = place[0][t[0]] | place[1][t[1]] | place[2][t[2]] | place[3][t[3]];
      if (group & NotBase64Digit) break;
      StoreBE32(out, group << 8);
    }
    put.MoveTo(reinterpret_cast<char*>(out));
    remaining_ -= 3 * k;
    return i + static_cast<std::size_t>(4 * k);
  }

  // R from the first pass's count, once, when the second pass starts. R
  // itself goes below zero once pads have used it up, so it cannot tell
  // whether counting has begun.
  void StartCount() noexcept {
    if (counting_) return;
    remaining_ = 3 * ((digits_ + 3) / 4);
    counting_ = true;
  }

  void Take(int p, TAppender& put) noexcept {
    if (taken_ == 0 && remaining_ <= 0) {
      done_ = true;
      return;
    }
    if (p == Base64Pad) {
      --remaining_;
      p = 0;
    }
    group_ = group_ << 6 | static_cast<std::uint32_t>(p);
    if (++taken_ < 4) return;
    // Texts such as "=" or "QUJD====" bring R below zero: nothing is kept.
    put.PutFirst(group_, static_cast<int>(std::clamp<std::int64_t>(remaining_, 0, 3)));
    remaining_ -= 3;
    group_ = 0;
    taken_ = 0;
  }

  // One pass: the groups and their pads, for the cut at the end.
  void CountGroups(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const int p = positions_[static_cast<unsigned char>(text[i])];
      if (p >= 0 && p <= Base64Pad) CountDigit(p);
    }
  }

  // Only the groups that may still fall at or after the cut are kept: group
  // g is certainly whole once 3g + P(g) < 3n - 3 for the n groups seen so
  // far, since G is at least n. A text without pads inside keeps none.
  void CountDigit(int p) {
    onceGroupPads_ += p == Base64Pad;
    if (++onceTaken_ < 4) return;
    onceOpen_.push_back(static_cast<std::uint8_t>(onceGroupPads_));
    onceTaken_ = onceGroupPads_ = 0;
    ++onceGroups_;
    while (!onceOpen_.empty() &&
           3 * onceFirstOpen_ + onceWholePads_ + onceOpen_.front() < 3 * onceGroups_ - 3) {
      onceWholePads_ += onceOpen_.front();
      onceOpen_.pop_front();
      ++onceFirstOpen_;
    }
  }

  // The bytes the rule keeps of the 3G given: 3m + R(m) for the first group
  // m with 3m + P(m) >= 3G - 3.
  std::uint64_t KeptBytes() const noexcept {
    const std::int64_t threshold = 3 * onceGroups_ - 3;
    std::int64_t pads = onceWholePads_, g = onceFirstOpen_;
    for (const std::uint8_t groupPads : onceOpen_) {
      pads += groupPads;
      if (3 * g + pads >= threshold)
        return static_cast<std::uint64_t>(3 * g + std::clamp<std::int64_t>(3 * (onceGroups_ - g) - pads, 0, 3));
      ++g;
    }
    return static_cast<std::uint64_t>(3 * onceGroups_);  // no groups
  }

  const TAlphabetTable& positions_;
  std::int64_t onceGroups_ = 0;     // G so far
  std::int64_t onceFirstOpen_ = 0;  // the first group that may not be whole
  std::int64_t onceWholePads_ = 0;  // the pads in the groups before it
  std::deque<std::uint8_t> onceOpen_;  // the pads of each group from it on
  int onceTaken_ = 0;
  int onceGroupPads_ = 0;
  bool accepted_ = true;
  bool done_ = false;
  bool counting_ = false;  // R has been set from the count
  std::int64_t digits_ = 0;
  std::int64_t remaining_ = 0;  // R
  std::uint32_t group_ = 0;
  int taken_ = 0;
};

}  // namespace

const TStringFormat_MIME64& TStringFormat_MIME64::StaticClass() noexcept {
  static const TStringFormat_MIME64 format("TStringFormat_MIME64", &TStringFormat_HEX::StaticClass(),
                                           Base64Alphabet);
  return format;
}

std::string TStringFormat_MIME64::ToText(const void* value, std::int64_t size) const {
  size = SizeUpToZero(value, size);
  const auto* data = static_cast<const std::uint8_t*>(value);
  std::string text(static_cast<std::size_t>(TextSize(size)), '=');
  const char* digits = Alphabet().data();
  char* out = text.data();
  std::int64_t i = 0;
  // While a fourth byte follows, a group is read as one word and written as
  // one word of two digit pairs.
  for (; i + 4 <= size; i += 3, out += 4) {
    const std::uint32_t group = LoadBE32(data + i) >> 8;
    StoreLE32(out, Base64Pairs[group >> 12] | std::uint32_t{Base64Pairs[group & 0xFFF]} << 16);
  }
  for (; i + 3 <= size; i += 3, out += 4) {
    const std::uint32_t group = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
    out[0] = digits[group >> 18];
    out[1] = digits[(group >> 12) & 63];
    out[2] = digits[(group >> 6) & 63];
    out[3] = digits[group & 63];
  }
  if (const std::int64_t rest = size - i; rest > 0) {
    const std::uint32_t group = std::uint32_t{data[i]} << 16 | (rest > 1 ? std::uint32_t{data[i + 1]} << 8 : 0);
    out[0] = digits[group >> 18];
    out[1] = digits[(group >> 12) & 63];
    if (rest > 1) out[2] = digits[(group >> 6) & 63];
  }
  return text;
}

std::string TStringFormat_MIME64::DisplayName() const { return "MIME Base 64"; }
std::int32_t TStringFormat_MIME64::FormatNumber() const { return FormatMIME64; }

std::unique_ptr<TTextDecoder> TStringFormat_MIME64::NewDecoder() const {
  return std::make_unique<TBase64Decoder>(Positions());
}

bool TStringFormat_MIME64::DecodeWholeText(const char* text, std::size_t size, std::string& out,
                                           bool requireAccepted) const {
  return DecodeOnStack<TBase64Decoder>(Positions(), text, size, out, requireAccepted);
}

}  // namespace vexo

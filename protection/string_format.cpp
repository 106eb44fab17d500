#include "protection/string_format.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <cstring>

#include "protection/bytes.h"
#include "protection/compiler.h"
#include "protection/support.h"


namespace vexo {

namespace {

// The digits of each alphabet come first, in the order of their values; the
// characters after them may stand in a text and are skipped by the decoders.
constexpr std::string_view HexAlphabet = "0123456789ABCDEF" "X$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
constexpr std::string_view HexLowerAlphabet = "0123456789abcdef" "X$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";
constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/" "= $()[]{},;:-_\\*\"'\t\n\r";
constexpr std::string_view UUAlphabet =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_" " \t\n\r";
constexpr std::string_view XXAlphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz" " \"()[]'\t\n\r";

static_assert(HexAlphabet.size() == 48 && HexLowerAlphabet.size() == 48);
static_assert(Base64Alphabet.size() == 85 && UUAlphabet.size() == 68 && XXAlphabet.size() == 74);

constexpr int Base64Pad = 64;  // position of "=" in the base-64 alphabet
constexpr int UUDigits = 64;
constexpr int UUMaxLine = 45;

TAlphabetTable PositionsOf(std::string_view alphabet) noexcept {
  TAlphabetTable table;
  table.fill(-1);
  for (std::size_t i = alphabet.size(); i-- > 0;) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

// Value of a hexadecimal digit in either letter case, -1 for anything else.
constexpr std::array<std::int8_t, 256> HexValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) values['A' + i] = values['a' + i] = static_cast<std::int8_t>(10 + i);
  return values;
}();

// The two base-64 digits of every 12-bit value, the first in the low byte.
constexpr std::array<std::uint16_t, 4096> Base64Pairs = [] {
  std::array<std::uint16_t, 4096> pairs{};
  for (std::size_t v = 0; v < pairs.size(); ++v)
    pairs[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(Base64Alphabet[v >> 6]) |
                                          static_cast<unsigned char>(Base64Alphabet[v & 63]) << 8);
  return pairs;
}();

// The places table of an alphabet's first 64 characters.
constexpr TDigitPlaces PlacesOf(std::string_view alphabet) noexcept {
  TDigitPlaces places{};
  for (auto& place : places.Place)
    for (auto& entry : place) entry = TDigitPlaces::NotADigit;
  for (std::uint32_t v = 0; v < 64; ++v)
    for (int k = 0; k < 4; ++k) places.Place[k][static_cast<unsigned char>(alphabet[v])] = v << (18 - 6 * k);
  return places;
}

constexpr TDigitPlaces Base64Places = PlacesOf(Base64Alphabet);
constexpr std::uint32_t NotBase64Digit = TDigitPlaces::NotADigit;

std::int64_t SizeUpToZero(const void* value, std::int64_t size) noexcept {
  if (value == nullptr) return 0;
  if (size >= 0) return size;
  return static_cast<std::int64_t>(std::strlen(static_cast<const char*>(value)));
}

// Appends up to Count bytes to Out through a raw pointer, then trims Out to
// what was written: the coders' inner loops write without per-byte checks.
class TAppender {
 public:
  TAppender(std::string& out, std::size_t count) : out_(out), start_(out.size()) {
    out_.resize(start_ + count);
    at_ = out_.data() + start_;
  }
  ~TAppender() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }
  TAppender(const TAppender&) = delete;
  TAppender& operator=(const TAppender&) = delete;
  void Put(std::uint8_t byte) noexcept { *at_++ = static_cast<char>(byte); }
  // For loops that write through a local pointer: the compiler must assume
  // that a store through the member pointer changes any member.
  char* At() const noexcept { return at_; }
  void MoveTo(char* at) noexcept { at_ = at; }
  void PutFirst(std::uint32_t group, int count) noexcept {
    for (int i = 0; i < count; ++i) Put(static_cast<std::uint8_t>(group >> (16 - 8 * i)));
  }

 private:
  std::string& out_;
  std::size_t start_;
  char* at_;
};

class TCopyDecoder final : public TTextDecoder {
 public:
  void Scan(const char*, std::size_t) override {}
  bool Accepted() const override { return true; }
  void Decode(const char* text, std::size_t size, std::string& out) override { out.append(text, size); }
};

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

template <class TDecoder, class TArgument>
bool DecodeOnStack(const TArgument& argument, const char* text, std::size_t size, std::string& out,
                   bool requireAccepted) {
  TDecoder decoder(argument);
  decoder.DecodeText(text, size, out, requireAccepted);
  return decoder.Accepted();
}

}  // namespace

void TTextDecoder::DecodeText(const char* text, std::size_t size, std::string& out, bool requireAccepted) {
  Scan(text, size);
  if (requireAccepted && !Accepted()) return;
  Decode(text, size, out);
  Finish(out);
}

void TTextDecoder::DecodeOnce(const char* text, std::size_t size, TDecodedSink& sink) {
  Scan(text, size);
  std::string out;
  Decode(text, size, out);
  sink.Append(out.data(), out.size());
}

void TTextDecoder::FinishOnce(TDecodedSink& sink) {
  std::string out;
  Finish(out);
  sink.Append(out.data(), out.size());
}

// ---- TStringFormat: the copy format

const TStringFormat& TStringFormat::StaticClass() noexcept {
  static const TStringFormat format("TStringFormat", nullptr);
  return format;
}

std::string TStringFormat::FromText(const char* value, std::int64_t size) const {
  size = SizeUpToZero(value, size);
  if (size == 0) return {};
  std::string out;
  DecodeWholeText(value, static_cast<std::size_t>(size), out, false);
  return out;
}

bool TStringFormat::DecodeWholeText(const char* text, std::size_t size, std::string& out,
                                    bool requireAccepted) const {
  const auto decoder = NewDecoder();
  decoder->DecodeText(text, size, out, requireAccepted);
  return decoder->Accepted();
}

std::string TStringFormat::ToText(const void* value, std::int64_t size) const {
  size = SizeUpToZero(value, size);
  return size == 0 ? std::string() : std::string(static_cast<const char*>(value), static_cast<std::size_t>(size));
}

std::string TStringFormat::DisplayName() const {
  return this == &StaticClass() ? "copy Input to Output" : ShortClassName(Name);
}

std::int32_t TStringFormat::FormatNumber() const { return FormatCopy; }

bool TStringFormat::Accepts(const void* value, std::int64_t size, bool isText) const {
  if (!isText) return true;
  size = SizeUpToZero(value, size);
  const auto decoder = NewDecoder();
  if (size > 0) decoder->Scan(static_cast<const char*>(value), static_cast<std::size_t>(size));
  return decoder->Accepted();
}

std::unique_ptr<TTextDecoder> TStringFormat::NewDecoder() const { return std::make_unique<TCopyDecoder>(); }

// ---- Hexadecimal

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

// ---- MIME base 64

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

// ---- UU and XX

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

// ---- The registry and the conversions

namespace {

std::unique_ptr<TClassRegistry<TStringFormat>> registry;
// The format number of each entry, in the registry's order: a lookup by
// number then reads no format descriptor but the one it finds.
std::vector<std::int32_t> registeredNumbers;

void NoteNumbers() {
  registeredNumbers.clear();
  if (registry)
    for (const auto& entry : registry->Entries()) registeredNumbers.push_back(entry.Class->FormatNumber());
}

}  // namespace

std::int32_t DefaultStringFormat() noexcept { return FormatMIME64; }

const TStringFormat* FindStringFormat(std::int32_t number) noexcept {
  if (number == FormatDefault) number = DefaultStringFormat();
  if (!registry) return nullptr;
  const auto& entries = registry->Entries();
  if (registeredNumbers.size() == entries.size()) {
    const auto at = std::find(registeredNumbers.begin(), registeredNumbers.end(), number);
    return at == registeredNumbers.end() ? nullptr : entries[static_cast<std::size_t>(at - registeredNumbers.begin())].Class;
  }
  for (const auto& entry : entries)
    if (entry.Class->FormatNumber() == number) return entry.Class;
  return nullptr;
}

void RegisterStringFormats(std::initializer_list<const TStringFormat*> formats) {
  if (!registry) registry = std::make_unique<TClassRegistry<TStringFormat>>();
  for (const TStringFormat* format : formats) {
    if (format == nullptr || format->FormatNumber() == FormatDefault) continue;
    const TStringFormat* same = FindStringFormat(format->FormatNumber());
    if (same == nullptr) {
      registry->Register(format, format->DisplayName());
      NoteNumbers();
      continue;
    }
    // The new class takes the old one's place: the list is rebuilt in order.
    std::vector<const TStringFormat*> order;
    for (const auto& entry : registry->Entries()) order.push_back(entry.Class == same ? format : entry.Class);
    registry->Clear();
    for (const TStringFormat* f : order) registry->Register(f, f->DisplayName());
    NoteNumbers();
  }
}

const TClassRegistry<TStringFormat>* StringFormatRegistry() noexcept { return registry.get(); }

void DestroyStringFormatRegistry() noexcept {
  registry.reset();
  registeredNumbers.clear();
}

const TStringFormat& RequireStringFormat(std::int32_t number) {
  const TStringFormat* format = FindStringFormat(number);
  if (format == nullptr) throw EStringFormat(Format("String Format \"%d\" not exists.", number));
  return *format;
}

EStringFormat InvalidTextError(const TStringFormat& format) {
  return EStringFormat(Format("Input is not an valid %s Format.", format.DisplayName().c_str()));
}

std::string BinaryToText(const void* value, std::int64_t size, std::int32_t format) {
  if (value == nullptr || format == 0) return {};
  size = SizeUpToZero(value, size);
  if (size <= 0) return {};
  const TStringFormat& c = RequireStringFormat(format);
  if (!c.Accepts(value, size, false))
    throw EStringFormat(Format("Input can not be convert to %s Format.", c.DisplayName().c_str()));
  return c.ToText(value, size);
}

std::string TextToBinary(const char* value, std::int64_t size, std::int32_t format) {
  if (value == nullptr || format == 0) return {};
  size = SizeUpToZero(value, size);
  if (size == 0) return {};
  const TStringFormat& c = RequireStringFormat(format);
  // The test of the text and its decoding in one go: the decoders test the
  // text as they read it.
  std::string out;
  if (!c.DecodeWholeText(value, static_cast<std::size_t>(size), out, true)) throw InvalidTextError(c);
  return out;
}

}  // namespace vexo

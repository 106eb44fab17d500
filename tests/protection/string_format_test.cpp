// The string formats: the published cases, the registry, the conversions'
// errors, text coding of protection objects, and Python's binascii/base64
// as a peer over random data of many lengths.
#include "protection/string_format.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "protection/protection.h"
#include "protection/support.h"
#include "support/coding.h"
#include "support/hex.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const std::vector<std::int32_t> AllFormats = {FormatCopy, FormatHEX, FormatHEXL, FormatMIME64, FormatUU, FormatXX};

std::string ToText(const std::string& bytes, std::int32_t format) {
  return BinaryToText(bytes.data(), static_cast<std::int64_t>(bytes.size()), format);
}
std::string ToBytes(const std::string& text, std::int32_t format) {
  return TextToBinary(text.data(), static_cast<std::int64_t>(text.size()), format);
}

std::string ErrorOf(const std::function<void()>& f) {
  return testing::MessageOf<EStringFormat>(f, "(no EStringFormat)");
}

std::string RandomBytes(std::mt19937& random, std::size_t size) {
  std::string data(size, '\0');
  for (auto& c : data) c = static_cast<char>(random() & 0xFF);
  return data;
}

// The tests' hexadecimal helpers over bytes held in a string.
std::string HexOf(const std::string& bytes) {
  return testing::Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int64_t>(bytes.size()));
}

std::string FromHex(const std::string& text) {
  const testing::Bytes bytes = testing::FromHex(text);
  return std::string(bytes.begin(), bytes.end());
}

class StringFormatTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitSupport(); }
};

TEST_F(StringFormatTest, ClassesNumbersNamesAndAlphabets) {
  struct TCase {
    const TStringFormat& Format;
    std::int32_t Number;
    std::string DisplayName;
    std::size_t AlphabetSize;
  };
  const std::vector<TCase> cases = {
      {TStringFormat::StaticClass(), 1, "copy Input to Output", 0},
      {TStringFormat_HEX::StaticClass(), 16, "Hexadecimal", 48},
      {TStringFormat_HEXL::StaticClass(), 1016, "Hexadecimal lowercase", 48},
      {TStringFormat_MIME64::StaticClass(), 4196, "MIME Base 64", 85},
      {TStringFormat_UU::StaticClass(), 0x5555, "UU Coding", 68},
      {TStringFormat_XX::StaticClass(), 0x5858, "XX Coding", 74},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DisplayName);
    EXPECT_EQ(c.Format.FormatNumber(), c.Number);
    EXPECT_EQ(c.Format.DisplayName(), c.DisplayName);
    EXPECT_EQ(FindStringFormat(c.Number), &c.Format);
    if (auto* hex = dynamic_cast<const TStringFormat_HEX*>(&c.Format)) {
      EXPECT_EQ(hex->Alphabet().size(), c.AlphabetSize);
    }
    if (auto* uu = dynamic_cast<const TStringFormat_UU*>(&c.Format)) {
      EXPECT_EQ(uu->Alphabet().size(), c.AlphabetSize);
    }
  }
  EXPECT_TRUE(TStringFormat_MIME64::StaticClass().InheritsFrom(TStringFormat_HEX::StaticClass()));
  EXPECT_TRUE(TStringFormat_XX::StaticClass().InheritsFrom(TStringFormat_UU::StaticClass()));
  EXPECT_EQ(TStringFormat_UU::StaticClass().Alphabet().substr(0, 3), "`!\"");
  EXPECT_EQ(TStringFormat_XX::StaticClass().Alphabet().substr(0, 3), "+-0");

  // The registry keeps the start-up order; -1 is the default, MIME base 64.
  std::vector<std::int32_t> order;
  for (const auto& entry : StringFormatRegistry()->Entries()) order.push_back(entry.Class->FormatNumber());
  EXPECT_EQ(order, AllFormats);
  EXPECT_EQ(DefaultStringFormat(), 4196);
  EXPECT_EQ(FindStringFormat(-1), &TStringFormat_MIME64::StaticClass());
  EXPECT_EQ(FindStringFormat(0), nullptr);
  EXPECT_EQ(FindStringFormat(7), nullptr);
}

// A format of its own number, and one that claims the hexadecimal number.
class TTestFormat : public TStringFormat {
 public:
  TTestFormat(std::string_view name, std::int32_t number) : TStringFormat(name, &TStringFormat::StaticClass()), number_(number) {}
  std::int32_t FormatNumber() const override { return number_; }

 private:
  std::int32_t number_;
};

TEST_F(StringFormatTest, RegistrationReplacesByNumberInPlaceAndSkipsNone) {
  const TTestFormat rival("TStringFormat_Rival", 16), extra("TStringFormat_Extra", 77), none("TStringFormat_None", -1);
  RegisterStringFormats({nullptr, &none, &rival, &extra});
  const auto& entries = StringFormatRegistry()->Entries();
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[1].Class, &rival);
  EXPECT_EQ(entries[6].Class, &extra);
  EXPECT_EQ(FindStringFormat(16), &rival);
  EXPECT_EQ(rival.DisplayName(), "Rival");  // the short class name
  EXPECT_EQ(ToBytes("abc", 77), "abc");

  // Start-up puts the system's classes back in their places.
  DestroyStringFormatRegistry();
  EXPECT_EQ(FindStringFormat(16), nullptr);
  InitSupport();
  EXPECT_EQ(StringFormatRegistry()->Entries().size(), 6u);
  EXPECT_EQ(FindStringFormat(16), &TStringFormat_HEX::StaticClass());
}

struct TKnownCase {
  std::int32_t Format;
  std::string Bytes, Text;
};

TEST_F(StringFormatTest, KnownTextsBothWays) {
  const std::vector<TKnownCase> cases = {
      {FormatHEX, std::string("\x00\xAB", 2), "00AB"},
      {FormatHEXL, std::string("\x00\xAB", 2), "00ab"},
      {FormatMIME64, "ABC", "QUJD"},
      {FormatMIME64, "AB", "QUI="},
      {FormatMIME64, "A", "QQ=="},
      {FormatUU, "Cat", "#0V%T"},
      {FormatXX, "Cat", "1Eq3o"},
      {FormatUU, "A", "!00``"},
      {FormatCopy, std::string("\x00\xFFz", 3), std::string("\x00\xFFz", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ToText(c.Bytes, c.Format), c.Text);
    EXPECT_EQ(ToBytes(c.Text, c.Format), c.Bytes);
    const std::int32_t orDefault = c.Format == FormatMIME64 ? -1 : c.Format;
    EXPECT_EQ(BinaryToText(c.Bytes.data(), static_cast<std::int64_t>(c.Bytes.size()), orDefault), c.Text);
  }
  // UU lines hold 45 bytes: 61 characters each, the last line the rest.
  const std::string text45 = ToText(std::string(45, 'x'), FormatUU);
  EXPECT_EQ(text45.size(), 61u);
  EXPECT_EQ(text45[0], 'M');
  const std::string text46 = ToText(std::string(46, 'x'), FormatUU);
  EXPECT_EQ(text46.size(), 66u);
  EXPECT_EQ(text46[61], '!');
  EXPECT_EQ(ToText(std::string(45, 'x'), FormatXX)[0], 'h');
  EXPECT_EQ(ToBytes(text46, FormatUU), std::string(46, 'x'));
}

TEST_F(StringFormatTest, DecodersSkipWhatTheAlphabetAllows) {
  const std::vector<TKnownCase> cases = {
      {FormatHEX, std::string("\x00\xAB", 2), "00 AB\r\n"},
      {FormatHEXL, std::string("\x00\xAB", 2), "00AB"},  // digits of either case
      {FormatHEX, "\xAB", "ABC"},                        // a final single nibble is dropped
      {FormatHEX, "\x1F", "0x1F"},
      {FormatHEX, "\x1F", "$1F"},
      {FormatHEX, "\x1F", "12 x1F"},        // the first mark drops what came before
      {FormatHEX, "\x12\x1F", "x12 x 1F"},  // a later mark is skipped
      {FormatHEX, "\x1F", "12$1F"},         // "$" is a mark as well
      {FormatHEX, "\x12\x1F", "$12$1F"},
      {FormatHEX, "\xAB\x0C", "{0xAB, 0xCD}"},  // ...and the 0 before it is a digit
      {FormatMIME64, "AB", "QUI"},  // no pad
      {FormatMIME64, "ABC", "QUJD\r\n"},
      {FormatMIME64, "ABC", "Q-U_J D"},  // "-" and "_" are ignored, not digits
      {FormatMIME64, "", "="},
      {FormatMIME64, "", "===="},
      {FormatMIME64, "ABC", "QUJD===="},
      {FormatMIME64, std::string("A\0\0A", 4), "QQ==QUJD"},  // a pad inside the text counts as a zero digit
      {FormatMIME64, "ABC\x01\x05\x09", "QUJD=QUJD"},  // ...and lowers the count of the text's end
      {FormatMIME64, std::string("\0\0", 2), "====Q"},
      {FormatMIME64, std::string("ABC\0\0", 5), "QUJD====QUJD"},  // pads that use up the count: nothing after
      {FormatUU, "Cat", "#0V %T"},  // blanks inside a line's groups
      {FormatUU, "AB", "\"04("},    // a last group without its pad digit
      {FormatUU, "A", "!00"},       // and without both
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ToBytes(c.Text, c.Format), c.Bytes);
  }
}

TEST_F(StringFormatTest, TextsAFormatRefuses) {
  struct TCase {
    std::int32_t Format;
    std::string Text, Message;
  };
  const std::string hex = "Input is not an valid Hexadecimal Format.";
  const std::string uu = "Input is not an valid UU Coding Format.";
  const std::vector<TCase> cases = {
      {FormatHEX, "00AG", hex},
      {FormatHEXL, "00ag", "Input is not an valid Hexadecimal lowercase Format."},
      {FormatHEX, std::string("00\0AB", 5), hex},  // a NUL is no member of any alphabet
      {FormatHEX, "00\xC1", hex},                  // bytes above 127 are looked up as unsigned
      {FormatMIME64, "QU!D", "Input is not an valid MIME Base 64 Format."},
      {FormatMIME64, "QU\xC1JD", "Input is not an valid MIME Base 64 Format."},  // 0xC1 is no "A"
      {FormatUU, "N", uu},             // a line longer than 45 bytes
      {FormatUU, "M", uu},             // a line that ends before its digits
      {FormatUU, "#0V%T\n!00``", uu},  // a line feed between lines
      {FormatUU, " #0V%T", uu},        // blank padding before a line
      {FormatUU, std::string("#0V%T\0", 6), uu},
      {FormatXX, "#0V%T", "Input is not an valid XX Coding Format."},
      {7, "00", "String Format \"7\" not exists."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ErrorOf([&] { ToBytes(c.Text, c.Format); }), c.Message);
  }
  EXPECT_EQ(ErrorOf([] { BinaryToText("x", 1, 7); }), "String Format \"7\" not exists.");
  // Nothing refuses binary input.
  for (auto format : AllFormats) EXPECT_TRUE(FindStringFormat(format)->Accepts("\x00\xFF", 2, false));
}

TEST_F(StringFormatTest, EmptyInputsSizesAndFormatZero) {
  for (auto format : AllFormats) {
    EXPECT_EQ(BinaryToText("", 0, format), "");
    EXPECT_EQ(TextToBinary("", 0, format), "");
    EXPECT_EQ(BinaryToText(nullptr, 5, format), "");
  }
  // Format 0 converts to nothing, without an error.
  EXPECT_EQ(BinaryToText("abc", 3, 0), "");
  EXPECT_EQ(TextToBinary("QUJD", 4, 0), "");
  // Size -1 stops at the first zero; an empty text is then empty bytes before
  // any format is looked up, as with Size 0.
  EXPECT_EQ(BinaryToText("AB\0CD", -1, FormatHEX), "4142");
  EXPECT_EQ(TextToBinary("QUJD\0QUJD", -1, FormatMIME64), "ABC");
  EXPECT_EQ(TextToBinary("", -1, FormatMIME64), "");
  EXPECT_EQ(TextToBinary("", -1, 7), "");
  EXPECT_EQ(TextToBinary("", 0, 7), "");
}

TEST_F(StringFormatTest, DecodersHoldToWhatTheTextCanHold) {
  // Called without the line test, the decoder gives no bytes beyond the text.
  const auto& uu = TStringFormat_UU::StaticClass();
  EXPECT_EQ(uu.FromText("M", 1), "");
  EXPECT_EQ(uu.FromText("M00", 3), "A");
  EXPECT_EQ(ErrorOf([&] { uu.FromText("N", 1); }), "Input is not an valid UU Coding Format.");
  EXPECT_EQ(TStringFormat_MIME64::StaticClass().FromText("=", 1), "");
  // Bytes above 127 are no digits: skipped as any other junk.
  EXPECT_EQ(TStringFormat_MIME64::StaticClass().FromText("QU\xC1JD\xFF\x80", -1), "ABC");
  EXPECT_EQ(TStringFormat_MIME64::StaticClass().FromText("\xC1\xC1QUJD\xC1\xC1", -1), "ABC");
}

// The streaming decoder in pieces of one size, both passes.
std::string DecodedInPieces(const TStringFormat& format, const std::string& text, std::size_t piece) {
  const auto decoder = format.NewDecoder();
  for (std::size_t at = 0; at < text.size(); at += piece) decoder->Scan(text.data() + at, std::min(piece, text.size() - at));
  EXPECT_TRUE(decoder->Accepted() && decoder->Decodes());
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += piece)
    decoder->Decode(text.data() + at, std::min(piece, text.size() - at), out);
  decoder->Finish(out);
  return out;
}

// Pads inside a base-64 text lower the count of bytes to keep wherever the
// pieces end: also after the count has gone below zero in an earlier piece.
TEST_F(StringFormatTest, PadsInsideABase64TextInPieces) {
  std::string groups;
  for (int i = 0; i < 46079; ++i) groups += "QUJD";
  std::string bytes;
  for (int i = 0; i < 46079; ++i) bytes += "ABC";
  const std::vector<std::tuple<std::string, std::size_t, std::string>> cases = {
      {"====Q", 1, std::string("\0\0", 2)},
      {"/++==7==++", 4, "\xFF\xEF\x80\x03\xB0"},
      {"QUJD====QUJD", 8, std::string("ABC\0\0", 5)},
      {groups + "====" + "QUJD", 45 * 4096, bytes + std::string("\0\0", 2)},
  };
  const auto& mime = TStringFormat_MIME64::StaticClass();
  for (const auto& [text, piece, expected] : cases) {
    SCOPED_TRACE(text.substr(0, 12));
    EXPECT_EQ(ToBytes(text, FormatMIME64), expected);
    EXPECT_EQ(DecodedInPieces(mime, text, piece), expected);
  }
}

// Each format codes random data of every length from 0 to 300 and of
// 100 000 bytes into text it accepts and back; so does a piecewise run
// through the streaming decoder, cut at awkward places.
TEST_F(StringFormatTest, RandomDataRoundTripsWholeAndPiecewise) {
  std::mt19937 random(14);
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= 300; ++n) sizes.push_back(n);
  sizes.push_back(100000);
  for (auto number : AllFormats) {
    const TStringFormat& format = *FindStringFormat(number);
    SCOPED_TRACE(format.DisplayName());
    for (auto size : sizes) {
      const std::string data = RandomBytes(random, size);
      const std::string text = ToText(data, number);
      ASSERT_EQ(static_cast<std::int64_t>(text.size()), format.TextSize(static_cast<std::int64_t>(size))) << size;
      ASSERT_EQ(ToBytes(text, number), data) << size;

      auto decoder = format.NewDecoder();
      const std::size_t piece = 1 + random() % 97;
      for (std::size_t at = 0; at < text.size(); at += piece) decoder->Scan(text.data() + at, std::min(piece, text.size() - at));
      ASSERT_TRUE(decoder->Accepted() && decoder->Decodes()) << size;
      std::string out;
      for (std::size_t at = 0; at < text.size(); at += piece) decoder->Decode(text.data() + at, std::min(piece, text.size() - at), out);
      decoder->Finish(out);
      ASSERT_EQ(out, data) << size;
    }
  }
}

// The whole-text decoding (one pass where the text lets it) gives what the
// two passes give, on texts that mix a format's digits with the characters
// its decoder skips, prefix marks, padding and bytes outside its alphabet,
// and refuses exactly the texts the first pass refuses.
TEST_F(StringFormatTest, OnePassDecodingAgreesWithTwoPasses) {
  std::mt19937 random(16);
  for (auto number : {FormatHEX, FormatHEXL, FormatMIME64}) {
    const TStringFormat& format = *FindStringFormat(number);
    SCOPED_TRACE(format.DisplayName());
    const std::string extra = number == FormatMIME64 ? "= \n\r$=,:A" : "X$x \n:-()";
    for (int round = 0; round < 2000; ++round) {
      std::string text = ToText(RandomBytes(random, random() % 40), number);
      for (std::size_t k = random() % 4; k > 0; --k) {
        const std::size_t at = random() % (text.size() + 1);
        const char c = random() % 8 == 0 ? static_cast<char>(random() & 0xFF) : extra[random() % extra.size()];
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
      }
      auto twoPasses = format.NewDecoder();
      twoPasses->Scan(text.data(), text.size());
      std::string expected;
      twoPasses->Decode(text.data(), text.size(), expected);
      twoPasses->Finish(expected);

      auto onePass = format.NewDecoder();
      std::string out;
      onePass->DecodeText(text.data(), text.size(), out, false);
      ASSERT_EQ(out, expected) << text;
      ASSERT_EQ(onePass->Accepted(), twoPasses->Accepted()) << text;
      if (twoPasses->Accepted())
        ASSERT_EQ(ToBytes(text, number), expected) << text;
      else
        ASSERT_NE(ErrorOf([&] { ToBytes(text, number); }), "(no EStringFormat)") << text;
    }
  }
}

// The line test over a text held whole (which takes well-formed lines in one
// step) answers as the test fed one character at a time, and decoding then
// gives the same bytes, on UU and XX texts of many line lengths with
// characters inserted, removed or replaced.
TEST_F(StringFormatTest, LineTestOfWholeTextsAgreesWithCharacterByCharacter) {
  std::mt19937 random(45);
  for (auto number : {FormatUU, FormatXX}) {
    const TStringFormat& format = *FindStringFormat(number);
    SCOPED_TRACE(format.DisplayName());
    const std::string extra = number == FormatUU ? " \n`M-0" : " \n+-h0";
    for (int round = 0; round < 3000; ++round) {
      std::string text = ToText(RandomBytes(random, random() % 200), number);
      for (std::size_t k = random() % 3; k > 0 && !text.empty(); --k) {
        const std::size_t at = random() % text.size();
        const char c = random() % 8 == 0 ? static_cast<char>(random() & 0xFF) : extra[random() % extra.size()];
        switch (random() % 3) {
          case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
          case 1: text.erase(at, 1); break;
          default: text[at] = c; break;
        }
      }
      auto whole = format.NewDecoder();
      whole->Scan(text.data(), text.size());
      auto single = format.NewDecoder();
      for (const char& c : text) single->Scan(&c, 1);
      ASSERT_EQ(whole->Accepted(), single->Accepted()) << text;
      ASSERT_EQ(whole->Decodes(), single->Decodes()) << text;
      if (!whole->Accepted() || !whole->Decodes()) continue;
      std::string out;
      whole->Decode(text.data(), text.size(), out);
      whole->Finish(out);
      ASSERT_EQ(ToBytes(text, number), out) << text;
    }
  }
}

// The hexadecimal and base-64 rules over a text held whole, step by step as
// they are defined, for the decoders (which stream and take shortcuts) to
// meet.
std::string HexByTheRule(const std::string& text) {
  std::string out;
  int nibbles = 0;
  bool marked = false;
  for (const char c : text) {
    const std::size_t v = std::string_view("0123456789abcdef").find(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (c != '\0' && v != std::string_view::npos) {
      if (nibbles % 2 == 0)
        out += static_cast<char>(v << 4);
      else
        out.back() = static_cast<char>(out.back() | static_cast<char>(v));
      ++nibbles;
    } else if (!marked && (c == 'X' || c == 'x' || c == '$')) {
      marked = true;
      out.clear();
      nibbles = 0;
    }
  }
  if (nibbles % 2 != 0) out.pop_back();
  return out;
}

std::string Base64ByTheRule(const std::string& text) {
  const std::string_view digitsAndPad = TStringFormat_MIME64::StaticClass().Alphabet().substr(0, 65);
  std::string d;
  for (const char c : text)
    if (c != '\0' && digitsAndPad.find(c) != std::string_view::npos) d += c;
  while (d.size() % 4 != 0) d += '=';
  std::int64_t r = 3 * static_cast<std::int64_t>(d.size()) / 4;
  std::string out;
  for (std::size_t g = 0; r > 0; g += 4) {
    std::uint32_t number = 0;
    for (std::size_t k = g; k < g + 4; ++k) {
      if (d[k] == '=') --r;
      number = number << 6 | static_cast<std::uint32_t>(d[k] == '=' ? 0 : digitsAndPad.find(d[k]));
    }
    for (std::int64_t k = 0; k < std::min<std::int64_t>(r, 3); ++k) out += static_cast<char>(number >> (16 - 8 * k));
    r -= 3;
  }
  return out;
}

// A text a format may meet: either its own text of random data with a few
// characters inserted, removed or replaced, or characters drawn at random
// from its digits, its marks and pads, its skipped characters and junk
// (bytes outside every alphabet, those above 127 among them).
std::string RandomTextFor(std::mt19937& random, std::int32_t number) {
  const auto& format = *FindStringFormat(number);
  std::string digits, others;
  if (auto* hex = dynamic_cast<const TStringFormat_HEX*>(&format)) {
    const std::size_t count = number == FormatMIME64 ? 64 : 16;
    digits = std::string(hex->Alphabet().substr(0, count)) + (number == FormatMIME64 ? "" : "abcdefABCDEF");
    others = number == FormatMIME64 ? "===== \n\r$-_:" : "Xx$ \n\r:,-{}";
  } else if (auto* uu = dynamic_cast<const TStringFormat_UU*>(&format)) {
    digits = std::string(uu->Alphabet().substr(0, 64));
    others = std::string(uu->Alphabet().substr(64)) + std::string(1, digits[0]) + digits[45] + digits[46];
  } else {
    digits = "ab";
    others = std::string("\0\n", 2);
  }
  // Half the texts hold no junk, so that most of them are accepted.
  const bool junk = random() % 2 == 0;
  auto pick = [&] {
    switch (random() % 8) {
      case 0: return junk ? static_cast<char>(random() & 0xFF) : others[random() % others.size()];
      case 1: case 2: return others[random() % others.size()];
      default: return digits[random() % digits.size()];
    }
  };
  std::string text;
  if (random() % 2 == 0) {
    text = ToText(RandomBytes(random, random() % 100), number);
    for (std::size_t k = random() % 4; k > 0 && !text.empty(); --k) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), pick()); break;
        case 1: text.erase(at, 1); break;
        default: text[at] = pick(); break;
      }
    }
  } else {
    // Short texts meet the edge cases more often: pads that use up the
    // count before the digits end, unfinished groups and lines.
    for (std::size_t k = random() % (random() % 2 == 0 ? 12 : 80); k > 0; --k) text += pick();
  }
  return text;
}

// Hands Text to Feed in pieces of random sizes: empty pieces, single
// characters, a few characters, or large parts of the text.
template <class TFeed>
void InRandomPieces(std::mt19937& random, const std::string& text, TFeed&& feed) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = 0;
    switch (random() % 5) {
      case 0: n = 0; break;
      case 1: n = 1; break;
      case 2: n = 1 + random() % 5; break;
      case 3: n = 1 + random() % 64; break;
      default: n = 1 + random() % text.size(); break;
    }
    n = std::min(n, text.size() - at);
    feed(text.data() + at, n);
    at += n;
  }
}

// What a decoding gives: the bytes, or that it was refused.
struct TDecoded {
  bool Refused = false;
  std::string Bytes;
  bool operator==(const TDecoded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TDecoded& decoded) {
  return out << (decoded.Refused ? std::string("refused") : HexOf(decoded.Bytes));
}

template <class TDecode>
TDecoded DecodedBy(TDecode&& decode) {
  try {
    return {false, decode()};
  } catch (const EStringFormat&) {
    return {true, {}};
  }
}

// The streaming decoder, fed the text in random pieces in both passes, as
// vexo-cli feeds it: refused after the first pass when the format does not
// accept the text or the decoding would raise. With Tested false it decodes
// whatever the first pass found, as FromText does.
TDecoded Streamed(const TStringFormat& format, const std::string& text, std::mt19937& random, bool tested) {
  const auto decoder = format.NewDecoder();
  InRandomPieces(random, text, [&](const char* piece, std::size_t n) { decoder->Scan(piece, n); });
  if (tested && (!decoder->Accepted() || !decoder->Decodes())) return {true, {}};
  return DecodedBy([&] {
    std::string out;
    InRandomPieces(random, text, [&](const char* piece, std::size_t n) { decoder->Decode(piece, n, out); });
    decoder->Finish(out);
    return out;
  });
}

// A sink in memory that checks what a one-pass decoding asks of it.
class TStringSink : public TDecodedSink {
 public:
  void Append(const char* bytes, std::size_t size) override { bytes_.append(bytes, size); }
  void Cut(std::uint64_t size) override {
    EXPECT_LE(size, bytes_.size()) << "a cut only shortens";
    bytes_.resize(std::min<std::size_t>(size, bytes_.size()));
  }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// The one-pass decoder, fed random pieces, as vexo-cli feeds it a pipe. A
// decoder that says it refuses the text part-way must refuse it at the end.
TDecoded StreamedOnce(const TStringFormat& format, const std::string& text, std::mt19937& random, bool tested) {
  const auto decoder = format.NewDecoder();
  TStringSink sink;
  bool refusedEarly = false;
  const TDecoded decoded = DecodedBy([&] {
    InRandomPieces(random, text, [&](const char* piece, std::size_t n) {
      decoder->DecodeOnce(piece, n, sink);
      refusedEarly = refusedEarly || decoder->Refused();
    });
    decoder->FinishOnce(sink);
    return sink.Bytes();
  });
  const bool refused = decoded.Refused || !decoder->Accepted() || !decoder->Decodes();
  EXPECT_TRUE(!refusedEarly || refused) << "refused part-way, accepted at the end";
  if (tested && refused) return {true, {}};
  return decoded;
}

// Whatever the pieces, the streaming decoder gives the bytes of the whole
// text, or refuses exactly the texts the whole-text conversion refuses; the
// hexadecimal and base-64 decodings follow their rules step by step.
TEST_F(StringFormatTest, StreamingDecodingEqualsTheWholeTextInAnyPieces) {
  std::mt19937 random(2024);
  for (auto number : AllFormats) {
    const TStringFormat& format = *FindStringFormat(number);
    SCOPED_TRACE(format.DisplayName());
    for (int round = 0; round < 5000; ++round) {
      const std::string text = RandomTextFor(random, number);
      const TDecoded whole = DecodedBy([&] { return ToBytes(text, number); });
      ASSERT_EQ(Streamed(format, text, random, true), whole) << HexOf(text);
      const TDecoded unTested = DecodedBy([&] { return format.FromText(text.data(), static_cast<std::int64_t>(text.size())); });
      ASSERT_EQ(Streamed(format, text, random, false), unTested) << HexOf(text);
      ASSERT_EQ(StreamedOnce(format, text, random, true), whole) << "in one pass: " << HexOf(text);
      ASSERT_EQ(StreamedOnce(format, text, random, false), unTested) << "in one pass: " << HexOf(text);
      if (number == FormatMIME64) {
        ASSERT_EQ(unTested.Bytes, Base64ByTheRule(text)) << HexOf(text);
      } else if (number == FormatHEX || number == FormatHEXL) {
        ASSERT_EQ(unTested.Bytes, HexByTheRule(text)) << HexOf(text);
      }
    }
  }
}

// Groups code on their own: pieces of whole groups concatenate to the text of the whole.
TEST_F(StringFormatTest, WholeGroupPiecesConcatenate) {
  std::mt19937 random(3);
  const std::string data = RandomBytes(random, 1000);
  for (auto number : AllFormats) {
    const TStringFormat& format = *FindStringFormat(number);
    const auto step = static_cast<std::size_t>(format.GroupSize() * 4);
    std::string pieces;
    for (std::size_t at = 0; at < data.size(); at += step) pieces += format.ToText(data.data() + at, static_cast<std::int64_t>(std::min(step, data.size() - at)));
    EXPECT_EQ(pieces, ToText(data, number)) << format.DisplayName();
  }
}

// Python's codecs, run once over a file of random inputs: per input one
// line each of hexlify, b64encode and b2a_uu (lines of 45 bytes, their line
// feeds removed), given back in hexadecimal.
TEST_F(StringFormatTest, PythonCodecsAgree) {
  if (std::system("python3 -c 'import binascii, base64' 2>/dev/null") != 0) GTEST_SKIP() << "python3 not available";
  testing::TempDir dir;
  std::mt19937 random(2718);
  std::vector<std::string> inputs;
  for (std::size_t n = 0; n <= 300; ++n) inputs.push_back(RandomBytes(random, n));
  inputs.push_back(RandomBytes(random, 100000));
  std::string hexLines;
  for (const auto& in : inputs) hexLines += HexOf(in) + "\n";
  testing::WriteTextFile(dir / "in.txt", hexLines);
  const std::string script =
      "import binascii, base64, sys\n"
      "for line in open(sys.argv[1]):\n"
      "    d = bytes.fromhex(line.strip())\n"
      "    uu = b''.join(binascii.b2a_uu(d[i:i + 45], backtick=True)[:-1] for i in range(0, len(d), 45))\n"
      "    for t in (binascii.hexlify(d).upper(), base64.b64encode(d), uu):\n"
      "        print(t.hex())\n";
  testing::WriteTextFile(dir / "oracle.py", script);
  std::FILE* pipe = ::popen(("python3 " + dir / "oracle.py" + " " + dir / "in.txt").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  ASSERT_EQ(::pclose(pipe), 0);

  std::istringstream lines(output);
  const auto& uuDigits = TStringFormat_UU::StaticClass().Alphabet();
  const auto& xxDigits = TStringFormat_XX::StaticClass().Alphabet();
  for (const auto& in : inputs) {
    std::string hex, b64, uu;
    ASSERT_TRUE(std::getline(lines, hex) && std::getline(lines, b64) && std::getline(lines, uu));
    ASSERT_EQ(ToText(in, FormatHEX), FromHex(hex)) << in.size();
    ASSERT_EQ(ToText(in, FormatMIME64), FromHex(b64)) << in.size();
    const std::string uuText = FromHex(uu);
    ASSERT_EQ(ToText(in, FormatUU), uuText) << in.size();
    // XX is UU with the other alphabet: digit for digit.
    std::string xxText = uuText;
    for (auto& c : xxText) c = xxDigits[uuDigits.find(c)];
    ASSERT_EQ(ToText(in, FormatXX), xxText) << in.size();
    ASSERT_EQ(ToBytes(uuText, FormatUU), in) << in.size();
  }
}

// Counts its runs and adds one to every byte it encodes, takes one off
// every byte it decodes.
class TShift : public TProtection {
 public:
  void BeginProcess(TProcessAction) override { ++runs; }
  void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) override {
    auto* p = static_cast<std::uint8_t*>(buffer);
    if (action == actCalc) return;
    for (std::int64_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(p[i] + (action == actDecode ? -1 : 1));
  }
  int runs = 0;
};

TEST_F(StringFormatTest, ProcessStringCodesTextInAFormat) {
  TShift shift;
  EXPECT_EQ(shift.ProcessString("ABC", actEncode, FormatHEX), "424344");
  EXPECT_EQ(shift.ProcessString("424344", actDecode, FormatHEX), "ABC");
  EXPECT_EQ(shift.ProcessString("ABC", actEncode), "QkNE");  // the default format
  EXPECT_EQ(shift.ProcessString("QkNE", actDecode, -1), "ABC");
  EXPECT_EQ(shift.ProcessString("ABC", actCalc, FormatCopy), "ABC");
  EXPECT_EQ(shift.ProcessString("ABC", actEncode, 0), "");
  EXPECT_EQ(shift.runs, 6);
  // An empty text codes nothing; errors of the formats come through.
  EXPECT_EQ(shift.ProcessString("", actEncode, FormatHEX), "");
  EXPECT_EQ(shift.runs, 6);
  EXPECT_EQ(ErrorOf([&] { shift.ProcessString("4G", actDecode, FormatHEX); }), "Input is not an valid Hexadecimal Format.");
  EXPECT_EQ(ErrorOf([&] { shift.ProcessString("ABC", actEncode, 7); }), "String Format \"7\" not exists.");
}

}  // namespace
}  // namespace vexo

// Pieces of vexo-cli that need no child process: the progress line and the
// way names are shown.
#include <gtest/gtest.h>

#include "cli/digest_lines.h"
#include "cli/progress.h"
#include "cli/roff.h"
#include "cli/shown_names.h"
#include "cli/text_layout.h"

namespace vexo::cli {
namespace {

TEST(ProgressLineTest, FitsTheWidthAndShowsRateAndTimeLeft) {
  const std::string label = "encrypting " + std::string(120, 'n');
  for (const int width : {20, 40, 80, 200}) {
    SCOPED_TRACE(width);
    const std::string known = TProgressBar::Line(label, 25 << 20, 100 << 20, 2.0, width);
    EXPECT_LT(known.size(), static_cast<std::size_t>(width));
    if (width >= 80) {
      EXPECT_NE(known.find(" 25% 25.0 MiB 12.5 MiB/s 0:06 left"), std::string::npos) << known;
      EXPECT_NE(known.find(" [##"), std::string::npos) << known;
    }
    const std::string unknown = TProgressBar::Line(label, 3 << 20, -1, 2.0, width);
    EXPECT_LT(unknown.size(), static_cast<std::size_t>(width));
    if (width >= 40) {
      EXPECT_NE(unknown.find(" 3.0 MiB 1.5 MiB/s"), std::string::npos) << unknown;
    }
  }
  EXPECT_EQ(TProgressBar::Line("x", 10, 10, 1.0, 80).find("left"), std::string::npos);
}

TEST(ShownNameTest, QuotesNamesWithControlCharactersAsTheCoreUtilitiesDo) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain name", "plain name"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\x1b[31mred", "$'\\033''[31mred'"},
      {"it's\t", "'it'\\''s'$'\\t'"},
      {"del\x7f", "'del'$'\\177'"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(ShownName(name), shown);
  EXPECT_EQ(WithShownNames("Cannot open file a\nb: gone", {"a\nb"}), "Cannot open file 'a'$'\\n''b': gone");

  bool escaped = false;
  EXPECT_EQ(DigestLineName("x\\y\nz\r", &escaped), "x\\\\y\\nz\\r");
  EXPECT_TRUE(escaped);
  std::string back;
  ASSERT_TRUE(UnescapeDigestLineName("x\\\\y\\nz\\r", &back));
  EXPECT_EQ(back, "x\\y\nz\r");
  EXPECT_FALSE(UnescapeDigestLineName("bad\\q", &back));
}

bool IsHex(std::string_view digest) {
  return digest.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// The lines "hash" writes, and those md5sum reads: its two forms with a
// blank or a tab, BSD's single blank, the BSD form of the class's tag;
// ignored lines and improper ones.
TEST(DigestLineTest, ReadsTheFormsOfDigestListsAsMd5sumDoes) {
  using TKind = TDigestListReader::TLineKind;
  struct TCase {
    std::string Line;
    TKind Kind;
    std::string Tag, Digest, FileName;
  };
  const std::vector<TCase> cases = {
      {"00ff  name", TKind::Parsed, "", "00ff", "name"},
      {"00ff *name", TKind::Parsed, "", "00ff", "name"},
      {"00FF  name\r", TKind::Parsed, "", "00FF", "name"},
      {"00ff  two  blanks ", TKind::Parsed, "", "00ff", "two  blanks "},
      {"\\00ff  a\\nb\\\\c", TKind::Parsed, "", "00ff", "a\nb\\c"},
      {"00ff\t*name", TKind::Parsed, "", "00ff", "name"},
      {"00ff\tname", TKind::Parsed, "", "00ff", "name"},
      {"00ff name", TKind::Parsed, "", "00ff", "name"},
      {" \t00ff  name", TKind::Parsed, "", "00ff", "name"},
      {"00ff  ", TKind::Parsed, "", "00ff", " "},
      {"00ff *\r", TKind::Parsed, "", "00ff", "*"},
      {"MD5 (name) = 00ff", TKind::Parsed, "MD5", "00ff", "name"},
      {"MD5(a (b) c)=00ff\r", TKind::Parsed, "MD5", "00ff", "a (b) c"},
      {"MD5 (x) =\t00ff", TKind::Parsed, "MD5", "00ff", "x"},
      {"\\MD5 (a\\\\b) = 00ff", TKind::Parsed, "MD5", "00ff", "a\\b"},
      {"", TKind::Ignored, "", "", ""},
      {"\r", TKind::Ignored, "", "", ""},
      {"#00ff  name", TKind::Ignored, "", "", ""},
      {"   ", TKind::Improper, "", "", ""},
      {"00ff ", TKind::Improper, "", "", ""},
      {"00ff", TKind::Improper, "", "", ""},
      {"0ff  name", TKind::Improper, "", "", ""},
      {"  name", TKind::Improper, "", "", ""},
      {"\\00ff  bad\\q", TKind::Improper, "", "", ""},
      {"MD5 () = 00ff", TKind::Improper, "", "", ""},
      {"MD5 (x) = 00ff ", TKind::Improper, "", "", ""},
      {"MD5 (x) 00ff", TKind::Improper, "", "", ""},
      {"md5 (x) = 00ff", TKind::Improper, "", "", ""},
      {"SHA1 (x) = 00ff", TKind::Improper, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    TDigestListReader reader("MD5", 4, false, IsHex);
    TDigestLine parsed;
    EXPECT_EQ(reader.Read(c.Line, &parsed), c.Kind);
    if (c.Kind != TKind::Parsed) continue;
    EXPECT_EQ(parsed.Tag, c.Tag);
    EXPECT_EQ(parsed.Digest, c.Digest);
    EXPECT_EQ(parsed.FileName, c.FileName);
  }
}

// A list keeps to the separator its first line used, so that a name that
// begins with a blank is never cut; "-" in a list read from standard input
// would read the list again.
TEST(DigestLineTest, ListsKeepToOneFormAndStandardInputIsNoListedFile) {
  using TKind = TDigestListReader::TLineKind;
  TDigestLine parsed;
  TDigestListReader two("MD5", 4);
  EXPECT_EQ(two.Read("00ff  a", &parsed), TKind::Parsed);
  EXPECT_EQ(two.Read("00ff b", &parsed), TKind::Improper);
  EXPECT_EQ(two.Read("MD5 (c) = 00ff", &parsed), TKind::Parsed);
  TDigestListReader one("MD5", 4, false, IsHex);
  EXPECT_EQ(one.Read("SHA1 (x) = 00ff", &parsed), TKind::Improper);  // says nothing of the form
  EXPECT_EQ(one.Read("00ff a", &parsed), TKind::Parsed);
  ASSERT_EQ(one.Read("00ff  b", &parsed), TKind::Parsed);
  EXPECT_EQ(parsed.FileName, " b");

  TDigestListReader fromStdin("MD5", 4, true);
  EXPECT_EQ(fromStdin.Read("00ff  -", &parsed), TKind::Improper);
  EXPECT_EQ(fromStdin.Read("MD5 (-) = 00ff", &parsed), TKind::Improper);
  EXPECT_EQ(TDigestListReader("MD5", 4).Read("00ff  -", &parsed), TKind::Parsed);
  // UU digits hold ")" and "=": the digest's length tells where the name ends.
  ASSERT_EQ(TDigestListReader("MD5", 4).Read("MD5 (x) = 0)=)", &parsed), TKind::Parsed);
  EXPECT_EQ(parsed.FileName, "x");
  EXPECT_EQ(parsed.Digest, "0)=)");
}

TEST(DigestLineTest, WritesBothFormsAndGuessesOtherClassesLines) {
  EXPECT_EQ(DigestLine("", "00ff", "a\nb"), "\\00ff  a\\nb");
  EXPECT_EQ(DigestLine("MD5", "00ff", "a\\b"), "\\MD5 (a\\\\b) = 00ff");
  EXPECT_EQ(DigestLine("SHA1", "00ff", "x (1)"), "SHA1 (x (1)) = 00ff");

  const TDigestLine tagged = GuessDigestLine("SHA1 (abc) = 0123\r");
  EXPECT_EQ(tagged.Tag, "SHA1");
  EXPECT_EQ(tagged.Digest, "0123");
  const TDigestLine plain = GuessDigestLine("0123456  x");
  EXPECT_EQ(plain.Tag, "");
  EXPECT_EQ(plain.Digest, "0123456");
  EXPECT_EQ(GuessDigestLine("garbage").Digest, "");
}

// The layout of a help page becomes the man macros: headings, filled
// paragraphs, .TP entries of both kinds, literal synopses, SEE ALSO.
TEST(RoffTest, TurnsTheHelpLayoutIntoManMacros) {
  const std::string page =
      "NAME\n    tool - does things\n\n"
      "SYNOPSIS\n    tool [-x] FILE\n      'more\n\n"
      "OPTIONS\n    -x, --example NAME\n        Text of x,\n        more text.\n\n        Second paragraph.\n"
      "    --plain\n        Plain \\ `quoted'.\n\n    .After the list.\n\n"
      "EXIT STATUS\n    0   success\n    130, 143\n        interrupted\n\n"
      "SEE ALSO\n    a(1), b(5)\n";
  EXPECT_EQ(HelpPageToRoff(page, ".SH"),
            ".SH NAME\ntool \\- does things\n"
            ".SH SYNOPSIS\n.nf\ntool [\\-x] FILE\n  \\(aqmore\n.fi\n"
            ".SH OPTIONS\n.TP\n\\fB\\-x\\fR, \\fB\\-\\-example\\fR \\fINAME\\fR\nText of x,\nmore text.\n.IP\nSecond paragraph.\n"
            ".TP\n\\fB\\-\\-plain\\fR\nPlain \\e \\(gaquoted\\(aq.\n.PP\n\\&.After the list.\n"
            ".SH \"EXIT STATUS\"\n.TP\n0\nsuccess\n.TP\n130, 143\ninterrupted\n"
            ".SH \"SEE ALSO\"\n.BR a (1),\n.BR b (5)\n");
  EXPECT_EQ(RoffText("a well-known -option and --long"), "a well-known \\-option and \\-\\-long");
}

// Lines of N columns, each ended; an empty text is one empty line, and a
// text that fills its last line gets no empty line after it.
TEST(TextLayoutTest, WrapsAndFrames) {
  struct TCase {
    std::uint64_t Columns;
    std::vector<std::string> Pieces;
    std::string Text;
  };
  const std::vector<TCase> cases = {
      {0, {"abc", "def"}, "abcdef\n"}, {0, {}, "\n"},           {4, {}, "\n"},
      {4, {"abc", "def"}, "abcd\nef\n"}, {3, {"abc", "def"}, "abc\ndef\n"}, {1, {"ab"}, "a\nb\n"},
  };
  for (const auto& c : cases) {
    TLineWrapper wrapper(c.Columns);
    std::string out;
    for (const auto& piece : c.Pieces) wrapper.Put(piece, out);
    wrapper.End(out);
    EXPECT_EQ(out, c.Text) << c.Columns;
  }
  EXPECT_EQ(BeginLine("/some/dir/report.pdf", 0100640), "begin 640 report.pdf\n");
  EXPECT_EQ(BeginLine("-", 0644), "begin 644 -\n");
  EXPECT_EQ(BeginLine("a\nb\x7f", 0755), "begin 755 a?b?\n");
  EXPECT_EQ(EndLines(TStringFormat_UU::StaticClass()), "`\nend\n");
  EXPECT_EQ(EndLines(TStringFormat_XX::StaticClass()), "+\nend\n");
}

// What the decoder gets of a UU text, however the text is cut into pieces:
// the framework's text without line ends, or the lines of a frame, made
// whole and with uuencode's blanks as the digit 0.
TEST(TextLayoutTest, UuFramesAndLineEndsGoBeforeTheDecoder) {
  struct TCase {
    std::string Text, Seen;
    bool IgnoreGarbage = false;
  };
  const std::vector<TCase> cases = {
      {"#0V%T\n#0V%T\r\n", "#0V%T#0V%T"},
      {"beg", "beg"},
      {"begin 644 x\n#0V%T\n`\nend\n", "#0V%T"},
      {"begin 644 x\r\n#0V%T\r\n`\r\nend\r\n\n \n", "#0V%T"},
      {"begin 600 x\n\"86\n \nend", "\"86``"},
      {"begin 600 x\n#0 %T extra\n\nend \n", "#0`%T"},
      {"begin 600 x\n#0V%~T\n`\nend\n", "#0V%T", true},
      {"#0V%T~\n", "#0V%T", true},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, c.Text.size()}) {
      SCOPED_TRACE(c.Text + " in pieces of " + std::to_string(piece));
      const auto filter = NewTextFilter(TStringFormat_UU::StaticClass(), c.IgnoreGarbage);
      ASSERT_NE(filter, nullptr);
      std::string seen;
      for (std::size_t at = 0; at < c.Text.size(); at += piece)
        filter->Apply(c.Text.data() + at, std::min(piece, c.Text.size() - at), seen);
      filter->End(seen);
      EXPECT_EQ(seen, c.Seen);
    }
  }
  for (const std::string bad : {"begin 644 x\n#0V%T\n", "begin 644 x\n#0V%T\n`\nend\nmore\n", "begin 644\n`\nend\n",
                                "begin 644 x\nN\n`\nend\n", "begin 644 x\n#0V%~T\n`\nend\n", "begin 644 x\n`\nnot end\n"}) {
    SCOPED_TRACE(bad);
    const auto filter = NewTextFilter(TStringFormat_UU::StaticClass(), false);
    std::string seen;
    EXPECT_THROW(
        {
          filter->Apply(bad.data(), bad.size(), seen);
          filter->End(seen);
        },
        EStringFormat);
  }
  // Hexadecimal goes to the decoder as it is, unless garbage is to go.
  EXPECT_EQ(NewTextFilter(TStringFormat_HEX::StaticClass(), false), nullptr);
}

}  // namespace
}  // namespace vexo::cli

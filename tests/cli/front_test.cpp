// Pieces of vexo-cli that need no child process: the progress line and the
// way names are shown.
#include <gtest/gtest.h>

#include "cli/names.h"
#include "cli/progress.h"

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

}  // namespace
}  // namespace vexo::cli

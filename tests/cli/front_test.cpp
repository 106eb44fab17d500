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

// The lines "hash" writes, and those other tools write, are taken; a line
// without a name or without the two separating characters is not.
TEST(DigestLineTest, ReadsTheFormsOfDigestLists) {
  struct TCase {
    std::string Line;
    bool Taken;
    std::string Digest, FileName;
  };
  const std::vector<TCase> cases = {
      {"00ff  name", true, "00ff", "name"},
      {"00ff *name", true, "00ff", "name"},
      {"00FF  name\r", true, "00FF", "name"},
      {"00ff  two  blanks ", true, "00ff", "two  blanks "},
      {"\\00ff  a\\nb\\\\c", true, "00ff", "a\nb\\c"},
      {"00ff  ", false, "", ""},
      {"00ff  \r", false, "", ""},
      {"00ff *", false, "", ""},
      {"00ff name", false, "", ""},
      {"00ff\tname", false, "", ""},
      {"  name", false, "", ""},
      {"", false, "", ""},
      {"\\00ff  bad\\q", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    TDigestLine parsed;
    EXPECT_EQ(ParseDigestLine(c.Line, &parsed), c.Taken);
    if (!c.Taken) continue;
    EXPECT_EQ(parsed.Digest, c.Digest);
    EXPECT_EQ(parsed.FileName, c.FileName);
  }
}

}  // namespace
}  // namespace vexo::cli

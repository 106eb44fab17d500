// File coding: destinations, in-place coding by file identity, and failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "protection/protection.h"
#include "support/coding.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

using testing::Pattern;
using testing::ReadFile;
using testing::TempDir;
using testing::TRecorder;
using testing::WriteFile;

// Gives each test its own directory, a recorder with an empty chunk list and 10000 bytes of data,
// which are cut into chunks of 4096, 4096 and 1808.
class FileCoding : public ::testing::Test {
 protected:
  TempDir dir;
  TRef<TRecorder> coder = MakeRef<TRecorder>("r");
  std::vector<std::uint8_t> data = Pattern(10000);
};

TEST_F(FileCoding, ReplacesAnExistingDestinationWithExactlyTheSourceLength) {
  WriteFile(dir / "in", data);
  // Three times as long as the source, so any old bytes left behind the new content would make the
  // comparison fail.
  WriteFile(dir / "out", Pattern(30000, 9));
  coder->ProcessFile(dir / "in", dir / "out", actEncode);
  EXPECT_EQ(ReadFile(dir / "out"), Shifted(data, 1));
  EXPECT_EQ(ReadFile(dir / "in"), data);
  coder->ProcessFile(dir / "out", dir / "back", actDecode);
  EXPECT_EQ(ReadFile(dir / "back"), data);
}

// Besides the links and the dotted path, an empty destination and one of blanks only also stand
// for the source file. Each pass codes the result of the one before, so the expected shift grows
// by one per name and ends at 6.
TEST_F(FileCoding, SameFileByAnyNameIsCodedInPlace) {
  WriteFile(dir / "f", data);
  std::filesystem::create_symlink(dir / "f", dir / "link");
  std::filesystem::create_hard_link(dir / "f", dir / "hard");
  // Joining paths does not remove the dot, so this name differs as text while it leads to the same
  // file.
  const std::string dotted = (dir.path() / "." / "f").string();
  int shift = 0;
  for (const std::string& dest : {dir / "f", std::string(""), std::string(" \t"), dotted, dir / "link", dir / "hard"}) {
    coder->ProcessFile(dir / "f", dest, actEncode);
    ++shift;
    ASSERT_EQ(ReadFile(dir / "f"), Shifted(data, shift)) << "destination '" << dest << "'";
  }
  EXPECT_EQ(std::filesystem::file_size(dir / "f"), data.size());
}

// Needs a file system that tells upper and lower case apart, as is usual on Linux.
TEST_F(FileCoding, NamesDifferingInCaseAreTwoFiles) {
  WriteFile(dir / "name", data);
  coder->ProcessFile(dir / "name", dir / "NAME", actEncode);
  EXPECT_EQ(ReadFile(dir / "name"), data);
  EXPECT_EQ(ReadFile(dir / "NAME"), Shifted(data, 1));
}

TEST_F(FileCoding, CalcOpensOnlyTheSourceAndWritesNothing) {
  WriteFile(dir / "in", data);
  ::chmod((dir / "in").c_str(), 0444);
  coder->ProcessFile(dir / "in", "", actCalc);
  coder->ProcessFile(dir / "in", dir / "out", actCalc);
  // Two runs of three chunks each: the source is read in full whether the destination is empty or
  // named.
  EXPECT_EQ(coder->chunks, (std::vector<std::int64_t>{4096, 4096, 1808, 4096, 4096, 1808}));
  EXPECT_EQ(ReadFile(dir / "in"), data);
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST_F(FileCoding, EmptySourceGivesEmptyDestination) {
  WriteFile(dir / "in", {});
  // Old content makes sure that a run without any chunk still empties the destination.
  WriteFile(dir / "out", data);
  coder->ProcessFile(dir / "in", dir / "out", actEncode);
  EXPECT_EQ(std::filesystem::file_size(dir / "out"), 0u);
}

TEST_F(FileCoding, OpeningFailuresNameTheFileAndTheReason) {
  WriteFile(dir / "in", data);
  std::filesystem::create_directory(dir / "sub");
  EXPECT_EQ(MessageOf([&] { coder->ProcessFile(dir / "missing", dir / "out", actEncode); }),
            "Cannot open file " + (dir / "missing") + ": No such file or directory");
  // The source has to be opened before the destination is created, or a mistyped source name would
  // leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  EXPECT_EQ(MessageOf([&] { coder->ProcessFile(dir / "sub", dir / "out", actEncode); }),
            "Cannot open file " + (dir / "sub") + ": Is a directory");
  EXPECT_EQ(MessageOf([&] { coder->ProcessFile(dir / "in", dir / "sub", actEncode); }),
            "Cannot create file " + (dir / "sub") + ": Is a directory");
  EXPECT_EQ(MessageOf([&] { coder->ProcessFile(dir / "in", dir / "nodir/out", actEncode); }),
            "Cannot create file " + (dir / "nodir/out") + ": No such file or directory");
  EXPECT_EQ(ReadFile(dir / "in"), data);
}

TEST_F(FileCoding, AFullDeviceIsAnErrorThatSaysHowMuchWasWritten) {
  WriteFile(dir / "in", data);
  // On Linux each write to this device fails for lack of space, so the count in the message is 0.
  EXPECT_EQ(MessageOf([&] { coder->ProcessFile(dir / "in", "/dev/full", actEncode); }),
            "Cannot write file /dev/full: No space left on device; 0 bytes were written to /dev/full");
}

TEST_F(FileCoding, AReadOnlyDestinationIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write read-only files";
  WriteFile(dir / "in", data);
  WriteFile(dir / "out", {});
  ::chmod((dir / "out").c_str(), 0444);
  EXPECT_NE(MessageOf([&] { coder->ProcessFile(dir / "in", dir / "out", actEncode); }).find("Cannot create file"),
            std::string::npos);
}

TEST_F(FileCoding, AFailedRunLeavesTheDestinationAsItWasAndNoTemporary) {
  WriteFile(dir / "in", data);
  const auto old = Pattern(30000, 9);
  WriteFile(dir / "out", old);
  auto failing = MakeRef<TRecorder>("f");
  failing->FailOnChunk = true;
  // The same failure is tried against an existing destination, a new one and the source itself;
  // each must end as if the run had not happened.
  EXPECT_THROW(failing->ProcessFile(dir / "in", dir / "out", actEncode), EProtection);
  EXPECT_EQ(ReadFile(dir / "out"), old);
  EXPECT_THROW(failing->ProcessFile(dir / "in", dir / "new", actEncode), EProtection);
  EXPECT_FALSE(std::filesystem::exists(dir / "new"));
  EXPECT_THROW(failing->ProcessFile(dir / "in", dir / "in", actEncode), EProtection);
  EXPECT_EQ(ReadFile(dir / "in"), data);
  // The listing would also show a temporary file under whatever name it was given.
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"in", "out"}));
}

TEST_F(FileCoding, ASourcePast2GiBIsReadToItsLastByte) {
  const std::int64_t size = (std::int64_t{1} << 31) + 3;
  {
    const int fd = ::open((dir / "big").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Extends the file without writing its content, so on most file systems it takes up hardly any
    // space. Only the last three bytes are really written.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ASSERT_EQ(::pwrite(fd, "xyz", 3, size - 3), 3);
    ::close(fd);
  }
  std::int64_t total = 0, maximal = 0;
  TProgressScope scope([&](TObject*, std::int64_t current, std::int64_t max) {
    // Skips the closing report, whose maximal value is 0, so both variables keep the figures of
    // the last chunk.
    if (max) maximal = max, total = current;
  });
  coder->ProcessFile(dir / "big", "", actCalc);
  EXPECT_EQ(maximal, size);
  EXPECT_EQ(total, size);
  // The size is 524288 full chunks and 3 bytes, so a short last chunk shows that the end was
  // reached.
  EXPECT_EQ(coder->chunks.back(), 3);
}

TEST(MemoryStreamTest, ReadsWritesAndResizes) {
  TMemoryStream s;
  s.Write("abcdef", 6);
  EXPECT_EQ(s.Position(), 6);
  s.SetPosition(2);
  char buf[8] = {};
  // Asks for more than is left: from position 2 of 6 there are four bytes. The buffer starts out
  // zeroed, which ends the text for the comparison below.
  EXPECT_EQ(s.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "cdef");
  EXPECT_EQ(s.Read(buf, 8), 0);
  s.SetSize(3);
  // The position was 6 and must be pulled back to the new end when the stream shrinks.
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.Size(), 3);
}

}  // namespace
}  // namespace vexo

// vexo-cli beside the tools whose conventions it keeps: its digest lists
// against md5sum and sha1sum of the GNU core utilities (the lists each
// writes, the other reads; a mixed list gets the same verdict), its text
// coding against base64 and sharutils' uuencode and uudecode, and its
// digests of many files on many threads against one thread and md5sum.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "hash/hash_registry.h"
#include "managers/frameworks.h"
#include "protection/string_format.h"
#include "support/temp_dir.h"

namespace vexo::testing {
namespace {

const std::string CliPath = VEXO_CLI_PATH;
using Bytes = std::vector<std::uint8_t>;

bool Installed(const std::string& tool) {
  return RunChild("/bin/sh", {"-c", "command -v \"$1\" >/dev/null", "sh", tool}).ExitCode == 0;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ConventionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { frameworks_ = std::make_unique<TFrameworks>(); }
  static void TearDownTestSuite() { frameworks_.reset(); }

  // A shell command line run in the test's folder; "$CLI" is vexo-cli, and
  // the operands are $1, $2, ...
  TChildResult Sh(const std::string& script, const std::vector<std::string>& operands = {}, std::string stdinFile = {}) {
    std::vector<std::string> args = {"-c", "CLI=\"$0\"; " + script, CliPath};
    args.insert(args.end(), operands.begin(), operands.end());
    TChildSetup setup;
    setup.Directory = dir_.path().string();
    if (!stdinFile.empty()) setup.StdinFile = std::move(stdinFile);
    return RunChild("/bin/sh", args, setup);
  }

  void Write(const std::string& name, const std::string& text) { WriteFile(dir_ / name, Bytes(text.begin(), text.end())); }

  TempDir dir_;

 private:
  static inline std::unique_ptr<TFrameworks> frameworks_;
};

// Names with blanks (a leading one too), a backslash, a line feed and
// parentheses, in the lists md5sum and sha1sum write, plain and with --tag:
// vexo-cli writes the same lists byte for byte, each tool checks the
// other's, and the verdicts read alike.
TEST_F(ConventionsTest, DigestListsAreThoseOfMd5sumAndSha1sum) {
  for (const std::string tool : {"md5sum", "sha1sum"})
    if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::vector<std::string> names = {"abc", "two words", " lead", "back\\slash", "new\nline", "(paren) = x", "empty"};
  for (std::size_t i = 0; i < names.size(); ++i) Write(names[i], i + 1 == names.size() ? "" : "content " + names[i]);
  for (const auto& [tool, algorithm] : std::vector<std::pair<std::string, std::string>>{
           {"md5sum", "Message Digest 5"}, {"sha1sum", "Secure Hash Algorithm 1"}}) {
    for (const std::string tag : {"", "--tag"}) {
      SCOPED_TRACE(tool + " " + tag);
      const auto theirs = Sh(tool + " " + tag + " \"$@\" > theirs", names);
      ASSERT_EQ(theirs.ExitCode, 0) << theirs.Err;
      std::vector<std::string> operands = {algorithm};
      operands.insert(operands.end(), names.begin(), names.end());
      const auto ours = Sh("a=$1; shift; \"$CLI\" hash -a \"$a\" " + tag + " \"$@\" > ours", operands);
      ASSERT_EQ(ours.ExitCode, 0) << ours.Err;
      EXPECT_EQ(Text(ReadFile(dir_ / "ours")), Text(ReadFile(dir_ / "theirs")));

      const auto weCheck = Sh("\"$CLI\" hash -a \"$1\" -c theirs", {algorithm});
      const auto theyCheck = Sh(tool + " -c ours");
      EXPECT_EQ(weCheck.ExitCode, 0) << weCheck.Out << weCheck.Err;
      EXPECT_EQ(theyCheck.ExitCode, 0) << theyCheck.Out << theyCheck.Err;
      // md5sum escapes the name with the line feed in its verdict too; the
      // other verdicts are the same lines.
      EXPECT_EQ(std::count(weCheck.Out.begin(), weCheck.Out.end(), '\n'), static_cast<long>(names.size()));
      EXPECT_NE(weCheck.Out.find("two words: OK\n lead: OK\n"), std::string::npos) << weCheck.Out;
      EXPECT_NE(theyCheck.Out.find("(paren) = x: OK\n"), std::string::npos) << theyCheck.Out;
    }
  }
}

// One list of every form and fault, checked by md5sum -c and vexo-cli with
// each of the options: the same exit status, the same lines on standard
// output, and with --warn the same improper lines named.
TEST_F(ConventionsTest, HashCheckGivesMd5sumsVerdicts) {
  if (!Installed("md5sum")) GTEST_SKIP() << "md5sum is not installed";
  Write("abc", "abc");
  Write("b c", "bc");
  const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";  // of "abc"
  const std::string lists[] = {
      // The forms md5sum reads, ignored lines, improper ones, a mismatch and a missing file.
      "# a comment\n\r\n  " + md5 + "  abc\n\t" + md5 + " *abc\n" + md5 + "\t*abc\n" + md5 + " \tabc\n" +
          "MD5 (abc)= " + md5 + "\nMD5(abc) = " + md5 + "\nMD5 (abc) =" + md5 + "\nmd5 (abc) = " + md5 +
          "\nSHA1 (abc) = " + md5 + "\n" + md5 + " abc \n   \n" + "00" + md5.substr(2) + "  abc\n" + md5 +
          "  missing\nMD5 (b c) = " + md5 + "\nMD5 (abc) = 0x" + md5 + "\n",
      // BSD's single blank, kept to once begun.
      md5 + " abc\n" + md5 + "\tabc\n" + md5 + " missing\n",
      // Nothing but missing files.
      md5 + "  missing\n",
      // Nothing proper.
      "x\n\n" + md5 + "\n",
      // Every file matches, one line is improper (which --strict fails).
      md5 + "  abc\nnot a line\n",
  };
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"--quiet"}, {"--status"}, {"--strict"}, {"--warn"}, {"-w"}, {"--ignore-missing"},
      {"--warn", "--status"}, {"--status", "--warn"}, {"--quiet", "--ignore-missing", "--strict"}};
  const std::regex warned(R"(: (\d+): improperly formatted)");
  for (std::size_t k = 0; k < std::size(lists); ++k) {
    Write("list", lists[k]);
    for (const auto& options : optionSets) {
      std::string joined;
      for (const auto& option : options) joined += " " + option;
      SCOPED_TRACE("list " + std::to_string(k) + joined);
      const auto theirs = Sh("md5sum -c" + joined + " list");
      const auto ours = Sh("\"$CLI\" hash -a md5 -c" + joined + " list");
      EXPECT_EQ(ours.ExitCode, theirs.ExitCode) << ours.Err;
      EXPECT_EQ(ours.Out, theirs.Out) << ours.Err;
      std::vector<std::string> theirLines, ourLines;
      for (std::sregex_iterator it(theirs.Err.begin(), theirs.Err.end(), warned), end; it != end; ++it)
        theirLines.push_back((*it)[1]);
      for (std::sregex_iterator it(ours.Err.begin(), ours.Err.end(), warned), end; it != end; ++it)
        ourLines.push_back((*it)[1]);
      EXPECT_EQ(ourLines, theirLines) << ours.Err;
      EXPECT_EQ(ours.Err.empty(), theirs.Err.empty()) << ours.Err << "\n---\n" << theirs.Err;
    }
    // The list from standard input: a listed "-" would read the list again.
    const auto theirs = Sh("md5sum -c < list");
    const auto ours = Sh("\"$CLI\" hash -a md5 -c < list");
    EXPECT_EQ(ours.ExitCode, theirs.ExitCode);
    EXPECT_EQ(ours.Out, theirs.Out);
  }
  Write("list", md5 + "  -\n");
  EXPECT_EQ(Sh("\"$CLI\" hash -a md5 -c < list").Err,
            "vexo-cli: standard input: No properly formatted digest lines found\n");
}

// A list that has no line for the class names the list and the -a to try:
// by the tag of its BSD lines, or by the length of its digests. The other
// lists are still checked.
TEST_F(ConventionsTest, ListsWithoutProperLinesNameTheListAndTheClassToTry) {
  Write("abc", "abc");
  Write("sha1.list", "a9993e364706816aba3e25717850c26c9cd0d89d  abc\n");
  Write("md5.tagged", "MD5 (abc) = 900150983cd24fb0d6963f7d28e17f72\n");
  Write("other.tagged", "SHA256 (abc) = ba7816bf\n");
  Write("good.list", "900150983cd24fb0d6963f7d28e17f72  abc\n");
  struct TCase {
    std::string Algorithm, List, Hint;
  };
  const std::vector<TCase> cases = {
      {"RipeMD256", "sha1.list",
       "; digests of that length: try -a \"Secure Hash Algorithm\", \"Secure Hash Algorithm 1\", \"Ripe Message Digest "
       "160\", \"Haval-160\" or \"Sapphire II-160\""},
      {"RipeMD256", "md5.tagged", "; the lines are tagged MD5: try -a \"Message Digest 5\""},
      {"md5", "other.tagged", ""},
      {"Tiger", "good.list",
       "; digests of that length: try -a \"Message Digest 4\", \"Message Digest 5\", \"Ripe Message Digest 128\", "
       "\"Haval-128\", \"Sapphire II-128\" or \"Square\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.List);
    const auto run = Sh("\"$CLI\" hash -a \"$1\" -c \"$2\"", {c.Algorithm, c.List});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "vexo-cli: " + c.List + ": No properly formatted digest lines found" + c.Hint + "\n");
  }
  const auto mixed = Sh("\"$CLI\" hash -a md5 -c sha1.list good.list");
  EXPECT_EQ(mixed.ExitCode, 1);
  EXPECT_EQ(mixed.Out, "abc: OK\n");
  EXPECT_NE(mixed.Err.find("sha1.list: No properly formatted"), std::string::npos) << mixed.Err;
}

// Lists in the other text formats check by the digest's text in that
// format, in both forms: UU digits hold ")" and "=", which the BSD form's
// name must not swallow. A raw digest is written whole, zero bytes and all.
TEST_F(ConventionsTest, ListsInEveryTextFormatCheck) {
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) {
    char name[16];  // GCC 12 warns falsely on "f" + std::to_string(i)
    std::snprintf(name, sizeof name, "f%02d", i);
    names.emplace_back(name);
    Write(names.back(), std::string(static_cast<std::size_t>(i) * 7, 'x'));
  }
  for (const std::string format : {"hex", "HEX", "base64", "uu", "xx"})
    for (const std::string tag : {"", "--tag"}) {
      SCOPED_TRACE(format + " " + tag);
      ASSERT_EQ(Sh("\"$CLI\" hash -a md5 -f " + format + " " + tag + " \"$@\" > list", names).ExitCode, 0);
      const auto checked = Sh("\"$CLI\" hash -a md5 -f " + format + " -c list");
      EXPECT_EQ(checked.ExitCode, 0) << checked.Err;
      EXPECT_EQ(std::count(checked.Out.begin(), checked.Out.end(), '\n'), 30);
      EXPECT_EQ(checked.Out.find("FAILED"), std::string::npos) << checked.Out;
    }
  // A digest with a zero byte in it, written raw.
  const THashClass* md5 = HashRegistry().FindClass("MD5");
  ASSERT_NE(md5, nullptr);
  std::string input, digest;
  for (int i = 0; digest.find('\0') == std::string::npos; ++i) {
    input = std::to_string(i);
    digest = md5->StringDigest(input, nullptr, 1);
  }
  Write("zero", input);
  EXPECT_EQ(Sh("\"$CLI\" hash -a md5 -f raw zero").Out, digest + "  zero\n");
}

// Many files of many sizes, a missing one and standard input several
// times: every thread count prints what one thread prints, in operand order,
// and what md5sum prints; the first "-" reads standard input whole, the
// ones after it get what it left, nothing.
TEST_F(ConventionsTest, HashesManyFilesOnThreadsInOperandOrder) {
  std::vector<std::string> operands;
  for (int i = 0; i < 48; ++i) {
    operands.push_back("file" + std::to_string(i));
    WriteFile(dir_ / operands.back(), Pattern(static_cast<std::size_t>((i * 7919) % 300000), static_cast<std::uint32_t>(i)));
    if (i == 20) operands.push_back("missing");
    if (i == 30) operands.insert(operands.end(), 8, "-");
  }
  WriteFile(dir_ / "stdin", Pattern(std::size_t{4} << 20, 99));
  const auto serial = Sh("\"$CLI\" hash -a md5 -j 1 \"$@\"", operands, dir_ / "stdin");
  EXPECT_EQ(serial.ExitCode, 1);
  EXPECT_EQ(std::count(serial.Err.begin(), serial.Err.end(), '\n'), 1) << serial.Err;
  EXPECT_NE(serial.Err.find("missing"), std::string::npos) << serial.Err;
  for (const std::string jobs : {"2", "8", "64"}) {
    const auto parallel = Sh("\"$CLI\" hash -a md5 --jobs=" + jobs + " \"$@\"", operands, dir_ / "stdin");
    EXPECT_EQ(parallel.ExitCode, 1);
    EXPECT_EQ(parallel.Out, serial.Out) << "-j " << jobs;
    EXPECT_EQ(parallel.Err, serial.Err) << "-j " << jobs;
  }
  EXPECT_NE(serial.Out.find("d41d8cd98f00b204e9800998ecf8427e  -\n"), std::string::npos) << serial.Out;
  if (Installed("md5sum")) {
    EXPECT_EQ(Sh("md5sum \"$@\" 2>/dev/null", operands, dir_ / "stdin").Out, serial.Out);
  }
}

// -r walks folders depth first in the order of the names' bytes, follows
// none of the links inside them (a named link is followed) and skips what
// is neither a file nor a folder, with a note each; the lines are md5sum's.
TEST_F(ConventionsTest, HashWalksFoldersInAStableOrder) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_ / "tree/b/deep");
  fs::create_directories(dir_ / "other");
  for (const std::string name : {"tree/a.txt", "tree/b/deep/x", "tree/b/y", "tree/c", "tree/B", "other/o"}) Write(name, name);
  fs::create_symlink("../other", dir_ / "tree/link-to-folder");
  fs::create_symlink("c", dir_ / "tree/link-to-file");
  fs::create_directory_symlink("tree", dir_ / "named-link");
  ASSERT_EQ(::mkfifo((dir_ / "tree/fifo").c_str(), 0600), 0);
  const std::vector<std::string> files = {"tree/B", "tree/a.txt", "tree/b/deep/x", "tree/b/y", "tree/c"};
  for (const std::string jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const auto run = Sh("\"$CLI\" hash -a md5 -j " + jobs + " -r tree");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    std::vector<std::string> listed;
    for (std::size_t at = 0, end; (end = run.Out.find('\n', at)) != std::string::npos; at = end + 1)
      listed.push_back(run.Out.substr(at + 34, end - at - 34));
    EXPECT_EQ(listed, files) << run.Out;
    EXPECT_EQ(run.Err,
              "vexo-cli: tree/fifo: special file skipped\n"
              "vexo-cli: tree/link-to-file: symbolic link not followed\n"
              "vexo-cli: tree/link-to-folder: symbolic link not followed\n");
    if (Installed("md5sum")) {
      EXPECT_EQ(run.Out, Sh("md5sum \"$@\"", files).Out);
    }
  }
  const auto named = Sh("\"$CLI\" hash -a md5 --recursive named-link/ tree/c");
  EXPECT_EQ(named.ExitCode, 0) << named.Err;
  EXPECT_NE(named.Out.find("  named-link/b/deep/x\n"), std::string::npos) << named.Out;
  EXPECT_TRUE(named.Out.ends_with("  tree/c\n")) << named.Out;
  // Without -r a folder is a file that cannot be read, as before.
  EXPECT_EQ(Sh("\"$CLI\" hash tree").ExitCode, 1);
}

// A folder of the tree that cannot be read fails the run with a message of
// its own, and the files beside it are hashed or coded all the same. Root reads every folder, so this runs as another user
// (tools/test-unprivileged.sh).
TEST_F(ConventionsTest, AFolderThatCannotBeReadFailsOnlyItself) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a folder without read permission";
  std::filesystem::create_directories(dir_ / "tree/locked");
  Write("tree/a", "a");
  Write("tree/z", "z");
  ASSERT_EQ(::chmod((dir_ / "tree/locked").c_str(), 0300), 0);
  const auto run = Sh("\"$CLI\" hash -a md5 -r tree");
  ::chmod((dir_ / "tree/locked").c_str(), 0700);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "0cc175b9c0f1b6a831c399e269772661  tree/a\nfbade9e36a3f36d3d676c1b808451dd7  tree/z\n");
  EXPECT_EQ(run.Err, "vexo-cli: Cannot read folder tree/locked: Permission denied\n");

  ASSERT_EQ(::chmod((dir_ / "tree/locked").c_str(), 0300), 0);
  const auto coding = Sh("\"$CLI\" encrypt -q -r -S .vx --passphrase-env HOME tree");
  ::chmod((dir_ / "tree/locked").c_str(), 0700);
  EXPECT_EQ(coding.ExitCode, 1);
  EXPECT_NE(coding.Err.find("vexo-cli: Cannot open directory tree/locked: Permission denied\n"), std::string::npos) << coding.Err;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "tree/a.vx"));
}

// base64's lines: 76 columns by default, -w as base64 -w; decode -i as
// base64 -d -i; both ways.
TEST_F(ConventionsTest, Base64AsCoreutilsWritesAndReadsIt) {
  if (!Installed("base64")) GTEST_SKIP() << "base64 is not installed";
  for (const std::size_t size : {1, 2, 3, 56, 57, 58, 1000, 100003}) {
    SCOPED_TRACE(size);
    WriteFile(dir_ / "data", Pattern(size, static_cast<std::uint32_t>(size)));
    for (const std::string wrap : {"", "-w 0", "-w 5", "-w 76", "--wrap=100"}) {
      const auto theirs = Sh("base64 " + wrap + " data");
      const auto ours = Sh("\"$CLI\" encode -f base64 " + wrap + " data");
      // base64 -w 0 leaves the line feed off; every text of ours ends with one.
      EXPECT_EQ(ours.Out, wrap == "-w 0" ? theirs.Out + "\n" : theirs.Out) << wrap;
    }
    EXPECT_EQ(Sh("\"$CLI\" encode -f base64 data | base64 -d | cmp - data").ExitCode, 0);
    EXPECT_EQ(Sh("base64 -w 13 data | \"$CLI\" decode -f base64 | cmp - data").ExitCode, 0);
  }
  // Garbage is refused, and skipped with -i as base64 -d -i skips it.
  Write("garbage", "QU!JD#\nRE.VG\n@\n");
  const auto refused = Sh("\"$CLI\" decode -f base64 garbage");
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Out, "");
  EXPECT_EQ(refused.Err, "vexo-cli: garbage: Input is not an valid MIME Base 64 Format.\n");
  for (const std::string source : {"garbage", "< garbage", "- < garbage"}) {
    const auto ours = Sh("\"$CLI\" decode -i -f base64 " + source);
    EXPECT_EQ(ours.ExitCode, 0) << ours.Err;
    EXPECT_EQ(ours.Out, Sh("base64 -d -i garbage").Out) << source;
    EXPECT_EQ(ours.Out, "ABCDEF");
  }
  Write("garbage.hex", "41 42:zz43\n");
  EXPECT_EQ(Sh("\"$CLI\" decode --ignore-garbage -f hex garbage.hex").Out, "ABC");
}

// What encode -f uu writes is what uuencode writes, byte for byte, and
// uudecode reads it; decode -f uu reads what uuencode writes, also as older
// uuencode wrote it (blanks for the digit 0), with the blanks at line ends
// taken off, with CRLF line ends, from a pipe; uuencode -m is base 64.
TEST_F(ConventionsTest, UuAsSharutilsWritesAndReadsIt) {
  for (const std::string tool : {"uuencode", "uudecode"})
    if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed (sharutils)";
  for (const std::size_t size : {0, 1, 44, 45, 46, 90, 1000, 100003}) {
    SCOPED_TRACE(size);
    WriteFile(dir_ / "data.bin", Pattern(size, static_cast<std::uint32_t>(size) + 7));
    ::chmod((dir_ / "data.bin").c_str(), 0640);
    const auto theirs = Sh("uuencode data.bin data.bin");
    const auto ours = Sh("\"$CLI\" encode -f uu data.bin");
    ASSERT_EQ(ours.ExitCode, 0) << ours.Err;
    EXPECT_EQ(ours.Out, theirs.Out);
    EXPECT_TRUE(ours.Out.starts_with("begin 640 data.bin\n")) << ours.Out.substr(0, 40);
    EXPECT_EQ(Sh("\"$CLI\" encode -f uu data.bin | uudecode -o back && cmp back data.bin").ExitCode, 0);
    for (const std::string variant :
         {"cat", "tr '`' ' '", "tr '`' ' ' | sed 's/ *$//'", "sed 's/$/\\r/'", "sed '/^M/ s/$/ trailing/'"}) {
      const auto decoded = Sh("uuencode data.bin x | " + variant + " | \"$CLI\" decode -f uu | cmp - data.bin");
      EXPECT_EQ(decoded.ExitCode, 0) << variant << ": " << decoded.Out << decoded.Err;
      ASSERT_EQ(Sh("uuencode data.bin x | " + variant + " > text").ExitCode, 0);
      EXPECT_EQ(Sh("\"$CLI\" decode -f uu text | cmp - data.bin").ExitCode, 0) << variant;
    }
    EXPECT_EQ(Sh("uuencode -m data.bin x | \"$CLI\" decode -f base64 | cmp - data.bin").ExitCode, 0);
    // XX: the same frame, and the framework's text without it.
    EXPECT_EQ(Sh("\"$CLI\" encode -f xx data.bin | \"$CLI\" decode -f xx | cmp - data.bin").ExitCode, 0);
    EXPECT_EQ(Sh("\"$CLI\" encode -f uu -w 0 data.bin | \"$CLI\" decode -f uu | cmp - data.bin").ExitCode, 0);
  }
  // Standard input has no name or mode of its own; the frame's name chooses
  // no file.
  EXPECT_EQ(Sh("printf Cat | \"$CLI\" encode -f uu").Out, "begin 644 -\n#0V%T\n`\nend\n");
  Write("named.uu", "begin 600 ../../victim\n#0V%T\n`\nend\n");
  EXPECT_EQ(Sh("\"$CLI\" decode -f uu named.uu").Out, "Cat");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "../../victim"));
}

}  // namespace
}  // namespace vexo::testing

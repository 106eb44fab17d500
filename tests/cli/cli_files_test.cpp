// vexo-cli coding many files in one call (-S, -t, --in-place, -r): each
// output is what a run of its own writes, a failure stays with its file,
// the threads stay within -j, and no existing file is replaced unasked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "support/temp_dir.h"

namespace vexo::testing {
namespace {

namespace fs = std::filesystem;

const std::string CliPath = VEXO_CLI_PATH;
using Bytes = std::vector<std::uint8_t>;

TChildSetup Key(TChildSetup setup = {}) {
  setup.Env.emplace_back("K", "secret");
  return setup;
}

TChildResult Cli(std::vector<std::string> args, const TChildSetup& setup = Key()) {
  args.insert(args.begin() + 1, {"--passphrase-env", "K"});
  return RunChild(CliPath, args, setup);
}

std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Every file below Dir, by its path relative to Dir.
std::map<std::string, Bytes> Tree(const std::string& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file() && !entry.is_symlink())
      files[fs::relative(entry.path(), dir).string()] = ReadFile(entry.path().string());
  return files;
}

// False once the process has ended (a zombie until it is waited for).
bool Running(const std::string& proc) {
  std::ifstream stat(proc + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(") ");
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

class CliFilesTest : public ::testing::Test {
 protected:
  // Files around the sizes that matter: empty, one chunk, a partial block,
  // and one large enough to be decrypted on threads.
  void SetUp() override {
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"empty", 0}, {"one", 1}, {"chunk", 4096}, {"odd", 10001}, {"large", (4 << 20) + 333}};
    fs::create_directory(dir_ / "in");
    for (std::size_t i = 0; i < files.size(); ++i) {
      names_.push_back(files[i].first);
      WriteFile(In(files[i].first), Pattern(files[i].second, static_cast<std::uint32_t>(i + 1)));
    }
    ::chmod(In("odd").c_str(), 0640);
  }

  std::string In(const std::string& name) const { return dir_ / ("in/" + name); }

  std::vector<std::string> Inputs() const {
    std::vector<std::string> inputs;
    for (const auto& name : names_) inputs.push_back(In(name));
    return inputs;
  }

  // What "COMMAND OPTIONS INPUT OUTPUT", the form that codes one file, writes.
  Bytes SingleRun(const std::vector<std::string>& options, const std::string& input) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {input, dir_ / "single"});
    const auto run = Cli(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    Bytes coded = ReadFile(dir_ / "single");
    fs::remove(dir_ / "single");
    return coded;
  }

  TempDir dir_;
  std::vector<std::string> names_;
};

// Every form writes each output as the one-file form writes it, with the
// permission bits that form gives, and the same form decrypts them back.
TEST_F(CliFilesTest, EachOutputIsWhatARunOfItsOwnWrites) {
  // SCOP's state runs on from block to block: each file must start from
  // the key's.
  const std::vector<std::vector<std::string>> ciphers = {{"encrypt", "-a", "Twofish", "-m", "cbc"},
                                                         {"encrypt", "-a", "SCOP", "-m", "cbc"}};
  for (const auto& cipher : ciphers) {
    SCOPED_TRACE(cipher[2]);
    std::map<std::string, Bytes> expected;
    for (const auto& name : names_) expected[name] = SingleRun(cipher, In(name));

    // Beside the inputs, with a suffix.
    auto args = cipher;
    args.insert(args.end(), {"-S", ".vx"});
    for (const auto& input : Inputs()) args.push_back(input);
    auto run = Cli(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    for (const auto& name : names_) EXPECT_TRUE(ReadFile(In(name) + ".vx") == expected[name]) << name;
    struct stat st {};
    ASSERT_EQ(::stat((In("odd") + ".vx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Into a directory, on one thread and on several; and back.
    for (const std::string jobs : {"1", "3"}) {
      SCOPED_TRACE("-j " + jobs);
      fs::remove_all(dir_ / "out");
      fs::create_directory(dir_ / "out");
      args = cipher;
      args.insert(args.end(), {"-j", jobs, "-t", dir_ / "out"});
      for (const auto& input : Inputs()) args.push_back(input);
      run = Cli(args);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_EQ(Tree(dir_ / "out"), expected);

      args = cipher;
      args[0] = "decrypt";
      args.insert(args.end(), {"-j", jobs, "-S", ".vx", "-t", dir_ / "out", "--force"});
      for (const auto& name : names_) args.push_back(In(name) + ".vx");
      run = Cli(args);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      for (const auto& name : names_) EXPECT_TRUE(ReadFile(dir_ / ("out/" + name)) == ReadFile(In(name))) << name;
    }

    // In place, there and back.
    const auto original = Tree(dir_ / "in");
    for (const std::string command : {"encrypt", "decrypt"}) {
      args = cipher;
      args[0] = command;
      args.push_back("--in-place");
      for (const auto& name : names_) args.push_back(In(name));
      run = Cli(args);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      if (command == "encrypt") {
        for (const auto& name : names_) EXPECT_TRUE(ReadFile(In(name)) == expected[name]) << name;
      }
    }
    EXPECT_EQ(Tree(dir_ / "in"), original);
    for (const auto& name : names_) fs::remove(In(name) + ".vx");
  }
}

// A tree is mirrored under the target directory, and walked where it lies
// with a suffix; links in it are not followed and special files are left
// out, each with a note that -q silences.
TEST_F(CliFilesTest, RecursiveCodingMirrorsTheTree) {
  const std::string docs = dir_ / "docs";
  fs::create_directories(docs + "/sub/deeper");
  WriteFile(docs + "/a", Pattern(3000, 4));
  WriteFile(docs + "/sub/b", Pattern(70000, 5));
  WriteFile(docs + "/sub/deeper/c", Pattern(1, 6));
  fs::create_symlink(In("odd"), docs + "/link");
  fs::create_directory_symlink(dir_ / "in", docs + "/sub/dirlink");
  ASSERT_EQ(::mkfifo((docs + "/fifo").c_str(), 0600), 0);
  ::chmod((docs + "/sub").c_str(), 0750);
  fs::create_directory(dir_ / "out");

  auto run = Cli({"encrypt", "-r", "-t", dir_ / "out", docs, In("one")});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Err.find("Warning: " + docs + "/link is a symbolic link; not followed\n"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("Warning: " + docs + "/sub/dirlink is a symbolic link; not followed\n"), std::string::npos);
  EXPECT_NE(run.Err.find("Warning: " + docs + "/fifo is not a regular file; skipped\n"), std::string::npos);
  EXPECT_EQ(LineCount(run.Err), 3u) << run.Err;
  const auto mirrored = Tree(dir_ / "out");
  std::vector<std::string> paths;
  for (const auto& [path, data] : mirrored) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<std::string>{"docs/a", "docs/sub/b", "docs/sub/deeper/c", "one"}));
  EXPECT_TRUE(mirrored.at("docs/sub/b") == SingleRun({"encrypt"}, docs + "/sub/b"));
  // The source's permission bits less the umask, as cp makes them.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "out/docs/sub").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, (0750u & ~mask) | 0700u);

  // With a suffix the files are coded beside themselves; decrypt takes the
  // files that end in it, and encrypt leaves those out on a second walk.
  run = Cli({"encrypt", "-q", "-r", "-S", ".vx", docs});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(ReadFile(docs + "/sub/deeper/c.vx") == mirrored.at("docs/sub/deeper/c"));
  run = Cli({"encrypt", "-q", "-r", "-S", ".enc", docs});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(fs::exists(docs + "/a.vx.enc"));
  run = Cli({"decrypt", "-q", "-r", "-S", ".vx", "-t", dir_ / "out", "--force", docs});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(ReadFile(dir_ / "out/docs/sub/b") == ReadFile(docs + "/sub/b"));
  EXPECT_EQ(Tree(dir_ / "out").size(), mirrored.size());

  // "." has no name of its own: its files go into the target directly.
  fs::remove_all(dir_ / "out");
  fs::create_directory(dir_ / "out");
  TChildSetup inDocs = Key();
  inDocs.Directory = docs + "/sub/deeper";
  run = Cli({"encrypt", "-r", "-t", dir_ / "out", "."}, inDocs);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(fs::exists(dir_ / "out/c"));
  EXPECT_TRUE(fs::exists(dir_ / "out/c.vx"));
}

// A failure names its file; the others are coded, and the closing line
// counts both.
TEST_F(CliFilesTest, AFailingFileStopsNoOtherFile) {
  const std::string missing = dir_ / "missing";
  fs::create_directory(dir_ / "out");
  WriteFile(dir_ / "out/in", {});  // where the tree of "in" would go
  auto run = Cli({"encrypt", "-r", "-t", dir_ / "out", In("odd"), missing, dir_ / "in", In("large")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("vexo-cli: Cannot open file " + missing + ": No such file or directory\n"), std::string::npos)
      << run.Err;
  EXPECT_NE(run.Err.find("vexo-cli: " + In("chunk") + ": Cannot create directory " + (dir_ / "out/in") + ": File exists\n"),
            std::string::npos) << run.Err;
  EXPECT_TRUE(run.Err.ends_with("vexo-cli: 2 files encrypted, 6 failed\n")) << run.Err;
  EXPECT_TRUE(ReadFile(dir_ / "out/odd") == SingleRun({"encrypt"}, In("odd")));
  EXPECT_TRUE(ReadFile(dir_ / "out/large") == SingleRun({"encrypt"}, In("large")));

  run = Cli({"decrypt", "-S", ".vx", In("odd"), dir_ / "in", In(".vx")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: " + In("odd") + " does not end in \".vx\"\n"
                     "vexo-cli: " + (dir_ / "in") + " is a directory (-r codes the files in it)\n"
                     "vexo-cli: Cannot open file " + In(".vx") + ": No such file or directory\n"
                     "vexo-cli: 0 files decrypted, 3 failed\n");
  WriteFile(In(".vx"), {1});
  run = Cli({"decrypt", "-S", ".vx", In(".vx")});
  EXPECT_EQ(run.Err, "vexo-cli: " + In(".vx") + " has no name before \".vx\"\nvexo-cli: 0 files decrypted, 1 failed\n");

  run = Cli({"encrypt", "-t", missing, In("odd")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: Cannot open directory " + missing + ": No such file or directory\n");
}

// Two files of a call never write one output, nor one another's input; the
// first file named keeps its output.
TEST_F(CliFilesTest, OutputsThatClashAreRefusedBeforeCoding) {
  fs::create_directories(dir_ / "x");
  WriteFile(dir_ / "x/odd", Pattern(5, 9));
  fs::create_directory(dir_ / "out");
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
    std::size_t Coded;
  };
  const std::string sameInPlace = dir_ / "in/../in/odd";
  const std::vector<TCase> cases = {
      {{"encrypt", "-t", dir_ / "out", In("odd"), dir_ / "x/odd"},
       "Cannot code " + (dir_ / "x/odd") + ": " + (dir_ / "out/odd") + " is the output of " + In("odd") + " already", 1},
      {{"encrypt", "--in-place", In("odd"), sameInPlace},
       "Cannot code " + sameInPlace + ": it is " + In("odd") + ", which this call codes already", 1},
      {{"encrypt", "-t", dir_ / "in", In("odd")},
       "Cannot code " + In("odd") + ": " + (dir_ / "in/odd") + " is that file itself (--in-place codes files in place)", 0},
  };
  const auto original = Tree(dir_ / "in");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    const auto run = Cli(c.Args);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("vexo-cli: " + c.Message + "\n"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(std::to_string(c.Coded) + (c.Coded == 1 ? " file" : " files") + " encrypted, 1 failed"),
              std::string::npos) << run.Err;
  }
  // Coded once in place, not twice.
  WriteFile(dir_ / "copy", original.at("odd"));
  auto expected = original;
  expected["odd"] = SingleRun({"encrypt"}, dir_ / "copy");
  EXPECT_EQ(Tree(dir_ / "in"), expected);

  // An output that is another input of the call: the input is kept.
  WriteFile(In("odd") + ".vx", Pattern(7, 7));
  const auto run = Cli({"encrypt", "--force", "-S", ".vx", In("odd"), In("odd") + ".vx"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("Cannot code " + In("odd") + ": " + In("odd") + ".vx is an input of this call too\n"),
            std::string::npos) << run.Err;
  EXPECT_TRUE(ReadFile(In("odd") + ".vx") == Pattern(7, 7));
  EXPECT_TRUE(fs::exists(In("odd") + ".vx.vx"));
}

// Without --force an existing output is not replaced: off a terminal the
// call is refused as a whole and writes nothing; pipes and devices are
// written as always, and a file coded in place needs no --force.
TEST_F(CliFilesTest, ExistingOutputsAreReplacedOnlyWithForce) {
  const Bytes old = Pattern(10, 10);
  WriteFile(dir_ / "report.vx", old);
  auto run = Cli({"encrypt", In("odd"), dir_ / "report.vx"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: " + (dir_ / "report.vx") + " exists (use --force to replace it)\n");
  EXPECT_TRUE(ReadFile(dir_ / "report.vx") == old);
  TChildSetup beside = Key();
  beside.Directory = dir_.path();
  run = Cli({"encrypt", In("odd"), "report.vx"}, beside);
  EXPECT_EQ(run.Err, "vexo-cli: report.vx exists (use --force to replace it)\n");

  run = Cli({"encrypt", "--force", In("odd"), dir_ / "report.vx"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(ReadFile(dir_ / "report.vx") == SingleRun({"encrypt"}, In("odd")));
  EXPECT_EQ(Cli({"encrypt", In("odd"), "/dev/null"}).ExitCode, 0);
  EXPECT_EQ(Cli({"encrypt", In("odd"), dir_ / "in/../in/odd"}).ExitCode, 0);

  // Many files: two outputs exist, so none of the five is written.
  WriteFile(In("one.vx"), old);
  WriteFile(In("large.vx"), old);
  std::vector<std::string> args = {"encrypt", "-S", ".vx"};
  for (const auto& input : Inputs()) args.push_back(input);
  run = Cli(args);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: " + In("one.vx") + " exists (use --force to replace it)\nvexo-cli: " + In("large.vx") +
                         " exists (use --force to replace it)\n");
  for (const auto& name : names_)
    EXPECT_EQ(fs::exists(In(name) + ".vx"), name == "one" || name == "large") << name;
  EXPECT_TRUE(ReadFile(In("large.vx")) == old);
  args.insert(args.begin() + 1, "--force");
  run = Cli(args);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(ReadFile(In("large.vx")) == SingleRun({"encrypt"}, In("large")));
  run = Cli({"decrypt", "--in-place", In("one.vx")});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(ReadFile(In("one.vx")) == ReadFile(In("one")));
}

// On a terminal the user is asked for each output that exists, before the
// passphrase; only "y" replaces.
TEST_F(CliFilesTest, AsksOnATerminalBeforeReplacing) {
  const std::string key = dir_ / "key";
  WriteTextFile(key, "secret\n");
  const Bytes old = Pattern(10, 10);
  const std::string report = dir_ / "report.vx";
  for (const auto& [answer, replaced] : std::vector<std::pair<std::string, bool>>{{"y\n", true}, {"n\n", false}, {"\n", false}, {"Yes\n", true}}) {
    SCOPED_TRACE(answer);
    WriteFile(report, old);
    const auto run = RunChildOnTerminal(CliPath, {"encrypt", "--passphrase-file", key, In("odd"), report},
                                        {{"vexo-cli: replace '" + report + "'? [y/N] ", answer}});
    EXPECT_EQ(run.ExitCode, replaced ? 0 : 1) << run.Screen;
    EXPECT_TRUE(ReadFile(report) == (replaced ? SingleRun({"encrypt"}, In("odd")) : old));
    if (!replaced) {
      EXPECT_NE(run.Screen.find(report + " exists; not replaced"), std::string::npos) << run.Screen;
    }
  }

  // Many files: each existing output is asked for, and only those the user
  // keeps are left out.
  WriteFile(In("one.vx"), old);
  WriteFile(In("odd.vx"), old);
  const auto run = RunChildOnTerminal(
      CliPath, {"encrypt", "--passphrase-file", key, "-S", ".vx", In("one"), In("chunk"), In("odd")},
      {{"replace '" + In("one.vx") + "'? [y/N] ", "n\n"}, {"replace '" + In("odd.vx") + "'? [y/N] ", "y\n"}});
  EXPECT_EQ(run.ExitCode, 1) << run.Screen;
  EXPECT_NE(run.Screen.find("2 files encrypted, 1 not replaced"), std::string::npos) << run.Screen;
  EXPECT_TRUE(ReadFile(In("one.vx")) == old);
  EXPECT_TRUE(ReadFile(In("odd.vx")) == SingleRun({"encrypt"}, In("odd")));
  EXPECT_TRUE(ReadFile(In("chunk.vx")) == SingleRun({"encrypt"}, In("chunk")));

  // --force lets coded data go to the terminal.
  const auto shown = RunChildOnTerminal(CliPath, {"encrypt", "--force", "--passphrase-file", key, In("one"), "-"}, {});
  EXPECT_EQ(shown.ExitCode, 0) << shown.Screen;
}

// -j bounds every thread of the call: with two large files on -j 8, each
// file's decryption gets the threads the two workers leave, three each.
TEST_F(CliFilesTest, JobsBoundTheThreadsOfFilesAndTheirDecryption) {
  const std::string big1 = dir_ / "big1.vx", big2 = dir_ / "big2.vx";
  WriteFile(big1, Pattern(24 << 20, 21));
  WriteFile(big2, Pattern(24 << 20, 22));
  fs::create_directory(dir_ / "out");
  TRunningChild run(CliPath, {"decrypt", "--passphrase-env", "K", "-j", "8", "-t", dir_ / "out", big1, big2}, Key());
  std::size_t most = 0;
  const std::string proc = "/proc/" + std::to_string(run.Pid());
  while (Running(proc)) {
    std::error_code error;
    std::size_t threads = 0;
    for (fs::directory_iterator it(proc + "/task", error), end; !error && it != end; it.increment(error)) ++threads;
    if (!error) most = std::max(most, threads);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const auto result = run.Wait();
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  // The main thread draws the progress and waits; a sanitizer may add one.
  EXPECT_LE(most, 8u + 2) << "threads seen at once";
  EXPECT_GT(most, 2u + 1) << "the large files were decrypted on one thread each";
  EXPECT_TRUE(ReadFile(dir_ / "out/big1.vx") == SingleRun({"decrypt"}, big1));
}

// One progress line for the whole call; -v adds a line for each file and
// the count; -q leaves only the errors.
TEST_F(CliFilesTest, OneProgressLineAndTheLinesOfVerboseAndQuiet) {
  std::vector<std::string> args = {"encrypt", "--progress", "-t", dir_.path().string()};
  for (const auto& input : Inputs()) args.push_back(input);
  auto run = Cli(args);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(LineCount(run.Err), 1u) << run.Err;
  EXPECT_NE(run.Err.find("encrypted 5 of 5 files ["), std::string::npos) << run.Err;
  // The last state drawn: all bytes of all files, 4208735 of them.
  EXPECT_NE(run.Err.rfind("100% 4.0 MiB"), std::string::npos) << run.Err;

  // On one thread the files go largest first.
  args[1] = "-v";
  args.insert(args.begin() + 1, {"--force", "-j", "1"});
  run = Cli(args);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  std::string lines;
  for (const std::string name : {"large", "odd", "chunk", "one", "empty"})
    lines += "vexo-cli: encrypted " + In(name) + " -> " + (dir_ / name) + "\n";
  EXPECT_EQ(run.Err, lines + "vexo-cli: 5 files encrypted\n");
  run = Cli({"encrypt", "-v", In("odd"), dir_ / "single.vx"});
  EXPECT_EQ(run.Err, "vexo-cli: encrypted " + In("odd") + " -> " + (dir_ / "single.vx") + "\n");

  // A warning and a note are silenced, an error is not.
  fs::create_directory(dir_ / "tree");
  fs::create_symlink(In("odd"), dir_ / "tree/link");
  run = Cli({"encrypt", "-q", "--in-place", "-a", "Rijndael", "-r", dir_ / "tree", dir_ / "missing"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: Cannot open file " + (dir_ / "missing") +
                         ": No such file or directory\nvexo-cli: 0 files encrypted, 1 failed\n");
}

// Mistakes on the command line of the many-file forms.
TEST_F(CliFilesTest, UsageOfTheManyFileForms) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  };
  const std::string f = In("odd");
  const std::vector<TCase> cases = {
      {{"encrypt", f, f, f}, "Too many operands (several files need -S SUFFIX, -t DIR or --in-place)"},
      {{"encrypt", "-S", "", f}, "Invalid suffix \"\" for -S"},
      {{"encrypt", "--suffix=a/b", f}, "Invalid suffix \"a/b\" for --suffix"},
      {{"decrypt", "-t", " ", f}, "The directory of -t is blank"},
      {{"encrypt", "--in-place", "-S", ".vx", f}, "--in-place codes each FILE into itself; it takes no -S or -t"},
      {{"encrypt", "-r", f, f}, "-r needs a form that names the outputs: -S, -t or --in-place"},
      {{"encrypt", "-S", ".vx"}, "A FILE to encrypt is needed"},
      {{"decrypt", "--in-place", f, "-"}, "Standard input has no name"},
      {{"decrypt", "--in-place", ""}, "A FILE operand is blank"},
      {{"hash", "--force", f}, "Unknown option --force"},
      {{"list", "-r", "names"}, "Unknown option -r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    const auto run = RunChild(CliPath, c.Args, Key());
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
  }
  EXPECT_EQ(Tree(dir_ / "in").size(), names_.size());
}

}  // namespace
}  // namespace vexo::testing

// vexo-cli with people's files under faults: standard input and output,
// FIFOs, two runs at once, signals during a run, and the refusals that keep a
// mistake from costing a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "support/temp_dir.h"

namespace vexo::testing {
namespace {

const std::string CliPath = VEXO_CLI_PATH;
using Bytes = std::vector<std::uint8_t>;

TChildSetup Key(TChildSetup setup = {}) {
  setup.Env.emplace_back("K", "secret");
  return setup;
}

std::vector<std::string> Coding(const std::string& command, const std::string& input, const std::string& output) {
  return {command, "-a", "Blowfish", "--passphrase-env", "K", input, output};
}

// The same run allowed to replace an existing output.
std::vector<std::string> Replacing(const std::string& command, const std::string& input, const std::string& output) {
  auto args = Coding(command, input, output);
  args.insert(args.begin() + 1, "--force");
  return args;
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The descriptor of Run (under /proc) that reaches a file whose path starts
// with Prefix; none when it has no such file open.
std::optional<std::filesystem::path> OpenFile(const TRunningChild& run, const std::string& prefix) {
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(run.Pid()) + "/fd", error)) {
    const auto target = std::filesystem::read_symlink(fd.path(), error);
    if (!error && target.string().starts_with(prefix)) return fd.path();
  }
  return std::nullopt;
}

// True when Run holds a temporary copy in Dir open: an unnamed file there
// (shown by the system as "DIR/#INODE (deleted)") or a hidden one named after
// Output where the file system has no unnamed files.
bool HoldsTemporary(const TRunningChild& run, const TempDir& dir, const std::string& output) {
  for (const auto& name : Names(dir))
    if (name.starts_with("." + output + ".vexo-")) return true;
  return OpenFile(run, dir.path().string() + "/#").has_value();
}

// Waits until a run has its temporary copy: it has opened and locked what it
// writes and is coding.
bool WaitForTemporary(const TRunningChild& run, const TempDir& dir, const std::string& output) {
  for (int i = 0; i < 20000; ++i) {
    if (HoldsTemporary(run, dir, output)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The writing end of a FIFO, held open by the test so that a run reading it
// waits for more.
class TFifoWriter {
 public:
  explicit TFifoWriter(const std::string& name) : name_(name) { EXPECT_EQ(::mkfifo(name.c_str(), 0600), 0); }
  ~TFifoWriter() { Close(); }
  // Opening waits for the reader, so it happens on a thread.
  void Open() {
    opener_ = std::jthread([this] { fd_ = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC); });
  }
  void Write(const Bytes& data) {
    if (opener_.joinable()) opener_.join();
    ASSERT_GE(fd_, 0);
    ASSERT_EQ(::write(fd_, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  }
  void Close() {
    if (opener_.joinable()) opener_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string name_;
  std::jthread opener_;
  int fd_ = -1;
};

class CliSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    WriteFile(plain_, data_);
    const auto reference = RunChild(CliPath, Coding("encrypt", plain_, coded_), Key());
    ASSERT_EQ(reference.ExitCode, 0) << reference.Err;
    expected_ = ReadFile(coded_);
    std::filesystem::remove(coded_);
  }

  TempDir dir_;
  const std::string plain_ = dir_ / "plain.bin";
  const std::string coded_ = dir_ / "coded.bin";
  const Bytes data_ = Pattern(20000);
  Bytes expected_;
};

TEST_F(CliSafetyTest, StandardInputAndOutputStreamThroughAPipeline) {
  // Large enough that a pipe never holds it whole; the full 100 MB case is
  // run by hand with the same command.
  const std::string big = dir_ / "big.bin";
  WriteFile(big, Pattern(8 << 20, 5));
  const std::string pipeline = "cat '" + big + "' | '" + CliPath + "' encrypt -a Gost --passphrase-env K - - | '" + CliPath +
                               "' decrypt -a Gost --passphrase-env K - - | cmp - '" + big + "'";
  const auto run = RunChild("/bin/sh", {"-c", pipeline}, Key());
  EXPECT_EQ(run.ExitCode, 0) << run.Err;

  // Standard output redirected to a file gets what a named output gets.
  WriteFile(coded_, {});
  TChildSetup toFile = Key();
  toFile.StdoutFile = coded_;
  toFile.StdinFile = plain_;
  const auto streamed = RunChild(CliPath, Coding("encrypt", "-", "-"), toFile);
  ASSERT_EQ(streamed.ExitCode, 0) << streamed.Err;
  EXPECT_EQ(ReadFile(coded_), expected_);
}

// Odd pieces with pauses between them: the reads return short, and the
// chunks are still those of the file, both ways.
TEST_F(CliSafetyTest, APipeThatDeliversInShortPiecesCodesAsTheFile) {
  const auto inPieces = [](const Bytes& data) {
    static constexpr std::size_t Pieces[] = {1000, 5000, 1, 4095, 3, 777};
    TChildSetup setup = Key();
    for (std::size_t at = 0, piece = 0; at < data.size(); ++piece) {
      const std::size_t n = std::min(Pieces[piece % std::size(Pieces)], data.size() - at);
      setup.StdinPieces.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                                     data.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
    }
    return setup;
  };
  TChildSetup encrypting = inPieces(data_);
  WriteFile(coded_, {});
  encrypting.StdoutFile = coded_;
  const auto encrypted = RunChild(CliPath, Coding("encrypt", "-", "-"), encrypting);
  ASSERT_EQ(encrypted.ExitCode, 0) << encrypted.Err;
  EXPECT_EQ(ReadFile(coded_), expected_);

  const std::string restored = dir_ / "restored.bin";
  TChildSetup decrypting = inPieces(expected_);
  WriteFile(restored, {});
  decrypting.StdoutFile = restored;
  const auto decrypted = RunChild(CliPath, Coding("decrypt", "-", "-"), decrypting);
  ASSERT_EQ(decrypted.ExitCode, 0) << decrypted.Err;
  EXPECT_EQ(ReadFile(restored), data_);
}

// An output with other hard links is written where it is, so that every
// link sees the new data; a name of 250 characters leaves room for the
// temporary name beside it.
TEST_F(CliSafetyTest, OutputsKeepTheirHardLinksAndMayHaveLongNames) {
  const std::string link = dir_ / "coded2.bin";
  WriteFile(coded_, Pattern(3000, 9));
  std::filesystem::create_hard_link(coded_, link);
  struct stat before {}, after {}, linked {};
  ASSERT_EQ(::stat(coded_.c_str(), &before), 0);
  const auto run = RunChild(CliPath, Replacing("encrypt", plain_, coded_), Key());
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  ASSERT_EQ(::stat(coded_.c_str(), &after), 0);
  ASSERT_EQ(::stat(link.c_str(), &linked), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(linked.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(ReadFile(coded_), expected_);
  EXPECT_EQ(ReadFile(link), expected_);
  std::filesystem::remove(coded_);
  std::filesystem::remove(link);

  const std::string longName = std::string(250, 'n');
  for (int pass = 0; pass < 2; ++pass) {  // created, then replaced
    const auto named = RunChild(CliPath, Replacing("encrypt", plain_, dir_ / longName), Key());
    ASSERT_EQ(named.ExitCode, 0) << named.Err;
    EXPECT_EQ(ReadFile(dir_ / longName), expected_);
  }
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{longName, "plain.bin"}));
}

TEST_F(CliSafetyTest, MistakesOnTheCommandLineCostNoFile) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {Coding("encrypt", plain_, ""), "OUTPUT is blank"},
      {Coding("encrypt", plain_, " "), "OUTPUT is blank"},
      {Coding("decrypt", "", coded_), "INPUT is blank"},
      {{"encrypt", "--passphrase-file", "-", "-", coded_}, "Standard input cannot give both"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    const auto run = RunChild(CliPath, c.Args, Key());
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile(plain_), data_);
    EXPECT_FALSE(std::filesystem::exists(coded_));
  }

  // Coded data is not written to a terminal.
  const auto terminal = RunChildOnTerminal(CliPath, Coding("encrypt", plain_, "-"), {});
  EXPECT_EQ(terminal.ExitCode, 2) << terminal.Screen;
  EXPECT_NE(terminal.Screen.find("Refusing to write coded data to a terminal"), std::string::npos) << terminal.Screen;

  // No passphrase is asked for an input that cannot be read.
  const auto missing = RunChildOnTerminal(CliPath, {"encrypt", dir_ / "missing", coded_}, {});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_EQ(missing.Screen.find("Passphrase"), std::string::npos) << missing.Screen;
  EXPECT_NE(missing.Screen.find("Cannot open file"), std::string::npos) << missing.Screen;
}

TEST_F(CliSafetyTest, APassphraseSourceOver64KiBIsRefused) {
  const std::string key = dir_ / "key.bin";
  WriteFile(key, Bytes(70000, 'k'));
  TChildSetup keyOnStdin;
  keyOnStdin.StdinFile = key;
  for (const auto& [args, setup] : std::vector<std::pair<std::vector<std::string>, TChildSetup>>{
           {{"encrypt", "--passphrase-file", key, plain_, coded_}, {}},
           {{"encrypt", "--passphrase-file", "-", plain_, coded_}, keyOnStdin}}) {
    const auto run = RunChild(CliPath, args, setup);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("is larger than 64 KiB"), std::string::npos) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(coded_));
  }
}

TEST_F(CliSafetyTest, ASecondRunAgainstAnOutputBeingWrittenIsRefused) {
  const Bytes old = Pattern(3000, 9);
  WriteFile(coded_, old);
  TFifoWriter fifo(dir_ / "fifo");
  fifo.Open();
  TRunningChild first(CliPath, Replacing("encrypt", dir_ / "fifo", coded_), Key());
  fifo.Write(Bytes(data_.begin(), data_.begin() + 4096));
  ASSERT_TRUE(WaitForTemporary(first, dir_, "coded.bin"));

  const auto second = RunChild(CliPath, Replacing("encrypt", plain_, coded_), Key());
  EXPECT_EQ(second.ExitCode, 1);
  EXPECT_NE(second.Err.find(coded_ + " is being coded by another process"), std::string::npos) << second.Err;
  EXPECT_EQ(ReadFile(coded_), old);
  // A message that starts with a name shows the name as it was typed.
  TChildSetup beside = Key();
  beside.Directory = dir_.path();
  const auto relative = RunChild(CliPath, Replacing("encrypt", "plain.bin", "coded.bin"), beside);
  EXPECT_EQ(relative.ExitCode, 1);
  EXPECT_EQ(relative.Err, "vexo-cli: coded.bin is being coded by another process\n");
  EXPECT_EQ(ReadFile(coded_), old);

  fifo.Write(Bytes(data_.begin() + 4096, data_.end()));
  fifo.Close();
  const auto done = first.Wait();
  EXPECT_EQ(done.ExitCode, 0) << done.Err;
  EXPECT_EQ(ReadFile(coded_), expected_);
}

TEST_F(CliSafetyTest, ASignalDuringARunLeavesTheOutputAsItWas) {
  const Bytes old = Pattern(3000, 9);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    WriteFile(coded_, old);
    TFifoWriter fifo(dir_ / "fifo");
    fifo.Open();
    TRunningChild run(CliPath, Replacing("encrypt", dir_ / "fifo", coded_), Key());
    fifo.Write(Bytes(data_.begin(), data_.begin() + 4096));
    ASSERT_TRUE(WaitForTemporary(run, dir_, "coded.bin"));
    run.Signal(signal);
    const auto result = run.Wait();
    EXPECT_EQ(result.ExitCode, 128 + signal);
    EXPECT_EQ(result.Err, "vexo-cli: interrupted: " + coded_ + " left unchanged\n");
    EXPECT_EQ(ReadFile(coded_), old);
    fifo.Close();
    std::filesystem::remove(dir_ / "fifo");
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"coded.bin", "plain.bin"}));
  }
}

TEST_F(CliSafetyTest, ASignalWhileCodingInPlaceLeavesTheOriginal) {
  // Large enough that the run is still coding when the signal comes.
  const std::string big = dir_ / "big.bin";
  const Bytes original = Pattern(64 << 20, 3);
  WriteFile(big, original);
  TRunningChild run(CliPath, Coding("encrypt", big, big), Key());
  ASSERT_TRUE(WaitForTemporary(run, dir_, "big.bin"));
  run.Signal(SIGTERM);
  const auto result = run.Wait();
  ASSERT_EQ(result.ExitCode, 128 + SIGTERM) << result.Err;
  EXPECT_EQ(result.Err, "vexo-cli: interrupted: " + big + " left unchanged\n");
  EXPECT_TRUE(ReadFile(big) == original);
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"big.bin", "plain.bin"}));
}

// A run killed at any moment, in place or into an existing output, leaves
// the old file or the complete new one, and nothing beside it.
TEST_F(CliSafetyTest, AKilledRunLeavesTheOldOrTheCompleteFileAndNothingElse) {
  const std::string big = dir_ / "big.bin", out = dir_ / "out.bin";
  const Bytes original = Pattern(16 << 20, 3), old = Pattern(5000, 8);
  WriteFile(big, original);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunChild(CliPath, Coding("encrypt", big, out), Key()).ExitCode, 0);
  const auto took = std::chrono::steady_clock::now() - start;
  const Bytes coded = ReadFile(out);
  std::mt19937 random(20);
  std::uniform_real_distribution<double> moment(0.0, 1.2);
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "an existing output");
    const std::string target = inPlace ? big : out;
    int killedWhileCoding = 0;
    for (int i = 0; i < 20; ++i) {
      WriteFile(big, original);
      WriteFile(out, old);
      TRunningChild run(CliPath, Replacing("encrypt", big, target), Key());
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(took * moment(random)));
      run.Signal(SIGKILL);
      const bool killed = run.Wait().ExitCode == 128 + SIGKILL;
      const Bytes now = ReadFile(target);
      const bool unchanged = now == (inPlace ? original : old);
      EXPECT_TRUE(unchanged || now == coded) << "run " << i << ": " << now.size() << " bytes";
      // The one instant a name may be left: the complete copy, linked under
      // its hidden name and not yet renamed over the destination.
      const std::string hidden = std::filesystem::path(target).filename().string().insert(0, 1, '.') + ".vexo-";
      for (const auto& name : Names(dir_))
        if (name.starts_with(hidden)) {
          EXPECT_TRUE(ReadFile(dir_ / name) == coded) << "run " << i << ": a part left as " << name;
          std::filesystem::remove(dir_ / name);
        }
      EXPECT_EQ(Names(dir_), (std::vector<std::string>{"big.bin", "out.bin", "plain.bin"})) << "run " << i;
      killedWhileCoding += killed && unchanged;
    }
    EXPECT_GT(killedWhileCoding, 0) << "no kill came before the run was done";
  }
}

// SIGINT or SIGTERM in the middle of a call of many files: the finished
// files are complete, every other is as it was, nothing is left beside them,
// and the message counts the finished ones. Into a directory and in place.
TEST_F(CliSafetyTest, ASignalStopsEveryFileOfACall) {
  const std::string in = dir_ / "in", out = dir_ / "out";
  std::filesystem::create_directory(in);
  std::filesystem::create_directory(out);
  std::vector<std::string> names;
  std::vector<Bytes> plain, coded;
  // The coded files, as a call that is not stopped writes them (each one as
  // a run of its own does, which the many-file tests check).
  std::vector<std::string> all = {"encrypt", "--passphrase-env", "K", "-t", out};
  for (int i = 0; i < 32; ++i) {
    names.push_back(std::to_string(i) + ".bin");
    plain.push_back(Pattern(2 << 20, static_cast<std::uint32_t>(i)));
    WriteFile(in + "/" + names.back(), plain.back());
    all.push_back(in + "/" + names.back());
  }
  ASSERT_EQ(RunChild(CliPath, all, Key()).ExitCode, 0);
  for (const auto& name : names) coded.push_back(ReadFile(out + "/" + name));
  for (const int signal : {SIGINT, SIGTERM}) {
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(std::to_string(signal) + (inPlace ? " in place" : " into a directory"));
      std::filesystem::remove_all(out);
      std::filesystem::create_directory(out);
      std::vector<std::string> args = {"encrypt", "-j", "2", "--passphrase-env", "K"};
      args.insert(args.end(), inPlace ? std::initializer_list<std::string>{"--in-place"}
                                      : std::initializer_list<std::string>{"-t", out});
      for (std::size_t i = 0; i < names.size(); ++i) {
        WriteFile(in + "/" + names[i], plain[i]);
        args.push_back(in + "/" + names[i]);
      }
      const std::string written = inPlace ? in : out;
      TRunningChild run(CliPath, args, Key());
      // Once a file is coded, and the next ones are on their way.
      const auto coded0 = [&] {
        for (std::size_t i = 0; i < names.size(); ++i)
          if (std::filesystem::exists(out + "/" + names[i]) || (inPlace && ReadFile(in + "/" + names[i]) == coded[i]))
            return true;
        return false;
      };
      for (int wait = 0; wait < 20000 && !coded0(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      run.Signal(signal);
      const auto result = run.Wait();
      EXPECT_EQ(result.ExitCode, 128 + signal);
      std::size_t finished = 0;
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = written + "/" + names[i];
        const bool present = std::filesystem::exists(name);
        const Bytes now = present ? ReadFile(name) : Bytes{};
        EXPECT_TRUE((present && now == coded[i]) || (inPlace ? now == plain[i] : !present)) << names[i];
        finished += present && now == coded[i];
      }
      EXPECT_GT(finished, 0u);
      EXPECT_LT(finished, names.size()) << "the call was done before the signal came";
      EXPECT_EQ(result.Err, "vexo-cli: interrupted: " + std::to_string(finished) +
                                " of 32 files encrypted; the others are as they were\n");
      for (const auto& entry : std::filesystem::directory_iterator(written))
        EXPECT_EQ(entry.path().filename().string().find(".vexo-"), std::string::npos) << entry.path();
    }
  }
}

// A file of the call that waits on a pipe is stopped by the signal too,
// whichever thread of the program it reaches.
TEST_F(CliSafetyTest, ASignalStopsAFileOfACallThatWaitsOnAPipe) {
  std::filesystem::create_directory(dir_ / "out");
  TFifoWriter fifo(dir_ / "fifo");
  fifo.Open();
  TRunningChild run(CliPath, {"encrypt", "--passphrase-env", "K", "-t", dir_ / "out", plain_, dir_ / "fifo"}, Key());
  fifo.Write(Bytes(data_.begin(), data_.begin() + 4096));
  for (int wait = 0; wait < 20000 && !std::filesystem::exists(dir_ / "out/plain.bin"); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  run.Signal(SIGINT);
  const auto result = run.Wait();
  EXPECT_EQ(result.ExitCode, 128 + SIGINT);
  EXPECT_EQ(result.Err, "vexo-cli: interrupted: 1 of 2 files encrypted; the others are as they were\n");
  EXPECT_EQ(ReadFile(dir_ / "out/plain.bin"), expected_);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out/fifo"));
}

TEST_F(CliSafetyTest, FifosAsInputAndOutput) {
  TFifoWriter in(dir_ / "in.fifo");
  in.Open();
  ASSERT_EQ(::mkfifo((dir_ / "out.fifo").c_str(), 0600), 0);
  Bytes received;
  std::jthread reader([&] {
    const int fd = ::open((dir_ / "out.fifo").c_str(), O_RDONLY | O_CLOEXEC);
    std::uint8_t chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) received.insert(received.end(), chunk, chunk + n);
    ::close(fd);
  });
  TRunningChild run(CliPath, Coding("encrypt", dir_ / "in.fifo", dir_ / "out.fifo"), Key());
  in.Write(data_);
  in.Close();
  const auto result = run.Wait();
  reader.join();
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(received, expected_);
}

// The size of the temporary file that Run holds open in Folder; -1 for none.
long long TemporarySize(const TRunningChild& run, const std::string& folder) {
  const auto fd = OpenFile(run, folder + "/");
  struct stat st {};
  if (!fd || ::stat(fd->c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

// A text from a pipe is read once; what waits in the temporary folder until
// the text is accepted is its bytes, never the text, and Ctrl-C stops an
// input that never ends. A device whose text is refused is refused at once.
TEST_F(CliSafetyTest, DecodingAPipeKeepsOnlyTheDecodedBytes) {
  const std::string tmp = dir_ / "tmp";
  std::filesystem::create_directory(tmp);
  TFifoWriter in(dir_ / "text.fifo");
  in.Open();
  TChildSetup setup;
  setup.StdinFile = dir_ / "text.fifo";
  setup.Env = {{"TMPDIR", tmp}};
  TRunningChild run(CliPath, {"decode", "-f", "HEX", "-"}, setup);
  // A write into a FIFO returns once the reader has taken all but a pipe's
  // worth, and blanks behind the text push it through the reader's pieces.
  const Bytes blanks(1 << 20, ' ');
  in.Write(blanks);
  EXPECT_EQ(TemporarySize(run, tmp), 0);
  const Bytes bytes = Pattern(300000, 4);
  std::string text;
  for (const std::uint8_t b : bytes) text += "0123456789ABCDEF"[b >> 4], text += "0123456789ABCDEF"[b & 15];
  in.Write(Bytes(text.begin(), text.end()));
  in.Write(blanks);
  EXPECT_EQ(TemporarySize(run, tmp), static_cast<long long>(bytes.size()));
  run.Signal(SIGINT);
  const auto result = run.Wait();
  EXPECT_EQ(result.ExitCode, 128 + SIGINT);
  EXPECT_EQ(result.Err, "vexo-cli: interrupted\n");
  EXPECT_EQ(result.Out, "");
  EXPECT_TRUE(std::filesystem::is_empty(tmp));

  const auto zeros = RunChild(CliPath, {"decode", "-f", "hex", "/dev/zero"});
  EXPECT_EQ(zeros.ExitCode, 1);
  EXPECT_EQ(zeros.Err, "vexo-cli: /dev/zero: Input is not an valid Hexadecimal lowercase Format.\n");
}

TEST_F(CliSafetyTest, DecryptedOutputIsNoMoreReadableThanItsSource) {
  ::chmod(plain_.c_str(), 0600);
  ASSERT_EQ(RunChild(CliPath, Coding("encrypt", plain_, coded_), Key()).ExitCode, 0);
  const std::string restored = dir_ / "restored.bin";
  ASSERT_EQ(RunChild(CliPath, Coding("decrypt", coded_, restored), Key()).ExitCode, 0);
  struct stat st {};
  ASSERT_EQ(::stat(restored.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(restored), data_);

  // A new output is created less the umask: under 077 it is its owner's.
  ::chmod(plain_.c_str(), 0666);
  const mode_t saved = ::umask(077);
  for (const std::string& input : {plain_, std::string("/proc/version")}) {
    SCOPED_TRACE(input);
    std::filesystem::remove(coded_);
    struct stat in {};
    ASSERT_EQ(::stat(input.c_str(), &in), 0);
    const auto run = RunChild(CliPath, Coding("encrypt", input, coded_), Key());
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    ASSERT_EQ(::stat(coded_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, in.st_mode & 0700);
  }
  ::umask(saved);
}

TEST_F(CliSafetyTest, NamesWithControlCharactersAreShownEscaped) {
  const auto run = RunChild(CliPath, Coding("encrypt", dir_ / "x\ny\x1b", coded_), Key());
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: Cannot open file '" + (dir_ / "x") + "'$'\\n''y'$'\\033': No such file or directory\n");
}

TEST_F(CliSafetyTest, HashEscapesNamesAndChecksItsOwnLists) {
  const std::string odd = dir_ / "a\nb\\c";
  WriteFile(odd, {1, 2, 3});
  const auto listed = RunChild(CliPath, {"hash", plain_, odd});
  ASSERT_EQ(listed.ExitCode, 0) << listed.Err;
  const auto second = listed.Out.find('\n') + 1;
  EXPECT_EQ(listed.Out[second], '\\') << listed.Out;
  EXPECT_NE(listed.Out.find("  " + (dir_ / "a\\nb\\\\c") + "\n"), std::string::npos) << listed.Out;
  const std::string list = dir_ / "list";
  WriteFile(list, Bytes(listed.Out.begin(), listed.Out.end()));

  for (const std::string flag : {"-c", "--check"}) {
    const auto ok = RunChild(CliPath, {"hash", flag, list});
    EXPECT_EQ(ok.ExitCode, 0) << ok.Err;
    EXPECT_EQ(ok.Out, plain_ + ": OK\n'" + (dir_ / "a") + "'$'\\n''b\\c': OK\n");
  }

  WriteFile(plain_, {9});
  std::filesystem::remove(odd);
  const auto bad = RunChild(CliPath, {"hash", "-c", list});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_NE(bad.Out.find(plain_ + ": FAILED\n"), std::string::npos) << bad.Out;
  EXPECT_NE(bad.Out.find(": FAILED open or read\n"), std::string::npos) << bad.Out;
  EXPECT_NE(bad.Err.find("1 computed digest did not match"), std::string::npos) << bad.Err;

  WriteFile(list, {'x', '\n'});
  const auto malformed = RunChild(CliPath, {"hash", "-c", list});
  EXPECT_EQ(malformed.ExitCode, 1);
  EXPECT_NE(malformed.Err.find("No properly formatted digest lines"), std::string::npos) << malformed.Err;
}

}  // namespace
}  // namespace vexo::testing

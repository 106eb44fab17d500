// vexo-cli with check records: encrypt --check-record writes one beside the
// output and leaves the coded file exactly as without it; decrypt takes the
// cipher, mode and key-setup hash from it and refuses a wrong passphrase, a
// disagreeing option, a changed coded file and a damaged record, each before
// the output changes; verify checks files and writes none.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "managers/catalog.h"
#include "managers/check_record.h"
#include "support/temp_dir.h"

namespace vexo::testing {
namespace {

namespace fs = std::filesystem;

const std::string CliPath = VEXO_CLI_PATH;
using Bytes = std::vector<std::uint8_t>;

// Every entry of Dir with the bytes of the files: what a refused run must
// leave as it was.
std::map<std::string, Bytes> Listing(const std::string& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = entry.is_directory() ? Bytes{} : ReadFile(entry.path());
  return files;
}

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

class CliRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(Path("report.pdf"), plain_); }

  std::string Path(const std::string& name) const { return dir_ / name; }

  // Runs in the test's folder, so that messages name the files as typed.
  TChildResult Cli(std::vector<std::string> args, const std::string& passphrase = "secret",
                   TChildSetup setup = {}) const {
    setup.Env.emplace_back("K", passphrase);
    setup.Directory = dir_.path().string();
    args.insert(args.begin() + 1, {"--passphrase-env", "K"});
    return RunChild(CliPath, args, setup);
  }

  void Encrypt(const std::vector<std::string>& choices = {"-a", "Gost", "-m", "cbc"}) const {
    std::vector<std::string> args = {"encrypt", "--check-record"};
    args.insert(args.end(), choices.begin(), choices.end());
    args.insert(args.end(), {"report.pdf", "report.vx"});
    const auto run = Cli(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    ASSERT_EQ(run.Err, "");
  }

  TCheckRecord Record(const std::string& name = "report.vx.vxcheck") const {
    return TCheckRecord::Read(Path(name), name);
  }

  TempDir dir_;
  const Bytes plain_ = Pattern(10001, 7);
};

// Every name the window offers in every mode: the coded file is the same
// with and without a record, and decrypt needs neither -a nor -m to code it
// back. The runs go on several threads: each record costs a derivation.
TEST_F(CliRecordTest, EveryNameAndModeRoundTripsWithTheRecordAlone) {
  struct TCase {
    std::string Name, Mode, Dir;
  };
  std::vector<TCase> cases;
  for (const auto& name : AlgorithmNameEntries())
    for (const char* mode : {"cts", "cbc", "cfb", "ofb", "ecb"})
      cases.push_back({name.Name, mode, "case" + std::to_string(cases.size())});
  const auto check = [this](const TCase& c) -> std::string {
    fs::create_directory(Path(c.Dir));
    const std::string in = c.Dir + "/in", with = c.Dir + "/with", without = c.Dir + "/without", back = c.Dir + "/back";
    WriteFile(Path(in), plain_);
    const auto a = Cli({"encrypt", "-q", "--check-record", "-a", c.Name, "-m", c.Mode, in, with});
    const auto b = Cli({"encrypt", "-q", "-a", c.Name, "-m", c.Mode, in, without});
    const auto d = Cli({"decrypt", with, back});
    if (a.ExitCode != 0 || b.ExitCode != 0 || d.ExitCode != 0) return a.Err + b.Err + d.Err;
    if (ReadFile(Path(with)) != ReadFile(Path(without))) return "the record changed the coded file";
    if (ReadFile(Path(back)) != plain_) return "the record's choices did not decrypt the file";
    if (ReadFile(Path(with)) == plain_) return "nothing was coded";
    return {};
  };
  std::vector<std::future<std::string>> results;
  for (std::size_t first = 0; first < cases.size(); first += 8) {
    results.clear();
    for (std::size_t i = first; i < std::min(cases.size(), first + 8); ++i)
      results.push_back(std::async(std::launch::async, check, cases[i]));
    for (std::size_t i = 0; i < results.size(); ++i)
      EXPECT_EQ(results[i].get(), "") << cases[first + i].Name << " " << cases[first + i].Mode;
  }
}

// The record names what coded the file, in the forms the options take, and
// each encryption draws a salt of its own.
TEST_F(CliRecordTest, TheRecordNamesTheCodingAndItsOwnSalt) {
  ::chmod(Path("report.pdf").c_str(), 0640);
  Encrypt();
  const TCheckRecord first = Record();
  EXPECT_EQ(first.Algorithm, "Gost");
  EXPECT_EQ(first.Mode, cmCBC);
  EXPECT_EQ(first.HashName, "RipeMD256");
  EXPECT_GE(first.Iterations, CheckRecordMinIterations);
  struct stat st {};
  ASSERT_EQ(::stat(Path("report.vx.vxcheck").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the record has the output's permissions";

  // Encrypted again, the record is replaced whole, with a new salt.
  const auto run = Cli({"encrypt", "--force", "--check-record", "-a", "Gost", "-m", "cbc", "--hash", "sha1",
                        "report.pdf", "report.vx"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const TCheckRecord second = Record();
  EXPECT_NE(second.Salt, first.Salt);
  EXPECT_EQ(second.HashName, "SHA1");
  EXPECT_EQ(Listing(dir_.path().string()).size(), 3u) << "nothing is left beside the files";
  const auto back = Cli({"decrypt", "report.vx", "back.pdf"});
  ASSERT_EQ(back.ExitCode, 0) << back.Err;
  EXPECT_EQ(ReadFile(Path("back.pdf")), plain_) << "--hash came from the record";
}

// Each refusal names its reason, exits with 1 and leaves every file of the
// folder as it was: the output that existed, and no temporary beside it.
TEST_F(CliRecordTest, EachRefusalLeavesEveryFileAsItWas) {
  Encrypt();
  const Bytes coded = ReadFile(Path("report.vx"));
  const std::string record = Text(ReadFile(Path("report.vx.vxcheck")));
  const auto replaceInRecord = [&](const std::string& from, const std::string& to) {
    std::string text = record;
    text.replace(text.find(from), from.size(), to);
    WriteTextFile(Path("report.vx.vxcheck"), text);
  };
  struct TCase {
    const char* What;
    std::function<void()> Damage;
    std::vector<std::string> Options;
    std::string Passphrase;
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {"wrong passphrase", [] {}, {}, "Secret",
       "wrong passphrase for report.vx (its check record says so); nothing written"},
      {"other algorithm", [] {}, {"-a", "twofish"}, "secret",
       "report.vx was encrypted with Gost (its check record says so), not with Twofish; nothing written"},
      {"other mode", [] {}, {"-m", "cts"}, "secret",
       "report.vx was encrypted in cbc mode (its check record says so), not in cts mode; nothing written"},
      {"other hash", [] {}, {"--hash", "md5"}, "secret",
       "report.vx was encrypted with the key setup hash RipeMD256 (its check record says so), not with MD5; "
       "nothing written"},
      {"a flipped byte",
       [&] {
         Bytes changed = coded;
         changed[5000] ^= 0x10;
         WriteFile(Path("report.vx"), changed);
       },
       {}, "secret", "report.vx has changed since it was encrypted; report.pdf left unchanged"},
      {"a truncated file",
       [&] { WriteFile(Path("report.vx"), Bytes(coded.begin(), coded.end() - 1)); },
       {}, "secret", "report.vx has changed since it was encrypted; report.pdf left unchanged"},
      {"a longer file",
       [&] {
         Bytes longer = coded;
         longer.push_back(0);
         WriteFile(Path("report.vx"), longer);
       },
       {}, "secret", "report.vx has changed since it was encrypted; report.pdf left unchanged"},
      // The MAC covers the record's own fields: an edited mode is caught,
      // not decrypted into noise.
      {"an edited mode", [&] { replaceInRecord("mode: cbc", "mode: cts"); }, {}, "secret",
       "report.vx has changed since it was encrypted; report.pdf left unchanged"},
      {"a truncated record", [&] { WriteTextFile(Path("report.vx.vxcheck"), record.substr(0, record.size() - 5)); },
       {}, "secret", "report.vx.vxcheck is not a valid check record: it is truncated (its last line has no line feed)"},
      {"another version", [&] { replaceInRecord("record 1", "record 7"); }, {}, "secret",
       "report.vx.vxcheck is a check record of version 7; this version of vexo reads version 1 only"},
      {"an oversized record", [&] { WriteTextFile(Path("report.vx.vxcheck"), record + std::string(5000, '#')); },
       {}, "secret", "report.vx.vxcheck is not a valid check record: it is larger than 4096 bytes"},
      {"an unknown algorithm", [&] { replaceInRecord("algorithm: Gost", "algorithm: Rot13"); }, {}, "secret",
       "report.vx.vxcheck names the algorithm \"Rot13\", which this version of vexo does not have"},
      {"not a record", [&] { WriteTextFile(Path("report.vx.vxcheck"), "hello\n"); }, {}, "secret",
       "report.vx.vxcheck is not a check record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    WriteFile(Path("report.vx"), coded);
    WriteTextFile(Path("report.vx.vxcheck"), record);
    WriteTextFile(Path("report.pdf"), "the old output\n");
    c.Damage();
    const auto before = Listing(dir_.path().string());
    std::vector<std::string> args = {"decrypt", "--force"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.insert(args.end(), {"report.vx", "report.pdf"});
    const auto run = Cli(args, c.Passphrase);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "vexo-cli: " + c.Message + "\n");
    EXPECT_TRUE(Listing(dir_.path().string()) == before);
  }
}

// An output that is written as the run goes (standard output, a file with
// other hard links) is checked before the first byte goes out; standard
// input, which cannot be read twice, is checked at its end, and the message
// says how much went out.
TEST_F(CliRecordTest, OutputsWrittenDirectlyAreCheckedFirst) {
  Encrypt();
  Bytes changed = ReadFile(Path("report.vx"));
  changed[10] ^= 1;
  WriteFile(Path("report.vx"), changed);

  auto run = Cli({"decrypt", "report.vx", "-"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "vexo-cli: report.vx has changed since it was encrypted; standard output left unchanged\n");

  WriteTextFile(Path("linked"), "the old output\n");
  fs::create_hard_link(Path("linked"), Path("link"));
  run = Cli({"decrypt", "--force", "report.vx", "linked"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: report.vx has changed since it was encrypted; linked left unchanged\n");
  EXPECT_EQ(Text(ReadFile(Path("link"))), "the old output\n");

  TChildSetup fromInput;
  fromInput.StdinFile = Path("report.vx");
  run = Cli({"decrypt", "--check-record=report.vx.vxcheck", "-", "-"}, "secret", fromInput);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: standard input has changed since it was encrypted; 10001 bytes were written to "
                     "standard output\n");
}

// The record follows the coded bytes through a parallel decryption: the
// workers decode segments while the calling thread reads them in order.
TEST_F(CliRecordTest, AParallelDecryptionIsCheckedToo) {
  const Bytes large = Pattern((5 << 20) + 77, 3);
  WriteFile(Path("report.pdf"), large);
  Encrypt({"-a", "Twofish", "-m", "cfb"});
  auto run = Cli({"decrypt", "-j", "4", "report.vx", "back.pdf"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(ReadFile(Path("back.pdf")) == large);

  Bytes changed = ReadFile(Path("report.vx"));
  changed[changed.size() - 3] ^= 0x80;
  WriteFile(Path("report.vx"), changed);
  run = Cli({"decrypt", "-j", "4", "--force", "report.vx", "back.pdf"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: report.vx has changed since it was encrypted; back.pdf left unchanged\n");
  EXPECT_TRUE(ReadFile(Path("back.pdf")) == large);
}

// Without a record decrypt works as it always did; --no-check-record passes
// one over; --check-record insists on one.
TEST_F(CliRecordTest, TheRecordIsOptional) {
  Encrypt();
  auto run = Cli({"decrypt", "--no-check-record", "-a", "Gost", "-m", "cbc", "report.vx", "noise.pdf"}, "Secret");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(ReadFile(Path("noise.pdf")), plain_);

  fs::remove(Path("report.vx.vxcheck"));
  run = Cli({"decrypt", "-a", "Gost", "-m", "cbc", "report.vx", "back.pdf"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ReadFile(Path("back.pdf")), plain_);
  run = Cli({"decrypt", "--check-record", "-a", "Gost", "-m", "cbc", "report.vx", "again.pdf"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: report.vx has no check record beside it (report.vx.vxcheck)\n");
  EXPECT_FALSE(fs::exists(Path("again.pdf")));
}

// Many files: records beside each output, each file decrypted with its own
// record's choices in one call, verify over all of them, and records spent
// by decrypting in place removed.
TEST_F(CliRecordTest, ManyFilesEachWithItsRecord) {
  for (const char* name : {"a", "b", "c"}) WriteFile(Path(name), Pattern(3000, name[0]));
  ASSERT_EQ(Cli({"encrypt", "-S", ".vx", "--check-record", "-a", "Gost", "-m", "cbc", "a", "b"}).ExitCode, 0);
  ASSERT_EQ(Cli({"encrypt", "-S", ".vx", "--check-record", "-a", "IDEA", "-m", "cfb", "c"}).ExitCode, 0);
  fs::create_directory(Path("out"));
  auto run = Cli({"decrypt", "-S", ".vx", "-t", "out", "a.vx", "b.vx", "c.vx"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(ReadFile(Path(std::string("out/") + name)), ReadFile(Path(name)));

  run = Cli({"verify", "a.vx", "b.vx", "c.vx"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "a.vx: OK\nb.vx: OK\nc.vx: OK\n");
  run = Cli({"verify", "a.vx", "c.vx"}, "wrong");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: wrong passphrase for a.vx (its check record says so)\n"
                     "vexo-cli: wrong passphrase for c.vx (its check record says so)\n");

  Bytes changed = ReadFile(Path("c.vx"));
  changed[0] ^= 1;
  WriteFile(Path("c.vx"), changed);
  fs::remove(Path("b.vx.vxcheck"));
  const auto before = Listing(dir_.path().string());
  run = Cli({"verify", "a.vx", "b.vx", "c.vx"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "a.vx: OK\n");
  EXPECT_EQ(run.Err, "vexo-cli: b.vx has no check record beside it (b.vx.vxcheck)\n"
                     "vexo-cli: c.vx has changed since it was encrypted\n");
  EXPECT_TRUE(Listing(dir_.path().string()) == before) << "verify writes nothing";

  // A record of one file refuses that file; the others are decrypted.
  run = Cli({"decrypt", "--force", "-S", ".vx", "-t", "out", "a.vx", "c.vx"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "vexo-cli: c.vx has changed since it was encrypted; out/c left unchanged\n"
                     "vexo-cli: 1 file decrypted, 1 failed\n");

  ASSERT_EQ(Cli({"encrypt", "--in-place", "--check-record", "-a", "Blowfish", "out/a", "out/b"}).ExitCode, 0);
  EXPECT_TRUE(fs::exists(Path("out/a.vxcheck")));
  run = Cli({"decrypt", "--in-place", "out/a", "out/b"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ReadFile(Path("out/a")), ReadFile(Path("a")));
  EXPECT_FALSE(fs::exists(Path("out/a.vxcheck"))) << "a record spent in place is removed";
  EXPECT_FALSE(fs::exists(Path("out/b.vxcheck")));
}

// A record that cannot be written fails the encryption before its output
// appears; a record never takes the place of the input or the output.
TEST_F(CliRecordTest, ARecordThatCannotBeWrittenWritesNoOutput) {
  fs::create_directory(Path("report.vx.vxcheck"));
  auto run = Cli({"encrypt", "--check-record", "report.pdf", "report.vx"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("report.vx.vxcheck"), std::string::npos) << run.Err;
  EXPECT_FALSE(fs::exists(Path("report.vx")));
  EXPECT_EQ(Listing(dir_.path().string()).size(), 2u);

  run = Cli({"encrypt", "--check-record=report.pdf", "report.pdf", "report.vx"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(ReadFile(Path("report.pdf")), plain_);
}

TEST_F(CliRecordTest, CommandLinesThatCannotHaveARecordAreRefused) {
  const std::vector<std::vector<std::string>> lines = {
      {"encrypt", "--check-record", "report.pdf", "-"},
      {"encrypt", "--check-record=r", "-S", ".vx", "report.pdf"},
      {"decrypt", "--check-record", "-", "out"},
      {"decrypt", "--check-record", "--no-check-record", "report.vx", "out"},
      {"encrypt", "--no-check-record", "report.pdf", "out"},
      {"verify", "-"},
      {"verify", "--check-record=r", "a", "b"},
      {"verify"},
  };
  for (const auto& line : lines) {
    const auto run = Cli(line);
    EXPECT_EQ(run.ExitCode, 2) << line[1] << " " << line[2];
    EXPECT_NE(run.Err.find("Try 'vexo-cli"), std::string::npos) << run.Err;
  }
  EXPECT_EQ(Listing(dir_.path().string()).size(), 1u);
}

}  // namespace
}  // namespace vexo::testing

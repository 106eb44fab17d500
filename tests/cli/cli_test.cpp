// vexo-cli, driven as a program: its files must equal what the framework's
// cipher manager writes, its digests the published vectors, and its exit
// status and messages must tell success, failure and misuse apart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "ciphers/registrations.h"
#include "hash/hash_registry.h"
#include "managers/cipher_manager.h"
#include "managers/frameworks.h"
#include "managers/hash_manager.h"
#include "protection/string_format.h"
#include "support/temp_dir.h"

namespace vexo::testing {
namespace {

// The build has to define VEXO_CLI_PATH as a string literal holding the path of the program under
// test; without it this file does not compile.
const std::string CliPath = VEXO_CLI_PATH;

using Bytes = std::vector<std::uint8_t>;

// Each call starts a fresh child, so two calls share only what they find in files. A setup that is
// left out gives the child neither an extra variable nor a redirected stream.
TChildResult Cli(const std::vector<std::string>& args, const TChildSetup& setup = {}) {
  return RunChild(CliPath, args, setup);
}

// Env receives exactly one pair here. A test that also redirects a stream either fills a
// TChildSetup by hand or starts from WithEmptyStdout and adds to it.
TChildSetup WithEnv(const std::string& name, const std::string& value) {
  TChildSetup setup;
  setup.Env = {{name, value}};
  return setup;
}

TChildSetup WithStdin(const std::string& fileName) {
  TChildSetup setup;
  setup.StdinFile = fileName;
  return setup;
}

TChildSetup WithStdout(const std::string& fileName) {
  TChildSetup setup;
  setup.StdoutFile = fileName;
  return setup;
}

// The characters go over byte for byte and no line feed is added, so a caller controls the line
// ending exactly, as the tests of "pw", "pw\n" and "pw\r\n" need.
void WriteText(const std::string& name, const std::string& text) { WriteFile(name, Bytes(text.begin(), text.end())); }

// Standard output into a file that is empty when the child starts.
TChildSetup WithEmptyStdout(const std::string& fileName) {
  // Loops use the same output name round after round. Emptying it first means that a comparison
  // can never be met by bytes which an earlier round left behind.
  WriteFile(fileName, {});
  return WithStdout(fileName);
}

// Counts line feeds, not pieces of text: "" gives 0, "a\n" gives 1, and "a\nb" also gives 1,
// because the unfinished last line does not count.
std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// GoogleTest builds a new fixture object for each test, so every test has its own dir_ and a newly
// written plain_ and may overwrite both. Only frameworks_ is shared by the whole suite. Reference
// results are computed in this process and compared with the files the child process wrote.
class CliTest : public ::testing::Test {
 protected:
  // The framework object lives from before the first test until after the last one. The managers
  // and registries are used in this process between these two calls.
  static void SetUpTestSuite() { frameworks_ = std::make_unique<TFrameworks>(); }
  static void TearDownTestSuite() { frameworks_.reset(); }

  // 10000 bytes are 1250 whole blocks of Blowfish's 8 bytes, so the tests on this file end on a
  // full block. Uneven lengths are left to tests that write plain_ anew.
  void SetUp() override { WriteFile(plain_, Pattern(10000)); }

  // The file the framework's cipher manager writes for the same choices.
  Bytes ManagerEncrypt(const std::string& algorithm, std::string_view passphrase, TCipherMode mode = cmCTS,
                       const std::string& hash = {}) {
    // Managers are created anew on each call, so no mode, hash or key carries over from one
    // reference to the next. The input is plain_ as it stands at the time of the call: a test that
    // changes plain_ must choose whether to call this before or after.
    TCipherManager manager;
    THashManager hashManager;
    // With an empty name no hash manager is attached, and the result shows the default key setup,
    // the one vexo-cli must match when --hash is not given.
    if (!hash.empty()) {
      hashManager.SetAlgorithm(hash);
      manager.SetHashManager(&hashManager);
    }
    // Hash, mode and algorithm are all chosen before InitKey, since the key made from the
    // passphrase depends on the hash and is meant for the chosen cipher.
    manager.SetMode(mode);
    manager.SetAlgorithm(algorithm);
    manager.InitKey(passphrase);
    const std::string out = dir_ / "reference";
    manager.EncodeFile(plain_, out);
    // The bytes are returned rather than the file name, because the next call writes to the same
    // "reference" file. Callers can therefore hold several results side by side.
    return ReadFile(out);
  }

  // Encrypts plain_ into coded_ (replacing what an earlier step wrote) with
  // the passphrase from an environment variable.
  TChildResult Encrypt(std::vector<std::string> options, const std::string& passphrase = "secret") {
    // The command must come first and the two file names last, with the caller's options between.
    // {"-m", "cbc"} becomes: encrypt --force -m cbc --passphrase-env VEXO_TEST_KEY, then plain_
    // and coded_. An option passed without its value would take --passphrase-env as that value.
    options.insert(options.begin(), {"encrypt", "--force"});
    options.insert(options.end(), {"--passphrase-env", "VEXO_TEST_KEY", plain_, coded_});
    return Cli(options, WithEnv("VEXO_TEST_KEY", passphrase));
  }

  // Members are initialised in the order they are declared, and the three paths below are built
  // from dir_, so dir_ has to stay first.
  TempDir dir_;
  const std::string plain_ = dir_ / "plain.bin";
  const std::string coded_ = dir_ / "coded.bin";
  const std::string restored_ = dir_ / "restored.bin";

 private:
  static inline std::unique_ptr<TFrameworks> frameworks_;
};

TEST_F(CliTest, RoundTripsInEachModeAndWritesWhatTheManagerWrites) {
  const std::vector<std::pair<std::string, TCipherMode>> modes = {
      {"cts", cmCTS}, {"cbc", cmCBC}, {"cfb", cmCFB}, {"ofb", cmOFB}, {"ecb", cmECB}};
  for (const auto& [mode, value] : modes) {
    SCOPED_TRACE(mode);
    // Encryption gets the mode as "-m cts" and decryption below as "--mode=cts", so one round
    // covers both spellings. The variable that holds the passphrase also differs between the two
    // runs, as its name is the caller's choice.
    const auto encrypted = Encrypt({"-m", mode});
    ASSERT_EQ(encrypted.ExitCode, 0) << encrypted.Err;
    EXPECT_EQ(encrypted.Err, "");
    const Bytes coded = ReadFile(coded_);
    // Equality with the manager's file proves the format. The two checks after it are cheap extra
    // guards: nothing is added to the length, and the data was really changed rather than copied.
    EXPECT_EQ(coded, ManagerEncrypt("Blowfish", "secret", value));
    EXPECT_EQ(coded.size(), ReadFile(plain_).size());
    EXPECT_NE(coded, ReadFile(plain_));

    const auto decrypted = Cli({"decrypt", "--force", "--mode=" + mode, "--passphrase-env", "K", coded_, restored_},
                               WithEnv("K", "secret"));
    ASSERT_EQ(decrypted.ExitCode, 0) << decrypted.Err;
    EXPECT_EQ(ReadFile(restored_), ReadFile(plain_));
  }
}

// A file above the size from which decryption runs in parallel: any thread
// count gives the plaintext back, in each mode that runs in parallel.
TEST_F(CliTest, DecryptsLargeFilesAlikeOnAnyNumberOfThreads) {
  // 5 MiB plus 4095 is 5246975 bytes. That is 7 more than a multiple of 8, so the file ends in a
  // partial Blowfish block as well as being large.
  const Bytes plain = Pattern((std::size_t{5} << 20) + 4095, 3);
  WriteFile(plain_, plain);
  for (const std::string mode : {"cts", "cbc", "cfb"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(Encrypt({"-m", mode}).ExitCode, 0);
    // Both thread counts decrypt the same coded_ file, so when only one of them fails, the
    // difference lies in how the work was divided.
    for (const std::string jobs : {"1", "4"}) {
      const auto run = Cli({"decrypt", "--force", "-m", mode, "-j", jobs, "--passphrase-env", "K", coded_, restored_},
                           WithEnv("K", "secret"));
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      // The expected bytes come from memory and not from plain_, which saves reading a file of
      // over 5 MB again in each round.
      EXPECT_EQ(ReadFile(restored_), plain) << "-j " << jobs;
    }
  }
}

// A file in /proc reads as 0 bytes long and holds its text: it is coded
// whole, as a regular copy of it is, named and as standard input, into a file
// and into standard output.
TEST_F(CliTest, CodesFilesWhoseSizeReadsAsZeroWhole) {
  const std::string proc = "/proc/version";
  // The text is read up to the end of the file through iterators, because a buffer sized from the
  // reported length of 0 would stay empty.
  std::ifstream in(proc, std::ios::binary);
  const Bytes text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (text.empty()) GTEST_SKIP() << "no " << proc << " here";
  WriteFile(plain_, text);
  const std::string streamed = dir_ / "streamed";
  // Both commands work on the same readable text. "decrypt" does not undo the "encrypt" round
  // here: it is just the other direction applied to the same bytes, which succeeds because
  // decryption has no means to notice that its input was never encrypted.
  for (const std::string command : {"encrypt", "decrypt"}) {
    SCOPED_TRACE(command);
    // The run on the regular copy gives the reference in restored_; the named run and the piped
    // run below are both compared with it.
    const auto copy = Cli({command, "--force", "--passphrase-env", "K", plain_, restored_}, WithEnv("K", "secret"));
    ASSERT_EQ(copy.ExitCode, 0) << copy.Err;
    // Checked before the comparisons, for if the reference were itself cut short, equal but
    // incomplete files would pass as correct.
    ASSERT_EQ(ReadFile(restored_).size(), text.size());

    // The output of the round before has the /proc file's bits (read-only),
    // which a user other than root may not write over.
    std::filesystem::remove(coded_);
    const auto named = Cli({command, "--passphrase-env", "K", proc, coded_}, WithEnv("K", "secret"));
    ASSERT_EQ(named.ExitCode, 0) << named.Err;
    EXPECT_EQ(ReadFile(coded_), ReadFile(restored_));

    // This run needs three things at once, standard output, standard input and the passphrase
    // variable, so the setup is completed by hand instead of by one of the helpers.
    TChildSetup setup = WithEmptyStdout(streamed);
    setup.StdinFile = proc;
    setup.Env = {{"K", "secret"}};
    const auto piped = Cli({command, "--passphrase-env", "K", "-", "-"}, setup);
    ASSERT_EQ(piped.ExitCode, 0) << piped.Err;
    EXPECT_EQ(ReadFile(streamed), ReadFile(restored_));
  }
}

TEST_F(CliTest, TakesAlgorithmNamesAsTheWindowDoes) {
  const Bytes blowfish = ManagerEncrypt("Blowfish", "secret");
  // One cipher under the name in the list, the same in lower case, and its class name. The empty
  // error output matters as much as the bytes: a name that is not found also codes with Blowfish,
  // but with a warning.
  for (const std::string name : {"Blowfish", "blowfish", "TCipher_Blowfish"}) {
    SCOPED_TRACE(name);
    const auto run = Encrypt({"-a", name});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadFile(coded_), blowfish);
  }
}

// Names of the window's list that have their own class code with it, with
// no warning, and decrypt back.
TEST_F(CliTest, CodesWithTheNamedClass) {
  const Bytes blowfish = ManagerEncrypt("Blowfish", "secret");
  for (const std::string name : {"3Way", "Gost", "IDEA", "Q128", "SAFER-K40", "SAFER-SK128", "SCOP", "Shark", "Square", "TEA", "TEA extended", "TEAN", "Twofish"}) {
    SCOPED_TRACE(name);
    // The class is looked up in this process to serve as the reference. The assertion ends the
    // whole test at the first name without a class, so that cls is never used as null below.
    const TCipherClass* cls = CipherRegistry().FindClass(name);
    ASSERT_NE(cls, nullptr);
    const auto run = Encrypt({"-a", name});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // The reference is made by the cipher class itself, without a manager. It therefore also shows
    // that the program's default mode and key setup are those of a newly created cipher object.
    auto direct = cls->Create("secret");
    direct->ProcessFile(plain_, dir_ / "direct", actEncode);
    EXPECT_EQ(ReadFile(coded_), ReadFile(dir_ / "direct"));
    // Catches a silent fall back to Blowfish, which would still decrypt correctly in the round
    // trip below.
    EXPECT_NE(ReadFile(coded_), blowfish);

    const auto back =
        Cli({"decrypt", "--force", "-a", name, "--passphrase-env", "K", coded_, restored_}, WithEnv("K", "secret"));
    ASSERT_EQ(back.ExitCode, 0) << back.Err;
    EXPECT_EQ(back.Err, "");
    EXPECT_EQ(ReadFile(restored_), ReadFile(plain_));
  }
  // The list of the window's names shows their own descriptions.
  const auto names = Cli({"list", "names"});
  // Finds the line that begins with the name followed by a space and returns it without its line
  // feed, or "" if there is none. In "x\nIDEA a\n" the match is at 1 and the next line feed at 8,
  // so 8 - 1 - 1 = 6 characters are taken: "IDEA a". The search starts with a line feed, so the
  // very first line of the output cannot be found.
  const auto lineOf = [&](const std::string& name) {
    const auto at = names.Out.find("\n" + name + " ");
    return at == std::string::npos ? std::string() : names.Out.substr(at + 1, names.Out.find('\n', at + 1) - at - 1);
  };
  EXPECT_TRUE(lineOf("IDEA").ends_with(" free for non-commercial, 128bit Key")) << names.Out;
  EXPECT_TRUE(lineOf("Square").ends_with(" 128bit Key")) << names.Out;
  EXPECT_EQ(lineOf("Shark").find("not registered"), std::string::npos) << names.Out;
  EXPECT_EQ(lineOf("SCOP").find("not registered"), std::string::npos) << names.Out;
}

// The window's names that no class implements code with Blowfish, as in the
// window, and say so; any other name is refused, so that a typo never writes
// a file that only "Blowfish" decrypts.
TEST_F(CliTest, AlgorithmNamesOutsideTheRegistryAndTheWindowAreRefused) {
  for (const std::string name : {"Rijndael", "gost"}) {
    SCOPED_TRACE(name);
    const auto run = Encrypt({"--algorithm", name});
    // The test adapts to the registry: a name that it finds has its own class and only has to
    // succeed, while the warning and the Blowfish bytes are expected just for a name that it does
    // not find.
    if (CipherRegistry().FindClass(name) != nullptr) {
      EXPECT_EQ(run.ExitCode, 0) << run.Err;
      continue;
    }
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "vexo-cli: Warning: \"" + name + "\" is not implemented in this version; coding with Blowfish\n");
    EXPECT_EQ(ReadFile(coded_), ManagerEncrypt("Blowfish", "secret"));
  }
  // The rounds above left a coded_ file. It has to go first, or its presence at the end would say
  // nothing about the refused run.
  std::filesystem::remove(coded_);
  const auto typo = Encrypt({"-a", "Blowfsh"});
  EXPECT_EQ(typo.ExitCode, 2);
  // Only the start of the list of choices is compared, so adding a name further down does not
  // break this test.
  EXPECT_NE(typo.Err.find("Unknown algorithm \"Blowfsh\"; the choices are 3Way, Blowfish, "), std::string::npos)
      << typo.Err;
  EXPECT_FALSE(std::filesystem::exists(coded_));
}

// "-aNAME" is "-a NAME", for every short option that takes a value, also
// after a flag.
TEST_F(CliTest, ShortOptionsTakeTheirValueAttached) {
  const auto encrypted = Encrypt({"-aTwofish", "-mcbc"});
  ASSERT_EQ(encrypted.ExitCode, 0) << encrypted.Err;
  EXPECT_EQ(ReadFile(coded_), ManagerEncrypt("Twofish", "secret", cmCBC));
  // The mode was "cbc" for encryption and is "CBC" here, so this round trip also shows that the
  // case of a mode name does not matter.
  const auto decrypted =
      Cli({"decrypt", "-aTwofish", "-mCBC", "-j2", "--passphrase-env", "K", coded_, restored_}, WithEnv("K", "secret"));
  ASSERT_EQ(decrypted.ExitCode, 0) << decrypted.Err;
  EXPECT_EQ(ReadFile(restored_), ReadFile(plain_));

  const std::string abc = dir_ / "abc.txt";
  WriteText(abc, "abc");
  // The value holds spaces and is still one argument, since everything after "-a" belongs to it.
  // "HEX" selects upper-case digits, hence the upper-case digest.
  const auto hashed = Cli({"hash", "-aMessage Digest 5", "-fHEX", abc});
  EXPECT_EQ(hashed.Out, "900150983CD24FB0D6963F7D28E17F72  " + abc + "\n") << hashed.Err;
  const std::string nine = dir_ / "nine.txt", list = dir_ / "list";
  WriteText(nine, "123456789");
  WriteText(list, "2639f4cb  " + nine + "\n");
  // In "-caCRC-32" the flag c takes no value, so the next letter is read as an option too: a takes
  // the rest, "CRC-32". Without that rule the word would be one unknown option.
  const auto checked = Cli({"hash", "-caCRC-32", "-fhex", list});
  EXPECT_EQ(checked.ExitCode, 0) << checked.Err;
  EXPECT_EQ(checked.Out, nine + ": OK\n");
  EXPECT_EQ(Cli({"encode", "-fbase64", abc}).Out, "YWJj\n");
}

TEST_F(CliTest, HashOptionChoosesTheKeySetupHash) {
  // The hash appears under three spellings in this test: the short name here, the display name for
  // --hash, and the class name for the manager. They must all lead to the same class.
  ASSERT_NE(HashRegistry().FindClass("RipeMD160"), nullptr);
  const auto run = Encrypt({"--hash", "Ripe Message Digest 160"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ReadFile(coded_), ManagerEncrypt("Blowfish", "secret", cmCTS, "THash_RipeMD160"));
  // Equality with the reference alone would not show that --hash had any effect. This line does,
  // as the default key setup must give other bytes.
  EXPECT_NE(ReadFile(coded_), ManagerEncrypt("Blowfish", "secret"));

  const auto unknown = Encrypt({"--hash", "no such hash"});
  EXPECT_EQ(unknown.ExitCode, 2);
  EXPECT_NE(unknown.Err.find("Unknown hash \"no such hash\""), std::string::npos) << unknown.Err;
  EXPECT_NE(unknown.Err.find("vexo-cli encrypt --help"), std::string::npos) << unknown.Err;
}

TEST_F(CliTest, CodesInPlaceWhenBothNamesReachOneFile) {
  // Both values are taken before the first run, because coding in place replaces plain_, which is
  // also the input of ManagerEncrypt.
  const Bytes original = ReadFile(plain_);
  const Bytes expected = ManagerEncrypt("Blowfish", "pw");
  // The directory must exist, as the system walks through "sub" before it goes back up by "..".
  // The resulting path differs from plain_ as text but reaches the same file.
  std::filesystem::create_directory(dir_ / "sub");
  const std::string otherPath = dir_ / "sub/../plain.bin";
  // There is no --force here although the output already exists: coding a file onto itself has to
  // work without it.
  const auto encrypted = Cli({"encrypt", "--passphrase-env", "K", plain_, otherPath}, WithEnv("K", "pw"));
  ASSERT_EQ(encrypted.ExitCode, 0) << encrypted.Err;
  EXPECT_EQ(ReadFile(plain_), expected);
  const auto decrypted = Cli({"decrypt", "--passphrase-env", "K", otherPath, plain_}, WithEnv("K", "pw"));
  ASSERT_EQ(decrypted.ExitCode, 0) << decrypted.Err;
  EXPECT_EQ(ReadFile(plain_), original);
}

// The passphrase is the exact bytes given; only the line ending of a file goes.
TEST_F(CliTest, PassphraseFromFileStandardInputAndEnvironment) {
  struct TCase {
    std::string FileText, Passphrase;
  };
  // What is cut is one line ending, LF or CRLF, and whatever follows it. Blanks stay: " \n" is the
  // passphrase of one space, and the tab before the line feed in the last case belongs to the
  // passphrase while "second line" does not.
  const std::vector<TCase> cases = {
      {"pw\n", "pw"},   {"pw\r\n", "pw"}, {"pw", "pw"},
      {" \n", " "},     {" two words \t\nsecond line\n", " two words \t"},
  };
  const std::string keyFile = dir_ / "key.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FileText);
    WriteText(keyFile, c.FileText);
    const Bytes expected = ManagerEncrypt("Blowfish", c.Passphrase);

    const auto fromFile = Cli({"encrypt", "--force", "--passphrase-file", keyFile, plain_, coded_});
    ASSERT_EQ(fromFile.ExitCode, 0) << fromFile.Err;
    EXPECT_EQ(ReadFile(coded_), expected);

    // Standard input can carry the passphrase because the data comes from a named file.
    const auto fromStdin = Cli({"encrypt", "--force", "--passphrase-file=-", plain_, coded_}, WithStdin(keyFile));
    ASSERT_EQ(fromStdin.ExitCode, 0) << fromStdin.Err;
    EXPECT_EQ(ReadFile(coded_), expected);
  }
  const auto fromEnv = Encrypt({}, " two words \t");
  ASSERT_EQ(fromEnv.ExitCode, 0) << fromEnv.Err;
  EXPECT_EQ(ReadFile(coded_), ManagerEncrypt("Blowfish", " two words \t"));
}

TEST_F(CliTest, PassphraseSourcesThatGiveNothingFail) {
  const std::string empty = dir_ / "empty.txt";
  // A lone line feed is an empty passphrase once the line ending is cut, so this file exists and
  // can be read but still gives nothing.
  WriteText(empty, "\n");
  struct TCase {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Message;
  };
  // Status 1 is for a source that was named properly but yields no passphrase, status 2 for a
  // command line that cannot work. The last case names the empty file, which alone gives 1;
  // together with a second source the conflict is reported instead.
  const std::vector<TCase> cases = {
      {{"--passphrase-file", empty}, 1, "The passphrase is empty"},
      {{"--passphrase-file", dir_ / "missing.txt"}, 1, "missing.txt"},
      {{"--passphrase-env", "VEXO_TEST_UNSET"}, 1, "VEXO_TEST_UNSET is not set"},
      {{}, 2, "No terminal"},
      {{"--passphrase-env", "A", "--passphrase-file", empty}, 2, "not both"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    std::vector<std::string> args = {"encrypt"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    args.insert(args.end(), {plain_, coded_});
    const auto run = Cli(args);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    // No case may create the output, so one file left by any of them also makes the later rounds
    // fail here.
    EXPECT_FALSE(std::filesystem::exists(coded_));
  }
}

TEST_F(CliTest, AsksOnTheTerminalWithoutEcho) {
  const std::string secret = "tty secret";
  // Each pair is a prompt to wait for and the answer to type. Encryption asks twice, since a
  // mistyped passphrase would otherwise be noticed only when the file no longer decrypts.
  const auto run = RunChildOnTerminal(CliPath, {"encrypt", "-a", "Blowfish", plain_, coded_},
                                      {{"Passphrase: ", secret + "\n"}, {"Repeat passphrase: ", secret + "\n"}});
  ASSERT_EQ(run.ExitCode, 0) << run.Screen;
  // The screen holds what the terminal displayed, typed text included if echo was on, so the
  // secret must not occur in it. EchoAtEnd then checks that the terminal was given back with echo
  // on.
  EXPECT_EQ(run.Screen.find(secret), std::string::npos) << run.Screen;
  EXPECT_TRUE(run.EchoAtEnd);
  EXPECT_EQ(ReadFile(coded_), ManagerEncrypt("Blowfish", secret));

  // Decrypting asks once.
  const auto decrypted = RunChildOnTerminal(CliPath, {"decrypt", coded_, restored_}, {{"Passphrase: ", secret + "\n"}});
  ASSERT_EQ(decrypted.ExitCode, 0) << decrypted.Screen;
  EXPECT_EQ(decrypted.Screen.find("Repeat"), std::string::npos) << decrypted.Screen;
  EXPECT_EQ(ReadFile(restored_), ReadFile(plain_));
}

// ThreadSanitizer holds a signal back until the thread leaves the system call
// it waits in, and the passphrase prompt's read is restarted after a signal
// (SA_RESTART), so Ctrl-C at the prompt never arrives under it: the
// dialogues run on one thread and are left to the other builds.
TEST_F(CliTest, TerminalDialoguesThatFailRestoreTheEcho) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a signal does not reach the prompt's read under ThreadSanitizer";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  // GCC announces ThreadSanitizer with __SANITIZE_THREAD__, Clang through __has_feature. The
  // second test is nested because a preprocessor without __has_feature cannot parse the call, even
  // after a && in the same condition.
  GTEST_SKIP() << "a signal does not reach the prompt's read under ThreadSanitizer";
#endif
#endif
  const auto run = RunChildOnTerminal(CliPath, {"encrypt", plain_, coded_},
                                      {{"Passphrase: ", "one\n"}, {"Repeat passphrase: ", "two\n"}});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Screen.find("The passphrases do not match"), std::string::npos) << run.Screen;
  EXPECT_TRUE(run.EchoAtEnd);
  EXPECT_FALSE(std::filesystem::exists(coded_));

  // Ctrl-C at the prompt ends the program by the signal, with echo back on.
  const auto interrupted = RunChildOnTerminal(CliPath, {"encrypt", plain_, coded_}, {{"Passphrase: ", "\x03"}});
  // Death by a signal is reported as 128 plus its number, as shells do: SIGINT is 2, which gives
  // 130.
  EXPECT_EQ(interrupted.ExitCode, 128 + SIGINT) << interrupted.Screen;
  EXPECT_TRUE(interrupted.EchoAtEnd);
  EXPECT_FALSE(std::filesystem::exists(coded_));
}

TEST_F(CliTest, FailuresAndMisuseHaveTheirExitStatus) {
  struct TCase {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Message;
  };
  const std::string missing = dir_ / "missing.bin";
  const std::string unwritable = dir_ / "no/such/dir/out.bin";
  // The two large thread counts lie just beyond 32 bits: cut to 32 bits, 4294967297 would become 1
  // and pass as valid, and 4294967296 would become 0. The message must quote the number as it was
  // typed.
  const std::vector<TCase> cases = {
      {{"encrypt", "--passphrase-env", "K", missing, coded_}, 1, missing},
      {{"decrypt", "--passphrase-env", "K", plain_, unwritable}, 1, unwritable},
      {{"encrypt", "--bogus", plain_, coded_}, 2, "Unknown option --bogus"},
      {{"encrypt", "-m", "xts", plain_, coded_}, 2, "Unknown mode \"xts\""},
      {{"decrypt", "-j", "0", plain_, coded_}, 2, "Invalid thread count \"0\" for -j (1 to 1024)"},
      {{"decrypt", "--jobs=two", plain_, coded_}, 2, "Invalid thread count \"two\""},
      {{"decrypt", "-j", "4294967297", plain_, coded_}, 2, "Invalid thread count \"4294967297\" for -j"},
      {{"decrypt", "-j4294967296", plain_, coded_}, 2, "Invalid thread count \"4294967296\" for -j"},
      {{"hash", "-j", "0"}, 2, "Invalid thread count \"0\" for -j"},
      {{"hash", "--strict"}, 2, "--strict is meaningful only with -c"},
      {{"hash", "-w", "--quiet"}, 2, "-w is meaningful only with -c"},
      {{"hash", "-c", "--tag"}, 2, "--tag has no meaning with -c"},
      {{"hash", "-c", "-r"}, 2, "-r has no meaning with -c"},
      {{"encode", "-f", "base64", "-w", "x"}, 2, "Invalid line width \"x\" for -w"},
      {{"encode", "-f", "uu", "-w", "60"}, 2, "-w takes only 0 for UU and XX"},
      {{"encode", "-f", "raw", "--wrap=8"}, 2, "-w has no meaning for raw data"},
      {{"decode", "-f", "raw", "-i"}, 2, "-i has no meaning for raw data"},
      {{"decode", "-f", "hex", "-w", "8"}, 2, "Unknown option -w"},
      {{"encrypt", plain_}, 2, "INPUT and OUTPUT"},
      {{"hash", "-m", "cbc"}, 2, "Unknown option -m"},
      {{"frobnicate"}, 2, "Unknown command"},
      {{}, 2, "No command"},
      {{"list", "everything"}, 2, "Nothing to list"},
      {{"encode"}, 2, "-f FORMAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    // K is set in every run, so the first two cases get past the passphrase and fail on the file.
    // Several misuse cases name no passphrase source, which alone also ends with 2, so it is the
    // message that shows the intended fault was found first.
    const auto run = Cli(c.Args, WithEnv("K", "pw"));
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    // A failure at run time is one line, so that scripts can log it. Misuse adds a pointer to the
    // help text.
    if (c.ExitCode == 1) {
      EXPECT_EQ(LineCount(run.Err), 1u) << run.Err;
    } else {
      EXPECT_NE(run.Err.find("--help' for more information"), std::string::npos) << run.Err;
    }
    // Errors must stay out of standard output, where a pipe would take them for data.
    EXPECT_EQ(run.Out, "");
  }
}

TEST_F(CliTest, ProgressBarOnlyWhenAskedOrOnATerminal) {
  auto run = Encrypt({"--progress"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Err.find("100%"), std::string::npos) << run.Err;
  // The bar ends its line, so whatever is printed next starts on a line of its own.
  EXPECT_EQ(run.Err.back(), '\n');

  run = Encrypt({});  // standard error is a file here
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
}

// One known digest in lower-case hexadecimal. An empty Algorithm means that -a is left out, which
// tests the default hash.
struct THashVector {
  std::string Algorithm, Input, Digest;
};

TEST_F(CliTest, HashReproducesThePublishedVectors) {
  // The CRC digests are printed with the low byte first. The usual check value of CRC-32 for
  // "123456789" is cbf43926; its bytes from the low end are 26 39 f4 cb. In the same way bb3d of
  // CRC-16 appears as 3dbb. The first entry is RipeMD-256 of the empty input, and so pins the
  // default algorithm.
  const std::vector<THashVector> vectors = {
      {"", "", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
      {"RipeMD256", "abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
      {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"Message Digest 5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"Haval-128", "a", "0cd40739683e15f01ca5dbceef4059f1"},
      {"Haval-256", "", "be417bb4dd5cfb76c7126f4f8eeb1553a449039307b1a3cd451dbfdc0fbbe330"},
      {"Tiger", "abc", "2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93"},
      {"Snefru-256", "abc", "ff2a50147dd8748df3d1d3272ae2348fe6c99efeda7f89ae8c84add392911ab2"},
      {"CRC-32", "123456789", "2639f4cb"},
      {"CRC-16 Standard", "123456789", "3dbb"},
      {"CRC-16 CCITT", "123456789", "9da6"},
  };
  const std::string input = dir_ / "input.txt";
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.Algorithm + " of \"" + v.Input + "\"");
    // A hash that is not registered counts as a failure, but the loop goes on, so that one run
    // reports on the other vectors as well.
    if (!v.Algorithm.empty() && HashRegistry().FindClass(v.Algorithm) == nullptr) {
      ADD_FAILURE() << v.Algorithm << " is not registered";
      continue;
    }
    WriteText(input, v.Input);
    std::vector<std::string> args = {"hash"};
    if (!v.Algorithm.empty()) args.insert(args.end(), {"-a", v.Algorithm});

    auto named = args;
    named.push_back(input);
    const auto fromFile = Cli(named);
    EXPECT_EQ(fromFile.ExitCode, 0) << fromFile.Err;
    EXPECT_EQ(fromFile.Out, v.Digest + "  " + input + "\n");

    // Without a file name the program reads standard input and prints "-" where the name would
    // stand.
    const auto fromStdin = Cli(args, WithStdin(input));
    EXPECT_EQ(fromStdin.ExitCode, 0) << fromStdin.Err;
    EXPECT_EQ(fromStdin.Out, v.Digest + "  -\n");
  }
}

// XOR-32 by its rule, fed Data in the chunks of a file coding run: 4096
// bytes each, the last one shorter. An odd-sized feed takes its first byte
// apart, so the cut decides the digest.
std::string Xor32OfFileChunks(const Bytes& data) {
  // Bytes 01 02 03 as an example: the size is odd, so reg becomes 1 and two bytes remain. Rotated
  // left by 5 it is 0x20, and the pair 02 03 read low byte first is 0x0302, so reg ends as 0x0322
  // and the digest as 22 03 00 00.
  std::uint32_t reg = 0;
  for (std::size_t at = 0; at < data.size(); at += 4096) {
    const std::uint8_t* p = data.data() + at;
    std::size_t n = std::min<std::size_t>(4096, data.size() - at);
    // As 4096 is even, only the last chunk can have an odd size. Its first byte is mixed in
    // without a rotation. The comma keeps both steps under the if: the pointer moves on and the
    // count drops together.
    if (n % 2 != 0) reg ^= *p++, --n;
    for (; n > 0; n -= 2, p += 2) reg = ((reg << 5) | (reg >> 27)) ^ static_cast<std::uint32_t>(p[0] | p[1] << 8);
  }
  // The bytes are taken out by shifts, low byte first, so the digest does not depend on the byte
  // order of the machine.
  const std::uint8_t digest[4] = {static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(reg >> 8),
                                  static_cast<std::uint8_t>(reg >> 16), static_cast<std::uint8_t>(reg >> 24)};
  return BinaryToText(digest, 4, 1016);
}

// Odd sizes whose last piece of 64 KiB is longer than a chunk, and shorter
// ones: vexo-cli digests what the framework digests, from a file, from
// standard input and from a pipe that hands the data over in odd pieces, and
// "hash -c" accepts the list.
TEST_F(CliTest, ChecksumsOfFilesAndPipesAreTheFrameworksDigests) {
  const THashClass* xor32 = HashRegistry().FindClass("XOR-32");
  ASSERT_NE(xor32, nullptr);
  std::string list;
  // All six sizes are odd. 70001 is 65536 + 4465, and those 4465 bytes must be fed as 4096 + 369:
  // fed in one go, the byte taken apart would be the first of the 4465 instead of the first of the
  // 369, and the digest would differ.
  for (const std::size_t size : {std::size_t{3}, std::size_t{4097}, std::size_t{5001}, std::size_t{70001},
                                 std::size_t{65536 + 4097}, std::size_t{3 * 65536 + 8193}}) {
    SCOPED_TRACE(size);
    const Bytes data = Pattern(size, static_cast<std::uint32_t>(size));
    const std::string file = dir_ / ("data" + std::to_string(size));
    WriteFile(file, data);
    const std::string expected = Xor32OfFileChunks(data);

    TRef<THash> framework = xor32->Create();
    framework->ProcessFile(file, "", actCalc);
    // Checks the hand-written rule against the framework itself, so that the comparisons below
    // rest on both.
    EXPECT_EQ(BinaryToText(framework->DigestBytes(), framework->DigestSize(), 1016), expected);

    const auto named = Cli({"hash", "-a", "XOR-32", file});
    EXPECT_EQ(named.Out, expected + "  " + file + "\n") << named.Err;
    EXPECT_EQ(Cli({"hash", "-a", "XOR-32"}, WithStdin(file)).Out, expected + "  -\n");
    TChildSetup piped;
    // The piece sizes repeat in a fixed cycle, and the last piece is cut to what is left: 5001
    // bytes go out as 1000 and 4001. Since n is at least 1 while bytes remain, the loop ends.
    for (std::size_t at = 0, piece = 0; at < size; ++piece) {
      static constexpr std::size_t Pieces[] = {1000, 5000, 1, 4095, 60001, 333};
      const std::size_t n = std::min(Pieces[piece % std::size(Pieces)], size - at);
      piped.StdinPieces.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
    }
    EXPECT_EQ(Cli({"hash", "-a", "XOR-32"}, piped).Out, expected + "  -\n");
    list += expected + "  " + file + "\n";
  }
  const std::string listFile = dir_ / "list";
  WriteText(listFile, list);
  const auto checked = Cli({"hash", "-a", "XOR-32", "-c", listFile});
  EXPECT_EQ(checked.ExitCode, 0) << checked.Out << checked.Err;
  EXPECT_EQ(checked.Out.find("FAILED"), std::string::npos) << checked.Out;
  // One line of output for each of the six sizes. A size added above changes this number too.
  EXPECT_EQ(LineCount(checked.Out), 6u) << checked.Out;
}

// The MD5 digest of "abc" as bytes, the same value that other tests write in hexadecimal. The raw
// text is made from it, and the framework's UU text too.
const std::array<std::uint8_t, 16> Md5Abc = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                             0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};

// Every registered hash by its display name: one digest of its size.
TEST_F(CliTest, HashesWithEveryRegisteredName) {
  const std::string abc = dir_ / "abc.txt";
  WriteText(abc, "abc");
  // The number is fixed on purpose: the loop below would pass just as well if a hash had dropped
  // out of the registry. Registering a new hash means raising it.
  ASSERT_EQ(HashRegistry().Entries().size(), 28u);
  for (const auto& entry : HashRegistry().Entries()) {
    const std::string name = HashRegistry().NameOf(entry.Class);
    const auto run = Cli({"hash", "-a", name, abc});
    EXPECT_EQ(run.ExitCode, 0) << name << ": " << run.Err;
    // The digest is followed by two spaces, so their position is the number of digits: 32 for a
    // digest of 16 bytes.
    EXPECT_EQ(run.Out.find("  "), static_cast<std::size_t>(2 * entry.Class->DigestSize)) << name << ": " << run.Out;
  }
}

TEST_F(CliTest, HashFormatsAndFailures) {
  const std::string abc = dir_ / "abc.txt";
  WriteText(abc, "abc");
  const std::string upper = "AFBD6E228B9D8CBBCEF5CA2D03E6DBA10AC0BC7DCBE4680E1E42D2E975459B65";
  // "HEX" and "16" are the name and the number of one format. No algorithm is given, so the digest
  // is that of the default hash.
  for (const std::string format : {"HEX", "16"}) {
    const auto run = Cli({"hash", "-f", format, abc});
    EXPECT_EQ(run.Out, upper + "  " + abc + "\n") << run.Err;
  }

  // One unreadable file: the others are still hashed, and the run fails.
  const std::string missing = dir_ / "missing.txt";
  // The unreadable file comes first, so the digest of the second one shows that the run went on
  // after the failure.
  const auto mixed = Cli({"hash", missing, abc});
  EXPECT_EQ(mixed.ExitCode, 1);
  EXPECT_NE(mixed.Err.find(missing), std::string::npos) << mixed.Err;
  EXPECT_EQ(LineCount(mixed.Err), 1u) << mixed.Err;
  EXPECT_EQ(mixed.Out.find(missing), std::string::npos);
  EXPECT_NE(mixed.Out.find(abc), std::string::npos);

  EXPECT_EQ(Cli({"hash", "-a", "no such hash", abc}).ExitCode, 2);
  EXPECT_EQ(Cli({"hash", "-f", "7", abc}).ExitCode, 2);
  // The digest in the other formats: MD5("abc") as base 64, UU and raw bytes.
  const std::vector<std::pair<std::string, std::string>> formats = {
      {"base64", "kAFQmDzST7DWlj99KOF/cg=="},
      {"MIME Base 64", "kAFQmDzST7DWlj99KOF/cg=="},
      {"uu", BinaryToText(Md5Abc.data(), 16, 21845)},
      {"raw", std::string(Md5Abc.begin(), Md5Abc.end())},
  };
  for (const auto& [format, digest] : formats) {
    const auto run = Cli({"hash", "-f", format, "-a", "Message Digest 5", abc});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, digest + "  " + abc + "\n") << format;
  }

  // A digest that cannot be written is no success.
  const auto full = Cli({"hash", abc}, WithStdout("/dev/full"));
  EXPECT_EQ(full.ExitCode, 1);
  EXPECT_NE(full.Err.find("standard output"), std::string::npos) << full.Err;
}

// Lists as other tools write them: the binary marker, CRLF line ends and
// upper-case digests are checked; a line without a name is not a line.
TEST_F(CliTest, HashCheckTakesTheListsOtherToolsWrite) {
  const std::string abc = dir_ / "abc.txt";
  WriteText(abc, "abc");
  const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
  std::string upper = md5;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  const std::string list = dir_ / "list";
  struct TCase {
    std::string List, Out;
    int ExitCode;
    std::string Err;
  };
  // A line without a name only adds a warning while other lines are good, and the status stays 0;
  // when it is the only line, there is nothing to check and the run fails. The last case replaces
  // the first byte 90 by 00, which keeps the line well formed but makes the digest wrong.
  const std::vector<TCase> cases = {
      {md5 + " *" + abc + "\n", abc + ": OK\n", 0, ""},
      {md5 + "  " + abc + "\r\n" + md5 + " *" + abc + "\r\n", abc + ": OK\n" + abc + ": OK\n", 0, ""},
      {upper + "  " + abc + "\n", abc + ": OK\n", 0, ""},
      {upper + "  " + abc + "\n" + md5 + "  \n", abc + ": OK\n", 0,
       "vexo-cli: Warning: 1 line is improperly formatted\n"},
      {md5 + " \r\n", "", 1, "vexo-cli: " + list + ": No properly formatted digest lines found\n"},
      {"00" + md5.substr(2) + "  " + abc + "\n", abc + ": FAILED\n", 1,
       "vexo-cli: Warning: 1 computed digest did not match\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.List);
    WriteText(list, c.List);
    const auto run = Cli({"hash", "-a", "Message Digest 5", "-c", list});
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(run.Out, c.Out);
    // Standard error is compared in full, which covers the wording for a count of one and the
    // absence of further lines.
    EXPECT_EQ(run.Err, c.Err);
  }
}

TEST_F(CliTest, ListsRegistriesAndTheWindowsNames) {
  const auto names = Cli({"list", "names"});
  ASSERT_EQ(names.ExitCode, 0) << names.Err;
  // The window's list has a fixed length, unlike the registries below, whose line counts are taken
  // from the registries themselves.
  EXPECT_EQ(LineCount(names.Out), 21u);
  // This expects Rijndael to have no class, spacing included. Registering one means changing this
  // line, while the test of the refused names adapts by itself.
  EXPECT_NE(names.Out.find("Rijndael     not registered, codes with Blowfish: 448bit Key"), std::string::npos)
      << names.Out;

  const auto hashes = Cli({"list", "hashes"});
  // One line per registered class and nothing else, so a heading in the output would break the
  // count.
  EXPECT_EQ(LineCount(hashes.Out), HashRegistry().Entries().size());
  EXPECT_NE(hashes.Out.find("Ripe Message Digest 256"), std::string::npos) << hashes.Out;
  EXPECT_NE(hashes.Out.find("Hash, 256bit Digestsize"), std::string::npos) << hashes.Out;

  const auto ciphers = Cli({"list", "ciphers"});
  EXPECT_EQ(LineCount(ciphers.Out), CipherRegistry().Entries().size());
  EXPECT_NE(ciphers.Out.find("Blowfish"), std::string::npos) << ciphers.Out;

  const auto formats = Cli({"list", "formats"});
  EXPECT_EQ(LineCount(formats.Out), 6u);
  EXPECT_NE(formats.Out.find("base64  4196   MIME Base 64\n"), std::string::npos) << formats.Out;
  EXPECT_EQ(formats.Out.find("not available"), std::string::npos) << formats.Out;
}

TEST_F(CliTest, HelpAndVersion) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"encrypt", "--help"}, {"decrypt", "-h"}, {"hash", "--help"}, {"help", "list"},
           {"encode", "--help"}, {"decode", "--help"}}) {
    const auto run = Cli(args);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Out.find("SYNOPSIS"), std::string::npos) << run.Out;
    // Walks from line feed to line feed; end - start is the length of a line in bytes without its
    // line feed. 80 is the usual terminal width, so help text within it does not wrap.
    for (std::size_t start = 0, end; (end = run.Out.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 80u) << run.Out.substr(start, end - start);
  }
  EXPECT_NE(Cli({"encrypt", "--help"}).Out.find("--passphrase-file"), std::string::npos);
  EXPECT_NE(Cli({"decrypt", "--help"}).Out.find("A wrong passphrase, algorithm or mode decrypts to noise without an error"),
            std::string::npos);
  const auto version = Cli({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  // Only the beginning is compared, so a new version number does not touch this test.
  EXPECT_TRUE(version.Out.starts_with("vexo-cli ")) << version.Out;
}

// The framework's text laid out in lines: Columns characters each (0: one
// line), or for UU and XX its lines of 45 bytes inside uuencode's frame.
std::string LaidOut(const std::string& text, std::int32_t format, std::size_t columns, const std::string& begin) {
  // Three shapes come out of this. Raw data stays as it is, without a final line feed; unframed
  // text with 0 columns gets just one line feed; the rest is cut into lines. An empty text with a
  // width above 0 yields no line at all, so empty input is covered by TextCodingOfSmallInputs
  // instead.
  if (format == 1) return text;
  if (begin.empty() && columns == 0) return text + "\n";
  std::string out = begin;
  // 45 bytes become 60 characters, four for every three bytes, and one leading character gives the
  // count: 61. The early return above keeps the width from being 0, with which the loop would
  // never advance.
  const std::size_t width = begin.empty() ? columns : 61;
  for (std::size_t at = 0; at < text.size(); at += width) out += text.substr(at, width) + "\n";
  // The line before "end" is the one with a count of zero, written as the zero digit of the
  // alphabet: a grave accent for UU and a plus sign for XX.
  if (!begin.empty()) out += format == 21845 ? "`\nend\n" : "+\nend\n";
  return out;
}

// Encoded text is the framework's text of the data, wrapped as the format's
// default or -w says, and framed for UU and XX; every format name and number
// decodes it back, from a file, from standard input redirected from a file,
// and from a pipe. The data spans several pieces.
TEST_F(CliTest, EncodeAndDecodeRoundTripInEveryFormat) {
  const Bytes data = Pattern(400000, 14);
  WriteFile(plain_, data);
  ::chmod(plain_.c_str(), 0604);
  const std::string text = dir_ / "text";
  const std::string back = dir_ / "back";
  struct TCase {
    std::string Name;
    std::int32_t Number;
    std::string Wrap;
  };
  // An empty Wrap leaves -w out and so tests the default, which is not the same as "0", one single
  // line. Names and numbers are mixed, as in "XX Coding", "16" and "-1", to show that they reach
  // the same formats.
  const std::vector<TCase> formats = {
      {"hex", 1016, ""}, {"HEX", 16, ""}, {"base64", 4196, ""}, {"uu", 21845, ""}, {"xx", 22616, ""}, {"raw", 1, ""},
      {"XX Coding", 22616, ""}, {"16", 16, ""}, {"-1", 4196, ""},
      {"base64", 4196, "0"}, {"hex", 1016, "64"}, {"uu", 21845, "0"}, {"xx", 22616, "0"}, {"base64", 4196, "7"}};
  for (const auto& [name, number, wrap] : formats) {
    SCOPED_TRACE(name + " -w " + wrap);
    std::vector<std::string> args = {"encode", "-f", name, plain_};
    if (!wrap.empty()) args.insert(args.begin() + 1, "--wrap=" + wrap);
    const auto encoded = Cli(args, WithEmptyStdout(text));
    ASSERT_EQ(encoded.ExitCode, 0) << encoded.Err;
    // The frame belongs to UU and XX only with the default layout; -w 0 turns it off along with
    // the line breaks.
    const bool framed = (number == 21845 || number == 22616) && wrap.empty();
    const std::size_t columns = !wrap.empty() ? std::stoul(wrap) : number == 4196 ? 76 : 0;
    // The begin line carries the file's permission bits and its name without the directory. The
    // mode 604 set above is an unusual one, so it can only have come from the file.
    const std::string expected =
        LaidOut(BinaryToText(data.data(), static_cast<std::int64_t>(data.size()), number), number, columns,
                framed ? "begin 604 plain.bin\n" : "");
    const Bytes written = ReadFile(text);
    ASSERT_EQ(std::string(written.begin(), written.end()), expected);

    // Standard input is the text file in all three rounds: the first names the file as well, the
    // second gives no name, and the third asks for standard input by "-".
    for (const auto& source : std::vector<std::vector<std::string>>{{text}, {}, {"-"}}) {
      auto withArgs = std::vector<std::string>{"decode", "-f", name};
      withArgs.insert(withArgs.end(), source.begin(), source.end());
      TChildSetup setup = WithEmptyStdout(back);
      setup.StdinFile = text;
      const auto run = Cli(withArgs, setup);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      // Compared inside EXPECT_TRUE style macros rather than ASSERT_EQ, which would print both
      // buffers of 400000 bytes on a mismatch.
      ASSERT_TRUE(ReadFile(back) == data);
    }
    const auto piped =
        RunChild("/bin/sh", {"-c", "cat \"$1\" | \"$2\" decode -f \"$3\" > \"$4\"", "sh", text, CliPath, name, back});
    ASSERT_EQ(piped.ExitCode, 0) << piped.Err;
    ASSERT_TRUE(ReadFile(back) == data);
  }
}

TEST_F(CliTest, EncodeToDecodeThroughAPipeRestoresTheFile) {
  const Bytes data = Pattern(3 << 20, 5);
  WriteFile(plain_, data);
  const std::string back = dir_ / "back";
  // The shell returns the status of the last command, decode. A failure of encode would show in
  // the comparison of the data.
  const auto run = RunChild("/bin/sh", {"-c", "\"$1\" encode -f base64 \"$2\" | \"$1\" decode -f base64 > \"$3\"",
                                        "sh", CliPath, plain_, back});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(ReadFile(back) == data);
}

// Empty input gives one line feed, and that line feed decodes to nothing;
// the published cases come through as the framework gives them.
TEST_F(CliTest, TextCodingOfSmallInputs) {
  const std::string input = dir_ / "input";
  struct TCase {
    std::string Format, Wrap, Data, Text;
  };
  // In "#0V%T" the first character is 32 + 3, for three bytes. The 24 bits of "Cat" split into 16,
  // 54, 5 and 52, and adding 32 to each gives 0, V, % and T. With -w 2 the base-64 text QUJDRA==
  // is cut after every second character, even between its pads.
  const std::vector<TCase> cases = {
      {"uu", "0", "Cat", "#0V%T\n"},       {"xx", "0", "Cat", "1Eq3o\n"},
      {"uu", "", "Cat", "begin 640 input\n#0V%T\n`\nend\n"}, {"xx", "", "Cat", "begin 640 input\n1Eq3o\n+\nend\n"},
      {"uu", "", "", "begin 640 input\n`\nend\n"},          {"base64", "", "", "\n"},
      {"hex", "", "", "\n"},               {"base64", "", "AB", "QUI=\n"},
      {"base64", "2", "ABCD", "QU\nJD\nRA\n==\n"}, {"hex", "4", "ABC", "4142\n43\n"},
      {"raw", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format + " " + c.Text);
    WriteText(input, c.Data);
    ::chmod(input.c_str(), 0640);
    std::vector<std::string> args = {"encode", "-f", c.Format, input};
    if (!c.Wrap.empty()) args.insert(args.begin() + 1, {"-w", c.Wrap});
    const auto encoded = Cli(args);
    EXPECT_EQ(encoded.ExitCode, 0) << encoded.Err;
    EXPECT_EQ(encoded.Out, c.Text);
    // The expected text, not the program's own output, is decoded, so the two directions are
    // tested independently.
    WriteText(input, c.Text);
    const auto decoded = Cli({"decode", "-f", c.Format, input});
    EXPECT_EQ(decoded.ExitCode, 0) << decoded.Err;
    EXPECT_EQ(decoded.Out, c.Data);
  }
  // A text without the line feed decodes as well; line ends between UU
  // lines are taken out, as the framework reads a line break as a line.
  for (const std::string text : {"#0V%T", "#0V%T\n\n", "#0V%T\r\n#0V%T\n"}) {
    WriteText(input, text);
    const auto decoded = Cli({"decode", "-f", "uu", input});
    EXPECT_EQ(decoded.ExitCode, 0) << decoded.Err;
    // The first two texts have 5 and 7 characters and hold one UU line; the third has 13 and holds
    // two, hence the limit of 8.
    EXPECT_EQ(decoded.Out, text.size() > 8 ? "CatCat" : "Cat") << text;
  }
}

// Decoding through a pipe gives what the framework gives for the text held
// whole, or refuses what it refuses, also for texts whose pads, marks and
// skipped characters fall on either side of the pieces the text is read in:
// pads inside a base-64 text, a hexadecimal prefix mark far into the text.
TEST_F(CliTest, DecodeThroughAPipeGivesTheBytesOfTheWholeText) {
  // 46079 groups are 184316 characters. The four pads appended below fill up to 184320, which is
  // exactly 180 KiB, and one more group follows them there.
  std::string groups;
  for (int i = 0; i < 46079; ++i) groups += "QUJD";
  struct TCase {
    std::string Format;
    std::int32_t Number;
    std::string Text;
  };
  std::vector<TCase> cases = {
      {"base64", 4196, groups + "====QUJD"}, {"base64", 4196, "====Q"}, {"base64", 4196, "/++==7==++\n"}};
  // Long texts of every format with a few characters inserted: pads, marks,
  // skipped characters and characters that break a line.
  std::mt19937 random(77);
  const std::vector<TCase> formats = {{"base64", 4196, "== \n"}, {"HEX", 16, "$x \n"}, {"hex", 1016, "X:"},
                                      {"uu", 21845, " `"},       {"xx", 22616, "\n+"},  {"raw", 1, "\n"}};
  for (const auto& [format, number, extra] : formats) {
    const Bytes data = Pattern(150000 + random() % 100000, random());
    std::string text = BinaryToText(data.data(), static_cast<std::int64_t>(data.size()), number);
    for (int k = 0; k < 8; ++k)
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(random() % (text.size() + 1)), extra[random() % extra.size()]);
    cases.push_back({format, number, text});
  }
  const std::string input = dir_ / "input";
  for (const auto& [format, number, text] : cases) {
    SCOPED_TRACE(format + " " + text.substr(0, 16));
    WriteText(input, text);
    // The text proper, without the line feed that ends it; UU and XX
    // without any line end.
    std::string proper = format != "raw" && text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    if (format == "uu" || format == "xx") std::erase_if(proper, [](char c) { return c == '\n' || c == '\r'; });
    std::string expected;
    bool refused = false;
    try {
      expected = TextToBinary(proper.data(), static_cast<std::int64_t>(proper.size()), number);
    } catch (const EStringFormat&) {
      // When the framework refuses the text, expected stays empty, so the comparison below also
      // demands that the program wrote nothing.
      refused = true;
    }
    const auto piped = RunChild("/bin/sh", {"-c", "cat \"$1\" | \"$2\" decode -f \"$3\"", "sh", input, CliPath, format});
    EXPECT_EQ(piped.ExitCode, refused ? 1 : 0) << piped.Err;
    EXPECT_TRUE(piped.Out == expected) << piped.Out.size() << " bytes, not " << expected.size();
  }
}

// A text the format refuses is an error, and nothing is written, even when
// the fault comes after many pieces of good text.
TEST_F(CliTest, DecodeRefusesTextsBeforeWritingAnything) {
  const Bytes data = Pattern(300000, 9);
  // 300000 bytes are 600000 hexadecimal digits, so the "G" appended below is met only after all of
  // them were read as good.
  const std::string good = BinaryToText(data.data(), static_cast<std::int64_t>(data.size()), 16);
  const std::string input = dir_ / "input";
  struct TCase {
    std::string Format, Text, Message;
  };
  const std::vector<TCase> cases = {
      {"HEX", good + "G\n", "Input is not an valid Hexadecimal Format."},
      {"base64", good + "!", "Input is not an valid MIME Base 64 Format."},
      {"uu", "N", "Input is not an valid UU Coding Format."},
      {"xx", BinaryToText(data.data(), static_cast<std::int64_t>(data.size()), 22616) + "\n!",
       "Input is not an valid XX Coding Format."},
      {"uu", "begin 644 x\n#0V%T\n`\n", "The UU Coding text ends before its \"end\" line"},
      {"uu", "begin 644 x\n#0V%T\n`\nend\nbegin 644 y\n", "Text follows the \"end\" line of the UU Coding text"},
      {"uu", "begin x\n#0V%T\n`\nend\n", "The begin line of the UU Coding text is not \"begin MODE NAME\""},
      {"base64", "begin-base64 644 x\nQUJD\n", "The MIME Base 64 text ends before its \"====\" line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    WriteText(input, c.Text);
    for (const auto& setup : {TChildSetup{}, WithStdin(input)}) {
      // Tells the two rounds apart: with standard input redirected from the file, no name is
      // passed, and the message must speak of "standard input" instead of the path.
      const bool named = setup.StdinFile != input;
      const auto run = Cli(named ? std::vector<std::string>{"decode", "-f", c.Format, input}
                                 : std::vector<std::string>{"decode", "-f", c.Format},
                           setup);
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_EQ(run.Err, "vexo-cli: " + (named ? input : std::string("standard input")) + ": " + c.Message + "\n");
      EXPECT_EQ(run.Out, "");
    }
    // A pipe cannot be read twice, so here the program must keep back its output until the whole
    // text has been accepted.
    const auto piped = RunChild("/bin/sh", {"-c", "cat \"$1\" | \"$2\" decode -f \"$3\"", "sh", input, CliPath, c.Format});
    EXPECT_EQ(piped.ExitCode, 1);
    EXPECT_EQ(piped.Out, "");
  }
  // "Base64" is refused although "base64" is a format: the case of a format name counts, as "hex"
  // and "HEX" are two different formats.
  for (const std::string format : {"0", "7", "base32", "Base64"}) {
    const auto run = Cli({"encode", "-f", format, plain_});
    EXPECT_EQ(run.ExitCode, 2) << format;
    EXPECT_NE(run.Err.find("Unknown format"), std::string::npos) << run.Err;
  }
  const auto missing = Cli({"decode", "-f", "hex", dir_ / "missing"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Err.find("missing"), std::string::npos) << missing.Err;
}

}  // namespace
}  // namespace vexo::testing

// File coding under faults: two runs against one file, runs that fail or are
// cancelled part-way, a full file system, pipes and FIFOs, and the
// permissions and owner of what is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "protection/cancel.h"
#include "protection/output_file.h"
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
using Bytes = std::vector<std::uint8_t>;

unsigned ModeOf(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
  return st.st_mode & 07777;
}

// A coder that refuses the chunk after the first Good ones.
class TFailingAfter : public TRecorder {
 public:
  explicit TFailingAfter(int good) : TRecorder("failing"), good_(good) {}
  void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) override {
    if (good_-- <= 0) throw EProtection("chunk refused");
    TRecorder::ProcessChunk(buffer, size, action);
  }

 private:
  int good_;
};

// Runs Action once, from inside the first progress report after a chunk.
class TDuringRun {
 public:
  explicit TDuringRun(std::function<void()> action)
      : scope_([this, action = std::move(action)](TObject*, std::int64_t current, std::int64_t) {
          if (current > 0 && !done_) {
            done_ = true;
            action();
          }
        }) {}

 private:
  bool done_ = false;
  TProgressScope scope_;
};

class SafeFileCoding : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir / "in", data); }
  void TearDown() override { ClearCancel(); }

  TempDir dir;
  TRef<TRecorder> coder = MakeRef<TRecorder>("r");
  Bytes data = Pattern(10000);
};

TEST_F(SafeFileCoding, ASecondRunAgainstAFileBeingCodedIsRefusedAndChangesNothing) {
  struct TCase {
    std::string firstSource, firstDest, secondSource, secondDest;
  };
  const std::vector<TCase> cases = {
      {"f", "f", "g", "f"},  // the first codes f in place, the second writes it as its output
      {"f", "o", "o", "o"},  // the first writes o, the second codes it in place
      {"f", "o", "g", "o"},  // both write o
      {"f", "f", "f", "f"},  // both code f in place
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstSource + ">" + c.firstDest + " while " + c.secondSource + ">" + c.secondDest);
    WriteFile(dir / "f", data);
    WriteFile(dir / "g", Pattern(5000, 7));
    WriteFile(dir / "o", Pattern(20000, 3));
    std::string second;
    {
      TDuringRun during([&] {
        second = MessageOf([&] { MakeRef<TRecorder>("second")->ProcessFile(dir / c.secondSource, dir / c.secondDest, actEncode); });
      });
      coder->ProcessFile(dir / c.firstSource, dir / c.firstDest, actEncode);
    }
    EXPECT_EQ(second, (dir / c.secondDest) + " is being coded by another process");
    EXPECT_EQ(ReadFile(dir / c.firstDest), Shifted(data));
    EXPECT_EQ(ReadFile(dir / "g"), Pattern(5000, 7));
  }
}

TEST_F(SafeFileCoding, CodingInPlaceReplacesTheFileALinkNamesAndKeepsItsPermissions) {
  ASSERT_EQ(::chmod((dir / "in").c_str(), 0640), 0);
  std::filesystem::create_symlink("in", dir / "link");
  coder->ProcessFile(dir / "link", dir / "link", actEncode);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "in"), Shifted(data));
  EXPECT_EQ(ModeOf(dir / "in"), 0640u);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"in", "link"}));
}

// A new output is created as the process creates files, less its umask; a
// file that is replaced never gets more than it had, whatever the mask.
TEST_F(SafeFileCoding, TheOutputTakesTheSourcesPermissionsNeverWider) {
  struct TCase {
    unsigned source;
    std::optional<unsigned> existing;
    unsigned expected;
    mode_t mask = 0;
  };
  const std::vector<TCase> cases = {
      {0600, std::nullopt, 0600}, {0644, std::nullopt, 0644}, {0640, 0600, 0600}, {0600, 0666, 0600}, {0444, std::nullopt, 0444},
      {0666, std::nullopt, 0600, 077}, {0666, std::nullopt, 0644, 022}, {0755, std::nullopt, 0750, 027},
      {0666, 0666, 0666, 077}, {0644, 0640, 0640, 077},
  };
  const mode_t savedMask = ::umask(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.source << " mask " << c.mask);
    ::umask(c.mask);
    std::filesystem::remove(dir / "out");
    if (c.existing) {
      WriteFile(dir / "out", {1, 2, 3});
      ASSERT_EQ(::chmod((dir / "out").c_str(), *c.existing), 0);
    }
    ASSERT_EQ(::chmod((dir / "in").c_str(), c.source), 0);
    coder->ProcessFile(dir / "in", dir / "out", actEncode);
    EXPECT_EQ(ModeOf(dir / "out"), c.expected);
    EXPECT_EQ(ReadFile(dir / "out"), Shifted(data));
  }
  ::umask(savedMask);
}

TEST_F(SafeFileCoding, CodingInPlaceKeepsTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  ASSERT_EQ(::chown((dir / "in").c_str(), 1234, 4321), 0);
  coder->ProcessFile(dir / "in", "", actEncode);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "in").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 4321u);
}

TEST_F(SafeFileCoding, AHardLinkedFileIsCodedWhereItIsAndAFailureSaysHowFar) {
  std::filesystem::create_hard_link(dir / "in", dir / "hard");
  coder->ProcessFile(dir / "in", dir / "in", actEncode);
  EXPECT_EQ(ReadFile(dir / "hard"), Shifted(data));

  auto failing = MakeRef<TFailingAfter>(2);
  EXPECT_EQ(MessageOf([&] { failing->ProcessFile(dir / "in", "", actEncode); }),
            "chunk refused; " + (dir / "in") + " was coded in place up to byte 8192, the rest is as it was");
  Bytes expected = Shifted(data);
  for (std::size_t i = 0; i < 8192; ++i) ++expected[i];
  EXPECT_EQ(ReadFile(dir / "hard"), expected);
}

TEST_F(SafeFileCoding, CancellingStopsAtTheNextChunk) {
  const Bytes old = Pattern(300, 5);
  WriteFile(dir / "out", old);
  {
    TDuringRun during([] { RequestCancel(SIGINT); });
    try {
      coder->ProcessFile(dir / "in", dir / "out", actEncode);
      ADD_FAILURE() << "not cancelled";
    } catch (const ECancelled& e) {
      EXPECT_EQ(e.Signal, SIGINT);
      EXPECT_TRUE(e.OutputUnchanged);
    }
  }
  EXPECT_EQ(coder->chunks.size(), 1u);
  EXPECT_EQ(ReadFile(dir / "out"), old);
  EXPECT_EQ(ReadFile(dir / "in"), data);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"in", "out"}));

  // Coded where it is, the file holds the chunk that was coded, and says so.
  ClearCancel();
  std::filesystem::create_hard_link(dir / "in", dir / "hard");
  TDuringRun during([] { RequestCancel(SIGTERM); });
  try {
    coder->ProcessFile(dir / "in", "", actEncode);
    ADD_FAILURE() << "not cancelled";
  } catch (const ECancelled& e) {
    EXPECT_FALSE(e.OutputUnchanged);
    EXPECT_NE(std::string(e.what()).find("coded in place up to byte 4096"), std::string::npos) << e.what();
  }
}

// What an unprivileged writer may still put on the file system of Path.
long long FreeBytes(const std::string& path) {
  struct statvfs fs {};
  EXPECT_EQ(::statvfs(path.c_str(), &fs), 0);
  return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
}

// A tmpfs of 64 KiB in the test's directory, unmounted afterwards.
class TSmallFileSystem {
 public:
  explicit TSmallFileSystem(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directory(folder_);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~TSmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

TEST_F(SafeFileCoding, AFullFileSystemLeavesTheOldOutputAndTheOriginalAsTheyWere) {
  const std::string small = dir / "small";
  TSmallFileSystem fs(small);
  if (!fs.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
  const Bytes old = Pattern(20000, 4), big = Pattern(100000, 6);
  WriteFile(small + "/out", old);
  WriteFile(dir / "big", big);
  // The room for the whole copy is claimed before coding, and the message
  // gives what it needs and what there is.
  const auto noRoom = [&](const std::string& name, std::size_t needed) {
    return "Cannot write file " + name + ": No space left on device; the temporary copy needs " +
           std::to_string(needed) + " bytes and only " + std::to_string(FreeBytes(small)) + " are free";
  };
  EXPECT_EQ(MessageOf([&] { coder->ProcessFile(dir / "big", small + "/out", actEncode); }), noRoom(small + "/out", 100000));
  EXPECT_EQ(ReadFile(small + "/out"), old);

  // Its coded copy does not fit beside a file of 40000 bytes.
  const Bytes original = Pattern(40000, 8);
  WriteFile(small + "/f", original);
  EXPECT_EQ(MessageOf([&] { coder->ProcessFile(small + "/f", small + "/f", actEncode); }), noRoom(small + "/f", 40000));
  EXPECT_EQ(ReadFile(small + "/f"), original);
  EXPECT_EQ(NamesIn(small), (std::vector<std::string>{"f", "out"}));
}

// A memory stream that reads as if it had the size Shown: what a file in
// /proc, or one that grows while it is coded, looks like.
class TMisSizedStream : public TStream {
 public:
  TMisSizedStream(Bytes data, std::int64_t shown) : memory_(std::move(data)), shown_(shown) {}
  std::int64_t Read(void* buffer, std::int64_t count) override { return memory_.Read(buffer, count); }
  void Write(const void* buffer, std::int64_t count) override { memory_.Write(buffer, count); }
  std::int64_t Position() const override { return memory_.Position(); }
  void SetPosition(std::int64_t position) override { memory_.SetPosition(position); }
  std::int64_t Size() const override { return shown_; }
  void SetSize(std::int64_t size) override { memory_.SetSize(size); }
  const Bytes& Data() const { return memory_.Data(); }

 private:
  TMemoryStream memory_;
  std::int64_t shown_;
};

// The size of a stream is only the maximum of the progress reports: the
// whole stream is coded, in chunks of 4096 bytes.
TEST_F(SafeFileCoding, StreamsAreCodedToTheEndOfTheirDataWhateverTheirSize) {
  for (const std::int64_t shown : {0, 5000}) {
    SCOPED_TRACE(shown);
    TMisSizedStream source(data, shown);
    TMemoryStream dest;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    TProgressScope scope([&](TObject*, std::int64_t current, std::int64_t maximal) { reports.emplace_back(current, maximal); });
    auto recorder = MakeRef<TRecorder>("sized");
    recorder->ProcessStream(&source, &dest, -1, actEncode);
    EXPECT_EQ(dest.Data(), Shifted(data));
    EXPECT_EQ(recorder->chunks, (std::vector<std::int64_t>{4096, 4096, 1808}));
    EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                           {0, shown}, {4096, shown}, {8192, shown}, {10000, shown}, {0, 0}}));
  }
}

// A file in /proc reads as 0 bytes long and holds its text.
TEST_F(SafeFileCoding, FilesWhoseSizeReadsAsZeroAreCodedWhole) {
  std::ifstream proc("/proc/version", std::ios::binary);
  const Bytes text{std::istreambuf_iterator<char>(proc), std::istreambuf_iterator<char>()};
  if (text.empty()) GTEST_SKIP() << "no /proc/version here";
  ASSERT_EQ(std::filesystem::file_size("/proc/version"), 0u);
  coder->ProcessFile("/proc/version", dir / "out", actEncode);
  EXPECT_EQ(ReadFile(dir / "out"), Shifted(text));
  EXPECT_EQ(coder->chunks, (std::vector<std::int64_t>{static_cast<std::int64_t>(text.size())}));
}

// What is appended while a file is coded is coded too: the file is read to
// its end, and the data read after the first short read starts a new chunk.
TEST_F(SafeFileCoding, AFileThatGrowsWhileItIsCodedIsCodedToItsEnd) {
  const Bytes extra = Pattern(5000, 4);
  {
    TDuringRun during([&] {
      std::ofstream append(dir / "in", std::ios::binary | std::ios::app);
      append.write(reinterpret_cast<const char*>(extra.data()), static_cast<std::streamsize>(extra.size()));
    });
    coder->ProcessFile(dir / "in", dir / "out", actEncode);
  }
  Bytes all = data;
  all.insert(all.end(), extra.begin(), extra.end());
  EXPECT_EQ(ReadFile(dir / "out"), Shifted(all));
  EXPECT_EQ(coder->chunks, (std::vector<std::int64_t>{4096, 4096, 1808, 4096, 904}));
}

// Writes Data into the FIFO or pipe end Name/Fd from a thread of its own.
std::jthread Feed(const std::string& fifo, Bytes data) {
  return std::jthread([fifo, data = std::move(data)] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (std::size_t done = 0; done < data.size();) {
      const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
}

Bytes Drain(int fd) {
  Bytes all;
  std::uint8_t chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) all.insert(all.end(), chunk, chunk + n);
  return all;
}

TEST_F(SafeFileCoding, FifoInputIsReadToItsEndWithoutAMaximum) {
  const Bytes big = Pattern(300000, 2);  // more than a pipe holds
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::vector<std::int64_t> maxima;
  std::int64_t last = 0;
  {
    auto writer = Feed(dir / "fifo", big);
    TProgressScope scope([&](TObject*, std::int64_t current, std::int64_t maximal) {
      maxima.push_back(maximal);
      if (maximal != 0) last = current;
    });
    coder->ProcessFile(dir / "fifo", dir / "out", actEncode);
  }
  EXPECT_EQ(ReadFile(dir / "out"), Shifted(big));
  EXPECT_EQ(last, static_cast<std::int64_t>(big.size()));
  EXPECT_EQ(maxima.back(), 0);
  maxima.pop_back();
  EXPECT_TRUE(std::all_of(maxima.begin(), maxima.end(), [](std::int64_t m) { return m == -1; }));

  coder->ProcessFile("/dev/null", dir / "out", actEncode);
  EXPECT_EQ(ReadFile(dir / "out"), Bytes());
  EXPECT_EQ(MessageOf([&] { coder->ProcessFile(dir / "fifo", dir / "fifo", actEncode); }),
            "Cannot open file " + (dir / "fifo") + ": a pipe is not coded in place");
}

TEST_F(SafeFileCoding, FifoOutputIsWrittenForItsReader) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  Bytes received;
  {
    std::jthread reader([&] {
      const int fd = ::open((dir / "fifo").c_str(), O_RDONLY | O_CLOEXEC);
      received = Drain(fd);
      ::close(fd);
    });
    coder->ProcessFile(dir / "in", dir / "fifo", actEncode);
  }
  EXPECT_EQ(received, Shifted(data));
}

TEST_F(SafeFileCoding, OpenPipesCodeAsInputAndAsOutput) {
  const Bytes big = Pattern(200000, 3);
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  Bytes received;
  {
    std::jthread writer([&] {
      for (std::size_t done = 0; done < big.size();) done += static_cast<std::size_t>(::write(in[1], big.data() + done, big.size() - done));
      ::close(in[1]);
    });
    std::jthread reader([&] { received = Drain(out[0]); });
    TFileStream source(in[0], "standard input", true);
    EXPECT_EQ(source.Size(), -1);
    {
      TOutputFile dest(out[1], "standard output");
      coder->ProcessFile(source, dest, actEncode);
    }
    ::close(out[1]);
  }
  ::close(out[0]);
  EXPECT_EQ(received, Shifted(big));
}

TEST_F(SafeFileCoding, CalcWithOneNameForBothHoldsTheFileExclusively) {
  {
    TFileStream holder(dir / "in", TFileMode::OpenReadWriteExclusive);
    EXPECT_EQ(MessageOf([&] { coder->ProcessFile(dir / "in", dir / "in", actCalc); }),
              (dir / "in") + " is being coded by another process");
    coder->ProcessFile(dir / "in", "", actCalc);
    coder->ProcessFile(dir / "in", dir / "out", actCalc);
  }
  coder->ProcessFile(dir / "in", dir / "in", actCalc);
  EXPECT_EQ(coder->chunks, (std::vector<std::int64_t>{4096, 4096, 1808, 4096, 4096, 1808, 4096, 4096, 1808}));
  EXPECT_EQ(ReadFile(dir / "in"), data);
}

ino_t InodeOf(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
  return st.st_ino;
}

std::string Attribute(const std::string& file, const std::string& name) {
  char value[256];
  const ssize_t n = ::getxattr(file.c_str(), name.c_str(), value, sizeof value);
  return n < 0 ? std::string("(none: ") + std::strerror(errno) + ")" : std::string(value, static_cast<std::size_t>(n));
}

// An access ACL in the system's attribute form: the owner, group and other
// entries of Mode, one named user with read access, and a mask.
std::string AccessAcl(unsigned mode, std::uint32_t namedUser) {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const Entry entries[] = {{0x01, static_cast<std::uint16_t>((mode >> 6) & 7), ~0u},
                           {0x02, 4, namedUser},
                           {0x04, static_cast<std::uint16_t>((mode >> 3) & 7), ~0u},
                           {0x10, static_cast<std::uint16_t>((mode >> 3) & 7), ~0u},
                           {0x20, static_cast<std::uint16_t>(mode & 7), ~0u}};
  std::string acl("\x02\x00\x00\x00", 4);
  for (const Entry& e : entries) {
    const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(e.tag), static_cast<std::uint8_t>(e.tag >> 8),
                                   static_cast<std::uint8_t>(e.perm), static_cast<std::uint8_t>(e.perm >> 8),
                                   static_cast<std::uint8_t>(e.id), static_cast<std::uint8_t>(e.id >> 8),
                                   static_cast<std::uint8_t>(e.id >> 16), static_cast<std::uint8_t>(e.id >> 24)};
    acl.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  return acl;
}

TEST_F(SafeFileCoding, TheReplacementKeepsTheAttributesAndACLsOfTheFileItReplaces) {
  const std::string acl = AccessAcl(0640, 65534);
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "an existing output");
    const std::string target = inPlace ? dir / "in" : dir / "out";
    WriteFile(dir / "in", data);
    WriteFile(dir / "out", {7, 7, 7});
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::setxattr(target.c_str(), "user.note", "kept", 4, 0), 0) << std::strerror(errno);
    ASSERT_EQ(::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0) << std::strerror(errno);
    const ino_t before = InodeOf(target);
    coder->ProcessFile(dir / "in", inPlace ? "" : target, actEncode);
    EXPECT_NE(InodeOf(target), before) << "replaced, not written where it was";
    EXPECT_EQ(ReadFile(target), Shifted(data));
    EXPECT_EQ(Attribute(target, "user.note"), "kept");
    EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"in", "out"}));
  }
}

// Runs Work in a child process as the user and group Id; true when it
// returned true there.
bool AsUser(uid_t id, const std::function<bool()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(id, id, id) == 0 && ::setresuid(id, id, id) == 0;
    bool ok = false;
    try {
      ok = dropped && work();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "as user %u: %s\n", static_cast<unsigned>(id), e.what());
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A user who may write a file that is not theirs cannot give a copy its
// owner: the file is coded where it is, and stays the same file.
TEST_F(SafeFileCoding, AFileThatIsNotTheCodersOwnIsCodedWhereItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file that another user may write but not own";
  constexpr uid_t Nobody = 65534;
  struct TCase {
    const char* what;
    unsigned directoryMode;
    bool inPlace;
  };
  const TCase cases[] = {{"in place", 0777, true}, {"in place, sticky directory", 01777, true},
                         {"an existing output", 0777, false}, {"an existing output, sticky directory", 01777, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shared = dir / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), c.directoryMode), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string source = shared + "/in", target = c.inPlace ? source : shared + "/out";
    WriteFile(source, data);
    if (!c.inPlace) WriteFile(target, {1, 2, 3});
    ASSERT_EQ(::chmod(source.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const ino_t before = InodeOf(target);
    EXPECT_TRUE(AsUser(Nobody, [&] {
      MakeRef<TRecorder>("nobody")->ProcessFile(source, c.inPlace ? "" : target, actEncode);
      return true;
    }));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(ReadFile(target), Shifted(data));
    const std::vector<std::string> names = c.inPlace ? std::vector<std::string>{"in"} : std::vector<std::string>{"in", "out"};
    EXPECT_EQ(NamesIn(shared), names);
    std::filesystem::remove_all(shared);
  }

  // Its bits cannot be narrowed to a private source's: refused, untouched.
  const std::string source = dir / "private", target = dir / "open";
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  WriteFile(source, data);
  WriteFile(target, {1, 2, 3});
  ASSERT_EQ(::chown(source.c_str(), Nobody, Nobody), 0);
  ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  EXPECT_TRUE(AsUser(Nobody, [&] {
    return MessageOf([&] { MakeRef<TRecorder>("nobody")->ProcessFile(source, target, actEncode); }) ==
           "Cannot create file " + target + ": Operation not permitted";
  }));
  EXPECT_EQ(ReadFile(target), (Bytes{1, 2, 3}));
}

// Where the file system has no unnamed files, the copy is a hidden file
// beside the destination; a failed run removes it, a complete one renames it.
TEST_F(SafeFileCoding, BothKindsOfTemporaryCopyLeaveOnlyTheDestination) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TOutputFile::UseUnnamedTemporaries(unnamed);
    const Bytes old = Pattern(3000, 2);
    WriteFile(dir / "out", old);
    auto failing = MakeRef<TFailingAfter>(1);
    EXPECT_EQ(MessageOf([&] { failing->ProcessFile(dir / "in", dir / "out", actEncode); }), "chunk refused");
    EXPECT_EQ(ReadFile(dir / "out"), old);
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"in", "out"}));
    {
      // Seen from inside the run: a named copy shows in the directory, an unnamed one does not.
      std::vector<std::string> during;
      TDuringRun look([&] { during = NamesIn(dir.path()); });
      coder->ProcessFile(dir / "in", dir / "out", actEncode);
      EXPECT_EQ(during.size(), unnamed ? 2u : 3u);
    }
    EXPECT_EQ(ReadFile(dir / "out"), Shifted(data));
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"in", "out"}));
  }
  TOutputFile::UseUnnamedTemporaries(true);
}

TEST(ProgressScopeTest, PutsThePreviousReceiverBack) {
  std::vector<int> seen;
  {
    TProgressScope outer([&](TObject*, std::int64_t, std::int64_t) { seen.push_back(1); });
    {
      TProgressScope inner([&](TObject*, std::int64_t, std::int64_t) { seen.push_back(2); });
      TProtection::NotifyProgress(nullptr, 0, 0);
    }
    TProtection::NotifyProgress(nullptr, 0, 0);
  }
  EXPECT_FALSE(ProgressCallback);
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace vexo

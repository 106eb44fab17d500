// A file run followed by a watch: the watch sees every byte of the source
// and of the destination once, in order, in each way a run reads and writes
// (serially, in parallel, into a copy, directly, in place), and a refusal
// leaves the destination as it was with nothing beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cipher/cipher_registry.h"
#include "managers/check_record.h"
#include "protection/parallel_coding.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

using testing::Pattern;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Bytes = std::vector<std::uint8_t>;

class TWatchLog : public TRunWatch {
 public:
  void Starting(TFileStream&, bool direct) override {
    Direct = direct;
    Events += "starting ";
  }
  void SourceRead(const std::uint8_t* data, std::int64_t size) override { Read.insert(Read.end(), data, data + size); }
  void DestWritten(const std::uint8_t* data, std::int64_t size) override {
    Written.insert(Written.end(), data, data + size);
  }
  void Coded() override {
    Events += "coded ";
    if (RefuseWhenCoded) throw ECheckFailed("refused");
  }
  void Committed() override { Events += "committed"; }

  Bytes Read, Written;
  std::string Events;
  bool Direct = false;
  bool RefuseWhenCoded = false;
};

class RunWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cipher_ = CipherRegistry().FindClass("Twofish")->Create();
    cipher_->Mode = cmCBC;
    cipher_->InitKey("watched", nullptr);
    WriteFile(dir_ / "in", plain_);
  }
  void TearDown() override { SetParallelSettings(saved_); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  TRef<TCipher> cipher_;
  // Large enough to be decrypted in parallel, and ending in a partial block.
  const Bytes plain_ = Pattern((5 << 20) + 13, 5);
  const TParallelSettings saved_ = ParallelSettings();
};

TEST_F(RunWatchTest, SeesEveryByteOnceInOrderInEachKindOfRun) {
  TWatchLog encoding;
  cipher_->ProcessFile(dir_ / "in", dir_ / "coded", actEncode, &encoding);
  const Bytes coded = ReadFile(dir_ / "coded");
  EXPECT_TRUE(encoding.Read == plain_);
  EXPECT_TRUE(encoding.Written == coded);
  EXPECT_FALSE(encoding.Direct);
  EXPECT_EQ(encoding.Events, "starting coded committed");

  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    TParallelSettings parallel = saved_;
    parallel.Threads = threads;
    SetParallelSettings(parallel);
    TWatchLog decoding;
    cipher_->ProcessFile(dir_ / "coded", dir_ / "back", actDecode, &decoding);
    EXPECT_TRUE(decoding.Read == coded) << "the calling thread reads the segments in order";
    EXPECT_TRUE(ReadFile(dir_ / "back") == plain_);
  }

  // In place, where the file cannot be replaced: read and written through
  // one stream, each byte read before it is overwritten.
  std::filesystem::create_hard_link(dir_ / "coded", dir_ / "link");
  TWatchLog inPlace;
  cipher_->ProcessFile(dir_ / "coded", dir_ / "coded", actDecode, &inPlace);
  EXPECT_TRUE(inPlace.Direct);
  EXPECT_TRUE(inPlace.Read == coded);
  EXPECT_TRUE(inPlace.Written == plain_);
  EXPECT_TRUE(ReadFile(dir_ / "link") == plain_);
}

// Refused when coded, a copy never takes the destination's place; a
// destination written directly was not even touched when the refusal came
// before the first byte.
TEST_F(RunWatchTest, ARefusalLeavesTheDestinationAsItWas) {
  const Bytes old = {1, 2, 3};
  WriteFile(dir_ / "out", old);
  TWatchLog refusing;
  refusing.RefuseWhenCoded = true;
  EXPECT_THROW(cipher_->ProcessFile(dir_ / "in", dir_ / "out", actEncode, &refusing), ECheckFailed);
  EXPECT_EQ(refusing.Events, "starting coded ");
  EXPECT_EQ(ReadFile(dir_ / "out"), old);
  EXPECT_EQ(Names(), (std::vector<std::string>{"in", "out"}));

  class TRefuseAtStart : public TRunWatch {
    void Starting(TFileStream&, bool direct) override {
      if (direct) throw ECheckFailed("refused at the start");
    }
  } refuseAtStart;
  std::filesystem::create_hard_link(dir_ / "out", dir_ / "link");
  ::chmod((dir_ / "out").c_str(), 0666);
  EXPECT_THROW(cipher_->ProcessFile(dir_ / "in", dir_ / "out", actEncode, &refuseAtStart), ECheckFailed);
  EXPECT_EQ(ReadFile(dir_ / "link"), old);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u) << "not narrowed either";
}

}  // namespace
}  // namespace vexo

// The cipher's part in the parallel decoding of large files (see
// protection/parallel_coding.h). In cmCTS, cmCBC and cmCFB the feedback
// register at any point of a decoding run follows from the ciphertext before
// it (SkipDecodeData), so the calling thread finds each segment's starting
// register by that pass, and a copy of the keyed cipher decodes the segment
// from it on a worker thread.
#include "cipher/cipher.h"

namespace vexo {

namespace {

// A keyed copy that decodes one segment at a time.
class TCipherSegmentCoder : public TSegmentCoder {
 public:
  explicit TCipherSegmentCoder(TRef<TCipher> clone) : clone_(std::move(clone)) {}
  void CodeChunk(std::uint8_t* chunk, std::int64_t size) override { clone_->ProcessChunk(chunk, size, actDecode); }
  TCipher& Cipher() noexcept { return *clone_; }

 private:
  TRef<TCipher> clone_;
};

// The run's state is the cipher's own register: the pass moves it on segment
// by segment, so after the last segment it holds what the serial run leaves.
class TCipherDecodeRun : public TParallelRun {
 public:
  explicit TCipherDecodeRun(TCipher& cipher) : cipher_(cipher) {}
  std::unique_ptr<TSegmentCoder> NewCoder() override {
    return std::make_unique<TCipherSegmentCoder>(cipher_.Clone());
  }
  void Prepare(TSegmentCoder& coder) override {
    static_cast<TCipherSegmentCoder&>(coder).Cipher().CopyFeedback(cipher_);
  }
  void Pass(const std::uint8_t* chunk, std::int64_t size) override { cipher_.SkipDecodeData(chunk, size); }

 private:
  TCipher& cipher_;
};

}  // namespace

std::unique_ptr<TParallelRun> TCipher::ParallelRun(TProcessAction action) {
  const bool independentBlocks = !ClassType().RunningState && ClassType().Factory != nullptr;
  const bool chained = Mode == cmCTS || Mode == cmCBC || Mode == cmCFB;
  if (action != actDecode || !Actions.Contains(actDecode) || Next() != nullptr || !independentBlocks || !chained ||
      (Flags() >> cfReady & 1) == 0)
    return nullptr;
  return std::make_unique<TCipherDecodeRun>(*this);
}

}  // namespace vexo

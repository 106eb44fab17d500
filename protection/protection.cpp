#include "protection/protection.h"

#include <sys/stat.h>

#include <algorithm>

#include "protection/cancel.h"
#include "protection/output_file.h"
#include "protection/secure_bytes.h"
#include "protection/string_format.h"
#include "protection/support.h"

namespace vexo {

TProgressEvent ProgressCallback;

const TClassInfo& TProtection::StaticClass() noexcept {
  static const TClassInfo info{"TProtection", nullptr};
  return info;
}

TProtection::TProtection(TProtection* next) { SetNext(next); }

// Releases Next if it is still live.
TProtection::~TProtection() { Next(); }

TProtection* TProtection::Next() const noexcept {
  if (next_ && !IsLiveObject(next_.get(), nextSerial_)) next_.Abandon();
  return next_.get();
}

void TProtection::SetNext(TProtection* value) {
  if (value == Next()) return;
  // Following the chain stops at the first object that is none or no longer
  // live: Next() reads that as none.
  for (const TProtection* p = value; p != nullptr; p = p->Next())
    if (p == this) throw EProtection("Circular Protection detected, Protection Object is invalid.");
  if (value != nullptr && !IsLiveObject(value)) value = nullptr;
  next_.reset(value);
  nextSerial_ = value != nullptr ? value->Serial() : 0;
}

void TProtection::BeginProcess(TProcessAction action) {
  if (TProtection* next = Next()) next->BeginProcess(action);
}

void TProtection::EndProcess(TProcessAction action) {
  if (TProtection* next = Next()) next->EndProcess(action);
}

void TProtection::ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) {
  if (TProtection* next = Next()) next->ProcessChunk(buffer, size, action);
}

void TProtection::NotifyProgress(TObject* sender, std::int64_t current, std::int64_t maximal) {
  if (ProgressCallback) ProgressCallback(sender, current, maximal);
}

namespace {

// Closes a coding run in every case: the final (0, 0) report, then EndProcess.
// When the run already fails, the first failure is the one that propagates.
class TRunCloser {
 public:
  TRunCloser(TProtection& owner, TProcessAction action) : owner_(owner), action_(action) {}
  void Close() {
    closed_ = true;
    TProtection::NotifyProgress(&owner_, 0, 0);
    owner_.EndProcess(action_);
  }
  ~TRunCloser() {
    if (closed_) return;
    try {
      TProtection::NotifyProgress(&owner_, 0, 0);
      owner_.EndProcess(action_);
    } catch (...) {
      // An exception is already in flight; it is the one the caller sees.
    }
  }

 private:
  TProtection& owner_;
  TProcessAction action_;
  bool closed_ = false;
};

// Writes what a failing run coded of its last block; the failure of the run
// is the one that propagates, not a failure to write.
template <class Write>
void WriteCodedPart(Write& write, std::int64_t count) noexcept {
  try {
    write(count);
  } catch (...) {
  }
}

// Connects a watch to the streams of one run for as long as it lives.
class TWatchTaps {
 public:
  TWatchTaps(TRunWatch* watch, TFileStream& source, TOutputFile* dest, bool direct)
      : watch_(watch), source_(source), dest_(dest) {
    if (watch_ == nullptr) return;
    watch_->Starting(source_, direct);
    source_.SetReadTap([watch](const std::uint8_t* data, std::int64_t size) { watch->SourceRead(data, size); });
    const auto written = [watch](const std::uint8_t* data, std::int64_t size) { watch->DestWritten(data, size); };
    if (dest_ != nullptr)
      dest_->SetWriteTap(written);
    else
      source_.SetWriteTap(written);
  }
  ~TWatchTaps() {
    if (watch_ == nullptr) return;
    source_.SetReadTap(nullptr);
    source_.SetWriteTap(nullptr);
    if (dest_ != nullptr) dest_->SetWriteTap(nullptr);
  }
  TWatchTaps(const TWatchTaps&) = delete;
  TWatchTaps& operator=(const TWatchTaps&) = delete;

  void Coded() const {
    if (watch_ != nullptr) watch_->Coded();
  }
  void Committed() const {
    if (watch_ != nullptr) watch_->Committed();
  }

 private:
  TRunWatch* watch_;
  TFileStream& source_;
  TOutputFile* dest_;
};

}  // namespace

void TProtection::ProcessStream(TStream* source, TStream* dest, std::int64_t dataSize, TProcessAction action) {
  if (source == nullptr) return;
  if (dest == nullptr) dest = source;
  // The whole source is read to its end. Its size is only the maximum of the
  // progress reports: a file may grow or shrink while it is read, and one in
  // /proc reads as 0 bytes and has more. A pipe or a device has no size
  // (-1), and the reports then carry no maximum.
  const bool toEnd = dataSize < 0;
  const std::int64_t total = toEnd ? std::max<std::int64_t>(source->Size(), -1) : dataSize;
  if (toEnd) source->SetPosition(0);
  BeginProcess(action);
  TRunCloser closer(*this, action);
  NotifyProgress(this, 0, total);
  // A parallel run codes as much as the size promises; the rest of a file
  // that has grown meanwhile follows serially.
  const auto parallel = CodeInParallel(source, dest, total, action);
  if (!parallel || (toEnd && *parallel == total))
    CodeSerially(source, dest, dataSize, total, action, parallel.value_or(0));
  closer.Close();
}

std::unique_ptr<TParallelRun> TProtection::ParallelRun(TProcessAction) { return nullptr; }

// The chunks of a run are read in blocks of TransferSize bytes, and a block
// is written at once when its chunks have been coded. Everything else is as
// if each chunk were read and written by itself: the chunks, a look for a
// cancellation before each, and the progress report after each. When a run
// fails within a block, the chunks of it that were coded are written before
// the failure propagates, so a destination written directly holds exactly
// the chunks coded before the failure. A block that the source delivers
// short ends with a short chunk (file and memory streams only do so where
// their data ends, or ended when it was read). A source without a size (a
// pipe, a device) is still read a chunk at a time: a larger read would wait
// for data beyond the chunk before the chunk is coded, and a cancellation
// that comes while it waits between two reads would go unnoticed until more
// data or the end arrives. DataSize counts from the start of the run, of
// which Done bytes are coded already; negative: to the end of Source.
std::int64_t TProtection::CodeSerially(TStream* source, TStream* dest, std::int64_t dataSize, std::int64_t total,
                                       TProcessAction action, std::int64_t done) {
  const bool toEnd = dataSize < 0;
  const bool writes = action != actCalc;
  const std::int64_t readSize = total < 0 ? ChunkSize : TransferSize;
  TTransferBuffer block(TransferSize);
  // Each block is read at the remembered read position and written back at
  // the remembered write position, so Source and Dest may be one stream: a
  // block then overwrites the bytes it came from.
  std::int64_t writePos = dest->Position();
  std::int64_t readPos = source->Position();
  const auto writeBack = [&](std::int64_t count) {
    dest->SetPosition(writePos);
    dest->Write(block.data(), count);
    writePos = dest->Position();
  };
  while (toEnd || done < dataSize) {
    CheckCancel();
    if (writes) source->SetPosition(readPos);
    const std::int64_t want = toEnd ? readSize : std::min(dataSize - done, TransferSize);
    const std::int64_t got =
        block.ReadInto(0, static_cast<std::size_t>(want), [source](std::uint8_t* p, std::int64_t n) { return source->Read(p, n); });
    readPos = source->Position();
    if (got <= 0) break;
    std::int64_t coded = 0;
    try {
      while (coded < got) {
        if (coded > 0) CheckCancel();
        const std::int64_t n = std::min(ChunkSize, got - coded);
        ProcessChunk(block.data() + coded, n, action);
        coded += n;
        done += n;
        NotifyProgress(this, done, total);
      }
    } catch (...) {
      if (writes && coded > 0) WriteCodedPart(writeBack, coded);
      throw;
    }
    if (writes) writeBack(got);
  }
  return done;
}

// Where the object offers a parallel run, the source is a file of known size
// and the destination a temporary file (so that a failure, which may leave
// parts of it unwritten, never shows), and the run is large enough: codes
// the first Total bytes and gives the count coded; none when it does not run.
std::optional<std::int64_t> TProtection::CodeInParallel(TStream* source, TStream* dest, std::int64_t total,
                                                        TProcessAction action) {
  if (total <= 0 || source == dest || action == actCalc) return std::nullopt;
  const TParallelSettings settings = ParallelSettings();
  const unsigned threads = ParallelThreads();
  if (threads < 2 || total < settings.Threshold) return std::nullopt;
  auto* input = dynamic_cast<TFileStream*>(source);
  auto* output = dynamic_cast<TOutputFile*>(dest);
  TFileStream* temporary = output != nullptr ? output->Temporary() : nullptr;
  if (input == nullptr || temporary == nullptr) return std::nullopt;
  const auto run = ParallelRun(action);
  if (!run) return std::nullopt;
  const std::int64_t writePos = dest->Position();
  const std::int64_t done = vexo::CodeInParallel(*this, *run, *input, *temporary, writePos, total, total, threads);
  dest->SetPosition(writePos + done);
  return done;
}

void TProtection::ProcessFile(const std::string& sourceName, const std::string& destName, TProcessAction action,
                              TRunWatch* watch) {
  const bool blankDest = TrimBlanks(destName).empty();
  const bool sameFile = !blankDest && (sourceName == destName || SameFile(sourceName, destName));
  if (action == actCalc) {
    // Only read; the file is held exclusively when it is named as the output too.
    TFileStream file(sourceName, sameFile ? TFileMode::OpenReadWriteExclusive : TFileMode::OpenReadShared);
    const TWatchTaps taps(watch, file, nullptr, false);
    ProcessStream(&file, &file, -1, actCalc);
    taps.Coded();
    taps.Committed();
    return;
  }
  if (blankDest || sameFile) return CodeInPlace(sourceName, action, watch);
  TFileStream source(sourceName, TFileMode::OpenReadShared);
  TOutputFile dest(destName, source);
  ProcessFile(source, dest, action, watch);
}

void TProtection::ProcessFile(TFileStream& source, TOutputFile& dest, TProcessAction action, TRunWatch* watch) {
  // A watch may refuse the run before anything is written.
  const TWatchTaps taps(watch, source, &dest, !dest.Replaces());
  try {
    ProcessStream(&source, &dest, -1, action);
    taps.Coded();
    dest.Commit();
  } catch (Exception& error) {
    if (dest.DestinationChanged()) NoteCodedBytes(error, dest.FileName(), dest.BytesWritten(), false);
    throw;
  }
  taps.Committed();
}

// The coded copy replaces the file once it is complete, so the original stays
// intact until then. A file that cannot be replaced (other hard links, a
// device, a directory that cannot be written) is coded where it is.
void TProtection::CodeInPlace(const std::string& fileName, TProcessAction action, TRunWatch* watch) {
  // Read and written through one descriptor, a FIFO would only hand back
  // what the run itself writes into it.
  if (struct stat st {}; ::stat(fileName.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
    throw EProtection(Format("Cannot open file %s: a pipe is not coded in place", fileName.c_str()));
  TFileStream file(fileName, TFileMode::OpenReadWriteExclusive);
  if (const auto copy = TOutputFile::ReplacementFor(file)) return ProcessFile(file, *copy, action, watch);
  const TWatchTaps taps(watch, file, nullptr, true);
  try {
    ProcessStream(&file, &file, -1, action);
    taps.Coded();
  } catch (Exception& error) {
    NoteCodedBytes(error, fileName, file.BytesWritten(), true);
    throw;
  }
  taps.Committed();
}

// A run that wrote into its destination directly says how far it got.
void TProtection::NoteCodedBytes(Exception& error, const std::string& fileName, std::int64_t bytes, bool inPlace) {
  if (auto* cancelled = dynamic_cast<ECancelled*>(&error)) cancelled->OutputUnchanged = false;
  const auto count = static_cast<long long>(bytes);
  error.AddContext(inPlace ? Format("; %s was coded in place up to byte %lld, the rest is as it was", fileName.c_str(), count)
                           : Format("; %lld bytes were written to %s", count, fileName.c_str()));
}

std::string TProtection::ProcessString(const std::string& value, TProcessAction action, std::int32_t format) {
  if (value.empty()) return {};
  const std::string bytes = action == actDecode
                                ? TextToBinary(value.data(), static_cast<std::int64_t>(value.size()), format)
                                : value;
  TMemoryStream memory(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ProcessStream(&memory, &memory, memory.Size(), action);
  const auto& coded = memory.Data();
  if (action == actDecode) return std::string(coded.begin(), coded.end());
  return BinaryToText(coded.data(), static_cast<std::int64_t>(coded.size()), format);
}

std::int64_t TProtection::ProcessBuffer(void* buffer, std::int64_t size, TProcessAction action) {
  BeginProcess(action);
  try {
    ProcessChunk(buffer, size, action);
  } catch (...) {
    try {
      EndProcess(action);
    } catch (...) {
    }
    throw;
  }
  EndProcess(action);
  return size;
}

}  // namespace vexo

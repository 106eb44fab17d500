#include "protection/protection.h"

#include <algorithm>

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

}  // namespace

void TProtection::ProcessStream(TStream* source, TStream* dest, std::int64_t dataSize, TProcessAction action) {
  if (source == nullptr) return;
  if (dest == nullptr) dest = source;
  if (dataSize < 0) {
    dataSize = source->Size();
    source->SetPosition(0);
  }
  BeginProcess(action);
  TRunCloser closer(*this, action);
  const std::int64_t total = dataSize;
  NotifyProgress(this, 0, total);

  TSecureBytes buffer(ChunkSize);
  if (action == actCalc) {
    while (dataSize > 0) {
      const std::int64_t got = source->Read(buffer.data(), std::min(dataSize, ChunkSize));
      if (got <= 0) break;
      ProcessChunk(buffer.data(), got, actCalc);
      dataSize -= got;
      NotifyProgress(this, total - dataSize, total);
    }
  } else {
    // Each chunk is written back at the remembered write position, so Source
    // and Dest may be one stream: a chunk then overwrites the bytes it came from.
    std::int64_t writePos = dest->Position();
    std::int64_t readPos = source->Position();
    while (dataSize > 0) {
      source->SetPosition(readPos);
      const std::int64_t got = source->Read(buffer.data(), std::min(dataSize, ChunkSize));
      readPos = source->Position();
      if (got <= 0) break;
      ProcessChunk(buffer.data(), got, action);
      dest->SetPosition(writePos);
      dest->Write(buffer.data(), got);
      writePos = dest->Position();
      dataSize -= got;
      NotifyProgress(this, total - dataSize, total);
    }
  }
  closer.Close();
}

void TProtection::ProcessFile(const std::string& sourceName, const std::string& destName, TProcessAction action) {
  // actCalc only reads; every other action writes either into the source
  // itself or into a separate, newly created destination.
  const bool blankDest = TrimBlanks(destName).empty();
  const bool inPlace = action != actCalc && (sourceName == destName || blankDest || SameFile(sourceName, destName));

  if (action == actCalc || inPlace) {
    TFileStream file(sourceName, action == actCalc ? TFileMode::OpenReadShared : TFileMode::OpenReadWriteExclusive);
    ProcessStream(&file, &file, file.Size(), action);
    return;
  }

  TFileStream source(sourceName, TFileMode::OpenReadShared);
  TFileStream dest(destName, TFileMode::Create);
  try {
    ProcessStream(&source, &dest, source.Size(), action);
  } catch (...) {
    // Cut the destination at the last byte written; the coding failure is the
    // one that is reported, so a second failure here is not.
    try {
      dest.SetSize(dest.Position());
    } catch (...) {
    }
    throw;
  }
  dest.SetSize(dest.Position());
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

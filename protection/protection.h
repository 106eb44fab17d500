// TProtection: the base of every coding object (hashes, checksums, MACs and
// ciphers). It fixes one protocol, BeginProcess / ProcessChunk... /
// EndProcess, passes every call along a chain of Next objects, and builds
// buffer, stream and file coding on top of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "errors.h"
#include "object.h"
#include "output_file.h"
#include "parallel_coding.h"
#include "stream.h"

namespace vexo {

enum TProcessAction : std::uint8_t {
  actEncode = 0,
  actDecode = 1,
  actOneWay = 2,
  actCalc = 3,
  actErase = 4,
};

// A byte-sized set of actions, bit n for action value n.
class TProcessActions {
 public:
  constexpr TProcessActions() noexcept = default;
  constexpr TProcessActions(std::initializer_list<TProcessAction> actions) noexcept {
    for (auto a : actions) Include(a);
  }
  static constexpr TProcessActions All() noexcept {
    return {actEncode, actDecode, actOneWay, actCalc, actErase};
  }
  constexpr bool Contains(TProcessAction a) const noexcept { return a < 8 && (bits_ >> a) & 1; }
  constexpr void Include(TProcessAction a) noexcept {
    if (a < 8) bits_ |= static_cast<std::uint8_t>(1u << a);
  }
  constexpr void Exclude(TProcessAction a) noexcept {
    if (a < 8) bits_ &= static_cast<std::uint8_t>(~(1u << a));
  }
  constexpr bool operator==(const TProcessActions&) const noexcept = default;

 private:
  std::uint8_t bits_ = 0;
};

// Receiver of progress reports: (Sender, Current, Maximal), 64-bit values.
using TProgressEvent = std::function<void(TObject* sender, std::int64_t current, std::int64_t maximal)>;

// Process-wide progress receiver of ProcessStream; empty except while a
// manager runs one file coding.
extern TProgressEvent ProgressCallback;

// Installs a progress receiver for one scope and puts the previous one back
// on the way out, also when the scope is left by an exception.
class TProgressScope {
 public:
  explicit TProgressScope(TProgressEvent event) : previous_(std::move(ProgressCallback)) {
    ProgressCallback = std::move(event);
  }
  ~TProgressScope() { ProgressCallback = std::move(previous_); }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;

 private:
  TProgressEvent previous_;
};

// Follows one file run for a caller that checks it. The watch sees the
// source's bytes as they are read and the destination's as they are written,
// each in file order and each byte once, and may refuse the run when its
// last byte is coded, before the destination changes.
class TRunWatch {
 public:
  virtual ~TRunWatch() = default;
  // Before the first byte is read. Direct: the destination itself is
  // written as the run goes (see TOutputFile), so that a refusal at the end
  // could no longer leave it as it was. Source stands at its start.
  virtual void Starting(TFileStream& /*source*/, bool /*direct*/) {}
  virtual void SourceRead(const std::uint8_t* /*data*/, std::int64_t /*size*/) {}
  virtual void DestWritten(const std::uint8_t* /*data*/, std::int64_t /*size*/) {}
  // Every byte is coded; raising refuses the run, and a destination that is
  // replaced stays as it was.
  virtual void Coded() {}
  // The destination holds the run's output.
  virtual void Committed() {}
};

class TProtection : public TObject {
 public:
  static constexpr std::int64_t ChunkSize = 4096;
  // Streams are read and written in blocks of this many bytes, each coded
  // chunk by chunk: far fewer system calls, and a block still fits the
  // processor's second-level cache.
  static constexpr std::int64_t TransferSize = 16 * ChunkSize;

  explicit TProtection(TProtection* next = nullptr);
  ~TProtection() override;

  static const TClassInfo& StaticClass() noexcept;
  const TClassInfo& ClassType() const noexcept override { return StaticClass(); }

  // The chained object. Reading it is validated: an object that has been
  // destroyed behind this one's back is dropped (without a release, it is
  // gone) and reads as none.
  TProtection* Next() const noexcept;
  // Raises EProtection when Value would close a circle; Next is then unchanged.
  void SetNext(TProtection* value);

  TProcessActions Actions = TProcessActions::All();

  // The coding protocol; the base passes every call on to Next.
  virtual void BeginProcess(TProcessAction action);
  virtual void EndProcess(TProcessAction action);
  virtual void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action);

  // One complete run over a stream; Dest none codes Source in place; a
  // negative DataSize codes the whole of Source, from position 0 to the end
  // of its data (its size is only the progress maximum).
  void ProcessStream(TStream* source, TStream* dest, std::int64_t dataSize, TProcessAction action);
  // One complete run from a named file into another, or into itself when both
  // names reach the same file or the destination name is blank. Pipes and
  // devices are read to their end. The destination changes only when the run
  // succeeds (see TOutputFile); a file coded in place is replaced by its
  // complete coded copy. Where the destination has to be written directly, a
  // failure's message tells how many bytes were coded.
  void ProcessFile(const std::string& sourceName, const std::string& destName, TProcessAction action,
                   TRunWatch* watch = nullptr);
  // One complete run over the bytes of a text. Encoding (every action but
  // actDecode) gives the coded bytes as text in the string format Format
  // (-1: the default); decoding first turns the text from that format back
  // into bytes and gives the coded bytes as they are.
  std::string ProcessString(const std::string& value, TProcessAction action, std::int32_t format = -1);
  // The same run from a file that is already open into an output that is.
  void ProcessFile(TFileStream& source, TOutputFile& dest, TProcessAction action, TRunWatch* watch = nullptr);
  // One complete run over a memory buffer, coded in place; returns Size.
  std::int64_t ProcessBuffer(void* buffer, std::int64_t size, TProcessAction action);

  static void NotifyProgress(TObject* sender, std::int64_t current, std::int64_t maximal);

 protected:
  // The parallel form of a run with Action, where this object can offer it
  // (see TParallelRun); none by default. Asked after BeginProcess.
  virtual std::unique_ptr<TParallelRun> ParallelRun(TProcessAction action);

 private:
  std::int64_t CodeSerially(TStream* source, TStream* dest, std::int64_t dataSize, std::int64_t total,
                            TProcessAction action, std::int64_t done);
  std::optional<std::int64_t> CodeInParallel(TStream* source, TStream* dest, std::int64_t total, TProcessAction action);
  void CodeInPlace(const std::string& fileName, TProcessAction action, TRunWatch* watch);
  static void NoteCodedBytes(Exception& error, const std::string& fileName, std::int64_t bytes, bool inPlace);

  mutable TRef<TProtection> next_;
  mutable std::uint64_t nextSerial_ = 0;
};

}  // namespace vexo

// The destination of a file coding run. A regular file is written under a
// temporary name in its own directory and takes the destination's place only
// when Commit is called, so that a failed or interrupted run leaves the
// destination as it was and never shows a half-written file under its name.
// Where a file cannot be replaced that way (pipes and devices; a file with
// other hard links, which must all see the new data; a file in a directory
// that cannot be written), the destination itself is written.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "stream.h"

namespace vexo {

class TOutputFile : public TStream {
 public:
  // The output DestName for data read from Source. The output gets Source's
  // permission bits: a new file those the process's umask leaves, a file it
  // replaces never more than it had. A symbolic link is followed: the file
  // it names is replaced, the link stays.
  TOutputFile(const std::string& destName, const TFileStream& source);
  // The same for an output of another size than Source: room for
  // ExpectedSize bytes is claimed before it is written (0: none claimed).
  TOutputFile(const std::string& destName, const TFileStream& source, std::int64_t expectedSize);
  // An output that is already open (standard output), written as it is.
  TOutputFile(int handle, std::string shownName);
  // The copy that is to replace File, which the caller holds open and locked
  // (coding in place): file permissions and owner carry over. None when File
  // cannot be replaced and must be coded where it is.
  static std::unique_ptr<TOutputFile> ReplacementFor(const TFileStream& file);

  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
  // Removes the temporary file unless the output was committed.
  ~TOutputFile() override;

  std::int64_t Read(void* buffer, std::int64_t count) override { return stream_->Read(buffer, count); }
  // Writes at the position; see WriteBehind for what it asks of the disk.
  void Write(const void* buffer, std::int64_t count) override;
  std::int64_t Position() const override { return stream_->Position(); }
  void SetPosition(std::int64_t position) override { stream_->SetPosition(position); }
  std::int64_t Size() const override { return stream_->Size(); }
  void SetSize(std::int64_t size) override { stream_->SetSize(size); }

  // Puts what was written in place: the temporary file, flushed to disk and
  // given its final permissions, is renamed over the destination and the
  // directory is flushed. A destination written directly is cut at the last
  // byte written and flushed.
  void Commit();
  // False when the destination itself is being written.
  bool Replaces() const noexcept { return replaces_; }
  // True when the destination itself is written and may have changed: a
  // pipe or a device, or a file once its old contents are gone (just before
  // its first byte is written).
  bool DestinationChanged() const noexcept { return !replaces_ && !directPending_; }
  std::int64_t BytesWritten() const noexcept { return stream_->BytesWritten(); }
  // The temporary file, for writing at offsets from several threads; none
  // when the destination itself is written (a failed run there must leave
  // exactly the bytes before the failure, not scattered parts).
  TFileStream* Temporary() noexcept { return Replaces() && !committed_ ? stream_.get() : nullptr; }
  const std::string& FileName() const noexcept { return shownName_; }
  // A tap that sees the bytes of every Write once they are written.
  void SetWriteTap(TByteTap tap) { writeTap_ = std::move(tap); }

  // Unnamed temporary files (O_TMPFILE) are used where the file system has
  // them; false makes every run use a named one, as on file systems without.
  static void UseUnnamedTemporaries(bool use) noexcept;

 private:
  TOutputFile() = default;
  void Open();
  void Discard() noexcept;
  bool CreateTemporary();
  void DropTemporary() noexcept;
  bool TakeOverIdentity(int original, const struct stat& st);
  void Reserve();
  void LinkTemporary();
  void WriteDirectly(int handle, bool regular);
  void PrepareDirectWrite();
  [[noreturn]] void Fail(const char* what, int error) const;
  void WriteBehind(std::int64_t offset, std::int64_t count) noexcept;

  std::string shownName_;    // the destination as the caller named it
  std::string path_;         // the file that is replaced, links followed
  std::unique_ptr<TFileStream> stream_;
  int lockFd_ = -1;          // holds an existing destination locked until it is replaced
  int dirFd_ = -1;           // the destination's directory
  std::string tempName_;     // in dirFd_; empty while the temporary is unnamed, or when writing directly
  bool replaces_ = false;    // a temporary copy is written, to be renamed over the destination
  bool committed_ = false;
  bool cutAtEnd_ = false;    // a regular destination written directly, once it is prepared
  bool directPending_ = false;  // a regular destination written directly, not yet prepared
  mode_t permissions_ = 0600;
  std::int64_t expectedSize_ = 0;  // the bytes the copy will hold, when known in advance
  // Written bytes [behindFrom_, behindTo_) whose write-back is not started yet.
  std::int64_t behindFrom_ = 0;
  std::int64_t behindTo_ = 0;
  TByteTap writeTap_;
};

}  // namespace vexo

// Random-access byte streams: the files and memory areas that the protection
// objects code. Positions and sizes are 64-bit. Writes either store every
// byte or raise EProtection; a read returns what it got, 0 at the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexo {

// Sees bytes as they pass through a stream, in the order they pass.
using TByteTap = std::function<void(const std::uint8_t* data, std::int64_t size)>;

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Reads up to Count bytes at the position and advances it; 0 at the end.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes all Count bytes at the position and advances it, or raises.
  virtual void Write(const void* buffer, std::int64_t count) = 0;

  virtual std::int64_t Position() const = 0;
  virtual void SetPosition(std::int64_t position) = 0;
  virtual std::int64_t Size() const = 0;
  virtual void SetSize(std::int64_t size) = 0;
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  void Write(const void* buffer, std::int64_t count) override;
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override { position_ = position < 0 ? 0 : position; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size) override;

  std::uint8_t* Memory() noexcept { return data_.data(); }
  const std::vector<std::uint8_t>& Data() const noexcept { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
};

enum class TFileMode {
  OpenReadShared,          // read only; others may read and write the file
  OpenReadWriteExclusive,  // read and write an existing file, not shared
  Create,                  // create, or cut an existing file to 0 once it is locked; read and write, not shared
};

class TFileStream : public TStream {
 public:
  // Raises EProtection "Cannot open file %s" or "Cannot create file %s" with
  // the system's reason; a directory is refused. The modes that write lock a
  // regular file against other runs first, and a file that another run holds
  // is refused with "%s is being coded by another process".
  TFileStream(std::string fileName, TFileMode mode);
  // Takes an open descriptor (standard input or output, for instance) under
  // a name for messages; Owned: close it with the stream. It is read and
  // written sequentially from where it stands, unless Positional is set and
  // it is a regular file: then at Position, as a file opened by name (for a
  // file the caller has just created).
  TFileStream(int handle, std::string fileName, bool owned, bool positional = false);
  ~TFileStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  void Write(const void* buffer, std::int64_t count) override;
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override { position_ = position < 0 ? 0 : position; }
  // The file's size; -1 for pipes, devices and sockets, which are read to
  // their end instead.
  std::int64_t Size() const override;
  // Devices and pipes have no size to set; there it does nothing.
  void SetSize(std::int64_t size) override;

  const std::string& FileName() const noexcept { return fileName_; }
  int Handle() const noexcept { return fd_; }
  bool Regular() const noexcept { return regular_; }
  // Read and written at Position (a file opened by name), so that it can be
  // read again from any position; false for a descriptor taken over as it stands.
  bool Positional() const noexcept { return positional_; }
  // The permission bits of the file when it was opened.
  unsigned Permissions() const noexcept { return permissions_; }
  // All bytes this stream has written so far.
  std::int64_t BytesWritten() const noexcept { return written_.load(std::memory_order_relaxed); }
  // Writes all Count bytes at Offset of a regular file (not opened for
  // appending), or raises; the position stays. Several threads may write
  // disjoint parts at once.
  void WriteAt(const void* buffer, std::int64_t count, std::int64_t offset);
  // Asks the system to start writing Count bytes at Offset to the disk now,
  // without waiting, so that a later flush of the file finds less to do. It
  // gives no guarantee and raises nothing.
  void StartWriteBack(std::int64_t offset, std::int64_t count) const noexcept;

  // Taps that see the bytes of every Read and of every Write once they have
  // passed (not those of WriteAt); none when empty. A caller that needs a
  // digest of what a run reads or writes gets it without a second pass.
  void SetReadTap(TByteTap tap) { readTap_ = std::move(tap); }
  void SetWriteTap(TByteTap tap) { writeTap_ = std::move(tap); }

 private:
  void Open(TFileMode mode);
  void Inspect(const char* failure);
  [[noreturn]] void Fail(const char* what, int error);
  [[noreturn]] void ReadFailure(int error) const;
  [[noreturn]] void WriteFailure(int error) const;
  // Writes all Count bytes of Buffer by calls of WriteSome(bytes, size,
  // done), done being the bytes written so far, which return what write(2)
  // returns: an interrupted call is retried after a cancellation check, a
  // failure or a call that writes nothing raises.
  template <class TWriteSome>
  void WriteAll(const void* buffer, std::int64_t count, TWriteSome writeSome);

  std::string fileName_;
  int fd_ = -1;
  bool owned_ = true;
  bool regular_ = false;
  // Reads and writes at Position; a descriptor taken over is read and
  // written where it stands (an appending standard output, for one).
  bool positional_ = false;
  unsigned permissions_ = 0;
  std::int64_t position_ = 0;
  std::atomic<std::int64_t> written_{0};
  TByteTap readTap_;
  TByteTap writeTap_;
};

// open(2) for a coding run (close-on-exec, never a controlling terminal),
// repeated when a signal interrupts the wait for a FIFO's other end, unless a
// cancellation is pending (ECancelled). -1 with errno on failure.
int OpenHandle(const std::string& name, int flags);

// Takes the exclusive advisory lock of the regular file Handle that Name
// reaches. Raises EProtection "%s is being coded by another process" when
// another run holds it or has meanwhile put another file under Name; other
// failures with Failure ("... %s: %s", name and reason).
void LockForCoding(int handle, const std::string& name, const char* failure);

// True when both names exist and reach the same file (same device and inode),
// whatever the spelling: "f", "./f", a symbolic or a hard link.
bool SameFile(const std::string& a, const std::string& b) noexcept;

// The file that Name finally reaches when its last component is a symbolic
// link (followed hop by hop, also to a target that does not exist yet);
// Name itself otherwise.
std::string ResolveLinks(const std::string& name);

}  // namespace vexo

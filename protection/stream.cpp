/*
 * Implements the memory and file streams by which coding runs read and write, with the locking and
 * path helpers that opening a file needs. A file stream is opened, inspected, locked if it is a
 * regular file to be written, and only then cut to zero length. From there, reads and writes loop
 * over partial system calls, keep the position in the object for positional files, and hand the
 * finished bytes to the taps. System failures in these streams mostly surface as EProtection
 * carrying the file name and the system's reason.
 */
#include "protection/stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "protection/cancel.h"
#include "protection/errors.h"

namespace vexo {

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t available = Size() - position_;
  // The position may lie beyond the end, which makes available negative; the inner max turns that
  // into 0, so nothing is copied. With 10 bytes, position 8 and count 5, n becomes 2.
  const std::int64_t n = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(available, 0));
  if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return;
  // Growing fills any gap between the old end and the position with zeros: 4 bytes held, position
  // 6 and count 2 give 8 bytes, with bytes 4 and 5 zero.
  if (position_ + count > Size()) data_.resize(static_cast<std::size_t>(position_ + count));
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ += count;
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  // Cutting the data pulls a position beyond the new end back to it; growing leaves the position
  // alone.
  position_ = std::min(position_, Size());
}

namespace {

int OpenFlags(TFileMode mode) {
  switch (mode) {
    case TFileMode::OpenReadShared: return O_RDONLY;
    case TFileMode::OpenReadWriteExclusive: return O_RDWR;
    // Never O_TRUNC: a file that another run is writing is cut only after
    // the lock shows that no other run holds it.
    case TFileMode::Create: return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

[[noreturn]] void Raise(const char* what, const std::string& name, int error) {
  // An error of 0 means there is no system reason, so the format must then hold a single %s;
  // otherwise it needs two, for name and reason.
  throw EProtection(error == 0 ? Format(what, name.c_str()) : Format(what, name.c_str(), std::strerror(error)));
}

}  // namespace

// Opening a FIFO waits for its other end; a signal may end the wait.
int OpenHandle(const std::string& name, int flags) {
  for (;;) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
    CheckCancel();
  }
}

// Linux has no mandatory sharing modes; an advisory lock keeps other
// cooperating writers out of a file that is being rewritten. A run that held
// the lock may have put a new file in place under the name meanwhile: the
// name must still reach the locked file.
void LockForCoding(int handle, const std::string& name, const char* failure) {
  if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK means that another holder has the lock; other errors are reported with
    // their own reason.
    if (errno != EWOULDBLOCK) Raise(failure, name, errno);
    Raise("%s is being coded by another process", name, 0);
  }
  struct stat opened {}, named {};
  if (::fstat(handle, &opened) != 0) Raise(failure, name, errno);
  // The descriptor keeps its inode while the name can be switched to another, so the two are
  // compared only once the lock is held. A name that has vanished meanwhile is refused in the same
  // way.
  if (::stat(name.c_str(), &named) != 0 || !SameInode(opened, named))
    Raise("%s is being coded by another process", name, 0);
}

TFileStream::TFileStream(std::string fileName, TFileMode mode) : fileName_(std::move(fileName)) { Open(mode); }

TFileStream::TFileStream(int handle, std::string fileName, bool owned, bool positional)
    : fileName_(std::move(fileName)), fd_(handle), owned_(owned) {
  Inspect("Cannot open file %s: %s");
  // Set after Inspect, which determines regular_; pipes cannot be read or written at an offset.
  positional_ = positional && regular_;
}

void TFileStream::Open(TFileMode mode) {
  const char* failure = mode == TFileMode::Create ? "Cannot create file %s: %s" : "Cannot open file %s: %s";
  fd_ = OpenHandle(fileName_, OpenFlags(mode));
  if (fd_ < 0) Fail(failure, errno);
  Inspect(failure);
  positional_ = regular_;
  // A source is read from start to end: the system may read further ahead.
  if (mode == TFileMode::OpenReadShared && regular_) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Sources, pipes and devices are used without a lock, and are never cut.
  if (mode == TFileMode::OpenReadShared || !regular_) return;
  try {
    LockForCoding(fd_, fileName_, failure);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the descriptor is closed here,
    // which also gives up a lock just taken.
    if (owned_) ::close(fd_);
    fd_ = -1;
    throw;
  }
  // Must follow the lock, or a file that another run is still writing would lose its content.
  if (mode == TFileMode::Create && ::ftruncate(fd_, 0) != 0) Fail(failure, errno);
}

void TFileStream::Inspect(const char* failure) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail(failure, errno);
  if (S_ISDIR(st.st_mode)) Fail(failure, EISDIR);
  regular_ = S_ISREG(st.st_mode);
  permissions_ = static_cast<unsigned>(st.st_mode & 07777);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0 && owned_) ::close(fd_);
}

void TFileStream::Fail(const char* what, int error) {
  // Closes the descriptor before raising, because this is reached from constructors, where the
  // destructor would not run.
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
  Raise(what, fileName_, error);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  auto* p = static_cast<char*>(buffer);
  std::int64_t done = 0;
  // A pipe may deliver less than was asked for, so reading goes on until count is reached or the
  // end is met; a result below count therefore means the end.
  while (done < count) {
    if (!regular_) WaitToRead(fd_);
    const auto n = positional_ ? ::pread(fd_, p + done, static_cast<std::size_t>(count - done), position_)
                            : ::read(fd_, p + done, static_cast<std::size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) {
        CheckCancel();
        continue;
      }
      ReadFailure(errno);
    }
    if (n == 0) break;
    done += n;
    position_ += n;
  }
  // The tap gets the whole read in one call, after the loop; a read that raises midway passes it
  // nothing.
  if (readTap_ && done > 0) readTap_(static_cast<const std::uint8_t*>(buffer), done);
  return done;
}

template <class TWriteSome>
void TFileStream::WriteAll(const void* buffer, std::int64_t count, TWriteSome writeSome) {
  const auto* p = static_cast<const char*>(buffer);
  for (std::int64_t done = 0; done < count;) {
    const auto n = writeSome(p + done, static_cast<std::size_t>(count - done), done);
    if (n < 0) {
      if (errno == EINTR) {
        CheckCancel();
        continue;
      }
      WriteFailure(errno);
    }
    // A call that writes nothing sets no errno and would keep the loop turning forever, so it is
    // reported as a full device.
    if (n == 0) WriteFailure(ENOSPC);
    done += n;
    // Counted after each partial write, so BytesWritten is right even if a later call raises. The
    // counter is atomic because WriteAt may run in several threads; it orders no other data, so
    // relaxed is enough.
    written_.fetch_add(n, std::memory_order_relaxed);
  }
}

void TFileStream::Write(const void* buffer, std::int64_t count) {
  WriteAll(buffer, count, [this](const char* p, std::size_t n, std::int64_t) {
    const auto written = positional_ ? ::pwrite(fd_, p, n, position_) : ::write(fd_, p, n);
    // Advancing within each call gives the next pwrite its offset and keeps the position exact if
    // a later part fails.
    if (written > 0) position_ += written;
    return written;
  });
  if (writeTap_ && count > 0) writeTap_(static_cast<const std::uint8_t*>(buffer), count);
}

void TFileStream::WriteAt(const void* buffer, std::int64_t count, std::int64_t offset) {
  if (!regular_) throw EProtection(Format("Cannot write file %s at an offset", fileName_.c_str()));
  // Each retry starts at offset plus done without touching position_: if 1000 of 4096 bytes at
  // offset 8192 are written, the next call writes 3096 at 9192.
  WriteAll(buffer, count,
           [this, offset](const char* p, std::size_t n, std::int64_t done) { return ::pwrite(fd_, p, n, offset + done); });
}

void TFileStream::StartWriteBack(std::int64_t offset, std::int64_t count) const noexcept {
  if (regular_) ::sync_file_range(fd_, offset, count, SYNC_FILE_RANGE_WRITE);
}

void TFileStream::ReadFailure(int error) const {
  throw EProtection(Format("Cannot read file %s: %s", fileName_.c_str(), std::strerror(error)));
}

void TFileStream::WriteFailure(int error) const {
  throw EProtection(Format("Cannot write file %s: %s", fileName_.c_str(), std::strerror(error)));
}

std::int64_t TFileStream::Size() const {
  if (!regular_) return -1;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ReadFailure(errno);
  return static_cast<std::int64_t>(st.st_size);
}

void TFileStream::SetSize(std::int64_t size) {
  if (!regular_) return;
  // Unlike the memory stream, this leaves the position where it was, even beyond the new end.
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) WriteFailure(errno);
}

bool SameFile(const std::string& a, const std::string& b) noexcept {
  struct stat sa {}, sb {};
  // stat follows symbolic links, so a link and its target compare equal; a name that cannot be
  // examined gives false.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return SameInode(sa, sb);
}

std::string ResolveLinks(const std::string& name) {
  std::string path = name;
  // As many hops as the system itself follows before it gives up (ELOOP).
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // One byte more than the reported length, so that a completely filled buffer reveals a target
    // that may have been cut off; the path reached so far is then returned. Some links report size
    // 0 and get 256 bytes.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    if (target.starts_with('/')) {
      path = target;
    } else {
      const auto slash = path.rfind('/');
      // A relative target counts from the directory of the link, not from the working directory:
      // "a/b" pointing to "c" becomes "a/c".
      path = slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
  }
  return path;
}

}  // namespace vexo

#include "protection/stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "protection/errors.h"

namespace vexo {

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t available = Size() - position_;
  const std::int64_t n = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(available, 0));
  if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return;
  if (position_ + count > Size()) data_.resize(static_cast<std::size_t>(position_ + count));
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ += count;
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  position_ = std::min(position_, Size());
}

namespace {

int OpenFlags(TFileMode mode) {
  switch (mode) {
    case TFileMode::OpenReadShared: return O_RDONLY;
    case TFileMode::OpenReadWriteExclusive: return O_RDWR;
    case TFileMode::Create: return O_RDWR | O_CREAT | O_TRUNC;
  }
  return O_RDONLY;
}

}  // namespace

TFileStream::TFileStream(std::string fileName, TFileMode mode) : fileName_(std::move(fileName)) {
  const char* failure = mode == TFileMode::Create ? "Cannot create file %s: %s" : "Cannot open file %s: %s";
  fd_ = ::open(fileName_.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail(failure, errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    Fail(failure, error);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    Fail(failure, EISDIR);
  }
  regular_ = S_ISREG(st.st_mode);
  // Linux has no mandatory sharing modes; an advisory lock keeps other
  // cooperating writers out of a file that is being rewritten.
  if (mode != TFileMode::OpenReadShared && regular_ && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    Fail(failure, error);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileStream::Fail(const char* what, int error) const {
  throw EProtection(Format(what, fileName_.c_str(), std::strerror(error)));
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  auto* p = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const auto n = regular_ ? ::pread(fd_, p + done, static_cast<std::size_t>(count - done), position_)
                            : ::read(fd_, p + done, static_cast<std::size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file %s: %s", errno);
    }
    if (n == 0) break;
    done += n;
    position_ += n;
  }
  return done;
}

void TFileStream::Write(const void* buffer, std::int64_t count) {
  const auto* p = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const auto n = regular_ ? ::pwrite(fd_, p + done, static_cast<std::size_t>(count - done), position_)
                            : ::write(fd_, p + done, static_cast<std::size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write file %s: %s", errno);
    }
    if (n == 0) Fail("Cannot write file %s: %s", ENOSPC);
    done += n;
    position_ += n;
  }
}

std::int64_t TFileStream::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail("Cannot read file %s: %s", errno);
  return static_cast<std::int64_t>(st.st_size);
}

void TFileStream::SetSize(std::int64_t size) {
  if (!regular_) return;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail("Cannot write file %s: %s", errno);
}

bool SameFile(const std::string& a, const std::string& b) noexcept {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace vexo

#include "protection/output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "protection/errors.h"

namespace vexo {

namespace {

constexpr const char* CreateFailure = "Cannot create file %s: %s";
constexpr const char* WriteFailure = "Cannot write file %s: %s";

// The errors of a directory in which no file may be created.
bool Unwritable(int error) { return error == EACCES || error == EPERM || error == EROFS; }

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the destination that still tells whose it is when a
// killed run leaves it behind; the random part only avoids collisions,
// O_EXCL is what makes the creation safe. Each thread draws from its own
// generator: outputs are committed on several threads at once.
std::string TemporaryName(const std::string& base) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::minstd_rand random{std::random_device{}()};
  std::string name(1, '.');
  name.append(base, 0, 100).append(".vexo-");
  for (int i = 0; i < 8; ++i) name += Letters[random() % (sizeof Letters - 1)];
  return name;
}

std::atomic<bool> unnamedTemporaries{true};

// The errors with which a file system (or an older kernel) refuses O_TMPFILE.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The names of the extended attributes of File (ACLs among them), or none
// where the file system has none; false when they cannot be listed.
bool AttributeNames(int file, std::vector<std::string>* names) {
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(file, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::flistxattr(file, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;  // ERANGE: the list grew meanwhile
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::string name(list.data() + at);
    at += name.size() + 1;
    if (!name.empty()) names->push_back(name);
  }
  return true;
}

bool AttributeValue(int file, const std::string& name, std::vector<char>* value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(file, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value->resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::fgetxattr(file, name.c_str(), value->data(), value->size());
    if (got >= 0) {
      value->resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// Gives To every extended attribute of From (the ACLs are attributes too).
// False when one cannot be set; an attribute that To already has with the
// same value (one the system gives every new file) needs no setting.
bool CopyAttributes(int from, int to) {
  std::vector<std::string> names;
  if (!AttributeNames(from, &names)) return false;
  std::vector<char> value, present;
  for (const auto& name : names) {
    if (!AttributeValue(from, name, &value)) return false;
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0) continue;
    if (!AttributeValue(to, name, &present) || present != value) return false;
  }
  return true;
}

// True when File lies in a file system whose blocks are memory pages.
bool InMemory(int file) {
  struct statfs fs {};
  return ::fstatfs(file, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// Bytes that an unprivileged process may still write to the file system of File.
long long FreeBytes(int file) {
  struct statvfs fs {};
  if (::fstatvfs(file, &fs) != 0) return -1;
  return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
}

// The process's file mode creation mask, for a new output. umask(2) only
// reads it by setting it, and the mask is the process's: set to anything
// for a moment, it would apply to the files that other threads create
// meanwhile (parallel runs have workers, the window has threads of its
// own). /proc/self/status shows it without changing it, and shows the mask
// as it is now, after any change the program has made. Where it cannot be
// read (no /proc), the output is kept to its owner, which a mask never
// makes wider than asked.
mode_t CreationMask() noexcept {
  static constexpr mode_t OwnerOnly = 077;
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return OwnerOnly;
  char text[4096];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return OwnerOnly;
  text[n] = '\0';
  const char* field = std::strstr(text, "\nUmask:");
  if (field == nullptr) return OwnerOnly;
  char* end = nullptr;
  const unsigned long mask = std::strtoul(field + 7, &end, 8);
  return end == field + 7 || mask > 0777 ? OwnerOnly : static_cast<mode_t>(mask);
}

}  // namespace

void TOutputFile::UseUnnamedTemporaries(bool use) noexcept { unnamedTemporaries = use; }

TOutputFile::TOutputFile(const std::string& destName, const TFileStream& source)
    : TOutputFile(destName, source, source.Regular() ? source.Size() : 0) {}

TOutputFile::TOutputFile(const std::string& destName, const TFileStream& source, std::int64_t expectedSize)
    : shownName_(destName), path_(ResolveLinks(destName)), permissions_(source.Permissions() & 0777),
      expectedSize_(expectedSize) {
  try {
    Open();
  } catch (...) {
    Discard();
    throw;
  }
}

void TOutputFile::Open() {
  const int fd = OpenHandle(path_, O_WRONLY);
  if (fd < 0) {
    if (errno != ENOENT) Fail(CreateFailure, errno);
    // A new file is created as the process creates files: less the mask.
    permissions_ &= ~CreationMask();
    if (!CreateTemporary()) Fail(CreateFailure, errno);
    return Reserve();
  }
  lockFd_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) Fail(CreateFailure, errno);
  // A FIFO is written as a reader reads it; a device as it is.
  if (!S_ISREG(st.st_mode)) return WriteDirectly(fd, false);
  LockForCoding(fd, path_, CreateFailure);
  permissions_ &= st.st_mode & 0777;
  if (st.st_nlink > 1) return WriteDirectly(fd, true);
  if (CreateTemporary()) {
    if (TakeOverIdentity(fd, st)) return Reserve();
    DropTemporary();
    return WriteDirectly(fd, true);
  }
  if (!Unwritable(errno)) Fail(CreateFailure, errno);
  WriteDirectly(fd, true);
}

TOutputFile::TOutputFile(int handle, std::string shownName)
    : shownName_(std::move(shownName)), stream_(std::make_unique<TFileStream>(handle, shownName_, false)) {}

std::unique_ptr<TOutputFile> TOutputFile::ReplacementFor(const TFileStream& file) {
  struct stat st {};
  if (::fstat(file.Handle(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) return nullptr;
  std::unique_ptr<TOutputFile> copy(new TOutputFile());
  copy->shownName_ = file.FileName();
  copy->path_ = ResolveLinks(file.FileName());
  copy->permissions_ = st.st_mode & 0777;
  copy->expectedSize_ = st.st_size;
  if (copy->CreateTemporary()) {
    if (!copy->TakeOverIdentity(file.Handle(), st)) return nullptr;
    copy->Reserve();
    return copy;
  }
  if (Unwritable(errno)) return nullptr;
  copy->Fail(CreateFailure, errno);
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Discard() noexcept {
  if (replaces_ && !committed_) {
    DropTemporary();
  } else if (cutAtEnd_ && !committed_) {
    // A destination written directly keeps what was written, no more: it is
    // cut at the last byte written. A failure here cannot be reported; the
    // failure that ended the run is.
    try {
      stream_->SetSize(stream_->Position());
    } catch (const Exception&) {
    }
  }
  stream_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);
  if (dirFd_ >= 0) ::close(dirFd_);
  lockFd_ = dirFd_ = -1;
}

// A named temporary goes with its name; an unnamed one with its last descriptor.
void TOutputFile::DropTemporary() noexcept {
  if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
  tempName_.clear();
  stream_.reset();
  replaces_ = false;
}

// The replacement must be the same file to everyone who looks: it takes the
// original's owner, group, extended attributes and ACLs now, before any data
// is coded. False when any of that cannot be done; the original is then
// written where it is. Who may give the copy the original's owner may also
// rename over the original in a sticky directory, so that needs no test.
bool TOutputFile::TakeOverIdentity(int original, const struct stat& st) {
  const int fd = stream_->Handle();
  struct stat copy {};
  if (::fstat(fd, &copy) != 0) return false;
  if ((copy.st_uid != st.st_uid || copy.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0) return false;
  return CopyAttributes(original, fd);
}

// Makes sure of the room for the whole copy before coding starts, so that a
// file system without it says so at once, and with both figures. A disk's
// file system claims the room in its block maps, cheaply, and then writes
// the copy into blocks it has. Where the blocks are memory (tmpfs), the
// claim costs as much as writing the data, on this thread, before the first
// byte is coded: there the free count is enough while it shows the room,
// and the writes still tell of a file system that fills meanwhile. Where it
// shows less, the claim decides: the privileged may use the room kept back
// for them, which the free count leaves out.
void TOutputFile::Reserve() {
  if (expectedSize_ <= 0) return;
  if (InMemory(stream_->Handle()) && FreeBytes(stream_->Handle()) >= expectedSize_) return;
  if (::fallocate(stream_->Handle(), 0, 0, expectedSize_) == 0) return;
  const int error = errno;
  if (error != ENOSPC && error != EDQUOT) return;  // no such call here: the writes will tell
  const long long free = FreeBytes(stream_->Handle());
  throw EProtection(Format("Cannot write file %s: %s; the temporary copy needs %lld bytes and only %lld are free",
                           shownName_.c_str(), std::strerror(error), static_cast<long long>(expectedSize_),
                           free < 0 ? 0 : free));
}

// False with errno set when the directory does not allow it. The copy is an
// unnamed file where the file system offers them (a killed run then leaves
// nothing behind), otherwise a hidden file beside the destination.
bool TOutputFile::CreateTemporary() {
  const std::string base = BaseOf(path_);
  if (base.empty() || base == "." || base == "..") {
    errno = EISDIR;
    return false;
  }
  const std::string directory = DirectoryOf(path_);
  dirFd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be searched and written but not read cannot be
  // flushed; the file can still be created in it.
  if (dirFd_ < 0 && errno == EACCES) dirFd_ = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) return false;
  if (unnamedTemporaries) {
    const int fd = ::openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      replaces_ = true;
      // At positions: a parallel run writes parts of it at offsets, and
      // what follows goes after them, not where the descriptor stands.
      stream_ = std::make_unique<TFileStream>(fd, shownName_, true, true);
      return true;
    }
    if (!NoUnnamedFiles(errno)) return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName(base);
    const int fd = ::openat(dirFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      tempName_ = name;
      replaces_ = true;
      stream_ = std::make_unique<TFileStream>(fd, shownName_, true, true);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The complete unnamed copy gets a hidden name beside the destination, to be
// renamed over it at once: link(2) cannot replace an existing file.
void TOutputFile::LinkTemporary() {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", stream_->Handle());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName(BaseOf(path_));
    int linked = ::linkat(AT_FDCWD, self, dirFd_, name.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, the descriptor itself (a privilege on most systems).
    if (linked != 0 && errno == ENOENT) linked = ::linkat(stream_->Handle(), "", dirFd_, name.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      tempName_ = name;
      return;
    }
    if (errno != EEXIST) Fail(CreateFailure, errno);
  }
  Fail(CreateFailure, EEXIST);
}

void TOutputFile::WriteDirectly(int handle, bool regular) {
  lockFd_ = -1;
  stream_ = std::make_unique<TFileStream>(handle, shownName_, true);
  directPending_ = regular;
}

// Before the first byte is written into a regular file written directly,
// the file loses the permissions that the source does not have, and its old
// contents go; a run that fails or is refused before it writes leaves the
// file as it was. Only the owner may change the bits: a file that has no
// more than the source's needs no change, one that has more is refused
// untouched.
void TOutputFile::PrepareDirectWrite() {
  if (!directPending_) return;
  struct stat st {};
  if (::fstat(stream_->Handle(), &st) != 0) Fail(CreateFailure, errno);
  if ((st.st_mode & 0777) != permissions_ && ::fchmod(stream_->Handle(), permissions_) != 0) Fail(CreateFailure, errno);
  directPending_ = false;
  cutAtEnd_ = true;
  stream_->SetSize(0);
}

void TOutputFile::Write(const void* buffer, std::int64_t count) {
  PrepareDirectWrite();
  const std::int64_t at = stream_->Position();
  stream_->Write(buffer, count);
  WriteBehind(at, count);
  if (writeTap_ && count > 0) writeTap_(static_cast<const std::uint8_t*>(buffer), count);
}

// A file that Commit flushes is handed to the disk while the run goes on, a
// few blocks at a time: the flush then finds little left to write instead of
// the whole file. Only a hint; the flush is what guarantees the data.
void TOutputFile::WriteBehind(std::int64_t offset, std::int64_t count) noexcept {
  static constexpr std::int64_t Batch = std::int64_t{1} << 20;
  if (!Replaces() && !cutAtEnd_) return;
  if (offset != behindTo_) {
    // Not where the last write ended: the range so far goes now.
    if (behindTo_ > behindFrom_) stream_->StartWriteBack(behindFrom_, behindTo_ - behindFrom_);
    behindFrom_ = offset;
  }
  behindTo_ = offset + count;
  if (behindTo_ - behindFrom_ < Batch) return;
  stream_->StartWriteBack(behindFrom_, behindTo_ - behindFrom_);
  behindFrom_ = behindTo_;
}

void TOutputFile::Commit() {
  if (committed_) return;
  PrepareDirectWrite();  // a run that wrote nothing leaves the file empty
  const int fd = stream_->Handle();
  if (!replaces_) {
    if (cutAtEnd_) {
      stream_->SetSize(stream_->Position());
      if (::fsync(fd) != 0) Fail(WriteFailure, errno);
    }
    committed_ = true;
    return;
  }
  // The copy ends at its last byte coded, whatever room was reserved.
  stream_->SetSize(stream_->Position());
  if (::fsync(fd) != 0) Fail(WriteFailure, errno);
  // The owner was taken over before coding; a change of owner may clear
  // permission bits, so they are set only now.
  if (::fchmod(fd, permissions_) != 0) Fail(WriteFailure, errno);
  if (tempName_.empty()) LinkTemporary();
  if (::renameat(dirFd_, tempName_.c_str(), dirFd_, BaseOf(path_).c_str()) != 0) Fail(CreateFailure, errno);
  tempName_.clear();
  committed_ = true;
  // A directory opened only for searching cannot be flushed (EBADF), nor one
  // on a file system without that notion (EINVAL).
  if (::fsync(dirFd_) != 0 && errno != EBADF && errno != EINVAL) Fail(WriteFailure, errno);
}

void TOutputFile::Fail(const char* what, int error) const {
  throw EProtection(Format(what, shownName_.c_str(), std::strerror(error)));
}

}  // namespace vexo

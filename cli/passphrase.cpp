#include "cli/passphrase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "protection/bytes.h"
#include "protection/errors.h"
#include "protection/support.h"

namespace vexo::cli {

void TPassphrase::Append(const char* data, std::size_t size) {
  if (length_ + size > buffer_.size()) {
    // Move to a larger buffer; the old one wipes itself when it is replaced.
    TSecureBytes larger(std::max<std::size_t>(64, 2 * (length_ + size)));
    if (length_ > 0) std::memcpy(larger.data(), buffer_.data(), length_);
    buffer_ = std::move(larger);
  }
  if (size > 0) std::memcpy(buffer_.data() + length_, data, size);
  length_ += size;
}

void TPassphrase::Truncate(std::size_t size) noexcept {
  if (size >= length_) return;
  SecureZero(buffer_.data() + size, length_ - size);
  length_ = size;
}

bool TPassphrase::Equals(const TPassphrase& other) const noexcept {
  return length_ == other.length_ && CompareBytes(buffer_.data(), other.buffer_.data(), length_) == 0;
}

namespace {

constexpr std::size_t FileReadSize = 256;

// A passphrase is typed or kept in a small file; a larger source is far more
// likely a wrong file (or a device that never ends) than a key.
constexpr std::size_t MaxSourceSize = 64 * 1024;

[[noreturn]] void TooLarge(const std::string& source) {
  throw Exception(Format("The passphrase source %s is larger than 64 KiB", source.c_str()));
}

// Reads up to the first "\n" (dropped, with a "\r" before it) or the end.
// Step is the read size: 1 on standard input, which must not be read past the line.
TPassphrase ReadLine(int fd, std::size_t step, const std::string& source) {
  TPassphrase line;
  char chunk[FileReadSize];
  const std::size_t want = std::min(step, sizeof chunk);
  for (;;) {
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      SecureZero(chunk, sizeof chunk);
      throw Exception(Format("Cannot read %s: %s", source.c_str(), std::strerror(error)));
    }
    if (got == 0) break;
    const char* end = static_cast<const char*>(std::memchr(chunk, '\n', static_cast<std::size_t>(got)));
    line.Append(chunk, end ? static_cast<std::size_t>(end - chunk) : static_cast<std::size_t>(got));
    if (line.Size() > MaxSourceSize) {
      SecureZero(chunk, sizeof chunk);
      TooLarge(source);
    }
    if (end) {
      if (line.Size() > 0 && line.View().back() == '\r') line.Truncate(line.Size() - 1);
      break;
    }
  }
  SecureZero(chunk, sizeof chunk);
  return line;
}

// The terminal state to restore, for the guard and for the signal handler.
int ttyFd = -1;
termios savedTerm{};
termios quietTerm{};

constexpr int GuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
struct sigaction previousActions[std::size(GuardedSignals)];

void OnSignal(int sig);

void InstallHandler(int sig, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(sig, &action, previous);
}

// Restores the echo, then lets the signal take its default course. A stop
// (Ctrl-Z) returns here after the program is continued: echo goes off again.
void OnSignal(int sig) {
  const int savedErrno = errno;
  ::tcsetattr(ttyFd, TCSANOW, &savedTerm);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  InstallHandler(sig, nullptr);
  ::tcsetattr(ttyFd, TCSANOW, &quietTerm);
  errno = savedErrno;
}

// Holds the terminal without echo for its lifetime.
class TQuietTerminal {
 public:
  TQuietTerminal() {
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 || ::tcgetattr(fd_, &savedTerm) != 0) {
      if (fd_ >= 0) ::close(fd_);
      throw ENoTerminal("No terminal to ask for the passphrase; give --passphrase-file or --passphrase-env");
    }
    quietTerm = savedTerm;
    quietTerm.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    ttyFd = fd_;
    for (std::size_t i = 0; i < std::size(GuardedSignals); ++i) InstallHandler(GuardedSignals[i], &previousActions[i]);
    ::tcsetattr(fd_, TCSAFLUSH, &quietTerm);
  }
  ~TQuietTerminal() {
    ::tcsetattr(fd_, TCSAFLUSH, &savedTerm);
    for (std::size_t i = 0; i < std::size(GuardedSignals); ++i)
      ::sigaction(GuardedSignals[i], &previousActions[i], nullptr);
    ttyFd = -1;
    ::close(fd_);
  }
  TQuietTerminal(const TQuietTerminal&) = delete;
  TQuietTerminal& operator=(const TQuietTerminal&) = delete;

  TPassphrase Ask(std::string_view prompt) const {
    Write(prompt);
    // The answer is not echoed, so the line break the user typed is not either.
    TPassphrase answer = ReadLine(fd_, 1, "the terminal");
    Write("\n");
    return answer;
  }

 private:
  void Write(std::string_view text) const {
    while (!text.empty()) {
      const ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw Exception(Format("Cannot write the terminal: %s", std::strerror(errno)));
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  int fd_ = -1;
};

}  // namespace

TPassphrase ReadPassphraseFile(const std::string& fileName) {
  if (fileName == "-") return ReadLine(STDIN_FILENO, 1, "standard input");
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Exception(Format("Cannot open file %s: %s", fileName.c_str(), std::strerror(errno)));
  try {
    if (struct stat st {}; ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > static_cast<off_t>(MaxSourceSize))
      TooLarge("file " + fileName);
    TPassphrase line = ReadLine(fd, FileReadSize, "file " + fileName);
    ::close(fd);
    return line;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

TPassphrase ReadPassphraseEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) throw Exception(Format("Environment variable %s is not set", name.c_str()));
  if (std::strlen(value) > MaxSourceSize) TooLarge("variable " + name);
  TPassphrase passphrase;
  passphrase.Append(value, std::strlen(value));
  return passphrase;
}

TPassphrase AskPassphrase(bool confirm) {
  TQuietTerminal terminal;
  TPassphrase first = terminal.Ask("Passphrase: ");
  if (confirm) {
    const TPassphrase second = terminal.Ask("Repeat passphrase: ");
    if (!first.Equals(second)) throw Exception("The passphrases do not match");
  }
  return first;
}

}  // namespace vexo::cli

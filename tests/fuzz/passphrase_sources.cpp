// passphrase_sources: vexo-cli's passphrase readers on a file, on standard
// input and on an environment variable that hold the fuzz input.
//
// The input is a control byte and the content. With the control byte's top
// four bits set, the content is filled up with its last byte to a size within
// a few bytes of the 64 KiB limit (65528 to 65543 bytes), which the fuzzer
// would not reach by growing inputs; only one control byte in 16 does so, as
// such runs are slow.
//
// The rules checked:
// - ReadPassphraseFile gives the bytes before the first "\n" (all of them
//   without one), less one "\r" before that "\n", zero bytes and every other
//   byte as they are; a file larger than 64 KiB is refused, whatever its
//   first line, with "The passphrase source file NAME is larger than 64 KiB".
// - ReadPassphraseFile("-") gives the same line from standard input and reads
//   nothing past its "\n", so what follows stays for the program. Contents
//   of up to 256 bytes only: standard input is read a byte at a time, a
//   system call each.
// - ReadPassphraseEnv gives the variable's value exactly (the content less
//   its zero bytes, which a variable cannot hold), with no line end taken
//   off; a value larger than 64 KiB is refused with "The passphrase source
//   variable NAME is larger than 64 KiB"; an unset variable with
//   "Environment variable NAME is not set".
// - Nothing but the framework's Exception escapes them, and only where a
//   rule says so.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/passphrase.h"
#include "fuzz_input.h"

namespace vexo::fuzz {
namespace {

constexpr std::size_t Limit = 64 * 1024;
constexpr std::size_t MaxStandardInput = 256;
constexpr const char* Variable = "VEXO_FUZZ_PASSPHRASE";

// The file the content is written to, one for the whole process. It is
// unlinked as soon as it is made and reached by its descriptor's name under
// /proc/self/fd, so it leaves nothing behind however the process ends.
class TContentFile {
 public:
  TContentFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vexo-fuzz-XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    VEXO_FUZZ_CHECK(fd_ >= 0);
    ::unlink(pattern.c_str());
    name_ = "/proc/self/fd/" + std::to_string(fd_);
    // A description of its own, so that standard input has its own offset.
    readFd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    VEXO_FUZZ_CHECK(readFd_ >= 0);
  }

  const std::string& Name() const noexcept { return name_; }

  void Hold(std::string_view content) const {
    // Written, then cut to its size: a cut to 0 would make the file system
    // flush the file at every close.
    VEXO_FUZZ_CHECK(::pwrite(fd_, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()));
    VEXO_FUZZ_CHECK(::ftruncate(fd_, static_cast<off_t>(content.size())) == 0);
  }

  // Runs Read with standard input on the file from its start; returns where
  // Read left standard input's offset.
  template <class F>
  off_t WithStandardInput(F read) const {
    const int saved = ::dup(STDIN_FILENO);
    VEXO_FUZZ_CHECK(::lseek(readFd_, 0, SEEK_SET) == 0);
    VEXO_FUZZ_CHECK(::dup2(readFd_, STDIN_FILENO) == STDIN_FILENO);
    read();
    const off_t offset = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (saved >= 0) {
      ::dup2(saved, STDIN_FILENO);
      ::close(saved);
    } else {
      ::close(STDIN_FILENO);
    }
    return offset;
  }

 private:
  int fd_ = -1;
  int readFd_ = -1;
  std::string name_;
};

std::string ContentOf(TFuzzInput& in) {
  const std::uint8_t control = in.Byte();
  const auto rest = in.Rest(in.Left());
  std::string content(rest.begin(), rest.end());
  if ((control & 0xF0) != 0xF0) return content;
  // Filled up with its last byte, which may be a line end or a zero byte.
  const char filler = content.empty() ? 'x' : content.back();
  content.resize(Limit - 8 + (control & 15), filler);
  return content;
}

// The text less its zero bytes. Long runs of text are copied whole
// between the zeros that memchr finds.
std::string WithoutZeros(std::string_view text) {
  std::string kept(text.size(), '\0');
  char* out = kept.data();
  while (!text.empty()) {
    const auto* zero = static_cast<const char*>(std::memchr(text.data(), '\0', text.size()));
    const std::size_t n = zero != nullptr ? static_cast<std::size_t>(zero - text.data()) : text.size();
    std::memcpy(out, text.data(), n);
    out += n;
    text.remove_prefix(std::min(n + 1, text.size()));
  }
  kept.resize(static_cast<std::size_t>(out - kept.data()));
  return kept;
}

// The first line without its "\n" and one "\r" before it.
std::string FirstLine(const std::string& content) {
  const std::size_t end = content.find('\n');
  if (end == std::string::npos) return content;
  std::string line = content.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string TooLarge(const std::string& source) {
  return "The passphrase source " + source + " is larger than 64 KiB";
}

// What Read gives: the passphrase, or the message of the Exception it raised.
template <class F>
std::pair<std::optional<std::string>, std::string> Outcome(F read) {
  try {
    const cli::TPassphrase passphrase = read();
    return {std::string(passphrase.View()), {}};
  } catch (const Exception& e) {
    return {std::nullopt, e.what()};
  }
}

// The variable's entry in the environment, NAME=value in a buffer of its
// own that putenv takes as it is. setenv would allocate a new entry for
// every value and keep the old ones, which libFuzzer would take for a leak
// run after run.
class TVariable {
 public:
  // An unset variable is refused; checked once, before the first value.
  TVariable() {
    ::unsetenv(Variable);
    const auto [unset, error] = Outcome([] { return cli::ReadPassphraseEnv(Variable); });
    VEXO_FUZZ_CHECK(!unset && error == std::string("Environment variable ") + Variable + " is not set");
  }

  void Set(const std::string& value) {
    const std::string entry = std::string(Variable) + "=" + value;
    if (entry.size() + 1 > buffer_.size()) {
      // The environment must not point into the old buffer when it goes.
      ::unsetenv(Variable);
      buffer_.assign(entry.size() + 1, '\0');
    }
    std::memcpy(buffer_.data(), entry.c_str(), entry.size() + 1);
    VEXO_FUZZ_CHECK(::putenv(buffer_.data()) == 0);
  }

 private:
  std::vector<char> buffer_;
};

void CheckFile(const TContentFile& file, const std::string& content) {
  file.Hold(content);
  const auto [line, error] = Outcome([&] { return cli::ReadPassphraseFile(file.Name()); });
  if (content.size() > Limit) {
    VEXO_FUZZ_CHECK(!line && error == TooLarge("file " + file.Name()));
  } else {
    VEXO_FUZZ_CHECK(line && *line == FirstLine(content));
  }
}

void CheckStandardInput(const TContentFile& file, const std::string& content) {
  if (content.size() > MaxStandardInput) return;
  std::pair<std::optional<std::string>, std::string> outcome;
  const off_t offset = file.WithStandardInput([&] { outcome = Outcome([] { return cli::ReadPassphraseFile("-"); }); });
  VEXO_FUZZ_CHECK(outcome.first && *outcome.first == FirstLine(content));
  const std::size_t end = content.find('\n');
  VEXO_FUZZ_CHECK(offset == static_cast<off_t>(end == std::string::npos ? content.size() : end + 1));
}

void CheckVariable(TVariable& variable, const std::string& content) {
  const std::string value = WithoutZeros(content);
  variable.Set(value);
  const auto [passphrase, error] = Outcome([] { return cli::ReadPassphraseEnv(Variable); });
  if (value.size() > Limit) {
    VEXO_FUZZ_CHECK(!passphrase && error == TooLarge(std::string("variable ") + Variable));
  } else {
    VEXO_FUZZ_CHECK(passphrase && *passphrase == value);
  }
}

}  // namespace
}  // namespace vexo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexo::fuzz;
  static const TContentFile file;
  // Kept for the whole process, as the environment points into it.
  static TVariable& variable = *new TVariable;
  TFuzzInput in(data, size);
  const std::string content = ContentOf(in);
  CheckFile(file, content);
  CheckStandardInput(file, content);
  CheckVariable(variable, content);
  return 0;
}

// passphrase_sources: vexo-cli's passphrase readers on a file, on standard
// input and on an environment variable that hold the fuzz input.
//
// The input is a control byte and the content. With the control byte's top
// bit set, the content is repeated to a size within a few bytes of the
// 64 KiB limit (65528 to 65543 bytes), which the fuzzer would not reach by
// growing inputs.
//
// The rules checked:
// - ReadPassphraseFile gives the bytes before the first "\n" (all of them
//   without one), less one "\r" before that "\n", zero bytes and every other
//   byte as they are; a file larger than 64 KiB is refused, whatever its
//   first line, with "The passphrase source file NAME is larger than 64 KiB".
// - ReadPassphraseFile("-") gives the same line from standard input and reads
//   nothing past its "\n", so what follows stays for the program. Contents
//   of up to 4 KiB only: standard input is read a byte at a time.
// - ReadPassphraseEnv gives the variable's value exactly (the content less
//   its zero bytes, which a variable cannot hold), with no line end taken
//   off; a value larger than 64 KiB is refused with "The passphrase source
//   variable NAME is larger than 64 KiB"; an unset variable with
//   "Environment variable NAME is not set".
// - Nothing but the framework's Exception escapes them, and only where a
//   rule says so.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cli/passphrase.h"
#include "fuzz_input.h"

namespace vexo::fuzz {
namespace {

constexpr std::size_t Limit = 64 * 1024;
constexpr std::size_t MaxStandardInput = 4096;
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
    VEXO_FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
    VEXO_FUZZ_CHECK(::pwrite(fd_, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()));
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
  if ((control & 0x80) == 0) return content;
  if (content.empty()) content.push_back('x');
  const std::size_t size = Limit - 8 + (control & 15);
  std::string stretched;
  stretched.reserve(size);
  while (stretched.size() < size) stretched.append(content, 0, size - stretched.size());
  return stretched;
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

void CheckVariable(const std::string& content) {
  std::string value;
  for (char c : content)
    if (c != '\0') value += c;
  VEXO_FUZZ_CHECK(::setenv(Variable, value.c_str(), 1) == 0);
  const auto [passphrase, error] = Outcome([] { return cli::ReadPassphraseEnv(Variable); });
  if (value.size() > Limit) {
    VEXO_FUZZ_CHECK(!passphrase && error == TooLarge(std::string("variable ") + Variable));
  } else {
    VEXO_FUZZ_CHECK(passphrase && *passphrase == value);
  }
  ::unsetenv(Variable);
  const auto [unset, unsetError] = Outcome([] { return cli::ReadPassphraseEnv(Variable); });
  VEXO_FUZZ_CHECK(!unset && unsetError == std::string("Environment variable ") + Variable + " is not set");
}

}  // namespace
}  // namespace vexo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexo::fuzz;
  static const TContentFile file;
  TFuzzInput in(data, size);
  const std::string content = ContentOf(in);
  CheckFile(file, content);
  CheckStandardInput(file, content);
  CheckVariable(content);
  return 0;
}

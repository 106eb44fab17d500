#include "cli/text_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "protection/errors.h"
#include "protection/stream.h"

namespace vexo::cli {

namespace {

// A multiple of every format's group size (1, 3 and 45 bytes).
constexpr std::size_t PieceBytes = 45 * 4096;

// A named file or standard input, read in whole pieces. Decoding reads its
// text twice; only a regular file can be read again from its start.
class TInput {
 public:
  explicit TInput(const std::string& name) {
    if (name == "-") {
      fd_ = STDIN_FILENO;
      label_ = "standard input";
    } else {
      file_.emplace(name, TFileMode::OpenReadShared);
      fd_ = file_->Handle();
      label_ = "file " + name;
    }
    FindStart();
  }
  // An unnamed file of our own, closed with the object.
  TInput(int fd, std::string label) : fd_(fd), label_(std::move(label)), owned_(true) { FindStart(); }
  ~TInput() {
    if (owned_) ::close(fd_);
  }
  TInput(const TInput&) = delete;
  TInput& operator=(const TInput&) = delete;

  // Fills the buffer unless the input ends first; 0 at the end.
  std::size_t Read(char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::read(fd_, buffer + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Exception(Format("Cannot read %s: %s", label_.c_str(), std::strerror(errno)));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void Write(const char* data, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
      const ssize_t n = ::write(fd_, data + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw Exception(Format("Cannot write %s: %s", label_.c_str(), std::strerror(n < 0 ? errno : ENOSPC)));
      done += static_cast<std::size_t>(n);
    }
  }

  bool Rewindable() const noexcept { return start_ >= 0; }
  void Rewind() {
    if (::lseek(fd_, start_, SEEK_SET) != start_)
      throw Exception(Format("Cannot read %s: %s", label_.c_str(), std::strerror(errno)));
  }

 private:
  void FindStart() noexcept {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) start_ = ::lseek(fd_, 0, SEEK_CUR);
  }

  std::optional<TFileStream> file_;
  int fd_ = -1;
  std::string label_;
  bool owned_ = false;
  off_t start_ = -1;  // -1: not a regular file
};

// A text from a pipe or a terminal is kept in an unnamed temporary file for
// the second reading, never in memory.
std::unique_ptr<TInput> NewTemporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vexo-cli-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) throw Exception(Format("Cannot create a temporary file in %s: %s", path.c_str(), std::strerror(errno)));
  ::unlink(path.c_str());
  return std::make_unique<TInput>(fd, "temporary file");
}

void WriteOut(const std::string& text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    throw Exception(Format("Cannot write standard output: %s", std::strerror(errno)));
}

void FlushOut() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw Exception(Format("Cannot write standard output: %s", std::strerror(errno)));
}

// Every format but the copy format writes text and ends it with a line feed.
bool WritesText(const TStringFormat& format) noexcept { return &format != &TStringFormat::StaticClass(); }

// The first reading: the whole text through the decoder's test, keeping it
// in Copy when there is one. The last byte is held back until the end, so a
// final line feed can be left out. Returns the length of the text proper.
std::int64_t ScanText(TInput& input, TTextDecoder& decoder, const TStringFormat& format, TInput* copy,
                      std::vector<char>& buffer) {
  std::int64_t size = 0;
  char held = 0;
  for (std::size_t n; (n = input.Read(buffer.data(), buffer.size())) > 0; size += static_cast<std::int64_t>(n)) {
    if (copy != nullptr) copy->Write(buffer.data(), n);
    if (size > 0) decoder.Scan(&held, 1);
    decoder.Scan(buffer.data(), n - 1);
    held = buffer[n - 1];
  }
  if (size > 0 && held == '\n' && WritesText(format)) return size - 1;
  if (size > 0) decoder.Scan(&held, 1);
  return size;
}

}  // namespace

int RunEncode(const TStringFormat& format, const std::string& inputName) {
  TInput input(inputName);
  const auto group = static_cast<std::size_t>(std::max<std::int64_t>(format.GroupSize(), 1));
  std::vector<char> buffer(std::max<std::size_t>(PieceBytes / group, 1) * group);
  for (std::size_t n; (n = input.Read(buffer.data(), buffer.size())) > 0;)
    WriteOut(BinaryToText(buffer.data(), static_cast<std::int64_t>(n), format.FormatNumber()));
  if (WritesText(format)) WriteOut("\n");
  FlushOut();
  return 0;
}

int RunDecode(const TStringFormat& format, const std::string& inputName) {
  TInput input(inputName);
  std::unique_ptr<TInput> copy = input.Rewindable() ? nullptr : NewTemporaryFile();
  TInput& text = copy ? *copy : input;
  std::vector<char> buffer(PieceBytes);
  const auto decoder = format.NewDecoder();

  std::int64_t left = ScanText(input, *decoder, format, copy.get(), buffer);
  if (left == 0) return 0;
  if (!decoder->Accepted() || !decoder->Decodes()) throw InvalidTextError(format);

  text.Rewind();
  std::string out;
  while (left > 0) {
    const std::size_t n = text.Read(buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, PieceBytes)));
    if (n == 0) throw Exception("The input ended while it was being decoded");
    decoder->Decode(buffer.data(), n, out);
    WriteOut(out);
    out.clear();
    left -= static_cast<std::int64_t>(n);
  }
  decoder->Finish(out);
  WriteOut(out);
  FlushOut();
  return 0;
}

}  // namespace vexo::cli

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

#include "cli/shown_names.h"
#include "cli/text_layout.h"
#include "protection/cancel.h"
#include "protection/errors.h"
#include "protection/stream.h"

namespace vexo::cli {

namespace {

// A multiple of every format's group size (1, 3 and 45 bytes).
constexpr std::size_t PieceBytes = 45 * 4096;

// A named file or standard input, read in whole pieces. Decoding reads a
// file's text twice; only a regular file can be read again from its start.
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
  TInput(const TInput&) = delete;
  TInput& operator=(const TInput&) = delete;

  // Fills the buffer unless the input ends first; 0 at the end.
  std::size_t Read(char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      if (start_ < 0) WaitToRead(fd_);
      const ssize_t n = ::read(fd_, buffer + done, count - done);
      if (n < 0 && errno == EINTR) {
        CheckCancel();  // Ctrl-C while a pipe or terminal makes us wait
        continue;
      }
      if (n < 0) throw Exception(Format("Cannot read %s: %s", label_.c_str(), std::strerror(errno)));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  bool Rewindable() const noexcept { return start_ >= 0; }
  // The permission bits a begin line gives: a file's own, 644 for standard input.
  unsigned Permissions() const noexcept { return file_ ? file_->Permissions() & 0777u : 0644u; }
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
  off_t start_ = -1;  // -1: not a regular file
};

// The bytes of a text that can be read only once, kept in an unnamed file in
// the temporary folder until the whole text has been accepted: it holds the
// decoded bytes, never the text.
class TTemporarySink final : public TDecodedSink {
 public:
  TTemporarySink() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      std::string path = folder + "/vexo-cli-XXXXXX";
      fd_ = ::mkstemp(path.data());
      if (fd_ < 0) throw Exception(Format("Cannot create a temporary file in %s: %s", folder.c_str(), std::strerror(errno)));
      ::unlink(path.c_str());
    }
  }
  ~TTemporarySink() override { ::close(fd_); }
  TTemporarySink(const TTemporarySink&) = delete;
  TTemporarySink& operator=(const TTemporarySink&) = delete;

  void Append(const char* bytes, std::size_t size) override {
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(fd_, bytes + done, size - done);
      if (n < 0 && errno == EINTR) {
        CheckCancel();
        continue;
      }
      if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(n);
    }
    size_ += size;
  }
  void Cut(std::uint64_t size) override {
    if (size >= size_) return;
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0)
      Fail(errno);
    size_ = size;
  }

  // Writes the bytes kept to standard output.
  void CopyOut(std::vector<char>& buffer) {
    if (::lseek(fd_, 0, SEEK_SET) != 0) Fail(errno);
    for (std::uint64_t left = size_; left > 0;) {
      const ssize_t n = ::read(fd_, buffer.data(), std::min<std::uint64_t>(left, buffer.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail(n < 0 ? errno : EIO);
      if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), stdout) != static_cast<std::size_t>(n))
        throw Exception(Format("Cannot write standard output: %s", std::strerror(errno)));
      left -= static_cast<std::uint64_t>(n);
    }
  }

 private:
  [[noreturn]] static void Fail(int error) {
    throw Exception(Format("Cannot write a temporary file: %s", std::strerror(error)));
  }
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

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

// Hands the text to Step piece by piece, the last byte held back until the
// end, so that a final line feed can be left out; stops at once when the
// decoder refuses the text, whatever would follow. Returns the length of the
// text proper.
template <class TStep>
std::int64_t ReadText(TInput& input, const TTextDecoder& decoder, const TStringFormat& format, std::vector<char>& buffer,
                      TStep step) {
  std::int64_t size = 0;
  char held = 0;
  for (std::size_t n; (n = input.Read(buffer.data(), buffer.size())) > 0; size += static_cast<std::int64_t>(n)) {
    CheckCancel();
    if (size > 0) step(&held, 1);
    step(buffer.data(), n - 1);
    held = buffer[n - 1];
    if (decoder.Refused()) throw InvalidTextError(format);
  }
  if (size > 0 && held == '\n' && WritesText(format)) return size - 1;
  if (size > 0) step(&held, 1);
  return size;
}

// The text as the decoder is to see it: through the format's filter, if it
// has one, else as it is. Each pass over a text gets a fresh one.
class TFilteredText {
 public:
  TFilteredText(const TStringFormat& format, bool ignoreGarbage) : filter_(NewTextFilter(format, ignoreGarbage)) {}

  template <class TStep>
  void Pass(const char* text, std::size_t size, TStep step) {
    if (!filter_) return step(text, size);
    seen_.clear();
    filter_->Apply(text, size, seen_);
    step(seen_.data(), seen_.size());
  }
  template <class TStep>
  void End(TStep step) {
    if (!filter_) return;
    seen_.clear();
    filter_->End(seen_);
    step(seen_.data(), seen_.size());
  }

 private:
  std::unique_ptr<TTextFilter> filter_;
  std::string seen_;
};

// A file is read twice: once through the decoder's test, then decoded.
// Nothing is written for a text that is refused, and nothing is kept.
void DecodeFileText(TInput& input, TTextDecoder& decoder, const TStringFormat& format, bool ignoreGarbage,
                    std::vector<char>& buffer) {
  const auto scan = [&](const char* p, std::size_t n) { decoder.Scan(p, n); };
  TFilteredText scanned(format, ignoreGarbage);
  std::int64_t left = ReadText(input, decoder, format, buffer, [&](const char* p, std::size_t n) { scanned.Pass(p, n, scan); });
  if (left == 0) return;
  scanned.End(scan);
  if (!decoder.Accepted() || !decoder.Decodes()) throw InvalidTextError(format);
  input.Rewind();
  std::string out;
  const auto decode = [&](const char* p, std::size_t n) { decoder.Decode(p, n, out); };
  TFilteredText decoded(format, ignoreGarbage);
  while (left > 0) {
    CheckCancel();
    const std::size_t n = input.Read(buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, PieceBytes)));
    if (n == 0) throw Exception("The input ended while it was being decoded");
    decoded.Pass(buffer.data(), n, decode);
    WriteOut(out);
    out.clear();
    left -= static_cast<std::int64_t>(n);
  }
  decoded.End(decode);
  decoder.Finish(out);
  WriteOut(out);
}

// A pipe or a terminal is read once; its bytes wait in a temporary file
// until the whole text is accepted, so a refused text writes nothing.
void DecodeStreamText(TInput& input, TTextDecoder& decoder, const TStringFormat& format, bool ignoreGarbage,
                      std::vector<char>& buffer) {
  TTemporarySink sink;
  const auto decode = [&](const char* p, std::size_t n) { decoder.DecodeOnce(p, n, sink); };
  TFilteredText text(format, ignoreGarbage);
  if (ReadText(input, decoder, format, buffer, [&](const char* p, std::size_t n) { text.Pass(p, n, decode); }) == 0)
    return;
  text.End(decode);
  decoder.FinishOnce(sink);
  if (!decoder.Accepted() || !decoder.Decodes()) throw InvalidTextError(format);
  sink.CopyOut(buffer);
}

// The line width of a text: -w, else 76 for base 64 (as base64 writes it)
// and one line for the others; UU and XX come in lines of their own.
std::uint64_t WrapColumns(const TStringFormat& format, const TOptions& o) {
  const bool lines = dynamic_cast<const TStringFormat_UU*>(&format) != nullptr;
  if (o.WrapColumns && *o.WrapColumns != 0 && (lines || !WritesText(format)))
    throw EUsage(TCommand::Encode, lines ? "-w takes only 0 for UU and XX: the text on one line, without its begin and end lines"
                                         : "-w has no meaning for raw data");
  return o.WrapColumns.value_or(format.FormatNumber() == 4196 ? 76 : 0);
}

}  // namespace

int RunEncode(const TStringFormat& format, const std::string& inputName, const TOptions& o) {
  const std::uint64_t columns = WrapColumns(format, o);
  const auto* uu = dynamic_cast<const TStringFormat_UU*>(&format);
  const bool framed = uu != nullptr && !o.WrapColumns;
  TInput input(inputName);
  const auto group = static_cast<std::size_t>(std::max<std::int64_t>(format.GroupSize(), 1));
  std::vector<char> buffer(std::max<std::size_t>(PieceBytes / group, 1) * group);
  if (framed) WriteOut(BeginLine(inputName, input.Permissions()));
  TLineWrapper wrapper(columns);
  std::string out;
  for (std::size_t n; (n = input.Read(buffer.data(), buffer.size())) > 0;) {
    const std::string text = BinaryToText(buffer.data(), static_cast<std::int64_t>(n), format.FormatNumber());
    if (!WritesText(format)) {
      WriteOut(text);
      continue;
    }
    out.clear();
    framed ? PutFramedLines(text, out) : wrapper.Put(text, out);
    WriteOut(out);
  }
  if (framed) {
    WriteOut(EndLines(*uu));
  } else if (WritesText(format)) {
    out.clear();
    wrapper.End(out);
    WriteOut(out);
  }
  FlushOut();
  return 0;
}

int RunDecode(const TStringFormat& format, const std::string& inputName, const TOptions& o) {
  if (o.IgnoreGarbage && !WritesText(format)) throw EUsage(TCommand::Decode, "-i has no meaning for raw data");
  TInput input(inputName);
  std::vector<char> buffer(PieceBytes);
  const auto decoder = format.NewDecoder();
  try {
    input.Rewindable() ? DecodeFileText(input, *decoder, format, o.IgnoreGarbage, buffer)
                       : DecodeStreamText(input, *decoder, format, o.IgnoreGarbage, buffer);
  } catch (const EStringFormat& e) {
    // The framework's message says what is wrong; which text, the command.
    throw EStringFormat((inputName == "-" ? std::string("standard input") : ShownName(inputName)) + ": " + e.what());
  }
  FlushOut();
  return 0;
}

}  // namespace vexo::cli

#include "cli/progress.h"

#include <unistd.h>

#include <cerrno>

namespace vexo::cli {

namespace {

constexpr int BarWidth = 30;

// Writes what it can; a progress display that cannot be written is no failure.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void TProgressBar::Update(std::int64_t current, std::int64_t maximal) {
  if (maximal <= 0) {
    // (0, 0) closes the run; an empty file draws nothing.
    Finish();
    return;
  }
  const auto ratio = static_cast<long double>(current) / static_cast<long double>(maximal);
  const int percent = ratio >= 1 ? 100 : ratio <= 0 ? 0 : static_cast<int>(ratio * 100);
  if (percent != shown_) Draw(percent);
}

void TProgressBar::Draw(int percent) {
  const int filled = percent * BarWidth / 100;
  std::string line = "\r" + label_ + " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(BarWidth - filled), '.');
  const std::string number = std::to_string(percent);
  line += "] " + std::string(3 - number.size(), ' ') + number + "%";
  WriteAll(fd_, line);
  shown_ = percent;
}

void TProgressBar::Finish() {
  if (shown_ < 0) return;
  WriteAll(fd_, "\n");
  shown_ = -1;
}

}  // namespace vexo::cli

#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vexo::cli {

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(200);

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

std::string Bytes(double n) {
  static constexpr const char* Units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (n >= 1024 && unit < 4) n /= 1024, ++unit;
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", n, Units[unit]);
  return text;
}

std::string Duration(double seconds) {
  const auto s = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

}  // namespace

std::string TProgressBar::Line(const std::string& label, std::int64_t current, std::int64_t maximal, double seconds,
                               int width) {
  const double rate = seconds > 0 ? static_cast<double>(current) / seconds : 0;
  std::string tail = " ";
  tail += Bytes(static_cast<double>(current));
  if (seconds > 0) {
    tail += ' ';
    tail += Bytes(rate);
    tail += "/s";
  }
  std::string bar;
  if (maximal > 0) {
    const int percent = static_cast<int>(std::clamp<std::int64_t>(current, 0, maximal) * 100 / maximal);
    char number[8];
    std::snprintf(number, sizeof number, " %3d%%", percent);
    tail = std::string(number) + tail;
    if (rate > 0 && current < maximal) {
      tail += ' ';
      tail += Duration(static_cast<double>(maximal - current) / rate);
      tail += " left";
    }
    // The bar takes what room the label leaves, 30 columns at most; it keeps
    // 10 columns when the label can give them up and still show a little.
    const int free = width - 1 - static_cast<int>(tail.size()) - 3;
    int room = std::min(30, free - static_cast<int>(label.size()));
    if (room < 10) room = free >= 10 + 12 ? 10 : 0;
    if (room > 0) {
      const int filled = static_cast<int>(static_cast<long long>(room) * percent / 100);
      bar = " [" + std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(room - filled), '.') + "]";
    }
  }
  std::string line = label + bar + tail;
  // Too narrow: the label gives way first, then the tail is cut.
  const auto limit = static_cast<std::size_t>(std::max(width - 1, 1));
  if (line.size() > limit) {
    const std::size_t keep = limit > tail.size() + bar.size() + 3 ? limit - tail.size() - bar.size() - 3 : 0;
    line = (keep > 0 ? label.substr(0, keep) + "..." : "") + bar + tail;
    if (line.size() > limit) line.resize(limit);
  }
  return line;
}

int TProgressBar::Width() const {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void TProgressBar::Update(std::int64_t current, std::int64_t maximal) {
  if (maximal == 0) {
    // (0, 0) closes the run; an empty file draws nothing.
    Finish();
    return;
  }
  const auto now = clock_();
  if (!started_) start_ = now, started_ = true;
  current_ = current;
  maximal_ = maximal;
  const bool complete = maximal > 0 && current >= maximal;
  if (drawn_ && !complete && now - lastDraw_ < RedrawInterval) return;
  lastDraw_ = now;
  Draw(current, maximal);
}

void TProgressBar::Draw(std::int64_t current, std::int64_t maximal) {
  const double seconds = std::chrono::duration<double>(clock_() - start_).count();
  // "\r" back to the start of the line, "\033[K" clears what a longer line left.
  std::string text = "\r";
  text += Line(label_, current, maximal, seconds, Width());
  text += "\033[K";
  WriteAll(fd_, text);
  drawn_ = true;
}

void TProgressBar::Clear() {
  if (!drawn_) return;
  WriteAll(fd_, "\r\033[K");
  drawn_ = false;
}

void TProgressBar::Finish() {
  if (!drawn_) return;
  // The last state reached is on the line before it ends.
  Draw(current_, maximal_);
  WriteAll(fd_, "\n");
  drawn_ = false;
  started_ = false;
}

}  // namespace vexo::cli

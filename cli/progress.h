// A one-line progress display on a terminal (standard error), fed by the
// manager's progress reports: (0, size) before the first chunk, (done, size)
// after each chunk and (0, 0) at the end of the run; a size of -1 when the
// input is a pipe or a device. It fits the terminal's width, shows the rate
// and the time left, and redraws a few times a second at most.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vexo::cli {

class TProgressBar {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;

  TProgressBar(int fd, std::string label, TClock clock = std::chrono::steady_clock::now)
      : fd_(fd), label_(std::move(label)), clock_(std::move(clock)) {}
  // Ends a drawn line, so that a message after a failure starts on its own line.
  ~TProgressBar() { Finish(); }
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  void Update(std::int64_t current, std::int64_t maximal);
  void Finish();
  // The label of the lines drawn from now on.
  void SetLabel(std::string label) { label_ = std::move(label); }
  // Takes a drawn line off the terminal, so that a message can stand where it
  // was; the next Update draws it again.
  void Clear();

  // The line for a state of the run, Width columns at most.
  static std::string Line(const std::string& label, std::int64_t current, std::int64_t maximal, double seconds,
                          int width);

 private:
  int Width() const;
  void Draw(std::int64_t current, std::int64_t maximal);

  int fd_;
  std::string label_;
  TClock clock_;
  std::chrono::steady_clock::time_point start_{}, lastDraw_{};
  bool started_ = false;
  bool drawn_ = false;
  std::int64_t current_ = 0, maximal_ = 0;
};

}  // namespace vexo::cli

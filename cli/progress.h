// A one-line progress bar on a terminal (standard error), fed by the
// manager's progress reports: (0, size) before the first chunk, (done, size)
// after each chunk and (0, 0) at the end of the run.
#pragma once

#include <cstdint>
#include <string>

namespace vexo::cli {

class TProgressBar {
 public:
  TProgressBar(int fd, std::string label) : fd_(fd), label_(std::move(label)) {}
  // Ends a drawn line, so that a message after a failure starts on its own line.
  ~TProgressBar() { Finish(); }
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  void Update(std::int64_t current, std::int64_t maximal);
  void Finish();

 private:
  void Draw(int percent);

  int fd_;
  std::string label_;
  int shown_ = -1;  // the percentage on the line; -1: nothing drawn
};

}  // namespace vexo::cli

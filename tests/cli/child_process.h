// Runs the built vexo-cli as a child process: with files or /dev/null as its
// standard streams and no controlling terminal, or on a pseudo-terminal that
// the test types into. Every wait is bounded, so a child that hangs fails
// its test instead of the suite.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexo::testing {

struct TChildResult {
  int ExitCode = -1;  // 128 + signal number when a signal ended the child
  std::string Out;
  std::string Err;
};

struct TChildSetup {
  std::string StdinFile = "/dev/null";
  std::string StdoutFile;  // empty: captured into Out
  std::vector<std::pair<std::string, std::string>> Env;  // added to (or replacing in) the test's environment
  // When not empty, standard input is a pipe instead of StdinFile: the test
  // writes these pieces into it one at a time, with a pause after each, so
  // that the child's reads return them apart, and closes it after the last.
  std::vector<std::string> StdinPieces;
  std::string Directory;  // where the child starts; empty: the test's own
};

// Runs Program with Args in a session of its own, without a terminal.
TChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                      const TChildSetup& setup = {});

// The same, started in the background: the test can act while it runs
// (signal it, start a second run) and then waits for its result.
class TRunningChild {
 public:
  TRunningChild(const std::string& program, const std::vector<std::string>& args, const TChildSetup& setup = {});
  ~TRunningChild();  // kills a child that was not waited for
  TRunningChild(const TRunningChild&) = delete;
  TRunningChild& operator=(const TRunningChild&) = delete;

  void Signal(int signal) const;
  TChildResult Wait();
  int Pid() const noexcept { return pid_; }

 private:
  struct TCaptures;
  std::unique_ptr<TCaptures> captures_;
  int pid_ = -1;
};

struct TTerminalResult {
  int ExitCode = -1;
  std::string Screen;      // everything the child wrote to the terminal
  bool EchoAtEnd = false;  // the terminal echoes again after the child has gone
};

// Runs Program on a fresh pseudo-terminal. For each (prompt, answer) in
// Dialogue, waits until Prompt appears on the screen, then types Answer.
TTerminalResult RunChildOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                   const std::vector<std::pair<std::string, std::string>>& dialogue);

}  // namespace vexo::testing

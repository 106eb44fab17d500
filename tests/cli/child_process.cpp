/*
 * Runs a program as a child process and collects its exit code and output in one of two ways.
 * TRunningChild, which RunChild wraps, spawns it in a new session with its output going to
 * temporary files; these are read back once the child has been reaped, so no output pipe can fill
 * up and block it. RunChildOnTerminal forks it onto a pseudo-terminal and polls, gathering the
 * screen and typing an answer when its prompt shows. Both prepare the argument and environment
 * arrays before the child starts, and both get the exit code from WaitChild, which also reaps the
 * process.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vexo::testing {

namespace {

// Generous: the children may run under the sanitizers on a busy machine.
constexpr auto ChildTimeout = std::chrono::seconds(120);

// Argument or environment vectors as execve takes them, built before any fork.
class TCStrings {
 public:
  // The pointers lead into strings_, so the strings must not change after construction, and a copy
  // of this object would still point at the text of the first. The closing null marks the end of
  // the array for execve.
  explicit TCStrings(std::vector<std::string> strings) : strings_(std::move(strings)) {
    for (auto& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  char** get() noexcept { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

std::vector<std::string> Arguments(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // The "=" is part of the comparison, so replacing K drops "K=old" but keeps "KEY=1". Dropping
    // the old entry matters because with two of one name it would be up to the child which it
    // finds.
    for (const auto& [name, value] : extra) replaced = replaced || entry.starts_with(name + "=");
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// Waits for Pid up to the timeout, then kills it; returns the exit code.
int WaitChild(pid_t pid) {
  // Polling with WNOHANG, instead of a blocking wait, lets the loop check the deadline between
  // tries. Once this returns, the pid is reaped and may be given to another process, so callers
  // must not signal it again.
  const auto deadline = std::chrono::steady_clock::now() + ChildTimeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // Records the failure without throwing, so the caller still collects the output written so
      // far.
      ADD_FAILURE() << "the child did not finish in time and was killed";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A file for a child's output, removed when the capture ends.
class TCapture {
 public:
  TCapture() {
    std::string pattern = ::testing::TempDir() + "vexo-cli-out-XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) throw std::runtime_error("mkstemp failed");
    // mkstemp has replaced the X's in place, so pattern now holds the real name.
    name_ = pattern;
  }
  ~TCapture() {
    ::close(fd_);
    ::unlink(name_.c_str());
  }
  int fd() const noexcept { return fd_; }
  std::string Text() const {
    // Opens the file anew by name, because fd_ shares its offset with the child's copy and stands
    // where the child stopped writing.
    std::ifstream in(name_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  int fd_ = -1;
  std::string name_;
};

void Check(int error, const char* what) {
  if (error != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

}  // namespace

// Writes the pieces into a pipe from a thread of its own and closes it; a
// child that stops reading ends the writing (EPIPE, with SIGPIPE ignored).
class TPieceWriter {
 public:
  // The thread takes over fd and closes it on both ways out; it also holds its own pieces, so
  // nothing of the caller's has to outlive the constructor.
  TPieceWriter(int fd, std::vector<std::string> pieces)
      : thread_([fd, pieces = std::move(pieces)] {
          for (const auto& piece : pieces) {
            for (std::size_t done = 0; done < piece.size();) {
              const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
              if (n < 0 && errno == EINTR) continue;
              if (n <= 0) {
                ::close(fd);
                return;
              }
              // An interrupted write may have taken only part of the piece; the next one goes on
              // from there.
              done += static_cast<std::size_t>(n);
            }
            std::this_thread::sleep_for(PiecePause);
          }
          ::close(fd);
        }) {}
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  static constexpr auto PiecePause = std::chrono::milliseconds(10);
  std::jthread thread_;
};

struct TRunningChild::TCaptures {
  TCapture out, err;
  std::unique_ptr<TPieceWriter> stdinWriter;
};

TRunningChild::TRunningChild(const std::string& program, const std::vector<std::string>& args,
                             const TChildSetup& setup)
    : captures_(std::make_unique<TCaptures>()) {
  TCStrings argv(Arguments(program, args));
  TCStrings envp(Environment(setup.Env));

  posix_spawn_file_actions_t actions;
  Check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
  posix_spawnattr_t attributes;
  Check(posix_spawnattr_init(&attributes), "posix_spawnattr_init");
  // A new session has no controlling terminal: a prompt cannot reach the
  // terminal the tests were started from.
  Check(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID), "posix_spawnattr_setflags");
  int stdinPipe[2] = {-1, -1};
  if (setup.StdinPieces.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, setup.StdinFile.c_str(), O_RDONLY, 0);
  } else {
    ::signal(SIGPIPE, SIG_IGN);
    // O_CLOEXEC closes both pipe ends in the child at exec, and only the duplicate on standard
    // input survives. If the child kept the write end, it would hold its own input open and never
    // see the end of it.
    if (::pipe2(stdinPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_adddup2(&actions, stdinPipe[0], STDIN_FILENO);
  }
  // A named output file is opened without O_CREAT, so it must exist already; Out then stays empty.
  if (setup.StdoutFile.empty())
    posix_spawn_file_actions_adddup2(&actions, captures_->out.fd(), STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, setup.StdoutFile.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, captures_->err.fd(), STDERR_FILENO);
  // The actions run in the order they were added, so with the directory change last, relative
  // StdinFile and StdoutFile paths still refer to the test's own directory.
  if (!setup.Directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.Directory.c_str());

  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.get(), envp.get());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (stdinPipe[0] >= 0) {
    // Only the child reads; it sees the end when the writer closes its end.
    ::close(stdinPipe[0]);
    if (error != 0) ::close(stdinPipe[1]);
    else captures_->stdinWriter = std::make_unique<TPieceWriter>(stdinPipe[1], setup.StdinPieces);
  }
  // Checked only after the actions, attributes and pipe ends are released, because a throwing
  // constructor does not run the destructor.
  Check(error, "posix_spawn");
  pid_ = pid;
}

TRunningChild::~TRunningChild() {
  if (pid_ >= 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // The child is gone: a writer still busy fails with EPIPE and ends.
  if (captures_->stdinWriter) captures_->stdinWriter->Join();
}

void TRunningChild::Signal(int signal) const {
  // The guard matters: kill with a pid of -1 would signal every process this user may signal.
  if (pid_ >= 0) ::kill(pid_, signal);
}

TChildResult TRunningChild::Wait() {
  TChildResult result;
  // The child first: one that hangs is killed, which ends the writer too.
  result.ExitCode = WaitChild(pid_);
  // Marks the child as reaped, so that Signal and the destructor leave its old number alone. Wait
  // may therefore be called only once, as waitpid takes -1 to mean any child.
  pid_ = -1;
  if (captures_->stdinWriter) captures_->stdinWriter->Join();
  result.Out = captures_->out.Text();
  result.Err = captures_->err.Text();
  return result;
}

TChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                      const TChildSetup& setup) {
  return TRunningChild(program, args, setup).Wait();
}

TTerminalResult RunChildOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                   const std::vector<std::pair<std::string, std::string>>& dialogue) {
  TCStrings argv(Arguments(program, args));
  TCStrings envp(Environment({}));

  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  // After the fork the child only calls execve, and _exit if that fails, which skips the test
  // process's exit handlers and buffered output. Code 127 is what a shell reports for a command it
  // cannot find.
  if (pid == 0) {
    ::execve(program.c_str(), argv.get(), envp.get());
    ::_exit(127);
  }

  TTerminalResult result;
  const auto deadline = std::chrono::steady_clock::now() + ChildTimeout;
  std::size_t step = 0;
  std::size_t searchFrom = 0;
  for (;;) {
    // Answer every prompt that has appeared.
    while (step < dialogue.size()) {
      // Searches the whole screen from searchFrom, since a prompt may arrive split over two reads.
      // Starting past the last match makes a repeated prompt count anew: after "Passphrase: " is
      // found at 0, the next search begins at 12.
      const auto at = result.Screen.find(dialogue[step].first, searchFrom);
      if (at == std::string::npos) break;
      searchFrom = at + dialogue[step].first.size();
      const std::string& answer = dialogue[step].second;
      if (::write(master, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
        ADD_FAILURE() << "could not type on the terminal";
      ++step;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ADD_FAILURE() << "the terminal dialogue did not end in time; screen so far:\n" << result.Screen;
      ::kill(pid, SIGKILL);
      // The killed child is still reaped by WaitChild below.
      break;
    }
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno == EINTR) continue;
    // Nothing arrived within the second at most that poll waits; going round again checks the
    // deadline.
    if (ready <= 0) continue;
    char buffer[512];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: the child's side of the terminal is closed
    result.Screen.append(buffer, static_cast<std::size_t>(got));
  }
  result.ExitCode = WaitChild(pid);
  termios settings{};
  // Read after the child has ended but before master is closed, so it shows whether a program that
  // turned echo off for a secret turned it on again. A failed tcgetattr counts as no echo.
  result.EchoAtEnd = ::tcgetattr(master, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
  ::close(master);
  return result;
}

}  // namespace vexo::testing

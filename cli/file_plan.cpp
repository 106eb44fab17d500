#include "cli/file_plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "cli/options.h"
#include "cli/shown_names.h"
#include "protection/errors.h"

namespace vexo::cli {

namespace {

// The reason of a failed call, taken from errno before a message naming the
// file (as ShownName shows it) is put together, which may change errno.
std::string Reason() { return std::strerror(errno); }

// The name without the slashes that may end it ("docs/" is "docs").
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string BaseName(const std::string& path) {
  const std::string trimmed = WithoutTrailingSlashes(path);
  const auto slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Joined(const std::string& directory, const std::string& name) {
  const std::string trimmed = WithoutTrailingSlashes(directory);
  return trimmed == "/" ? "/" + name : trimmed + "/" + name;
}

// A file, whatever name reaches it.
struct TFileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  auto operator<=>(const TFileId&) const = default;
};

// Where an output will be: the file it reaches when it exists, else its
// name with the directory it lies in resolved where that exists; a name in
// a directory still to be made is taken as it is.
std::string OutputKey(const std::string& output) {
  struct stat st {};
  if (::stat(output.c_str(), &st) == 0)
    return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  const std::unique_ptr<char, decltype(&std::free)> parent(::realpath(ParentOf(output).c_str(), nullptr), &std::free);
  return "name " + (parent ? Joined(parent.get(), BaseName(output)) : output);
}

class TPlanner {
 public:
  TPlanner(const TFileNaming& naming, TFilePlan& plan) : naming_(naming), plan_(plan) {}

  void Operand(const std::string& operand) {
    struct stat st {};
    if (::stat(operand.c_str(), &st) != 0) {
      const std::string reason = Reason();
      return Fail("Cannot open file " + ShownName(operand) + ": " + reason);
    }
    if (!S_ISDIR(st.st_mode)) return File(operand, BaseName(operand), -1, st, false);
    if (!naming_.Recursive) return Fail(ShownName(operand) + " is a directory (-r codes the files in it)");
    // As cp -r: the tree goes into the target directory under its own name;
    // "." and its like have none, and their files go into it directly.
    const std::string base = BaseName(operand);
    const bool named = base != "." && base != ".." && base != "/";
    Walk(operand, named ? Directory(base, -1, st) : -1);
  }

  // Drops the jobs whose outputs clash, in the order planned: the first
  // file to claim an output keeps it.
  void CheckOutputs() {
    std::set<TFileId> inputs;
    for (const auto& job : plan_.Jobs)
      if (struct stat st {}; ::stat(job.Input.c_str(), &st) == 0) inputs.insert({st.st_dev, st.st_ino});
    std::map<std::string, const TFileJob*> outputs;  // by OutputKey
    std::vector<TFileJob> kept;
    kept.reserve(plan_.Jobs.size());
    for (const auto& job : plan_.Jobs) {
      const std::string key = OutputKey(job.Output);
      const auto claimed = outputs.find(key);
      if (const auto clash = Clash(job, claimed == outputs.end() ? nullptr : claimed->second, inputs)) {
        Fail(*clash);
        continue;
      }
      outputs.emplace(key, &job);
      kept.push_back(job);
    }
    plan_.Jobs = std::move(kept);
  }

 private:
  static std::optional<std::string> Clash(const TFileJob& job, const TFileJob* claimedBy,
                                          const std::set<TFileId>& inputs) {
    const std::string cannot = "Cannot code " + ShownName(job.Input) + ": ";
    if (claimedBy != nullptr && job.InPlace && claimedBy->InPlace)
      return cannot + "it is " + ShownName(claimedBy->Input) + ", which this call codes already";
    if (claimedBy != nullptr)
      return cannot + ShownName(job.Output) + " is the output of " + ShownName(claimedBy->Input) + " already";
    struct stat out {}, in {};
    if (job.InPlace || ::stat(job.Output.c_str(), &out) != 0) return std::nullopt;
    if (::stat(job.Input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
      return cannot + ShownName(job.Output) + " is that file itself (--in-place codes files in place)";
    if (inputs.contains(TFileId{out.st_dev, out.st_ino}))
      return cannot + ShownName(job.Output) + " is an input of this call too";
    return std::nullopt;
  }

  void Fail(std::string message) { plan_.Failures.push_back(std::move(message)); }

  int Directory(const std::string& name, int parent, const struct stat& source) {
    if (!naming_.TargetDirectory) return -1;
    const std::string& under = parent < 0 ? *naming_.TargetDirectory : plan_.Directories[static_cast<std::size_t>(parent)].Path;
    plan_.Directories.push_back({Joined(under, name), static_cast<mode_t>(source.st_mode & 0777), parent});
    return static_cast<int>(plan_.Directories.size() - 1);
  }

  // The entries of a directory in the order of their names, so that the
  // plan is the same from run to run.
  void Walk(const std::string& path, int directory) {
    const TFolderNames folder = ListFolder(path);
    if (folder.Error != 0)
      return Fail((folder.Opened ? "Cannot read directory " : "Cannot open directory ") + ShownName(path) + ": " +
                  std::strerror(folder.Error));
    for (const auto& name : folder.Names) Entry(Joined(path, name), name, directory);
  }

  void Entry(const std::string& path, const std::string& name, int directory) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      const std::string reason = Reason();
      return Fail("Cannot open file " + ShownName(path) + ": " + reason);
    }
    if (S_ISLNK(st.st_mode)) return Note(ShownName(path) + " is a symbolic link; not followed");
    if (S_ISDIR(st.st_mode)) return Walk(path, Directory(name, directory, st));
    if (!S_ISREG(st.st_mode)) return Note(ShownName(path) + " is not a regular file; skipped");
    File(path, name, directory, st, true);
  }

  void Note(std::string text) { plan_.Notes.push_back(std::move(text)); }

  // Walked says the file was found in a tree rather than named: there the
  // suffix selects the files, where an operand without it is a failure.
  void File(const std::string& input, const std::string& name, int directory, const struct stat& st, bool walked) {
    std::string outputName = name;
    if (naming_.Suffix) {
      const std::string& suffix = *naming_.Suffix;
      const bool suffixed = name.size() > suffix.size() && name.ends_with(suffix);
      if (naming_.Encrypt) {
        if (walked && suffixed) return;
        outputName += suffix;
      } else {
        if (!suffixed) {
          if (walked) return;
          return Fail(ShownName(input) + (name == suffix ? " has no name before " : " does not end in ") +
                      Quoted(ShownName(suffix)));
        }
        outputName.resize(name.size() - suffix.size());
      }
    }
    TFileJob job;
    job.Input = input;
    job.Size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    if (naming_.InPlace) {
      job.Output = input;
      job.InPlace = true;
    } else if (naming_.TargetDirectory) {
      const std::string& under = directory < 0 ? *naming_.TargetDirectory : plan_.Directories[static_cast<std::size_t>(directory)].Path;
      job.Output = Joined(under, outputName);
      job.Directory = directory;
    } else {
      // Beside the input: its name with the suffix added or taken off.
      const std::string trimmed = WithoutTrailingSlashes(input);
      job.Output = trimmed.substr(0, trimmed.size() - name.size()) + outputName;
    }
    plan_.Jobs.push_back(std::move(job));
  }

  const TFileNaming& naming_;
  TFilePlan& plan_;
};

}  // namespace

TFolderNames ListFolder(const std::string& path) {
  TFolderNames folder;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) {
    folder.Error = errno;
    return folder;
  }
  folder.Opened = true;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") folder.Names.emplace_back(name);
    errno = 0;
  }
  folder.Error = errno;
  std::sort(folder.Names.begin(), folder.Names.end());
  return folder;
}

TFilePlan PlanFiles(const TFileNaming& naming, const std::vector<std::string>& operands) {
  if (naming.TargetDirectory) {
    struct stat st {};
    const std::string& dir = *naming.TargetDirectory;
    const int error = ::stat(dir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (error != 0) throw Exception("Cannot open directory " + ShownName(dir) + ": " + std::strerror(error));
  }
  TFilePlan plan;
  TPlanner planner(naming, plan);
  for (const auto& operand : operands) planner.Operand(operand);
  planner.CheckOutputs();
  return plan;
}

void MakeOutputDirectory(const std::vector<TOutputDirectory>& directories, int index) {
  if (index < 0) return;
  const TOutputDirectory& directory = directories[static_cast<std::size_t>(index)];
  struct stat st {};
  if (::stat(directory.Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  MakeOutputDirectory(directories, directory.Parent);
  // The source's permission bits less the umask, as cp makes them; the owner
  // may always write, or the files could not be put into it.
  if (::mkdir(directory.Path.c_str(), directory.Permissions | S_IRWXU) == 0) return;
  const int error = errno;
  // Another thread may have made it meanwhile.
  if (error == EEXIST && ::stat(directory.Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  throw Exception("Cannot create directory " + ShownName(directory.Path) + ": " + std::strerror(error));
}

bool ReplacesFile(const std::string& input, const std::string& output) {
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return false;
  struct stat in {};
  if (input != "-" && ::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) return false;
  return true;
}

bool OnTerminal() noexcept { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1; }

bool AskToReplace(const std::string& name) {
  const std::string shown = ShownName(name);
  const std::string question = "vexo-cli: replace " + (shown == name ? "'" + name + "'" : shown) + "? [y/N] ";
  std::fputs(question.c_str(), stderr);
  std::fflush(stderr);
  const int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  std::string answer;
  char c = 0;
  for (ssize_t n; (n = ::read(tty, &c, 1)) != 0 && (n > 0 || errno == EINTR);)
    if (n > 0) {
      if (c == '\n') break;
      answer += c;
    }
  ::close(tty);
  // An answer ended by the end of input left the cursor behind the question.
  if (c != '\n') std::fputc('\n', stderr);
  const auto first = answer.find_first_not_of(" \t");
  return first != std::string::npos && (answer[first] == 'y' || answer[first] == 'Y');
}

}  // namespace vexo::cli

// The files of one encrypt or decrypt call in the forms where every operand
// is an input (-S, -t, --in-place): which files are coded, the output each
// one gets, and what stands in the way, all decided before anything is
// written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo::cli {

// How the outputs are named.
struct TFileNaming {
  bool Encrypt = true;
  std::optional<std::string> Suffix;           // added by encrypt, taken off by decrypt
  std::optional<std::string> TargetDirectory;  // the outputs go there; beside the inputs without one
  bool InPlace = false;
  bool Recursive = false;  // directory operands are walked
};

// A directory of a tree mirrored under the target directory, made when the
// first file in it is coded, so that a call that codes nothing makes none.
struct TOutputDirectory {
  std::string Path;
  mode_t Permissions = 0700;  // the source directory's
  int Parent = -1;            // index of the one it lies in; -1: the target directory itself
};

struct TFileJob {
  std::string Input;
  std::string Output;     // Input itself when coded in place
  bool InPlace = false;   // --in-place; an output of another form never reaches its input
  std::int64_t Size = 0;  // when planned: the order of the work and the progress maximum
  int Directory = -1;     // the output directory to make first; -1: none
};

struct TFilePlan {
  std::vector<TFileJob> Jobs;               // in the order of the operands and of their trees
  std::vector<std::string> Failures;        // messages for the files that cannot be coded
  std::vector<std::string> Notes;           // what was left out of a tree, as warnings
  std::vector<TOutputDirectory> Directories;
};

// Plans the coding of Operands. A file that cannot be coded as asked (it is
// missing, a directory without Recursive, a name without the suffix to take
// off, an output that another file of the call writes too or that is one of
// its inputs) is a failure of its own; the others are still planned. Inside
// walked trees, symbolic links are not followed and only regular files are
// coded (the others are noted); with a suffix, encrypt leaves out the files
// that already end in it, and decrypt takes only those. Raises Exception when
// the target directory is not one.
TFilePlan PlanFiles(const TFileNaming& naming, const std::vector<std::string>& operands);

// The names in a folder, "." and ".." left out, sorted by their bytes so
// that a walk is the same from run to run. When the folder cannot be opened
// or read, Error is the errno of the call that failed and Opened says which.
struct TFolderNames {
  std::vector<std::string> Names;
  int Error = 0;
  bool Opened = false;
};
TFolderNames ListFolder(const std::string& path);

// Makes Directories[Index] and the ones it lies in, where they are missing.
// Raises Exception when one cannot be made.
void MakeOutputDirectory(const std::vector<TOutputDirectory>& directories, int index);

// True when Output names an existing regular file that coding Input into it
// would replace (Output is not Input). Pipes and devices are written, not
// replaced. A dangling symbolic link names no file yet.
bool ReplacesFile(const std::string& input, const std::string& output);

// Whether a question can be asked: standard input and standard error are
// terminals.
bool OnTerminal() noexcept;

// Asks on the terminal whether Name may be replaced; the question goes to
// standard error, the answer is read from the terminal itself (/dev/tty).
// Only an answer that starts with y or Y says yes.
bool AskToReplace(const std::string& name);

}  // namespace vexo::cli

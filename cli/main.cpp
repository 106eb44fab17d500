// vexo-cli: the command-line companion of the Vexo window.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/help.h"
#include "cli/options.h"
#include "cli/shown_names.h"
#include "managers/frameworks.h"

namespace {

using namespace vexo::cli;

int PrintText(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("vexo-cli: Cannot write standard output\n", stderr);
    return 1;
  }
  return 0;
}

// Messages are shown as they are raised: ours are written as sentences, and
// one that starts with a name (a file, a variable) keeps the name as typed.
int ReportFailure(const std::string& message, const std::vector<std::string>& names) {
  std::fprintf(stderr, "vexo-cli: %s\n", WithShownNames(message, names).c_str());
  return 1;
}

int ReportUsage(const EUsage& e, const std::vector<std::string>& names) {
  std::string hint = "vexo-cli";
  if (const auto name = CommandName(e.Command); !name.empty()) {
    hint += ' ';
    hint += name;
  }
  std::fprintf(stderr, "vexo-cli: %s\nTry '%s --help' for more information.\n",
               WithShownNames(e.what(), names).c_str(), hint.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The words of the command line, for showing the file names among them escaped.
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    const TOptions options = ParseCommandLine({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
    if (options.Version) return PrintText(VersionText());
    if (options.Help) return PrintText(HelpText(options.Command));
    vexo::TFrameworks frameworks;
    return RunCommand(options);
  } catch (const EUsage& e) {
    return ReportUsage(e, words);
  } catch (const std::exception& e) {
    return ReportFailure(e.what(), words);
  } catch (...) {
    std::fputs("vexo-cli: unexpected error\n", stderr);
    return 1;
  }
}

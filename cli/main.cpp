// vexo-cli: the command-line companion of the Vexo window.
#include <cstdio>
#include <exception>
#include <string>

#include "cli/commands.h"
#include "cli/help.h"
#include "cli/options.h"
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

int ReportUsage(const EUsage& e) {
  std::string hint = "vexo-cli";
  if (const auto name = CommandName(e.Command); !name.empty()) {
    hint += ' ';
    hint += name;
  }
  std::fprintf(stderr, "vexo-cli: %s\nTry '%s --help' for more information.\n", e.what(), hint.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const TOptions options = ParseCommandLine({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
    if (options.Version) return PrintText(VersionText());
    if (options.Help) return PrintText(HelpText(options.Command));
    vexo::TFrameworks frameworks;
    return RunCommand(options);
  } catch (const EUsage& e) {
    return ReportUsage(e);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vexo-cli: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fputs("vexo-cli: unexpected error\n", stderr);
    return 1;
  }
}

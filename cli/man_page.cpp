// Writes the manual page of vexo-cli to standard output.
#include <cstdio>

#include "cli/help.h"

int main() {
  const std::string page = vexo::cli::ManPage();
  return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

// The manual-page style help texts of vexo-cli and its version line.
#pragma once

#include <string>

#include "cli/options.h"

namespace vexo::cli {

// The whole manual for None, else the page of one command.
std::string HelpText(TCommand command);
std::string VersionText();
// The same texts as a manual page (roff, section 1): the overview, then each
// command's page.
std::string ManPage();

}  // namespace vexo::cli

// The commands of vexo-cli over the framework's managers and registries.
#pragma once

#include "cli/options.h"

namespace vexo::cli {

// Runs the command of Options with the frameworks started; returns the exit
// status. Raises EUsage for names the registries do not know and Exception
// when the work fails.
int RunCommand(const TOptions& options);

}  // namespace vexo::cli

// hash: the digests of files, printed as the GNU core utilities print them,
// or checked against such lists (-c).
#pragma once

#include "cli/options.h"

namespace vexo::cli {

// Returns the exit status: 1 when any file could not be hashed or checked.
int RunHash(const TOptions& options);

}  // namespace vexo::cli

// Coding the files of a plan in one call: each file by a keyed copy of one
// cipher, exactly as a run of its own codes it, on a pool of threads that
// takes the largest files first, with one progress line for the whole call.
#pragma once

#include <cstddef>

#include "cipher/cipher.h"
#include "cli/check_records.h"
#include "cli/file_plan.h"
#include "cli/options.h"

namespace vexo::cli {

struct TBatchSettings {
  bool Encrypt = true;
  TVerbosity Verbosity = TVerbosity::Normal;
  bool Progress = false;
  std::size_t FailedBefore = 0;  // files of the call that failed when it was planned
  std::size_t NotReplaced = 0;   // outputs the user chose to keep
  const TBatchRecords* Records = nullptr;  // the check records; none when there are no jobs
};

// Codes the jobs of Plan with copies of Keyed, which itself is only read
// (none when there are no jobs: the call then only closes with its summary).
// A failure names its file, and the other files go on; SIGINT or SIGTERM
// (a cancellation request) stops every run, each leaving its output as it
// was. Returns the exit status: 0 when every file was coded, 1 when one
// failed or was not replaced, 128 + the signal when the call was stopped.
int CodeFiles(const TCipher* keyed, const TFilePlan& plan, const TBatchSettings& settings);

}  // namespace vexo::cli

// What the commands of vexo-cli share: finding the classes and formats that
// the command line names, and writing to standard output and error.
#pragma once

#include <memory>
#include <string>

#include "cli/options.h"
#include "cli/passphrase.h"
#include "hash/hash.h"
#include "protection/errors.h"
#include "protection/stream.h"
#include "protection/string_format.h"

namespace vexo::cli {

// The hash class or format Name stands for; EUsage for Command when none does.
const THashClass* FindHash(TCommand command, const std::string& name);
const TStringFormat& FindFormatNamed(TCommand command, const std::string& name);

// The file Name for reading, or standard input for "-".
std::unique_ptr<TFileStream> OpenInput(const std::string& name);

// The passphrase from --passphrase-file, --passphrase-env or the terminal
// (twice for encrypt). An empty one is refused: it would code with a key
// everyone knows.
TPassphrase ObtainPassphrase(const TOptions& o);

// Standard output is where the results go; a result that could not be
// written is a failure, not a success.
void FlushOutput();

// One line on standard error for a failure that concerns File, after what
// standard output holds so far.
void ReportFileError(const Exception& e, const std::string& fileName);

}  // namespace vexo::cli

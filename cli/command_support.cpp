/*
 * Turns names and options from the command line into the objects the commands work on, and reports
 * output and file failures. An unknown name or a missing terminal becomes an EUsage carrying the
 * command, while an empty passphrase or a failed flush is a plain Exception.
 */
#include "cli/command_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/formats.h"
#include "cli/passphrase.h"
#include "cli/shown_names.h"
#include "managers/catalog.h"

namespace vexo::cli {

// Never returns null, so callers such as PrepareCoding pass the result on unchecked.
const THashClass* FindHash(TCommand command, const std::string& name) {
  const THashClass* cls = FindHashClass(name);
  if (cls == nullptr)
    throw EUsage(command, "Unknown hash " + Quoted(name) + " (\"vexo-cli list hashes\" shows the names)");
  return cls;
}

const TStringFormat& FindFormatNamed(TCommand command, const std::string& name) {
  const TStringFormat* format = FindFormat(name);
  if (format == nullptr)
    throw EUsage(command, "Unknown format " + Quoted(name) + " (\"vexo-cli list formats\" shows the names)");
  return *format;
}

std::unique_ptr<TFileStream> OpenInput(const std::string& name) {
  // Only the exact name "-" matches; a file called that is reached as "./-".
  if (name == "-") return std::make_unique<TFileStream>(STDIN_FILENO, "standard input", false);
  return std::make_unique<TFileStream>(name, TFileMode::OpenReadShared);
}

TPassphrase ObtainPassphrase(const TOptions& o) {
  TPassphrase passphrase;
  try {
    // With both options set the file wins, and the terminal is asked only when neither is.
    if (o.PassphraseFile)
      passphrase = ReadPassphraseFile(*o.PassphraseFile);
    else if (o.PassphraseEnv)
      passphrase = ReadPassphraseEnv(*o.PassphraseEnv);
    else
      passphrase = AskPassphrase(o.Command == TCommand::Encrypt);
  } catch (const ENoTerminal& e) {
    throw EUsage(o.Command, e.what());
  }
  // The window codes only with a passphrase typed; an empty one is most
  // likely an empty file or variable, and would code with a well-known key.
  if (passphrase.Size() == 0) throw Exception("The passphrase is empty");
  return passphrase;
}

void FlushOutput() {
  // The flush brings out errors of data still buffered; ferror catches an earlier failed write
  // that a later flush would not report.
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw Exception(Format("Cannot write standard output: %s", std::strerror(errno)));
}

void ReportFileError(const Exception& e, const std::string& fileName) {
  // Standard output is buffered when redirected, so without this flush the message could precede
  // earlier results in a shared log.
  std::fflush(stdout);
  std::fprintf(stderr, "vexo-cli: %s\n", WithShownNames(e.what(), {fileName}).c_str());
}

}  // namespace vexo::cli

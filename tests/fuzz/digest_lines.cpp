// digest_lines: one line of a digest list as "hash -c" reads it, and a file
// name as "hash" writes it into a line, both taken from the fuzz input (the
// first byte says how much of the rest is the line).
//
// The rules checked:
// - A line that parses has a digest without blanks and a name that is not
//   empty; the line "hash" writes for that digest and name parses back to
//   them, unless the digest begins with a backslash (which "hash" never
//   writes: the line would read as escaped; such a digest matches nothing).
// - Any name (control characters, backslashes, line ends) written into a
//   line as "hash" writes it parses back to itself, and the line holds no
//   line feed.
// - ShownName of any name holds no control character but in quoted escapes.
#include <cstdint>
#include <string>

#include "cli/names.h"
#include "fuzz_input.h"

namespace vexo::fuzz {
namespace {

// The line "hash" prints for Digest and Name, without its line feed.
std::string LineFor(const std::string& digest, const std::string& name) {
  bool escaped = false;
  const std::string field = cli::DigestLineName(name, &escaped);
  return (escaped ? "\\" : "") + digest + "  " + field;
}

void CheckParsedLine(const std::string& line) {
  cli::TDigestLine parsed;
  if (!cli::ParseDigestLine(line, &parsed)) return;
  VEXO_FUZZ_CHECK(!parsed.Digest.empty() && parsed.Digest.find(' ') == std::string::npos);
  VEXO_FUZZ_CHECK(!parsed.FileName.empty());
  if (parsed.Digest.front() == '\\') return;
  cli::TDigestLine again;
  VEXO_FUZZ_CHECK(cli::ParseDigestLine(LineFor(parsed.Digest, parsed.FileName), &again));
  VEXO_FUZZ_CHECK(again.Digest == parsed.Digest && again.FileName == parsed.FileName);
}

void CheckWrittenName(const std::string& name) {
  if (name.empty()) return;
  const std::string line = LineFor("0123abcd", name);
  VEXO_FUZZ_CHECK(line.find('\n') == std::string::npos);
  cli::TDigestLine parsed;
  VEXO_FUZZ_CHECK(cli::ParseDigestLine(line, &parsed));
  VEXO_FUZZ_CHECK(parsed.Digest == "0123abcd" && parsed.FileName == name);
}

void CheckShownName(const std::string& name) {
  const std::string shown = cli::ShownName(name);
  for (const char c : shown) VEXO_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
}

}  // namespace
}  // namespace vexo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexo::fuzz;
  TFuzzInput input(data, size);
  const std::size_t lineBytes = input.UpTo(255);
  const auto line = input.Bytes(lineBytes);
  const auto name = input.Rest(4096);
  CheckParsedLine(std::string(line.begin(), line.end()));
  CheckWrittenName(std::string(name.begin(), name.end()));
  CheckShownName(std::string(name.begin(), name.end()));
  return 0;
}

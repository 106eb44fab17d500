// digest_lines: the lines of a digest list as "hash -c" reads them, and a
// file name as "hash" writes it into a line, both taken from the fuzz input
// (the first byte says how much of the rest is the list; the byte after the
// list says how the list is read).
//
// The rules checked:
// - The list's lines are read one after the other by one reader, so that
//   what a line says about the list's form counts for the lines after it.
//   A line that parses has a digest without blanks or control characters
//   (a carriage return at its end would be read as the line's), of the
//   length the reader
//   expects unless it is in the BSD form, and a name that is not empty (not
//   "-" when the list is standard input); the line "hash" writes for that
//   tag, digest and name parses back to them with a fresh reader, unless an
//   untagged digest begins with a backslash or "#" (which "hash" never
//   writes: the line would read as escaped, or as a comment; such a digest
//   matches nothing).
// - Any name (control characters, backslashes, line ends, parentheses and
//   "=") written into a line of either form as "hash" writes it parses back to
//   itself, and the line holds no line feed.
// - ShownName of any name holds no control character but in quoted escapes.
#include <cstdint>
#include <string>

#include "cli/shown_names.h"
#include "cli/digest_lines.h"
#include "fuzz_input.h"

namespace vexo::fuzz {
namespace {

using TKind = cli::TDigestListReader::TLineKind;

constexpr const char* Tag = "MD5";

void CheckRoundTrip(const cli::TDigestLine& parsed) {
  if (parsed.Tag.empty() && (parsed.Digest.front() == '\\' || parsed.Digest.front() == '#')) return;
  cli::TDigestListReader fresh(Tag, parsed.Digest.size());
  cli::TDigestLine again;
  VEXO_FUZZ_CHECK(fresh.Read(cli::DigestLine(parsed.Tag, parsed.Digest, parsed.FileName), &again) == TKind::Parsed);
  VEXO_FUZZ_CHECK(again.Tag == parsed.Tag && again.Digest == parsed.Digest && again.FileName == parsed.FileName);
}

void CheckList(const std::string& list, std::uint8_t settings) {
  const bool fromStandardInput = (settings & 1) != 0;
  const std::size_t digestLength = settings >> 1;
  cli::TDigestListReader reader(Tag, digestLength, fromStandardInput);
  for (std::size_t start = 0; start <= list.size();) {
    const auto end = std::min(list.find('\n', start), list.size());
    const std::string line = list.substr(start, end - start);
    start = end + 1;
    cli::GuessDigestLine(line);
    cli::TDigestLine parsed;
    if (reader.Read(line, &parsed) != TKind::Parsed) continue;
    VEXO_FUZZ_CHECK(!parsed.Digest.empty());
    for (const char c : parsed.Digest) VEXO_FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != 0x7f);
    VEXO_FUZZ_CHECK(!parsed.Tag.empty() || digestLength == 0 || parsed.Digest.size() == digestLength);
    VEXO_FUZZ_CHECK(parsed.Tag.empty() || parsed.Tag == Tag);
    VEXO_FUZZ_CHECK(!parsed.FileName.empty() && !(fromStandardInput && parsed.FileName == "-"));
    CheckRoundTrip(parsed);
  }
}

void CheckWrittenName(const std::string& name) {
  if (name.empty()) return;
  for (const std::string tag : {"", Tag}) {
    const std::string line = cli::DigestLine(tag, "0123abcd", name);
    VEXO_FUZZ_CHECK(line.find('\n') == std::string::npos);
    cli::TDigestListReader reader(Tag, 8);
    cli::TDigestLine parsed;
    VEXO_FUZZ_CHECK(reader.Read(line, &parsed) == TKind::Parsed);
    VEXO_FUZZ_CHECK(parsed.Tag == tag && parsed.Digest == "0123abcd" && parsed.FileName == name);
  }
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
  const std::size_t listBytes = input.UpTo(255);
  const auto list = input.Bytes(listBytes);
  const std::uint8_t settings = input.Byte();
  const auto name = input.Rest(4096);
  CheckList(std::string(list.begin(), list.end()), settings);
  CheckWrittenName(std::string(name.begin(), name.end()));
  CheckShownName(std::string(name.begin(), name.end()));
  return 0;
}

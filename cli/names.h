// File names as vexo-cli shows them, and the lines of the digest lists that
// carry them. A name with control characters (a line feed, an escape) could
// break a message or a listing apart or drive the terminal, so it is shown
// escaped, in the styles of the GNU core utilities.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexo::cli {

// The name unchanged when it has no control characters; otherwise quoted
// for the shell: 'a'$'\n''b'.
std::string ShownName(std::string_view name);

// Text with each of Names that needs it replaced by its ShownName.
std::string WithShownNames(std::string text, const std::vector<std::string>& names);

// The name field of a digest line: a name with a backslash, line feed or
// carriage return gets them escaped (\\, \n, \r), and *Escaped is set: the
// line then starts with a backslash.
std::string DigestLineName(std::string_view name, bool* escaped);
// The reverse for a line that started with a backslash; false when the
// escapes are malformed.
bool UnescapeDigestLineName(std::string_view field, std::string* name);

// One line in the form "hash" prints and "hash -c" reads.
struct TDigestLine {
  std::string Digest, FileName;
};

// "DIGEST  NAME", or "\DIGEST  NAME" with NAME escaped; "DIGEST *NAME" as
// other tools write for binary reading is taken too, and so is a carriage
// return before the line feed (which Line does not hold). False for a line
// of no such form, one with an empty name among them.
bool ParseDigestLine(std::string line, TDigestLine* parsed);

}  // namespace vexo::cli

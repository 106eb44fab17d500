// File names as vexo-cli shows them. A name with control characters (a
// line feed, an escape) could break a message or a listing apart or drive
// the terminal, so it is shown escaped, in the style of the GNU core
// utilities.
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

}  // namespace vexo::cli

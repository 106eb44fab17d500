// encode and decode: binary data as text of a string format and back, read
// from a file or standard input ("-") and written to standard output, in
// pieces, so that inputs of any size need little memory.
#pragma once

#include <string>

#include "protection/string_format.h"

namespace vexo::cli {

// The text ends with one line feed, except in the copy format, whose
// output is the input unchanged.
int RunEncode(const TStringFormat& format, const std::string& input);

// One line feed at the end of the text is the encoder's own and is no part
// of it. A text the format does not accept is refused before anything is
// written.
int RunDecode(const TStringFormat& format, const std::string& input);

}  // namespace vexo::cli

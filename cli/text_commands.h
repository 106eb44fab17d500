// encode and decode: binary data as text of a string format and back, read
// from a file or standard input ("-") and written to standard output, in
// pieces, so that inputs of any size need little memory.
#pragma once

#include <string>

#include "cli/options.h"
#include "protection/string_format.h"

namespace vexo::cli {

// The text ends with one line feed, except in the copy format, whose
// output is the input unchanged. Base 64 is wrapped at 76 columns, the
// hexadecimal formats at none, unless -w says otherwise; UU and XX are
// written in lines of 45 bytes between a begin line ("begin MODE NAME", as
// uuencode writes it) and an end line, or with -w 0 as one line of the
// framework's text.
int RunEncode(const TStringFormat& format, const std::string& input, const TOptions& options);

// One line feed at the end of the text is the encoder's own and is no part
// of it. Line ends are skipped in every text format; UU, XX and base-64
// texts may stand between the begin and end lines of uuencode, whose name
// and mode are not used. With -i, characters outside the format's alphabet
// are skipped. A text the format does not accept is refused, with the name
// of its file, before anything is written.
int RunDecode(const TStringFormat& format, const std::string& input, const TOptions& options);

}  // namespace vexo::cli

// Help pages as manual pages: the plain layout of vexo-cli's help texts
// turned into roff for the man macros, so that the manual is written from
// the same texts and fills its paragraphs to the reader's width.
#pragma once

#include <string>
#include <string_view>

namespace vexo::cli {

// A help page's layout: a line without indentation is a heading; the text
// under it is indented by four columns. A line followed by lines indented
// by eight is an entry of a list ("-a, --algorithm NAME" and its text), and
// so is a line whose first words stand two blanks apart from the rest
// ("0   success"); a blank line starts a paragraph. SYNOPSIS and EXAMPLE(S)
// keep their lines; SEE ALSO lists pages as "name(1), name(1)".
// Headings become Heading (".SH" or ".SS") lines, entries .TP items with
// their options in bold and their values in italics, text lines fill.
std::string HelpPageToRoff(std::string_view page, std::string_view heading);

// Text for roff: backslashes, dashes that begin a word (options), grave
// accents and apostrophes (which would turn into typographic quotes) and a
// leading dot escaped.
std::string RoffText(std::string_view text);

}  // namespace vexo::cli

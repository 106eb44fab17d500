/*
 * Converts an indented plain-text help page to man-macro roff in one pass over its lines.
 * HelpPageToRoff splits the page into lines, finds each heading and hands the lines under it to
 * Section, which picks one of three treatments by the heading's name. Text taken from the body
 * goes through RoffText on its way out, while the macros and font changes around it are added
 * unescaped. The split lines are views into the page, so the page's storage must outlive the
 * conversion.
 */
#include "cli/roff.h"

#include <cctype>
#include <vector>

namespace vexo::cli {

namespace {

struct TLine {
  std::size_t Indent;
  std::string_view Text;  // without the indentation; empty for a blank line
};

// Only spaces count as indentation; a tab is text. A line of nothing but spaces becomes a blank
// one with indent 0, so callers test Text before they trust Indent. A final "\n" adds no blank
// line.
std::vector<TLine> LinesOf(std::string_view page) {
  std::vector<TLine> lines;
  for (std::size_t start = 0; start < page.size();) {
    const auto end = std::min(page.find('\n', start), page.size());
    const std::string_view line = page.substr(start, end - start);
    start = end + 1;
    const auto text = line.find_first_not_of(' ');
    if (text == std::string_view::npos)
      lines.push_back({0, {}});
    else
      lines.push_back({text, line.substr(text)});
  }
  return lines;
}

bool Literal(std::string_view heading) {
  return heading == "SYNOPSIS" || heading == "EXAMPLE" || heading == "EXAMPLES";
}

// "0   success": the first words (commas may join several) and the rest,
// two blanks or more apart; false for any other line.
bool SplitColumns(std::string_view text, std::string_view* tag, std::string_view* rest) {
  // For "130, 143   stopped", i halts at 4 behind the comma, steps over the single blank and halts
  // again at 8; the rest starts at 11, at least two further, so the tag is "130, 143". On false,
  // tag and rest are left untouched.
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > 0 && text[i - 1] == ',' && i + 1 < text.size() && text[i + 1] != ' ') {
      ++i;  // "130, 143": one word more
      continue;
    }
    break;
  }
  const auto after = text.find_first_not_of(' ', i);
  if (i == 0 || after == std::string_view::npos || after < i + 2) return false;
  *tag = text.substr(0, i);
  *rest = text.substr(after);
  return true;
}

bool IsValueWord(std::string_view word) {
  if (word.empty()) return false;
  for (const char c : word)
    if (!std::isupper(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// An entry's tag: options in bold, their values (NAME, FILE) in italics.
std::string RoffTag(std::string_view tag) {
  std::string roff;
  std::size_t i = 0;
  // "-a, --algorithm NAME" becomes "\fB\-a\fR, \fB\-\-algorithm\fR \fINAME\fR". The separators are
  // copied as they are, and the empty word between a comma and its blank adds nothing. "=" does
  // not separate, so "--x=FILE" is bold throughout.
  while (i < tag.size()) {
    const auto end = tag.find_first_of(" ,|", i);
    const std::string_view word = tag.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (word.starts_with('-'))
      roff += "\\fB" + RoffText(word) + "\\fR";
    else if (IsValueWord(word))
      roff += "\\fI" + RoffText(word) + "\\fR";
    else
      roff += RoffText(word);
    if (end == std::string_view::npos) break;
    roff += tag[end];
    i = end + 1;
  }
  return roff;
}

// "vexo(1), md5sum(1)" as .BR lines.
std::string SeeAlso(const std::vector<TLine>& lines, std::size_t from, std::size_t to) {
  std::string items;
  // Joining the lines with blanks lets the list wrap in the page.
  for (std::size_t k = from; k < to; ++k) items.append(lines[k].Text).append(" ");
  std::string roff;
  for (std::size_t i = 0; i < items.size();) {
    const auto end = std::min(items.find(',', i), items.size());
    std::string_view item = std::string_view(items).substr(i, end - i);
    i = end + 1;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.empty()) continue;
    // Each item needs its "(": the name before it is set bold and the section from it on roman,
    // because .BR alternates fonts between its arguments.
    const auto open = item.find('(');
    roff += ".BR " + RoffText(item.substr(0, open)) + " " + std::string(item.substr(open));
    roff += end < items.size() ? ",\n" : "\n";
  }
  return roff;
}

void Section(const std::vector<TLine>& lines, std::size_t from, std::size_t to, std::string_view heading,
             std::string& roff) {
  if (heading == "SEE ALSO") {
    roff += SeeAlso(lines, from, to);
    return;
  }
  if (Literal(heading)) {
    roff += ".nf\n";
    for (std::size_t k = from; k < to; ++k)
      if (!lines[k].Text.empty() || k + 1 < to)
        roff += std::string(lines[k].Indent > 4 ? lines[k].Indent - 4 : 0, ' ') + RoffText(lines[k].Text) + "\n";
    roff += ".fi\n";
    return;
  }
  bool paragraph = false;  // a blank line came before
  bool started = false;
  for (std::size_t k = from; k < to; ++k) {
    const TLine& line = lines[k];
    if (line.Text.empty()) {
      // Blank lines ahead of the section's first text ask for no paragraph.
      paragraph = started;
      continue;
    }
    const bool entryFollows = k + 1 < to && lines[k + 1].Indent >= 8 && !lines[k + 1].Text.empty();
    std::string_view tag, rest;
    if (line.Indent <= 4 && (entryFollows || SplitColumns(line.Text, &tag, &rest))) {
      // Split again, since entryFollows short-circuits the test above. "-a, --algorithm NAME" has
      // no double gap, so the whole line is the tag and the indented lines after it are the text.
      if (!SplitColumns(line.Text, &tag, &rest)) tag = line.Text, rest = {};
      roff += ".TP\n" + RoffTag(tag) + "\n";
      if (!rest.empty()) roff += RoffText(rest) + "\n";
    } else {
      // .IP keeps a further paragraph inside its entry, .PP returns to the section's margin.
      // Entries need neither, as .TP starts a paragraph itself.
      if (paragraph) roff += line.Indent >= 8 ? ".IP\n" : ".PP\n";
      roff += RoffText(line.Text) + "\n";
    }
    paragraph = false;
    started = true;
  }
}

}  // namespace

std::string RoffText(std::string_view text) {
  std::string roff;
  if (text.starts_with('.')) roff += "\\&";  // no request; an apostrophe is always escaped
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The start of the text counts as following a blank, so "--check-record" gives
    // "\-\-check-record": only the inner dash stays a hyphen.
    const char before = i == 0 ? ' ' : text[i - 1];
    switch (c) {
      case '\\': roff += "\\e"; break;
      case '`': roff += "\\(ga"; break;
      case '\'': roff += "\\(aq"; break;
      case '^': roff += "\\(ha"; break;
      case '~': roff += "\\(ti"; break;
      case '-':
        // A dash that begins a word is an option's (or a minus): not a hyphen.
        roff += before == ' ' || before == '-' || before == '"' || before == '[' || before == '(' || before == '|'
                    ? "\\-"
                    : "-";
        break;
      default: roff += c;
    }
  }
  return roff;
}

std::string HelpPageToRoff(std::string_view page, std::string_view heading) {
  const std::vector<TLine> lines = LinesOf(page);
  std::string roff;
  for (std::size_t k = 0; k < lines.size();) {
    if (lines[k].Text.empty() || lines[k].Indent != 0) {
      ++k;  // text before the first heading: none in the pages
      continue;
    }
    const std::string_view name = lines[k].Text;
    // A heading of several words is one argument.
    const bool quoted = name.find(' ') != std::string_view::npos;
    roff.append(heading).append(quoted ? " \"" : " ").append(name).append(quoted ? "\"\n" : "\n");
    std::size_t end = k + 1;
    while (end < lines.size() && (lines[end].Text.empty() || lines[end].Indent != 0)) ++end;
    // Blank lines before the next heading are dropped, so a literal section does not end in empty
    // output lines.
    std::size_t last = end;
    while (last > k + 1 && lines[last - 1].Text.empty()) --last;
    Section(lines, k + 1, last, name, roff);
    k = end;
  }
  return roff;
}

}  // namespace vexo::cli

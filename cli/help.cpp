/*
 * Keeps the help pages as constant texts and returns the one for a command, along with a version
 * line and a roff manual put together from the same pages. The pages of encrypt and decrypt come
 * from one template: HelpText has Fill copy it and put the command's own words in place of tokens
 * such as %VERB%, while the other pages are returned as they stand. ManPage runs the overview page
 * and then the command pages through HelpPageToRoff, so an edit to a page reaches the help text
 * and the manual alike. The code here keeps no state between calls, so its functions can be called
 * in any order.
 */
#include "cli/help.h"

#include <algorithm>

#include "cli/roff.h"

#ifndef VEXO_VERSION
// A build that defines this must give it as a string literal, quotes included: VersionText and
// ManPage join it with the literals beside it at compile time, and a bare number or word there
// would not compile. With this fallback the version line reads "vexo-cli unknown". A double quote
// inside the value would end the quoted argument it stands in on the manual's title line.
#define VEXO_VERSION "unknown"
#endif

namespace vexo::cli {

namespace {

// The text starts directly after the opening parenthesis, so the page begins with NAME and not
// with an empty line. As in the other raw strings here, a closing parenthesis followed at once by
// a double quote would end the literal, so the wording has to avoid that pair. HelpPageToRoff gets
// this same text, so keep the layout the pages share: headings in column 0, body text indented by
// four blanks. The commands listed here and the exit statuses are repeated on the command pages
// and have to be changed there too.
constexpr const char* OverviewPage = R"(NAME
    vexo-cli - encrypt, decrypt and hash files with the Vexo framework

SYNOPSIS
    vexo-cli encrypt [OPTIONS] INPUT OUTPUT
    vexo-cli decrypt [OPTIONS] INPUT OUTPUT
    vexo-cli encrypt|decrypt [OPTIONS] -S SUFFIX|-t DIR|--in-place [-r] FILE...
    vexo-cli verify [OPTIONS] FILE...
    vexo-cli hash [-a NAME] [-f FORMAT] [--tag] [-r] [-j N] [FILE...]
    vexo-cli hash -c [-a NAME] [-f FORMAT] [CHECK OPTIONS] [LIST...]
    vexo-cli encode -f FORMAT [-w COLS] [FILE]
    vexo-cli decode -f FORMAT [-i] [FILE]
    vexo-cli list ciphers|hashes|formats|names
    vexo-cli --help | --version
    vexo-cli COMMAND --help

DESCRIPTION
    vexo-cli is the command-line companion of the Vexo window. It codes files
    through the same framework, so a file it encrypts is byte for byte the
    file the window writes for the same algorithm name and passphrase, and the
    other way round. The output has exactly the length of the input and
    carries no header: decrypting needs the same algorithm, mode and
    passphrase.

COMMANDS
    encrypt, decrypt
        Code INPUT into OUTPUT with a cipher under a key from a passphrase.
        INPUT and OUTPUT naming the same file, by any path, code it in place.
        With -S, -t or --in-place every operand is a file to code, and the
        files are coded on every processor thread. An existing file is
        replaced only with --force, or when the user agrees on the terminal.
        With --check-record, encrypt also writes a check record beside each
        output, by which decrypt tells a wrong passphrase or a changed file.
    verify
        Check coded files against their check records; writes nothing.
    hash
        Print one line per file, as md5sum does: the digest, two blanks, the
        file name; or, with -c, verify such lines.
    encode, decode
        Turn binary data into text of a format, or text back into binary data,
        as base64 and uuencode do.
    list
        Show the registered ciphers, hashes, the text formats, or the names
        the window offers.

    "vexo-cli COMMAND --help" describes a command and its options.

EXIT STATUS
    0   success
    1   the work failed; one line on standard error names the file and the
        reason
    2   the command line is wrong
    130, 143
        interrupted by SIGINT or SIGTERM; the output was left unchanged (of
        many files, those finished are complete, the others unchanged)

CAVEATS
    The coded file carries no header, no salt and no integrity check. Without
    a check record beside it, a wrong passphrase, algorithm or mode is not
    detected: decrypting with it succeeds without an error and writes noise.
    Keep the algorithm and mode with the file, or a check record, and check a
    decrypted file before you delete its coded copy.

EXAMPLES
    vexo-cli encrypt -a Blowfish report.pdf report.vx
    vexo-cli decrypt -a Blowfish --passphrase-file key.txt report.vx report.pdf
    tar c docs | vexo-cli encrypt --passphrase-env KEY - - > docs.tar.vx
    vexo-cli encrypt -r -S .vx --passphrase-env KEY docs
    vexo-cli encrypt --check-record a.pdf a.vx; vexo-cli verify a.vx
    vexo-cli hash -a md5 -r docs > sums; vexo-cli hash -a md5 -c sums
    vexo-cli encode -f uu report.vx | mail -s report someone

SEE ALSO
    vexo(1), md5sum(1), sha1sum(1), base64(1), uuencode(1), uudecode(1)
)";

// Template for two pages, never returned unfilled. It holds eight tokens: VERB, DOING, DONE,
// RECORD, TWICE, CAVEAT, EXAMPLE and MANY, each between percent signs. Both the encrypt and the
// decrypt case of HelpText must give a value for each, since a token left out of a list stays in
// the page as it is written, without an error. Being a raw string, it shows \n and \r\n in the
// text on --passphrase-file as backslashes and letters, not as line ends. Wording outside the
// tokens has to be true of both commands.
constexpr const char* CodingPage = R"(NAME
    vexo-cli %VERB% - %VERB% a file with a passphrase

SYNOPSIS
    vexo-cli %VERB% [OPTIONS] INPUT OUTPUT
    vexo-cli %VERB% [OPTIONS] -S SUFFIX [-t DIR] [-r] FILE...
    vexo-cli %VERB% [OPTIONS] -t DIR [-r] FILE...
    vexo-cli %VERB% [OPTIONS] --in-place [-r] FILE...

DESCRIPTION
    %DOING% INPUT into OUTPUT in 4096-byte chunks. OUTPUT has exactly the
    length of INPUT and the permission bits of INPUT, never more than a file
    it replaces had. It is written under a temporary name beside OUTPUT and
    takes OUTPUT's place only when it is complete, so a failed or interrupted
    run leaves OUTPUT as it was. When both name the same file, by any path,
    the file is coded in place the same way. "-" as INPUT reads standard
    input, as OUTPUT writes standard output (not a terminal). Pipes and
    devices are read to their end. The key is derived from the passphrase
    with the key setup hash; the passphrase is used as the exact bytes given.

    An OUTPUT that exists and is not INPUT is replaced only with --force.
    When standard input and standard error are terminals, the question
    "replace 'OUTPUT'? [y/N]" asks first; otherwise the run is refused and
    nothing is written. Pipes and devices are written as always.

    With -S, -t or --in-place every operand is a FILE to code, and each is
    coded as the first form codes it, with the same key, into an output
    named by those options. The files are coded at once on every processor
    thread, the largest first. A file that fails is named on standard error
    and the others go on; a closing line counts them ("12 files %DONE%, 1
    failed"), and the exit status is then 1. All outputs that would replace
    a file are decided before any file is written. SIGINT or SIGTERM stops
    every file: those finished are complete, the others as they were.

OPTIONS
    -a, --algorithm NAME
        The cipher: one of the names the window offers, a registry name or a
        class name ("vexo-cli list names", "vexo-cli list ciphers"). Default:
        Blowfish. A name of the window that no class implements codes with
        Blowfish, as in the window; a warning on standard error says so. Any
        other name is an error.
    -m, --mode MODE
        The mode of operation: cts (default), cbc, cfb, ofb or ecb.
    --hash NAME
        The hash class of the key setup (default: Ripe Message Digest 256).
        An unknown name is an error.
%RECORD%    --passphrase-file FILE
        The passphrase is the first line of FILE, without its line ending
        ("\n" or "\r\n"). "-" reads it from standard input. A source larger
        than 64 KiB is refused.
    --passphrase-env VAR
        The passphrase is the value of the environment variable VAR.
    --progress, --no-progress
        Show or hide a progress bar on standard error. Default: shown when
        standard error is a terminal. Of many files, one line shows the
        whole call: the bytes and files done of all, the rate, the time left.
    -j, --jobs N
        Use N threads (1 to 1024; default: one per processor thread).
        Decryption in cts, cbc and cfb of a file of 4 MiB or more into a file
        runs in parallel on N threads, and one more writes the output; the
        output is the same either way. Encryption, the other modes, pipes and
        standard output use one thread. Of many files, up to N (and no more
        than the processor threads) are coded at once, in N threads in all,
        and what those leave of N is shared evenly by their decryption.
    -S, --suffix SUFFIX
        encrypt writes FILE + SUFFIX beside FILE; decrypt takes a FILE that
        ends in SUFFIX and writes FILE without it (another FILE is an error).
    -t, --target-directory DIR
        The outputs go into DIR under the names of the files (with -S, plus
        or minus SUFFIX). DIR must exist.
    --in-place
        Code every FILE in place.
    -r, --recursive
        Code the files in directory operands and below. With -t the tree is
        mirrored under DIR, named as the directory (the files of "." go into
        DIR itself), and its directories are made as needed. Symbolic links
        in a tree are not followed, and files that are not regular files are
        left out, each with a warning. With -S, encrypt leaves out the files
        of a tree that end in SUFFIX, and decrypt takes only those.
    --force
        Replace existing outputs without asking; also write coded data to a
        terminal.
    -q, --quiet
        No progress bar and no warnings; errors are still shown.
    -v, --verbose
        A line on standard error for each file coded, and the count.
    -h, --help
        Show this page.

    Without --passphrase-file and --passphrase-env the passphrase is asked on
    the terminal without echo, once INPUT is open.%TWICE%
    Without a terminal that is an error. An empty passphrase is refused.

EXIT STATUS
    0 success, 1 the work failed, 2 the command line is wrong, 130 or 143
    interrupted by SIGINT or SIGTERM.

CAVEATS
%CAVEAT%

EXAMPLES
    vexo-cli %VERB% -a Blowfish -m cbc --passphrase-env KEY %EXAMPLE%
    vexo-cli %VERB% -a Twofish --passphrase-env KEY %MANY%
)";

// Takes the place of %RECORD%, which stands at the start of the line that goes on with the
// --passphrase-file option. The text therefore brings its own indentation of four blanks and ends
// with a line feed; without that line feed --passphrase-file would be glued to the end of the last
// sentence. The suffix .vxcheck is also spelled out in DecryptRecordOptions and VerifyPage, so the
// three have to change together.
constexpr const char* EncryptRecordOptions = R"(    --check-record[=FILE]
        Also write a check record, OUTPUT.vxcheck beside each OUTPUT (FILE
        instead, of one file): a short text naming the algorithm, the mode
        and the key setup hash, by which decrypt and verify tell a wrong
        passphrase and a coded file that has changed. OUTPUT is byte for byte
        the same with or without it. It takes about 0.1 s per file to make,
        and as long to check. It is written like an output, with the same
        permission bits.
)";

// Fills the same place as EncryptRecordOptions and keeps the same shape: four blanks first, a line
// feed last. It describes two options where encrypt has one, because decrypt looks for a record
// even when none is asked for and so needs a way to turn that off.
constexpr const char* DecryptRecordOptions = R"(    --check-record[=FILE]
        Use the check record INPUT.vxcheck (FILE instead, of one file); fail
        without one. Without this option a record beside INPUT is used when
        there is one: -a, -m and --hash come from it when not given, and a
        given one that differs is refused; a passphrase that is not the
        record's is refused before anything is written; a coded file that is
        not the one the record was made for is refused before OUTPUT is
        replaced (OUTPUT written directly, such as standard output, is
        checked first when INPUT is a file). After a file is decrypted in
        place its record, which no longer describes it, is removed.
    --no-check-record
        Decrypt without a check record, as if there were none.
)";

// Takes the place of %CAVEAT%, which has a line of its own in the template. It brings its own
// indentation but, unlike the record options, ends without a line feed: the template already has
// one after the token, and a second would leave two blank lines before EXAMPLES.
constexpr const char* EncryptCaveat = R"(    The coded file carries no header, no salt and no integrity check: nothing
    in it says which algorithm, mode or passphrase coded it, and decrypting
    with the wrong ones writes noise without an error. Keep the algorithm
    and mode with the file, for instance in its name.)";

// Same shape as EncryptCaveat, with no line feed at the end. The advice differs because the moment
// does: when encrypting, the algorithm and mode can still be noted down, while after decrypting
// only a look at the result tells noise from data, as the exit status is 0 either way when there
// is no record.
constexpr const char* DecryptCaveat = R"(    A wrong passphrase, algorithm or mode decrypts to noise without an error
    unless a check record lies beside the coded file: the file itself has no
    header, salt or check that could tell, and the exit status is then 0 all
    the same. Check the decrypted file before you delete its coded copy.)";

// Stands alone instead of sharing the coding template, because verify takes only files to check
// and has no output, mode or algorithm options. The two passphrase options and the range of 1 to
// 1024 for -j are repeated from CodingPage in shorter words, so a change to either belongs in both
// places.
constexpr const char* VerifyPage = R"(NAME
    vexo-cli verify - check coded files against their check records

SYNOPSIS
    vexo-cli verify [OPTIONS] FILE...

DESCRIPTION
    Checks each FILE against its check record, FILE.vxcheck beside it, as
    "encrypt --check-record" writes it: whether the passphrase is the one
    FILE was encrypted with, and whether FILE is still the file that
    encryption wrote. Writes no file; prints "FILE: OK" for each FILE that
    passes. Each FILE that fails, or has no record, is named on standard
    error with the reason, and the exit status is then 1. The passphrase is
    asked once for all files, and the files are checked on all processor
    threads.

OPTIONS
    --check-record=FILE
        The record of the one FILE; "-" as FILE then reads standard input.
    --passphrase-file FILE
        The passphrase is the first line of FILE, without its line ending.
    --passphrase-env VAR
        The passphrase is the value of the environment variable VAR.
    -j, --jobs N
        Check N files at once at most (1 to 1024; default: one per
        processor thread).
    -q, --quiet
        Print no OK lines.
    -h, --help
        Show this page.

EXIT STATUS
    0 every FILE passed, 1 a FILE failed, 2 the command line is wrong, 130
    or 143 interrupted by SIGINT or SIGTERM.

EXAMPLES
    vexo-cli verify --passphrase-env KEY report.vx
    vexo-cli verify -q docs/*.vx
)";

// The escapes in the description are meant to be read literally: the raw string keeps "\\, \n, \r"
// as typed, which is what a reader will see in a digest list. In an ordinary literal each
// backslash would have to be doubled. The default class, Ripe Message Digest 256, is also named on
// CodingPage as the default of the key setup hash; the two are separate statements and need not
// change together.
constexpr const char* HashPage = R"(NAME
    vexo-cli hash - print or check the digests of files

SYNOPSIS
    vexo-cli hash [-a NAME] [-f FORMAT] [--tag] [-r] [-j N] [FILE...]
    vexo-cli hash -c [-a NAME] [-f FORMAT] [-j N] [--quiet | --status | -w]
                  [--strict] [--ignore-missing] [LIST...]

DESCRIPTION
    Prints one line per FILE, as md5sum does: the digest, two blanks, the file
    name; with --tag the BSD form, "TAG (NAME) = DIGEST". Without a FILE, or
    for "-", standard input is read. A name with a backslash, line feed or
    carriage return is written escaped (\\, \n, \r) on a line that starts
    with a backslash. The files are hashed on all processor threads; the
    lines come out in the order of the operands. A file that cannot be read
    is reported on standard error; the others are still hashed, and the exit
    status is 1.

    The tag of a class is its short class name: MD5, SHA1, RipeMD160,
    Haval256, Tiger, CRC32 and so on, as "vexo-cli list hashes" shows the
    classes; md5sum and sha1sum write the same tags.

    With -c, reads such lines from each LIST (standard input without one) and
    prints "NAME: OK" or "NAME: FAILED" for each file; the exit status is 1
    when a file does not match or cannot be read. The lines are read as
    md5sum -c reads them: "DIGEST  NAME", "DIGEST *NAME", a tab for the
    first blank, "DIGEST NAME" with one blank or tab (a list keeps to the
    form its first line has), and the BSD form with the class's tag. Blank
    lines and lines that begin with "#" are ignored. A list with no proper
    line is an error that names the list and, where the tag or the length
    of its digests fits another class, the -a to try.

OPTIONS
    -a, --algorithm NAME
        The hash class, by registry name, short or full class name, letter case
        aside ("vexo-cli list hashes"). Default: Ripe Message Digest 256.
        An unknown name is an error.
    -f, --format FORMAT
        The text format of the digest, by name or number ("vexo-cli list
        formats"). Default: hex, lower-case hexadecimal.
    --tag
        Write the BSD form, "TAG (NAME) = DIGEST".
    -r, --recursive
        Hash the files in each FILE that is a folder, and in the folders in
        it, in the order of their names; symbolic links in them are not
        followed, and what is neither a file nor a folder is skipped, each
        with a note on standard error.
    -j, --jobs N
        Hash on N threads at most (1 to 1024; default: one per processor
        thread).
    -c, --check
        Verify the digest lists instead of printing digests.
    --quiet
        With -c: print no OK lines.
    --status
        With -c: print nothing on standard output and no warnings; the exit
        status says whether every file matched. A file that cannot be read is
        still reported.
    -w, --warn
        With -c: warn about each improperly formatted line, with the list's
        name and the line's number. Of --quiet, --status and --warn the last
        one given counts.
    --strict
        With -c: an improperly formatted line fails the run.
    --ignore-missing
        With -c: a listed file that does not exist is no failure and is not
        reported; a list of which no file was verified fails the run.
    -h, --help
        Show this page.

EXAMPLES
    vexo-cli hash -a "Message Digest 5" -f HEX notes.txt
    vexo-cli hash -a sha1 --tag -r photos > photos.sha1
    vexo-cli hash -a sha1 -c --quiet photos.sha1
)";

// The format names, and the note that -1 is base64, are repeated on DecodePage, so a new or
// renamed format has to be entered on both. The defaults for -w differ by format: 76 columns for
// base64, one line for hex, and for uu and xx the framed form that only -w 0 turns off.
constexpr const char* EncodePage = R"(NAME
    vexo-cli encode - binary data to text

SYNOPSIS
    vexo-cli encode -f FORMAT [-w COLS] [FILE]

DESCRIPTION
    Reads FILE, or standard input without a FILE or for "-", and writes it as
    text of FORMAT to standard output, ending with a line feed (the raw
    format copies the data unchanged).

    base64 comes in lines of 76 characters, as base64 writes it; hex and HEX
    on one line. uu comes as uuencode writes it, so that uudecode reads it:
    a begin line "begin MODE NAME", the lines of 45 bytes each on a line of
    its own, a line "`" and "end"; xx the same with "+" before "end". MODE
    and NAME are the permission bits and the last part of the name of FILE,
    644 and "-" for standard input; control characters in the name are
    written as "?".

OPTIONS
    -f, --format FORMAT
        The text format: hex, HEX, base64, uu, xx or raw, a format's display
        name or its number ("vexo-cli list formats"; -1 is base64).
    -w, --wrap COLS
        Lines of COLS characters; 0 writes one line. For uu and xx only 0 is
        taken: the framework's text on one line, without the begin and end
        lines.
    -h, --help
        Show this page.

EXAMPLES
    vexo-cli encode -f base64 -w 0 key.bin
    vexo-cli encode -f uu report.vx > report.uu
)";

// The counterpart of EncodePage, and bound to it: what it says about text on one line refers to
// "encode -w 0", and what it says about begin and end lines refers to the framed uu and xx forms
// described there. A change to the form encode writes has to be checked against both pages.
constexpr const char* DecodePage = R"(NAME
    vexo-cli decode - text to binary data

SYNOPSIS
    vexo-cli decode -f FORMAT [-i] [FILE]

DESCRIPTION
    Reads FILE, or standard input without a FILE or for "-", and writes the
    binary data that its text of FORMAT stands for to standard output. Text
    in lines is read as well as text on one line: base64 as base64 and
    "uuencode -m" write it, uu as uuencode writes it, also with blanks for
    the digit 0 as older versions wrote it and with the blanks at line ends
    lost; the text on one line as "encode -w 0" writes it. Of the begin line
    of uu, xx and "uuencode -m" text the mode and the name are not used: the
    data goes to standard output, never into a file that the text names, as
    a name from the input must not choose where data is written.

    A text the format does not accept is an error that names FILE (or
    standard input), and nothing is written; so is uu or xx text that ends
    before its "end" line, or that goes on after it.

OPTIONS
    -f, --format FORMAT
        The text format: hex, HEX, base64, uu, xx or raw, a format's display
        name or its number ("vexo-cli list formats"; -1 is base64).
    -i, --ignore-garbage
        Skip the characters that are not in the format's alphabet, as
        "base64 -d -i" does.
    -h, --help
        Show this page.

EXAMPLES
    vexo-cli decode -f base64 key.txt > key.bin
    vexo-cli decode -f uu report.uu > report.vx
)";

// The four kinds are named three times, in the synopsis and description here and in the synopsis
// of OverviewPage. The number 21 is plain text and is not counted from a table, so it has to be
// edited by hand when the names change.
constexpr const char* ListPage = R"(NAME
    vexo-cli list - show what the framework offers

SYNOPSIS
    vexo-cli list ciphers|hashes|formats|names

DESCRIPTION
    ciphers   the cipher registry: names with their descriptions
    hashes    the hash registry: names with their descriptions
    formats   the text formats: names, numbers and descriptions
    names     the window's 21 algorithm names and the cipher each codes with

OPTIONS
    -h, --help
        Show this page.
)";

// Changes text in place. The string from must not be empty, as it would then match at every
// position and the loop would not end. Neither view may point into text, because replace moves its
// characters and can reallocate them.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that contains the token itself
  // is not expanded again and cannot loop forever. With %VERB% and "encrypt", the text "vexo-cli
  // %VERB% - %VERB% a file" matches at 9, is searched again from 9 + 7 = 16, matches at 19 and is
  // searched again from 26, where nothing is left to find.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Works on a copy, so the constant page stays as it is for the next call. A token that does not
// occur in the page is passed over silently, and so is a token in the page that has no pair; a
// misspelled name shows only in the finished text. The views in the list have to outlive the call,
// which literals and the page constants do.
std::string Fill(const char* page, std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string text = page;
  // The pairs are applied one after another, each over the whole text as it is by then. A token
  // inside an inserted value would thus be replaced only if its own pair comes later in the list.
  // The present values contain no tokens, so their order does not matter; a value that uses %VERB%
  // would have to stand before the %VERB% pair.
  for (const auto& [from, to] : values) ReplaceAll(text, from, to);
  return text;
}

}  // namespace

// Returns a string of its own in each case, so the caller may change it freely. The switch has no
// default label, which lets compilers that check enum switches warn when a new TCommand has no
// case; adding a default would silence that and quietly show the overview page for the new
// command.
std::string HelpText(TCommand command) {
  switch (command) {
    case TCommand::Encrypt:
      // The value for %TWICE% is an ordinary literal, so its \n is a real line feed, followed by
      // the four blanks of the body text. It starts with a blank because the token directly
      // follows the full stop of "once INPUT is open.". The %DONE% value completes the sample
      // line, giving "12 files encrypted, 1 failed".
      return Fill(CodingPage, {{"%VERB%", "encrypt"},
                               {"%DOING%", "Encrypts"},
                               {"%TWICE%", " It is asked twice, and\n    both entries must match."},
                               {"%RECORD%", EncryptRecordOptions},
                               {"%CAVEAT%", EncryptCaveat},
                               {"%DONE%", "encrypted"},
                               {"%EXAMPLE%", "plain.txt coded.vx"},
                               {"%MANY%", "-r -S .vx docs"}});
    case TCommand::Decrypt:
      // An empty %TWICE% removes the token and leaves the sentence before it ending its line, as
      // decrypt asks for the passphrase once. The example for many files adds -t plain, which the
      // encrypt example does not need: by the rules on the page, decrypting docs in place of its
      // .vx names would meet the originals still lying there and need --force, while with -t the
      // results go into a tree under plain.
      return Fill(CodingPage, {{"%VERB%", "decrypt"},
                               {"%DOING%", "Decrypts"},
                               {"%TWICE%", ""},
                               {"%RECORD%", DecryptRecordOptions},
                               {"%CAVEAT%", DecryptCaveat},
                               {"%DONE%", "decrypted"},
                               {"%EXAMPLE%", "coded.vx plain.txt"},
                               {"%MANY%", "-r -S .vx -t plain docs"}});
    case TCommand::Hash: return HashPage;
    case TCommand::Encode: return EncodePage;
    case TCommand::Decode: return DecodePage;
    case TCommand::List: return ListPage;
    case TCommand::Verify: return VerifyPage;
    // Listed so that the switch names this value too; it leaves the switch and gets the overview
    // page below.
    case TCommand::None: break;
  }
  // Also reached by a value that matches no enumerator, so the function returns a page whatever it
  // is given.
  return OverviewPage;
}

// The three literals are joined by the compiler into one, line feed included, so the result can be
// printed as it is.
std::string VersionText() { return "vexo-cli " VEXO_VERSION "\n"; }

// Builds the whole manual as one roff text. The .TH title line has to come first, as the man
// macros expect it before any section. Its empty third argument is the place of the date; it must
// stay as "" because the arguments count by position, and without it the version would be taken
// for the date.
std::string ManPage() {
  // No hyphenation: names and options are never split at a line end.
  std::string page = ".TH VEXO-CLI 1 \"\" \"vexo-cli " VEXO_VERSION "\" \"User Commands\"\n.nh\n";
  // The headings of the overview page become top-level sections, so the manual opens with NAME and
  // SYNOPSIS as manual pages do.
  page += HelpPageToRoff(HelpText(TCommand::None), ".SH");
  // The order follows the COMMANDS section of the overview page. This list is kept by hand and no
  // compiler warning covers it: a new command that has a case in HelpText but no entry here would
  // have a help page and yet be absent from the manual.
  for (const TCommand command : {TCommand::Encrypt, TCommand::Decrypt, TCommand::Verify, TCommand::Hash,
                                 TCommand::Encode, TCommand::Decode, TCommand::List}) {
    // The quotes make the command name and the word COMMAND one argument of the macro. The
    // explicit std::string is what lets the literal on its left be joined with +.
    page += ".SH \"" + std::string(CommandName(command)) + " COMMAND\"\n";
    // Each command page has its own NAME, SYNOPSIS and OPTIONS headings. Passing .SS, the macro
    // for subsections, puts them below the command's .SH heading; with .SH they would stand beside
    // the sections of the overview page, and the manual would have several NAME sections.
    page += HelpPageToRoff(HelpText(command), ".SS");
  }
  return page;
}

}  // namespace vexo::cli

#include "cli/help.h"

#ifndef VEXO_VERSION
#define VEXO_VERSION "unknown"
#endif

namespace vexo::cli {

namespace {

constexpr const char* OverviewPage = R"(NAME
    vexo-cli - encrypt, decrypt and hash files with the Vexo framework

SYNOPSIS
    vexo-cli encrypt [OPTIONS] INPUT OUTPUT
    vexo-cli decrypt [OPTIONS] INPUT OUTPUT
    vexo-cli hash [-a NAME] [-f FORMAT] [FILE...]
    vexo-cli encode -f FORMAT [FILE]
    vexo-cli decode -f FORMAT [FILE]
    vexo-cli list ciphers|hashes|formats|names
    vexo-cli --help | --version
    vexo-cli COMMAND --help

DESCRIPTION
    vexo-cli is the command-line companion of the Vexo window. It codes files
    through the same framework, so a file it encrypts is byte for byte the file
    the window writes for the same algorithm name and passphrase, and the other
    way round. The output has exactly the length of the input and carries no
    header: decrypting needs the same algorithm, mode and passphrase.

COMMANDS
    encrypt, decrypt
        Code INPUT into OUTPUT with a cipher under a key from a passphrase.
        INPUT and OUTPUT naming the same file, by any path, code it in place.
    hash
        Print one line per file: the digest, two blanks, the file name.
    encode, decode
        Turn binary data into text of a format, or text back into binary data.
    list
        Show the registered ciphers, hashes, the text formats, or the names
        the window offers.

    "vexo-cli COMMAND --help" describes a command and its options.

EXIT STATUS
    0   success
    1   the work failed; one line on standard error names the file and the reason
    2   the command line is wrong

EXAMPLES
    vexo-cli encrypt -a Twofish report.pdf report.vx
    vexo-cli decrypt -a Twofish --passphrase-file key.txt report.vx report.pdf
    vexo-cli hash -a md5 *.iso
)";

constexpr const char* CodingPage = R"(NAME
    vexo-cli %VERB% - %VERB% a file with a passphrase

SYNOPSIS
    vexo-cli %VERB% [OPTIONS] INPUT OUTPUT

DESCRIPTION
    %DOING% INPUT into OUTPUT in 4096-byte chunks. OUTPUT is created anew and has
    exactly the length of INPUT; when both name the same file, by any path, the
    file is coded in place. The key is derived from the passphrase with the key
    setup hash; the passphrase is used as the exact bytes given.

OPTIONS
    -a, --algorithm NAME
        The cipher: one of the names the window offers, a registry name or a
        class name ("vexo-cli list names", "vexo-cli list ciphers"). Default:
        Blowfish. A name that the registry does not know codes with Blowfish,
        as in the window; a warning on standard error says so.
    -m, --mode MODE
        The mode of operation: cts (default), cbc, cfb, ofb or ecb.
    --hash NAME
        The hash class of the key setup (default: Ripe Message Digest 256).
        An unknown name is an error.
    --passphrase-file FILE
        The passphrase is the first line of FILE, without its line ending
        ("\n" or "\r\n"). "-" reads it from standard input.
    --passphrase-env VAR
        The passphrase is the value of the environment variable VAR.
    --progress, --no-progress
        Show or hide a progress bar on standard error. Default: shown when
        standard error is a terminal.
    -h, --help
        Show this page.

    Without --passphrase-file and --passphrase-env the passphrase is asked on
    the terminal without echo%TWICE%. Without a terminal that is an error.
    An empty passphrase is refused.

EXIT STATUS
    0 success, 1 the work failed, 2 the command line is wrong.

EXAMPLE
    vexo-cli %VERB% -a IDEA -m cbc --passphrase-env VEXO_KEY %EXAMPLE%
)";

constexpr const char* HashPage = R"(NAME
    vexo-cli hash - print the digests of files

SYNOPSIS
    vexo-cli hash [-a NAME] [-f FORMAT] [FILE...]

DESCRIPTION
    Prints one line per FILE: the digest, two blanks, the file name. Without a
    FILE, or for "-", standard input is read. A file that cannot be read is
    reported on standard error; the others are still hashed, and the exit
    status is 1.

OPTIONS
    -a, --algorithm NAME
        The hash class, by registry name, short or full class name, letter case
        aside ("vexo-cli list hashes"). Default: Ripe Message Digest 256.
        An unknown name is an error.
    -f, --format FORMAT
        The text format of the digest, by name or number ("vexo-cli list
        formats"). Default: hex, lower-case hexadecimal.
    -h, --help
        Show this page.

EXAMPLE
    vexo-cli hash -a "Message Digest 5" -f HEX notes.txt
)";

constexpr const char* EncodePage = R"(NAME
    vexo-cli %VERB% - %SUMMARY%

SYNOPSIS
    vexo-cli %VERB% -f FORMAT [FILE]

DESCRIPTION
    Reads FILE, or standard input without a FILE or for "-", and writes %WHAT% to
    standard output. Text ends with one line feed (the raw format copies the
    data unchanged); decoding takes that line feed as no part of the text. A
    text the format does not accept is an error, and nothing is written.

OPTIONS
    -f, --format FORMAT
        The text format: hex, HEX, base64, uu, xx or raw, a format's display
        name or its number ("vexo-cli list formats"; -1 is base64).
    -h, --help
        Show this page.
)";

constexpr const char* ListPage = R"(NAME
    vexo-cli list - show what the framework offers

SYNOPSIS
    vexo-cli list ciphers|hashes|formats|names

DESCRIPTION
    ciphers   the cipher registry: names with their descriptions
    hashes    the hash registry: names with their descriptions
    formats   the text formats: names, numbers and descriptions
    names     the 21 algorithm names of the window, with the cipher each codes with

OPTIONS
    -h, --help
        Show this page.
)";

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string Fill(const char* page, std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string text = page;
  for (const auto& [from, to] : values) ReplaceAll(text, from, to);
  return text;
}

}  // namespace

std::string HelpText(TCommand command) {
  switch (command) {
    case TCommand::Encrypt:
      return Fill(CodingPage, {{"%VERB%", "encrypt"},
                               {"%DOING%", "Encrypts"},
                               {"%TWICE%", ", twice, and both entries must match"},
                               {"%EXAMPLE%", "plain.txt coded.vx"}});
    case TCommand::Decrypt:
      return Fill(CodingPage, {{"%VERB%", "decrypt"},
                               {"%DOING%", "Decrypts"},
                               {"%TWICE%", ""},
                               {"%EXAMPLE%", "coded.vx plain.txt"}});
    case TCommand::Hash: return HashPage;
    case TCommand::Encode:
      return Fill(EncodePage,
                  {{"%VERB%", "encode"}, {"%SUMMARY%", "binary data to text"}, {"%WHAT%", "it as text of FORMAT"}});
    case TCommand::Decode:
      return Fill(EncodePage, {{"%VERB%", "decode"},
                               {"%SUMMARY%", "text to binary data"},
                               {"%WHAT%", "the binary data that its text of FORMAT stands for"}});
    case TCommand::List: return ListPage;
    case TCommand::None: break;
  }
  return OverviewPage;
}

std::string VersionText() { return "vexo-cli " VEXO_VERSION "\n"; }

}  // namespace vexo::cli

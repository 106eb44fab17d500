// The lines of the digest lists that "hash" writes and "hash -c" reads, and
// the file names they carry: escaped where a name would break its line, in
// the forms of md5sum and sha1sum.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace vexo::cli {

// The name field of a digest line: a name with a backslash, line feed or
// carriage return gets them escaped (\\, \n, \r), and *Escaped is set: the
// line then starts with a backslash.
std::string DigestLineName(std::string_view name, bool* escaped);
// The reverse for a line that started with a backslash; false when the
// escapes are malformed.
bool UnescapeDigestLineName(std::string_view field, std::string* name);

// One line of a digest list. Tag is the word before the name in the BSD
// form ("MD5 (NAME) = DIGEST"), empty for the other forms.
struct TDigestLine {
  std::string Tag, Digest, FileName;
};

// The line "hash" prints for Digest and Name, without its line feed:
// "DIGEST  NAME", or with a Tag "TAG (NAME) = DIGEST"; a backslash before
// either when Name has characters that are written escaped.
std::string DigestLine(std::string_view tag, std::string_view digest, std::string_view name);

// Reads the lines of one digest list as md5sum -c reads them:
// - "DIGEST  NAME" and "DIGEST *NAME" (binary reading, as other tools write),
//   with a blank or a tab for the first of the two characters; "DIGEST NAME"
//   with a single blank or tab, as BSD's "md5 -r" writes. A list keeps to the
//   form its first such line has: once it has used one, a line of the other
//   is improper (or, after single blanks, a name that begins with a blank),
//   so that a name that begins with a blank or "*" is never cut.
// - "TAG (NAME) = DIGEST", the BSD form, when the line begins with the tag of
//   the class being checked (the blanks around "=" may be left out, and so may
//   the one after the tag); the name ends at the ")" before the digest.
// - A backslash before either form: NAME is escaped as DigestLine writes it.
// Blanks and tabs before a line are skipped; a carriage return before the
// line feed (which Line does not hold) is dropped. A digest holds no blank
// or control character. Empty lines and lines that begin with "#" are
// ignored. A line with an empty name is improper, and so is the name "-" in
// a list read from standard input, which would read the list again.
class TDigestListReader {
 public:
  enum class TLineKind { Ignored, Parsed, Improper };

  // Tag: the class's word in the BSD form; DigestLength: the characters of
  // its digests (0: any), which tells where the name of a BSD line ends even
  // when a digest holds a ")". A digest of another length is improper.
  // AcceptsDigest: whether a text is a digest of the class in the list's
  // format (none: any text without blanks is); a line with any other is
  // improper, and says nothing about the list's form.
  using TDigestTest = std::function<bool(std::string_view)>;
  TDigestListReader(std::string tag, std::size_t digestLength, bool fromStandardInput = false,
                    TDigestTest acceptsDigest = {})
      : tag_(std::move(tag)), digestLength_(digestLength), fromStandardInput_(fromStandardInput),
        acceptsDigest_(std::move(acceptsDigest)) {}

  // Parsed fills *Line.
  TLineKind Read(std::string_view line, TDigestLine* parsed);

 private:
  enum class TSeparator { Unknown, Two, One };
  bool ReadTaggedAs(std::string_view tag, std::string_view rest, bool escaped, TDigestLine* parsed) const;
  bool ReadUntagged(std::string_view rest, bool escaped, TDigestLine* parsed);
  bool Accepts(std::string_view digest) const;
  bool TakeName(std::string_view field, bool escaped, TDigestLine* parsed) const;

  std::string tag_;
  std::size_t digestLength_;
  bool fromStandardInput_;
  TDigestTest acceptsDigest_;
  TSeparator separator_ = TSeparator::Unknown;
};

// For telling which class wrote a line that a reader found improper: the
// tag and digest of a line in the BSD form of any tag, or the digest of a
// line in the other forms; an empty digest when the line has neither form.
TDigestLine GuessDigestLine(std::string_view line);

}  // namespace vexo::cli

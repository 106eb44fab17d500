#include "cli/hash_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_support.h"
#include "cli/digest_lines.h"
#include "cli/file_plan.h"
#include "cli/ordered_work.h"
#include "cli/shown_names.h"
#include "hash/hash_registry.h"
#include "managers/hash_manager.h"
#include "protection/secure_bytes.h"
#include "protection/stream.h"
#include "protection/support.h"

namespace vexo::cli {

namespace {

void Warn(const std::string& text) { std::fprintf(stderr, "vexo-cli: Warning: %s\n", text.c_str()); }

// A line on standard error after what standard output holds so far.
void Say(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "vexo-cli: %s\n", text.c_str());
}

// Feeds everything Read delivers, until it reports the end (0), in the
// pieces that the framework's file coding hands a hash: chunks of 4096 bytes
// and a shorter last one. The digest of a checksum depends on that cut:
// XOR-32 takes the first byte of an odd-sized feed apart, so the same bytes
// fed in other pieces give another digest. The framework makes a short chunk
// wherever a read of its stream comes back short; its file streams only do
// so at the end. Here the pieces are put together from whatever the reads
// return, so that standard input from a pipe, which hands over what has
// arrived, gets the digest the framework gives a regular file of the same
// bytes.
template <class TRead>
void FeedAll(THash& hash, TRead read) {
  constexpr std::int64_t Chunk = TProtection::ChunkSize;
  constexpr std::int64_t Size = TProtection::TransferSize;
  TTransferBuffer buffer(Size);
  std::int64_t held = 0;
  const auto readMore = [&] { return buffer.ReadInto(static_cast<std::size_t>(held), static_cast<std::size_t>(Size - held), read); };
  for (std::int64_t got; (got = readMore()) > 0;) {
    held += got;
    const std::int64_t whole = held / Chunk * Chunk;
    for (std::int64_t at = 0; at < whole; at += Chunk) hash.Feed(buffer.data() + at, Chunk);
    held -= whole;
    std::memmove(buffer.data(), buffer.data() + whole, static_cast<std::size_t>(held));
  }
  if (held > 0) hash.Feed(buffer.data(), held);
}

// Reads to the end, so pipes and devices are hashed whole, not by their size.
void FeedFile(THash& hash, const std::string& fileName) {
  const auto file = OpenInput(fileName);
  FeedAll(hash, [&file](std::uint8_t* p, std::int64_t n) { return file->Read(p, n); });
}

// A digest list, read whole: it holds one short line per file.
std::string ReadList(const std::string& listName) {
  const auto list = OpenInput(listName);
  std::string text;
  char chunk[4096];
  for (std::int64_t got; (got = list->Read(chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
  return text;
}

// The raw digest of a file; standard input ("-") in its turn among the others.
class TDigester {
 public:
  explicit TDigester(const THashClass& cls) : cls_(cls) {}

  // Turns for the names "-", in the order of the items that will ask.
  std::size_t NewTurn() { return turnsHanded_++; }

  std::string DigestOf(const std::string& fileName, std::size_t turn) {
    if (fileName != "-") return Digest(fileName);
    return turns_.InTurn(turn, [&] { return Digest(fileName); });
  }

 private:
  std::string Digest(const std::string& fileName) const {
    TRef<THash> hash = cls_.Create();
    hash->Start();
    FeedFile(*hash, fileName);
    hash->Finish();
    return std::string(reinterpret_cast<const char*>(hash->DigestBytes()), static_cast<std::size_t>(hash->DigestSize()));
  }

  const THashClass& cls_;
  TStandardInputTurns turns_;
  std::size_t turnsHanded_ = 0;
};

// Without -a, the class the hash manager chooses by default.
const THashClass& HashClassOf(const TOptions& o) {
  if (!o.Algorithm.empty()) return *FindHash(o.Command, o.Algorithm);
  return *THashManager().HashClass();
}

// The word of a class in the BSD form: its short class name ("MD5", "SHA1",
// "RipeMD160"), which is what md5sum and sha1sum write for theirs.
std::string TagOf(const THashClass& cls) { return ShortClassName(&cls); }

std::string Plural(std::size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

std::string Shown(const std::string& name) { return name == "-" ? "standard input" : ShownName(name); }

// ---- hash FILE... ----

// What "hash" does with one operand, or with one entry of a directory it walks.
struct THashItem {
  enum class TKind { Hash, Skipped, Failed } Kind = TKind::Hash;
  std::string Name;
  std::string Text;      // Skipped, Failed: the message
  std::size_t Turn = 0;  // Hash of "-": its turn at standard input
};

std::string JoinPath(const std::string& folder, const std::string& entry) {
  return folder.ends_with('/') ? folder + entry : folder + "/" + entry;
}

// The entries of Folder in a stable order (by their bytes), depth first;
// symbolic links in it are not followed, and files that are neither
// regular nor folders are skipped with a note.
void Walk(const std::string& folder, std::vector<THashItem>& items) {
  const TFolderNames listing = ListFolder(folder);
  if (listing.Error != 0) {
    items.push_back({THashItem::TKind::Failed, folder,
                     Format("Cannot read folder %s: %s", folder.c_str(), std::strerror(listing.Error))});
    return;
  }
  for (const auto& name : listing.Names) {
    const std::string path = JoinPath(folder, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      items.push_back({THashItem::TKind::Failed, path, Format("Cannot open file %s: %s", path.c_str(), std::strerror(errno))});
    } else if (S_ISDIR(st.st_mode)) {
      Walk(path, items);
    } else if (S_ISREG(st.st_mode)) {
      items.push_back({THashItem::TKind::Hash, path, {}});
    } else {
      items.push_back({THashItem::TKind::Skipped, path, S_ISLNK(st.st_mode) ? "symbolic link not followed" : "special file skipped"});
    }
  }
}

// The operands in their order; with -r a folder stands for its files. A
// named symbolic link is followed, as it was named.
std::vector<THashItem> HashItems(const TOptions& o, TDigester& digester) {
  std::vector<THashItem> items;
  const std::vector<std::string> operands = o.Arguments.empty() ? std::vector<std::string>{"-"} : o.Arguments;
  for (const auto& operand : operands) {
    struct stat st {};
    if (o.Recursive && operand != "-" && ::stat(operand.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      Walk(operand, items);
      continue;
    }
    items.push_back({THashItem::TKind::Hash, operand, {}});
    if (operand == "-") items.back().Turn = digester.NewTurn();
  }
  return items;
}

int PrintDigests(const TOptions& o, const THashClass& cls, const TStringFormat& format) {
  TDigester digester(cls);
  const std::vector<THashItem> items = HashItems(o, digester);
  const std::string tag = o.Tag ? TagOf(cls) : std::string();
  struct TResult {
    std::string Line;   // the digest line with its line feed
    std::string Error;  // or why there is none
  };
  int status = 0;
  RunInOrder<TResult>(
      items.size(), WorkThreads(o.Jobs),
      [&](std::size_t i) {
        const THashItem& item = items[i];
        TResult result;
        if (item.Kind != THashItem::TKind::Hash) return result;
        try {
          const std::string digest = digester.DigestOf(item.Name, item.Turn);
          result.Line = DigestLine(tag, BinaryToText(digest.data(), static_cast<std::int64_t>(digest.size()), format.FormatNumber()),
                                   item.Name) +
                        "\n";
        } catch (const Exception& e) {
          result.Error = e.what();
        }
        return result;
      },
      [&](std::size_t i, TResult& result) {
        const THashItem& item = items[i];
        if (item.Kind == THashItem::TKind::Skipped) {
          Say(ShownName(item.Name) + ": " + item.Text);
        } else if (item.Kind == THashItem::TKind::Failed || !result.Error.empty()) {
          // One unreadable file does not stop the others; it fails the run.
          ReportFileError(Exception(item.Kind == THashItem::TKind::Failed ? item.Text : result.Error), item.Name);
          status = 1;
        } else if (std::fwrite(result.Line.data(), 1, result.Line.size(), stdout) != result.Line.size()) {
          FlushOutput();
        }
      });
  FlushOutput();
  return status;
}

// ---- hash -c LIST... ----

// The digest text of a list as bytes, when it is written as the format
// writes a digest of the class: no other length, no characters that the
// format would skip, hexadecimal digits in either letter case.
bool DigestBytesOf(const std::string& text, const THashClass& cls, const TStringFormat& format, std::string* bytes) {
  try {
    *bytes = TextToBinary(text.data(), static_cast<std::int64_t>(text.size()), format.FormatNumber());
  } catch (const EStringFormat&) {
    return false;
  }
  if (bytes->size() != static_cast<std::size_t>(cls.DigestSize)) return false;
  std::string again = BinaryToText(bytes->data(), static_cast<std::int64_t>(bytes->size()), format.FormatNumber());
  const bool hex = format.FormatNumber() == 16 || format.FormatNumber() == 1016;
  return again.size() == text.size() &&
         std::equal(again.begin(), again.end(), text.begin(), [hex](char a, char b) {
           return hex ? std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)) : a == b;
         });
}

// Which -a a list that has no line for the class was most likely written
// with: the class of its tag, or the classes whose digests have the length
// of its digests. Empty when nothing fits.
class TClassHint {
 public:
  TClassHint(const THashClass& cls, const TStringFormat& format) : cls_(cls), format_(format) {}

  // Takes the first line that the class did not fit.
  void Consider(const TDigestLine& line) {
    if (!hint_.empty() || line.Digest.empty() || Fits(cls_, line)) return;
    std::vector<const THashClass*> fitting;
    for (const auto& entry : HashRegistry().Entries()) {
      const THashClass* other = entry.Class;
      if (other != &cls_ && Fits(*other, line)) fitting.push_back(other);
    }
    if (fitting.empty()) return;
    hint_ = line.Tag.empty() ? "; digests of that length: try -a " : "; the lines are tagged " + line.Tag + ": try -a ";
    for (std::size_t k = 0; k < fitting.size(); ++k) {
      if (k > 0) hint_ += k + 1 == fitting.size() ? " or " : ", ";
      hint_ += Quoted(HashRegistry().NameOf(fitting[k]));
    }
  }
  const std::string& Text() const noexcept { return hint_; }

 private:
  // A line whose tag or digest length is the class's own is improper for
  // another reason.
  bool Fits(const THashClass& cls, const TDigestLine& line) const {
    if (!line.Tag.empty()) return TagOf(cls) == line.Tag;
    return static_cast<std::size_t>(format_.TextSize(cls.DigestSize)) == line.Digest.size();
  }

  const THashClass& cls_;
  const TStringFormat& format_;
  std::string hint_;
};

// A line of a list: a file to check, or an improperly formatted line.
struct TCheckItem {
  std::size_t LineNumber = 0;
  bool Proper = false;
  std::string FileName;
  std::string Expected;  // the listed digest's bytes
  std::size_t Turn = 0;  // "-": its turn at standard input
};

struct TCheckTotals {
  std::size_t Malformed = 0, Unreadable = 0, Mismatched = 0;
};

class TListChecker {
 public:
  TListChecker(const TOptions& o, const THashClass& cls, const TStringFormat& format)
      : o_(o), cls_(cls), format_(format), digester_(cls) {}

  // Checks one list; false when it fails the run.
  bool Check(const std::string& listName, TCheckTotals& totals) {
    std::string text;
    try {
      text = ReadList(listName);
    } catch (const Exception& e) {
      ReportFileError(e, listName);
      return false;
    }
    TClassHint hint(cls_, format_);
    const std::vector<TCheckItem> items = Items(listName, text, hint);
    std::size_t malformed = 0, verified = 0, failed = 0;
    enum class TOutcome { Ok, Mismatch, Unreadable, Missing };
    struct TResult {
      TOutcome Outcome = TOutcome::Ok;
      std::string Error;
    };
    RunInOrder<TResult>(
        items.size(), WorkThreads(o_.Jobs),
        [&](std::size_t i) {
          const TCheckItem& item = items[i];
          TResult result;
          if (!item.Proper) return result;
          if (o_.IgnoreMissing && Missing(item.FileName)) {
            result.Outcome = TOutcome::Missing;
            return result;
          }
          try {
            result.Outcome = digester_.DigestOf(item.FileName, item.Turn) == item.Expected ? TOutcome::Ok : TOutcome::Mismatch;
          } catch (const Exception& e) {
            result.Outcome = TOutcome::Unreadable;
            result.Error = e.what();
          }
          return result;
        },
        [&](std::size_t i, TResult& result) {
          const TCheckItem& item = items[i];
          if (!item.Proper) {
            ++malformed;
            if (o_.CheckReport == TCheckReport::Warn)
              Say(Shown(listName) + ": " + std::to_string(item.LineNumber) + ": improperly formatted " +
                   HashRegistry().NameOf(&cls_) + " digest line");
            return;
          }
          if (result.Outcome == TOutcome::Missing) return;
          const std::string shown = ShownName(item.FileName);
          switch (result.Outcome) {
            case TOutcome::Ok:
              ++verified;
              if (o_.CheckReport != TCheckReport::Quiet) Print(shown + ": OK\n");
              break;
            case TOutcome::Mismatch:
              ++verified, ++failed, ++totals.Mismatched;
              Print(shown + ": FAILED\n");
              break;
            case TOutcome::Unreadable:
              ReportFileError(Exception(result.Error), item.FileName);
              ++failed, ++totals.Unreadable;
              Print(shown + ": FAILED open or read\n");
              break;
            case TOutcome::Missing: break;
          }
        });
    if (malformed == items.size()) {
      FlushOutput();
      Say(Shown(listName) + ": No properly formatted digest lines found" + hint.Text());
      return false;
    }
    totals.Malformed += malformed;
    if (o_.IgnoreMissing && verified == 0 && failed == 0) {
      FlushOutput();
      Say(Shown(listName) + ": No file was verified");
      return false;
    }
    return failed == 0 && !(o_.Strict && malformed > 0);
  }

 private:
  // The lines of Text that are not ignored, in their order.
  std::vector<TCheckItem> Items(const std::string& listName, const std::string& text, TClassHint& hint) {
    TDigestListReader reader(TagOf(cls_), static_cast<std::size_t>(format_.TextSize(cls_.DigestSize)), listName == "-",
                             [this](std::string_view digest) {
                               std::string bytes;
                               return DigestBytesOf(std::string(digest), cls_, format_, &bytes);
                             });
    std::vector<TCheckItem> items;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
      const auto end = std::min(text.find('\n', start), text.size());
      const std::string_view line(text.data() + start, end - start);
      start = end + 1;
      ++lineNumber;
      TDigestLine parsed;
      const auto kind = reader.Read(line, &parsed);
      if (kind == TDigestListReader::TLineKind::Ignored) continue;
      TCheckItem item;
      item.LineNumber = lineNumber;
      item.Proper = kind == TDigestListReader::TLineKind::Parsed && DigestBytesOf(parsed.Digest, cls_, format_, &item.Expected);
      if (!item.Proper) {
        hint.Consider(GuessDigestLine(line));
      } else {
        item.FileName = parsed.FileName;
        if (item.FileName == "-") item.Turn = digester_.NewTurn();
      }
      items.push_back(std::move(item));
    }
    return items;
  }

  // A listed file that does not exist, for --ignore-missing.
  static bool Missing(const std::string& fileName) {
    struct stat st {};
    return fileName != "-" && ::stat(fileName.c_str(), &st) != 0 && errno == ENOENT;
  }

  void Print(const std::string& line) const {
    if (o_.CheckReport == TCheckReport::Status) return;
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) FlushOutput();
  }

  const TOptions& o_;
  const THashClass& cls_;
  const TStringFormat& format_;
  TDigester digester_;
};

// Verifies the lists that "hash" printed, as md5sum -c does: a line per
// file, OK or FAILED, and status 1 when any file fails or cannot be read.
int RunCheck(const TOptions& o, const THashClass& cls, const TStringFormat& format) {
  const std::vector<std::string> lists = o.Arguments.empty() ? std::vector<std::string>{"-"} : o.Arguments;
  TListChecker checker(o, cls, format);
  TCheckTotals totals;
  bool ok = true;
  for (const auto& listName : lists) ok = checker.Check(listName, totals) && ok;
  FlushOutput();
  if (o.CheckReport != TCheckReport::Status) {
    if (totals.Malformed) Warn(Plural(totals.Malformed, "line is", "lines are") + " improperly formatted");
    if (totals.Unreadable) Warn(Plural(totals.Unreadable, "listed file could", "listed files could") + " not be read");
    if (totals.Mismatched) Warn(Plural(totals.Mismatched, "computed digest did", "computed digests did") + " not match");
  }
  return ok ? 0 : 1;
}

}  // namespace

int RunHash(const TOptions& o) {
  const THashClass& cls = HashClassOf(o);
  const TStringFormat& format = FindFormatNamed(o.Command, o.Format.value_or("hex"));
  return o.Check ? RunCheck(o, cls, format) : PrintDigests(o, cls, format);
}

}  // namespace vexo::cli

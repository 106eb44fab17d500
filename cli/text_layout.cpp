#include "cli/text_layout.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "protection/errors.h"

namespace vexo::cli {

// ---- encode

void TLineWrapper::Put(std::string_view text, std::string& out) {
  if (columns_ == 0) {
    out.append(text);
    return;
  }
  while (!text.empty()) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(columns_ - column_, text.size()));
    out.append(text.substr(0, take));
    text.remove_prefix(take);
    column_ += take;
    if (column_ == columns_) {
      out += '\n';
      column_ = 0;
      ended_ = true;
    } else {
      ended_ = false;
    }
  }
}

void TLineWrapper::End(std::string& out) {
  if (!ended_) out += '\n';
  ended_ = true;
}

std::string BeginLine(std::string_view path, unsigned permissions) {
  std::string name(path == "-" ? path : path.substr(path.rfind('/') + 1));
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  char mode[16];
  std::snprintf(mode, sizeof mode, "%o", permissions & 0777u);
  return "begin " + std::string(mode) + " " + name + "\n";
}

void PutFramedLines(const std::string& text, std::string& out) {
  // A line of 45 bytes is its length character and 15 groups of four digits.
  constexpr std::size_t LineCharacters = 1 + 4 * TStringFormat_UU::LineBytes / 3;
  for (std::size_t at = 0; at < text.size(); at += LineCharacters) {
    out.append(text, at, LineCharacters);
    out += '\n';
  }
}

std::string EndLines(const TStringFormat_UU& format) { return std::string(1, format.Alphabet()[0]) + "\nend\n"; }

// ---- decode

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// "WORD MODE NAME", WORD with its blank; the mode and the name are not used.
void CheckBeginLine(std::string_view line, std::string_view word, const TStringFormat& format) {
  std::size_t i = word.size();
  while (i < line.size() && line[i] >= '0' && line[i] <= '7') ++i;
  if (i == word.size() || i + 1 >= line.size() || line[i] != ' ')
    throw EStringFormat("The begin line of the " + format.DisplayName() + " text is not \"" + std::string(word) +
                        "MODE NAME\"");
}

// Characters outside the alphabet go; the decoder skips the others as ever.
class TGarbageFilter final : public TTextFilter {
 public:
  explicit TGarbageFilter(const TAlphabetTable& positions) : positions_(positions) {}
  void Apply(const char* text, std::size_t size, std::string& out) override {
    for (std::size_t i = 0; i < size; ++i)
      if (positions_[static_cast<unsigned char>(text[i])] >= 0) out += text[i];
  }

 private:
  const TAlphabetTable& positions_;
};

// A UU or XX text as the framework's decoder reads it. A text that begins
// with "begin " is framed, as uuencode writes it: a begin line, lines of a
// length character and its digits, a line of length 0, and "end"; only
// blank lines may follow. Each line becomes a line of the framework's text:
// a line shorter than its length says is filled up with the digit 0 (mail
// takes blanks off line ends), characters after its digits are dropped, and
// in UU a blank is the digit 0, as older uuencode wrote it. Any other text is
// the framework's, with its line ends taken out: the framework reads a line
// break between two lines as the next line's length character.
class TUUTextFilter final : public TTextFilter {
 public:
  TUUTextFilter(const TStringFormat_UU& format, bool ignoreGarbage)
      : format_(format), positions_(format.Positions()), ignoreGarbage_(ignoreGarbage),
        blankIsZero_(format.Alphabet()[0] == '`') {}

  void Apply(const char* text, std::size_t size, std::string& out) override {
    std::size_t i = 0;
    while (i < size && state_ == TState::Start) Start(text[i++], out);
    if (state_ == TState::Unframed) {
      Unframed(text + i, size - i, out);
      return;
    }
    for (; i < size; ++i) {
      if (text[i] == '\n') {
        EndLine(out);
      } else if (line_.size() < MaxLine) {
        line_ += text[i];
      } else if (state_ == TState::Begin) {
        throw EStringFormat("The begin line of the " + format_.DisplayName() + " text is too long");
      }
    }
  }

  void End(std::string& out) override {
    if (state_ == TState::Start) Unframe(out);
    if (state_ == TState::Unframed) return;
    if (!line_.empty()) EndLine(out);
    if (state_ != TState::Done)
      throw EStringFormat("The " + format_.DisplayName() + " text ends before its \"end\" line");
  }

 private:
  enum class TState { Start, Unframed, Begin, Body, Closing, Done };
  // The longest line kept: a begin line with a long name. Body lines need 61.
  static constexpr std::size_t MaxLine = 4200;
  static constexpr std::string_view BeginWord = "begin ";

  // The first characters tell a framed text from the framework's.
  void Start(char c, std::string& out) {
    if (c != '\n') line_ += c;
    if (line_ == BeginWord) {
      state_ = TState::Begin;
    } else if (c == '\n' || line_.size() == BeginWord.size()) {
      Unframe(out);
    }
  }

  void Unframe(std::string& out) {
    state_ = TState::Unframed;
    const std::string begun = std::move(line_);
    line_.clear();
    Unframed(begun.data(), begun.size(), out);
  }

  void Unframed(const char* text, std::size_t size, std::string& out) const {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = text[i];
      if (!IsLineEnd(c) && (!ignoreGarbage_ || positions_[static_cast<unsigned char>(c)] >= 0)) out += c;
    }
  }

  void EndLine(std::string& out) {
    std::string line = std::move(line_);
    line_.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    switch (state_) {
      case TState::Begin:
        CheckBeginLine(line, BeginWord, format_);
        state_ = TState::Body;
        return;
      case TState::Body: return BodyLine(line, out);
      case TState::Closing:
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line != "end")
          throw EStringFormat("The " + format_.DisplayName() + " text has no \"end\" line after its line of length 0");
        state_ = TState::Done;
        return;
      case TState::Done:
        if (!IsBlankLine(line))
          throw EStringFormat("Text follows the \"end\" line of the " + format_.DisplayName() + " text");
        return;
      case TState::Start:
      case TState::Unframed: return;
    }
  }

  void BodyLine(std::string line, std::string& out) {
    if (ignoreGarbage_)
      line.erase(std::remove_if(line.begin(), line.end(),
                                [this](char c) { return positions_[static_cast<unsigned char>(c)] < 0; }),
                 line.end());
    const char zero = format_.Alphabet()[0];
    if (blankIsZero_) std::replace(line.begin(), line.end(), ' ', zero);
    const int n = line.empty() ? 0 : positions_[static_cast<unsigned char>(line[0])];
    if (n < 0 || n > TStringFormat_UU::LineBytes) throw InvalidTextError(format_);
    if (n == 0) {
      state_ = TState::Closing;
      return;
    }
    const std::size_t digits = 4 * ((static_cast<std::size_t>(n) + 2) / 3);
    line.resize(1 + digits, zero);
    for (std::size_t k = 1; k < line.size(); ++k)
      if (const int p = positions_[static_cast<unsigned char>(line[k])]; p < 0 || p >= 64) throw InvalidTextError(format_);
    line[0] = format_.Alphabet()[static_cast<std::size_t>(n)];
    out += line;
  }

  const TStringFormat_UU& format_;
  const TAlphabetTable& positions_;
  bool ignoreGarbage_;
  bool blankIsZero_;  // UU: a blank may stand for the digit 0
  TState state_ = TState::Start;
  std::string line_;  // the line begun
};

// A base-64 text that begins with "begin-base64 " is framed, as "uuencode
// -m" writes it: the begin line, the lines of the text, and "===="; only
// blank lines may follow. Any other text goes to the decoder as it is
// (less the characters outside the alphabet, with -i): the words of the
// begin line are base-64 digits, and would be decoded as data.
class TBase64TextFilter final : public TTextFilter {
 public:
  TBase64TextFilter(const TStringFormat_HEX& format, bool ignoreGarbage)
      : format_(format), positions_(format.Positions()), ignoreGarbage_(ignoreGarbage) {}

  void Apply(const char* text, std::size_t size, std::string& out) override {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = text[i];
      switch (state_) {
        case TState::Start:
          line_ += c;
          if (line_ == BeginWord) {
            state_ = TState::Begin;
          } else if (c == '\n' || line_.size() == BeginWord.size()) {
            state_ = TState::Unframed;
            Pass(line_.data(), line_.size(), out);
            line_.clear();
          }
          break;
        case TState::Unframed: return Pass(text + i, size - i, out);
        default:
          if (c == '\n') {
            EndLine(out);
          } else if (line_.size() < MaxLine && !longLine_) {
            line_ += c;
          } else if (state_ == TState::Begin) {
            throw EStringFormat("The begin line of the " + format_.DisplayName() + " text is too long");
          } else if (state_ == TState::Body) {
            // A long line is no "====" line: it goes on as it comes.
            Pass(line_.data(), line_.size(), out);
            line_.clear();
            Pass(&c, 1, out);
            longLine_ = true;
          }
          break;
      }
    }
  }

  void End(std::string& out) override {
    if (state_ == TState::Start) Pass(line_.data(), line_.size(), out);
    if (state_ == TState::Start || state_ == TState::Unframed) return;
    if (!line_.empty()) EndLine(out);
    if (state_ != TState::Done)
      throw EStringFormat("The " + format_.DisplayName() + " text ends before its \"====\" line");
  }

 private:
  enum class TState { Start, Unframed, Begin, Body, Done };
  static constexpr std::size_t MaxLine = 4200;
  static constexpr std::string_view BeginWord = "begin-base64 ";

  void Pass(const char* text, std::size_t size, std::string& out) const {
    if (!ignoreGarbage_) return out.append(text, size), void();
    for (std::size_t i = 0; i < size; ++i)
      if (positions_[static_cast<unsigned char>(text[i])] >= 0) out += text[i];
  }

  void EndLine(std::string& out) {
    std::string line = std::move(line_);
    line_.clear();
    const bool longLine = std::exchange(longLine_, false);
    switch (state_) {
      case TState::Begin:
        CheckBeginLine(line, BeginWord, format_);
        state_ = TState::Body;
        return;
      case TState::Body: {
        if (longLine) return;
        std::string_view shown = line;
        while (!shown.empty() && (shown.back() == '\r' || shown.back() == ' ' || shown.back() == '\t')) shown.remove_suffix(1);
        if (shown == "====") {
          state_ = TState::Done;
          return;
        }
        Pass(line.data(), line.size(), out);
        return;
      }
      case TState::Done:
        if (!IsBlankLine(line))
          throw EStringFormat("Text follows the \"====\" line of the " + format_.DisplayName() + " text");
        return;
      case TState::Start:
      case TState::Unframed: return;
    }
  }

  const TStringFormat_HEX& format_;
  const TAlphabetTable& positions_;
  bool ignoreGarbage_;
  TState state_ = TState::Start;
  std::string line_;
  bool longLine_ = false;  // the line begun was passed on in part
};

}  // namespace

std::unique_ptr<TTextFilter> NewTextFilter(const TStringFormat& format, bool ignoreGarbage) {
  if (const auto* uu = dynamic_cast<const TStringFormat_UU*>(&format))
    return std::make_unique<TUUTextFilter>(*uu, ignoreGarbage);
  if (const auto* base64 = dynamic_cast<const TStringFormat_MIME64*>(&format))
    return std::make_unique<TBase64TextFilter>(*base64, ignoreGarbage);
  if (const auto* hex = dynamic_cast<const TStringFormat_HEX*>(&format); hex != nullptr && ignoreGarbage)
    return std::make_unique<TGarbageFilter>(hex->Positions());
  return nullptr;
}

}  // namespace vexo::cli

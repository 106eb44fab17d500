// String formats: binary data as text and text back as binary data, in
// hexadecimal (upper or lower case), MIME base 64, UU and XX coding, or
// copied unchanged. A format is a class that has class-level operations only;
// its descriptor, one object per class, answers them, and no other instance
// of a format ever exists. The process-wide registry holds the descriptors
// and finds a format by its number.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "class_registry.h"
#include "errors.h"
#include "object.h"

namespace vexo {

// The format numbers, for BinaryToText, TextToBinary, ProcessString and
// StringDigest: the copy format, hexadecimal in upper and lower case, MIME base
// 64 (the default, which FormatDefault also names), UU and XX coding (0x5555
// and 0x5858, the letters "UU" and "XX").
inline constexpr std::int32_t FormatDefault = -1;
inline constexpr std::int32_t FormatCopy = 1, FormatHEX = 16, FormatHEXL = 1016, FormatMIME64 = 4196,
                              FormatUU = 21845, FormatXX = 22616;

// Errors of the string formats and their conversions.
class EStringFormat : public Exception {
 public:
  using Exception::Exception;
};

// Decodes a text that is read piece by piece, in two passes over the same
// text, so that a text too large to hold gives the bytes FromText gives for
// the whole. The first pass tests the text as Accepts does and notes what
// decoding needs to know in advance (where a prefix mark stands, how many
// digits there are); the second pass decodes.
// Where the bytes of a one-pass decoding go. A later character can change
// what earlier ones gave (a hexadecimal prefix mark drops what came before
// it; pads inside a base-64 text shorten what it keeps); the decoder then
// cuts what it gave, so a sink needs room only for the bytes decoded.
class TDecodedSink {
 public:
  virtual ~TDecodedSink() = default;
  virtual void Append(const char* bytes, std::size_t size) = 0;
  // Keeps only the first Size bytes appended so far.
  virtual void Cut(std::uint64_t size) = 0;
};

class TTextDecoder {
 public:
  virtual ~TTextDecoder() = default;
  virtual void Scan(const char* text, std::size_t size) = 0;
  virtual bool Accepted() const = 0;
  // After the first pass: false when decoding the text would raise.
  virtual bool Decodes() const { return true; }
  // Appends the bytes of the piece to Out; may raise EStringFormat.
  virtual void Decode(const char* text, std::size_t size, std::string& out) = 0;
  // Appends the bytes of a last group that the text left unfinished.
  virtual void Finish(std::string&) {}
  // Both passes over a text held whole: the bytes that Scan, Decode and
  // Finish give, appended to Out. With RequireAccepted nothing is decoded
  // when the text is not accepted (Accepted() then says so). A decoder may
  // do it in one pass where the text lets it.
  virtual void DecodeText(const char* text, std::size_t size, std::string& out, bool requireAccepted);

  // One pass over a text that can be read only once (a pipe), instead of
  // Scan and Decode: each piece is tested as Scan tests it and its bytes go
  // to Sink; FinishOnce after the last piece. When the text is accepted and
  // decodes, Sink then holds what FromText gives for the whole text. A fresh
  // decoder serves either the two passes or this one.
  virtual void DecodeOnce(const char* text, std::size_t size, TDecodedSink& sink);
  virtual void FinishOnce(TDecodedSink& sink);
  // True once nothing that may follow can make the text acceptable.
  virtual bool Refused() const { return !Accepted(); }
};

// Position of every byte value in an alphabet, -1 for the bytes that are not
// in it. The table is built from the alphabet's characters alone, never from
// its terminating zero, and is indexed by unsigned bytes.
using TAlphabetTable = std::array<std::int8_t, 256>;

// For a 64-digit alphabet: each byte's digit value at each of the four places
// of a group, shifted there, so that the OR of a group's four entries is its
// 24 bits; bytes that are not digits set bits above them (NotADigit).
struct TDigitPlaces {
  static constexpr std::uint32_t NotADigit = 0xFF000000u;
  std::uint32_t Place[4][256];
};

// The descriptor of TStringFormat, the copy format, and the base of the
// descriptors of all other formats.
class TStringFormat : public TClassInfo {
 public:
  static const TStringFormat& StaticClass() noexcept;

  TStringFormat(const TStringFormat&) = delete;
  TStringFormat& operator=(const TStringFormat&) = delete;
  virtual ~TStringFormat() = default;

  // A negative Size means up to the first zero character or byte.
  virtual std::string FromText(const char* value, std::int64_t size) const;
  virtual std::string ToText(const void* value, std::int64_t size) const;
  virtual std::string DisplayName() const;
  virtual std::int32_t FormatNumber() const;
  virtual bool Accepts(const void* value, std::int64_t size, bool isText) const;

  // For coding data piece by piece: ToText of consecutive pieces whose sizes
  // are multiples of GroupSize is ToText of the whole.
  virtual std::int64_t GroupSize() const noexcept { return 1; }
  // The length of ToText of Size bytes.
  virtual std::int64_t TextSize(std::int64_t size) const noexcept { return size; }
  // A fresh decoder of this format's texts; FromText and Accepts use it too.
  virtual std::unique_ptr<TTextDecoder> NewDecoder() const;
  // DecodeText of a fresh decoder over a text held whole; returns the
  // decoder's Accepted(). The formats of the framework decode with a decoder
  // of their own on the stack, without NewDecoder's allocation; a format that
  // brings a decoder of its own overrides both.
  virtual bool DecodeWholeText(const char* text, std::size_t size, std::string& out, bool requireAccepted) const;

 protected:
  TStringFormat(std::string_view name, const TClassInfo* parent) noexcept : TClassInfo{name, parent} {}
};

class TStringFormat_HEX : public TStringFormat {
 public:
  static const TStringFormat_HEX& StaticClass() noexcept;

  std::string ToText(const void* value, std::int64_t size) const override;
  std::string DisplayName() const override;
  std::int32_t FormatNumber() const override;
  std::int64_t TextSize(std::int64_t size) const noexcept override { return 2 * size; }
  std::unique_ptr<TTextDecoder> NewDecoder() const override;
  bool DecodeWholeText(const char* text, std::size_t size, std::string& out, bool requireAccepted) const override;

  // The digits in value order, then the other characters a text may hold.
  std::string_view Alphabet() const noexcept { return alphabet_; }
  const TAlphabetTable& Positions() const noexcept { return positions_; }

 protected:
  TStringFormat_HEX(std::string_view name, const TClassInfo* parent, std::string_view alphabet) noexcept;

 private:
  std::string_view alphabet_;
  TAlphabetTable positions_;
};

class TStringFormat_HEXL : public TStringFormat_HEX {
 public:
  static const TStringFormat_HEXL& StaticClass() noexcept;
  std::string DisplayName() const override;
  std::int32_t FormatNumber() const override;

 private:
  using TStringFormat_HEX::TStringFormat_HEX;
};

class TStringFormat_MIME64 : public TStringFormat_HEX {
 public:
  static const TStringFormat_MIME64& StaticClass() noexcept;

  std::string ToText(const void* value, std::int64_t size) const override;
  std::string DisplayName() const override;
  std::int32_t FormatNumber() const override;
  std::int64_t GroupSize() const noexcept override { return 3; }
  std::int64_t TextSize(std::int64_t size) const noexcept override { return 4 * ((size + 2) / 3); }
  std::unique_ptr<TTextDecoder> NewDecoder() const override;
  bool DecodeWholeText(const char* text, std::size_t size, std::string& out, bool requireAccepted) const override;

 private:
  using TStringFormat_HEX::TStringFormat_HEX;
};

class TStringFormat_UU : public TStringFormat {
 public:
  static const TStringFormat_UU& StaticClass() noexcept;

  static constexpr std::int64_t LineBytes = 45;

  std::string ToText(const void* value, std::int64_t size) const override;
  std::string DisplayName() const override;
  std::int32_t FormatNumber() const override;
  std::int64_t GroupSize() const noexcept override { return LineBytes; }
  std::int64_t TextSize(std::int64_t size) const noexcept override;
  std::unique_ptr<TTextDecoder> NewDecoder() const override;
  bool DecodeWholeText(const char* text, std::size_t size, std::string& out, bool requireAccepted) const override;

  std::string_view Alphabet() const noexcept { return alphabet_; }
  const TAlphabetTable& Positions() const noexcept { return positions_; }
  const TDigitPlaces& DigitPlaces() const noexcept { return places_; }

 protected:
  TStringFormat_UU(std::string_view name, const TClassInfo* parent, std::string_view alphabet) noexcept;

 private:
  std::string_view alphabet_;
  TAlphabetTable positions_;
  TDigitPlaces places_;
};

class TStringFormat_XX : public TStringFormat_UU {
 public:
  static const TStringFormat_XX& StaticClass() noexcept;
  std::string DisplayName() const override;
  std::int32_t FormatNumber() const override;

 private:
  using TStringFormat_UU::TStringFormat_UU;
};

// The format that FormatDefault (-1) stands for: FormatMIME64 (4196).
std::int32_t DefaultStringFormat() noexcept;

// The first registered format of that number (FormatDefault: the default),
// or none; none also before the registry exists.
const TStringFormat* FindStringFormat(std::int32_t number) noexcept;

// Appends each format, or puts it in the place of the one registered with
// its number; none and formats numbered FormatDefault (-1), the number
// that stands for the default, are skipped.
void RegisterStringFormats(std::initializer_list<const TStringFormat*> formats);

// The registry, or none before the first registration.
const TClassRegistry<TStringFormat>* StringFormatRegistry() noexcept;
void DestroyStringFormatRegistry() noexcept;

// The registered format of that number; raises EStringFormat
// "String Format "%d" not exists." when there is none.
const TStringFormat& RequireStringFormat(std::int32_t number);
// The error for a text that Format does not accept.
EStringFormat InvalidTextError(const TStringFormat& format);

// Size -1: up to the first zero byte. Format 0 and empty input give empty
// text; errors are EStringFormat with the format's messages.
std::string BinaryToText(const void* value, std::int64_t size, std::int32_t format);
// Size -1: up to the first zero character, so an empty text gives empty bytes
// with -1 as with 0, whatever the format number.
std::string TextToBinary(const char* value, std::int64_t size, std::int32_t format);

}  // namespace vexo

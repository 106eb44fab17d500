#include "protection/string_format.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protection/string_format_parts.h"
#include "protection/support.h"

// The text formats each have a source of their own (string_format_hex.cpp,
// string_format_mime64.cpp, string_format_uu_xx.cpp); here are the decoder
// protocol, the copy format, the registry and the conversions.

namespace vexo {

using detail::SizeUpToZero;

namespace {

class TCopyDecoder final : public TTextDecoder {
 public:
  void Scan(const char*, std::size_t) override {}
  bool Accepted() const override { return true; }
  void Decode(const char* text, std::size_t size, std::string& out) override { out.append(text, size); }
};

}  // namespace

void TTextDecoder::DecodeText(const char* text, std::size_t size, std::string& out, bool requireAccepted) {
  Scan(text, size);
  if (requireAccepted && !Accepted()) return;
  Decode(text, size, out);
  Finish(out);
}

void TTextDecoder::DecodeOnce(const char* text, std::size_t size, TDecodedSink& sink) {
  Scan(text, size);
  std::string out;
  Decode(text, size, out);
  sink.Append(out.data(), out.size());
}

void TTextDecoder::FinishOnce(TDecodedSink& sink) {
  std::string out;
  Finish(out);
  sink.Append(out.data(), out.size());
}

// ---- TStringFormat: the copy format

const TStringFormat& TStringFormat::StaticClass() noexcept {
  static const TStringFormat format("TStringFormat", nullptr);
  return format;
}

std::string TStringFormat::FromText(const char* value, std::int64_t size) const {
  size = SizeUpToZero(value, size);
  if (size == 0) return {};
  std::string out;
  DecodeWholeText(value, static_cast<std::size_t>(size), out, false);
  return out;
}

bool TStringFormat::DecodeWholeText(const char* text, std::size_t size, std::string& out,
                                    bool requireAccepted) const {
  const auto decoder = NewDecoder();
  decoder->DecodeText(text, size, out, requireAccepted);
  return decoder->Accepted();
}

std::string TStringFormat::ToText(const void* value, std::int64_t size) const {
  size = SizeUpToZero(value, size);
  return size == 0 ? std::string() : std::string(static_cast<const char*>(value), static_cast<std::size_t>(size));
}

std::string TStringFormat::DisplayName() const {
  return this == &StaticClass() ? "copy Input to Output" : ShortClassName(Name);
}

std::int32_t TStringFormat::FormatNumber() const { return FormatCopy; }

bool TStringFormat::Accepts(const void* value, std::int64_t size, bool isText) const {
  if (!isText) return true;
  size = SizeUpToZero(value, size);
  const auto decoder = NewDecoder();
  if (size > 0) decoder->Scan(static_cast<const char*>(value), static_cast<std::size_t>(size));
  return decoder->Accepted();
}

std::unique_ptr<TTextDecoder> TStringFormat::NewDecoder() const { return std::make_unique<TCopyDecoder>(); }

// ---- The registry and the conversions

namespace {

std::unique_ptr<TClassRegistry<TStringFormat>> registry;
// The format number of each entry, in the registry's order: a lookup by
// number then reads no format descriptor but the one it finds.
std::vector<std::int32_t> registeredNumbers;

void NoteNumbers() {
  registeredNumbers.clear();
  if (registry)
    for (const auto& entry : registry->Entries()) registeredNumbers.push_back(entry.Class->FormatNumber());
}

}  // namespace

std::int32_t DefaultStringFormat() noexcept { return FormatMIME64; }

const TStringFormat* FindStringFormat(std::int32_t number) noexcept {
  if (number == FormatDefault) number = DefaultStringFormat();
  if (!registry) return nullptr;
  const auto& entries = registry->Entries();
  if (registeredNumbers.size() == entries.size()) {
    const auto at = std::find(registeredNumbers.begin(), registeredNumbers.end(), number);
    return at == registeredNumbers.end() ? nullptr : entries[static_cast<std::size_t>(at - registeredNumbers.begin())].Class;
  }
  for (const auto& entry : entries)
    if (entry.Class->FormatNumber() == number) return entry.Class;
  return nullptr;
}

void RegisterStringFormats(std::initializer_list<const TStringFormat*> formats) {
  if (!registry) registry = std::make_unique<TClassRegistry<TStringFormat>>();
  for (const TStringFormat* format : formats) {
    if (format == nullptr || format->FormatNumber() == FormatDefault) continue;
    const TStringFormat* same = FindStringFormat(format->FormatNumber());
    if (same == nullptr) {
      registry->Register(format, format->DisplayName());
      NoteNumbers();
      continue;
    }
    // The new class takes the old one's place: the list is rebuilt in order.
    std::vector<const TStringFormat*> order;
    for (const auto& entry : registry->Entries()) order.push_back(entry.Class == same ? format : entry.Class);
    registry->Clear();
    for (const TStringFormat* f : order) registry->Register(f, f->DisplayName());
    NoteNumbers();
  }
}

const TClassRegistry<TStringFormat>* StringFormatRegistry() noexcept { return registry.get(); }

void DestroyStringFormatRegistry() noexcept {
  registry.reset();
  registeredNumbers.clear();
}

const TStringFormat& RequireStringFormat(std::int32_t number) {
  const TStringFormat* format = FindStringFormat(number);
  if (format == nullptr) throw EStringFormat(Format("String Format \"%d\" not exists.", number));
  return *format;
}

EStringFormat InvalidTextError(const TStringFormat& format) {
  return EStringFormat(Format("Input is not an valid %s Format.", format.DisplayName().c_str()));
}

std::string BinaryToText(const void* value, std::int64_t size, std::int32_t format) {
  if (value == nullptr || format == 0) return {};
  size = SizeUpToZero(value, size);
  if (size <= 0) return {};
  const TStringFormat& c = RequireStringFormat(format);
  if (!c.Accepts(value, size, false))
    throw EStringFormat(Format("Input can not be convert to %s Format.", c.DisplayName().c_str()));
  return c.ToText(value, size);
}

std::string TextToBinary(const char* value, std::int64_t size, std::int32_t format) {
  if (value == nullptr || format == 0) return {};
  size = SizeUpToZero(value, size);
  if (size == 0) return {};
  const TStringFormat& c = RequireStringFormat(format);
  // The test of the text and its decoding in one go: the decoders test the
  // text as they read it.
  std::string out;
  if (!c.DecodeWholeText(value, static_cast<std::size_t>(size), out, true)) throw InvalidTextError(c);
  return out;
}

}  // namespace vexo

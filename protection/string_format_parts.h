// What the sources of the string formats share: the size rule of the
// conversions, the appender through which the decoders write, the tables an
// alphabet gives, and decoding a whole text with a decoder on the stack.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "string_format.h"

namespace vexo::detail {

// The size of a conversion's input: Size itself, or up to the first zero
// byte when it is negative; none for no data.
inline std::int64_t SizeUpToZero(const void* value, std::int64_t size) noexcept {
  if (value == nullptr) return 0;
  if (size >= 0) return size;
  return static_cast<std::int64_t>(std::strlen(static_cast<const char*>(value)));
}

// Appends up to Count bytes to Out through a raw pointer, then trims Out to
// what was written: the coders' inner loops write without per-byte checks.
class TAppender {
 public:
  TAppender(std::string& out, std::size_t count) : out_(out), start_(out.size()) {
    out_.resize(start_ + count);
    at_ = out_.data() + start_;
  }
  ~TAppender() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }
  TAppender(const TAppender&) = delete;
  TAppender& operator=(const TAppender&) = delete;
  void Put(std::uint8_t byte) noexcept { *at_++ = static_cast<char>(byte); }
  // For loops that write through a local pointer: the compiler must assume
  // that a store through the member pointer changes any member.
  char* At() const noexcept { return at_; }
  void MoveTo(char* at) noexcept { at_ = at; }
  void PutFirst(std::uint32_t group, int count) noexcept {
    for (int i = 0; i < count; ++i) Put(static_cast<std::uint8_t>(group >> (16 - 8 * i)));
  }

 private:
  std::string& out_;
  std::size_t start_;
  char* at_;
};

// The position of each character in Alphabet, -1 for one outside it; a
// character that stands twice has its first position.
inline TAlphabetTable PositionsOf(std::string_view alphabet) noexcept {
  TAlphabetTable table;
  table.fill(-1);
  for (std::size_t i = alphabet.size(); i-- > 0;) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

// The places table of an alphabet's first 64 characters.
constexpr TDigitPlaces PlacesOf(std::string_view alphabet) noexcept {
  TDigitPlaces places{};
  for (auto& place : places.Place)
    for (auto& entry : place) entry = TDigitPlaces::NotADigit;
  for (std::uint32_t v = 0; v < 64; ++v)
    for (int k = 0; k < 4; ++k) places.Place[k][static_cast<unsigned char>(alphabet[v])] = v << (18 - 6 * k);
  return places;
}

// Decodes a whole text with a decoder of its own on the stack, which the
// compiler sees through; the result tells whether the text was accepted.
template <class TDecoder, class TArgument>
bool DecodeOnStack(const TArgument& argument, const char* text, std::size_t size, std::string& out,
                   bool requireAccepted) {
  TDecoder decoder(argument);
  decoder.DecodeText(text, size, out, requireAccepted);
  return decoder.Accepted();
}

}  // namespace vexo::detail

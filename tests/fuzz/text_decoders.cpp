// text_decoders: a text in one of the six string formats, decoded whole and
// by the piece decoders as vexo-cli drives them, the format and the cut taken
// from the fuzz input, the text being the rest of it.
//
// The rules checked:
// - The whole-text conversion refuses exactly the texts that Accepts refuses
//   or whose decoding raises.
// - The two-pass decoder (Scan every piece, then Decode every piece, cut
//   anew) accepts what Accepts accepts, and gives the bytes of the whole.
// - The one-pass decoder (DecodeOnce every piece, FinishOnce) gives the
//   bytes of the whole, or fails for a text the whole refuses; a decoder
//   that says Refused part-way refuses at the end.
// - Any bytes, written as text of the format, decode back to themselves.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "protection/string_format.h"
#include "protection/support.h"

namespace vexo::fuzz {
namespace {

constexpr std::int32_t Formats[] = {1, 16, 1016, 4196, 21845, 22616};
constexpr std::size_t MaxText = 4096;
constexpr std::size_t MaxPieces = 24;

struct TDecoded {
  bool Refused = false;
  std::string Bytes;
};

template <class TDecode>
TDecoded Attempt(TDecode&& decode) {
  try {
    return {false, decode()};
  } catch (const EStringFormat&) {
    return {true, {}};
  }
}

// The text cut at the piece ends the input chose, the last piece the rest.
std::vector<std::string> Pieces(const std::string& text, const std::vector<std::size_t>& ends) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (const std::size_t end : ends) {
    const std::size_t to = std::min(std::max(end, at), text.size());
    pieces.push_back(text.substr(at, to - at));
    at = to;
  }
  pieces.push_back(text.substr(at));
  return pieces;
}

class TStringSink final : public TDecodedSink {
 public:
  void Append(const char* bytes, std::size_t size) override { bytes_.append(bytes, size); }
  void Cut(std::uint64_t size) override {
    VEXO_FUZZ_CHECK(size <= bytes_.size());
    bytes_.resize(static_cast<std::size_t>(size));
  }
  std::string bytes_;
};

void CheckTwoPasses(const TStringFormat& format, const std::vector<std::string>& pieces, bool accepts,
                    const TDecoded& whole) {
  const auto decoder = format.NewDecoder();
  for (const auto& piece : pieces) decoder->Scan(piece.data(), piece.size());
  VEXO_FUZZ_CHECK(decoder->Accepted() == accepts);
  if (!decoder->Accepted() || !decoder->Decodes()) {
    VEXO_FUZZ_CHECK(whole.Refused);
    return;
  }
  const TDecoded streamed = Attempt([&] {
    std::string out;
    for (const auto& piece : pieces) decoder->Decode(piece.data(), piece.size(), out);
    decoder->Finish(out);
    return out;
  });
  VEXO_FUZZ_CHECK(!streamed.Refused && !whole.Refused && streamed.Bytes == whole.Bytes);
}

void CheckOnePass(const TStringFormat& format, const std::vector<std::string>& pieces, const TDecoded& whole) {
  const auto decoder = format.NewDecoder();
  TStringSink sink;
  bool refusedEarly = false;
  const TDecoded streamed = Attempt([&] {
    for (const auto& piece : pieces) {
      decoder->DecodeOnce(piece.data(), piece.size(), sink);
      refusedEarly = refusedEarly || decoder->Refused();
    }
    decoder->FinishOnce(sink);
    return sink.bytes_;
  });
  const bool refused = streamed.Refused || !decoder->Accepted() || !decoder->Decodes();
  VEXO_FUZZ_CHECK(!refusedEarly || refused);
  VEXO_FUZZ_CHECK(refused == whole.Refused);
  if (!refused) VEXO_FUZZ_CHECK(streamed.Bytes == whole.Bytes);
}

void CheckRoundTrip(std::int32_t number, const std::string& data) {
  const std::string text = BinaryToText(data.data(), static_cast<std::int64_t>(data.size()), number);
  VEXO_FUZZ_CHECK(TextToBinary(text.data(), static_cast<std::int64_t>(text.size()), number) == data);
}

}  // namespace
}  // namespace vexo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexo;
  using namespace vexo::fuzz;
  static const bool ready = (InitSupport(), true);
  (void)ready;
  TFuzzInput input(data, size);
  const std::int32_t number = Formats[input.UpTo(std::size(Formats) - 1)];
  std::vector<std::size_t> ends(input.UpTo(MaxPieces));
  for (auto& end : ends) end = input.UpTo(MaxText);
  std::sort(ends.begin(), ends.end());
  const auto rest = input.Rest(MaxText);
  const std::string text(rest.begin(), rest.end());

  const TStringFormat& format = *FindStringFormat(number);
  const auto length = static_cast<std::int64_t>(text.size());
  const TDecoded whole = Attempt([&] { return TextToBinary(text.data(), length, number); });
  const bool accepts = text.empty() || format.Accepts(text.data(), length, true);
  if (!accepts) VEXO_FUZZ_CHECK(whole.Refused);
  const auto pieces = Pieces(text, ends);
  CheckTwoPasses(format, pieces, accepts, whole);
  CheckOnePass(format, pieces, whole);
  CheckRoundTrip(number, text);
  return 0;
}

// cipher_modes: one registered cipher class in one mode of operation, with a
// key, an optional initial vector, data and a cut of the data into pieces,
// all taken from the fuzz input. Each piece is one EncodeData or DecodeData
// call, continuing from the feedback register F that the call before left.
//
// The rules checked:
// - Writing modes (cmCTS, cmCBC, cmCFB, cmOFB, cmECB): decoding undoes
//   encoding, in one call and in pieces cut as the encoding was, and leaves
//   the F that encoding left.
// - Pieces give the output and F of one call: in cmCFB, cmOFB and cmCFBMAC
//   for any cut; in the block modes (cmCTS, cmCBC, cmECB, cmCTSMAC, cmCBCMAC)
//   when every piece but the last is a multiple of the block size. A piece
//   that is not ends with the tail rule (the partial block is coded with the
//   key stream E(F), which F then absorbs), and the next piece continues
//   from that F, so other cuts give other output.
// - cmECB never changes F.
// - MAC modes: the output is never written and the input is left as it is;
//   DecodeData is EncodeData; F is what the corresponding writing mode
//   (cmCTS, cmCBC, cmCFB) leaves for the same data and cut; in cmCTSMAC and
//   cmCBCMAC the bytes of a trailing partial block do not enter F.
// - A mode above 7 codes nothing and leaves F as it is.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/cipher_registry.h"
#include "ciphers/registrations.h"
#include "fuzz_input.h"
#include "hash/hash_registry.h"
#include "protection/support.h"

namespace vexo::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The 8-bit modes cost a block encryption per byte: short data keeps a run
// cheap, and a few hundred bytes already span dozens of blocks.
constexpr std::size_t MaxData = 384;
constexpr std::size_t MaxPieces = 12;

// The registered cipher classes, with the frameworks started once.
const std::vector<const TCipherClass*>& Classes() {
  static const std::vector<const TCipherClass*> classes = [] {
    InitSupport();
    InitHashFramework();
    InitCipherFramework();
    std::vector<const TCipherClass*> list;
    for (const auto& entry : CipherRegistry().Entries()) list.push_back(entry.Class);
    return list;
  }();
  return classes;
}

bool IsMacMode(std::uint8_t mode) { return mode >= cmCTSMAC && mode <= cmCFBMAC; }
bool AnyCutAgrees(std::uint8_t mode) { return mode == cmCFB || mode == cmOFB || mode == cmCFBMAC; }

// The mode that writes what a MAC mode only accumulates in F.
TCipherMode WritingModeOf(std::uint8_t mac) { return mac == cmCTSMAC ? cmCTS : mac == cmCBCMAC ? cmCBC : cmCFB; }

// Piece sizes that add up to Size: any byte counts, or whole blocks (the
// last piece takes the rest either way).
std::vector<std::size_t> Cut(TFuzzInput& in, std::size_t size, std::size_t blockSize, bool wholeBlocks) {
  std::vector<std::size_t> pieces;
  const std::size_t count = in.UpTo(MaxPieces);
  std::size_t done = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t b = in.Byte();
    const std::size_t n = std::min(size - done, wholeBlocks ? b % 8 * blockSize : b);
    pieces.push_back(n);
    done += n;
  }
  pieces.push_back(size - done);
  return pieces;
}

// Every non-empty piece but the last non-empty one is a multiple of the block
// size.
bool BlockAligned(const std::vector<std::size_t>& pieces, std::size_t blockSize) {
  std::size_t last = pieces.size();
  while (last > 0 && pieces[last - 1] == 0) --last;
  for (std::size_t i = 0; i + 1 < last; ++i)
    if (pieces[i] % blockSize != 0) return false;
  return true;
}

class TModeRun {
 public:
  TModeRun(TCipher& cipher, const std::vector<std::size_t>& pieces) : cipher_(cipher), pieces_(pieces) {}

  Bytes F() const { return Bytes(cipher_.Feedback(), cipher_.Feedback() + cipher_.BlockSize()); }
  Bytes V() const { return Bytes(cipher_.Vector(), cipher_.Vector() + cipher_.BlockSize()); }

  // One call from V, Source to Dest.
  void Whole(bool encode, const Bytes& source, Bytes& dest) {
    cipher_.Reset();
    Code(encode, source.data(), dest.data(), source.size());
  }

  // The pieces from V, one call each, Source to Dest (which may be Source).
  void Pieces(bool encode, const std::uint8_t* source, std::uint8_t* dest) {
    cipher_.Reset();
    std::size_t at = 0;
    for (std::size_t n : pieces_) {
      Code(encode, source + at, dest + at, n);
      at += n;
    }
  }

 private:
  void Code(bool encode, const std::uint8_t* source, std::uint8_t* dest, std::size_t size) {
    const auto n = static_cast<std::int64_t>(size);
    if (encode)
      cipher_.EncodeData(source, dest, n);
    else
      cipher_.DecodeData(source, dest, n);
  }

  TCipher& cipher_;
  const std::vector<std::size_t>& pieces_;
};

void CheckWritingMode(TCipher& cipher, const Bytes& data, const std::vector<std::size_t>& pieces, bool agrees) {
  TModeRun run(cipher, pieces);
  Bytes whole(data.size());
  run.Whole(true, data, whole);
  const Bytes wholeF = run.F();
  Bytes decoded(data.size());
  run.Whole(false, whole, decoded);
  VEXO_FUZZ_CHECK(decoded == data);
  VEXO_FUZZ_CHECK(run.F() == wholeF);

  Bytes inPlace = data;
  run.Pieces(true, inPlace.data(), inPlace.data());
  const Bytes piecesF = run.F();
  if (agrees) {
    VEXO_FUZZ_CHECK(inPlace == whole);
    VEXO_FUZZ_CHECK(piecesF == wholeF);
  }
  run.Pieces(false, inPlace.data(), inPlace.data());
  VEXO_FUZZ_CHECK(inPlace == data);
  VEXO_FUZZ_CHECK(run.F() == piecesF);

  if (cipher.Mode == cmECB) {
    VEXO_FUZZ_CHECK(wholeF == run.V());
    VEXO_FUZZ_CHECK(piecesF == run.V());
  }
}

void CheckMacMode(TCipher& cipher, const Bytes& data, const std::vector<std::size_t>& pieces, bool agrees) {
  const std::uint8_t mode = cipher.Mode;
  const Bytes untouched(data.size(), 0xEE);
  TModeRun run(cipher, pieces);
  Bytes input = data, output = untouched;
  run.Whole(true, input, output);
  const Bytes mac = run.F();
  VEXO_FUZZ_CHECK(input == data);
  VEXO_FUZZ_CHECK(output == untouched);
  run.Whole(false, input, output);
  VEXO_FUZZ_CHECK(run.F() == mac);
  VEXO_FUZZ_CHECK(output == untouched);

  run.Pieces(true, input.data(), output.data());
  const Bytes piecesMac = run.F();
  VEXO_FUZZ_CHECK(input == data);
  VEXO_FUZZ_CHECK(output == untouched);
  if (agrees) VEXO_FUZZ_CHECK(piecesMac == mac);
  run.Pieces(false, input.data(), output.data());
  VEXO_FUZZ_CHECK(run.F() == piecesMac);
  VEXO_FUZZ_CHECK(output == untouched);

  cipher.Mode = WritingModeOf(mode);
  Bytes written(data.size());
  run.Whole(true, data, written);
  VEXO_FUZZ_CHECK(run.F() == mac);
  run.Pieces(true, data.data(), written.data());
  VEXO_FUZZ_CHECK(run.F() == piecesMac);
  cipher.Mode = static_cast<TCipherMode>(mode);

  const auto bs = static_cast<std::size_t>(cipher.BlockSize());
  if (mode != cmCFBMAC && data.size() % bs != 0) {
    Bytes changedTail = data;
    for (std::size_t i = data.size() / bs * bs; i < data.size(); ++i) changedTail[i] ^= 0x5A;
    run.Whole(true, changedTail, output);
    VEXO_FUZZ_CHECK(run.F() == mac);
  }
}

void CheckNoSuchMode(TCipher& cipher, const Bytes& data, const std::vector<std::size_t>& pieces) {
  const Bytes untouched(data.size(), 0xEE);
  TModeRun run(cipher, pieces);
  for (bool encode : {true, false}) {
    Bytes output = untouched, inPlace = data;
    run.Whole(encode, data, output);
    VEXO_FUZZ_CHECK(output == untouched);
    VEXO_FUZZ_CHECK(run.F() == run.V());
    run.Pieces(encode, inPlace.data(), inPlace.data());
    VEXO_FUZZ_CHECK(inPlace == data);
    VEXO_FUZZ_CHECK(run.F() == run.V());
  }
}

}  // namespace
}  // namespace vexo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace vexo;
  using namespace vexo::fuzz;
  TFuzzInput in(bytes, size);
  const auto& classes = Classes();
  const TCipherClass& cls = *classes[in.UpTo(classes.size() - 1)];
  // Modes 0 to 7, and 8 for a value above 7.
  const std::uint8_t modeChoice = static_cast<std::uint8_t>(in.UpTo(8));
  const std::uint8_t flags = in.Byte();
  const auto bs = static_cast<std::size_t>(cls.BlockSize);
  // Keys past KeySize are cut to it by Init.
  const Bytes key = in.Bytes(in.UpTo(static_cast<std::size_t>(cls.KeySize) + 8));
  const Bytes iv = (flags & 1) != 0 ? in.Bytes(bs) : Bytes();
  const bool wholeBlocks = (flags & 2) != 0;
  const std::size_t dataSize = std::min(in.UpTo(MaxData), MaxData);
  const std::vector<std::size_t> pieces = Cut(in, dataSize, bs, wholeBlocks);
  Bytes data = in.Rest(dataSize);
  data.resize(dataSize, 0x3C);

  TRef<TCipher> cipher = cls.Create();
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()), iv.size() == bs ? iv.data() : nullptr);
  if (modeChoice > cmCFBMAC) {
    cipher->Mode = static_cast<TCipherMode>(cmCFBMAC + 1 + flags % 64);
    CheckNoSuchMode(*cipher, data, pieces);
    return 0;
  }
  cipher->Mode = static_cast<TCipherMode>(modeChoice);
  const bool agrees = AnyCutAgrees(modeChoice) || BlockAligned(pieces, bs);
  if (IsMacMode(modeChoice))
    CheckMacMode(*cipher, data, pieces, agrees);
  else
    CheckWritingMode(*cipher, data, pieces, agrees);
  return 0;
}

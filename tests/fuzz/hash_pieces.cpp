// hash_pieces: one registered hash or checksum class over data fed in one
// Feed call and in pieces, the class, the cut and the data taken from the
// fuzz input. Pieces may have sizes of 0 and below, which feed nothing. One
// object serves every pass, so each Start must return it to the initial
// state.
//
// The rules checked:
// - Any cut gives the digest of one call, except for the two classes whose
//   digest depends on the Feed split by design:
//   - THash_XOR32 takes the odd byte of each Feed alone, unrotated, at its
//     start. A cut agrees with one call when every non-empty piece after the
//     first is of even size: the first piece then has the parity of the
//     whole, and its odd byte is the one the single call takes.
//   - THash_Square takes the feed-forward of its compression from the
//     object's block buffer, whatever block it compresses. Blocks compressed
//     straight from the caller's memory see zeros while no partial block was
//     ever buffered, as in one call; so a cut agrees when every non-empty
//     piece but the last is a multiple of the 16-byte block.
//   For these two, the cut from the input is checked where it meets the rule
//   and run twice otherwise (the digest depends on nothing but data and cut),
//   and the cut brought into the rule's form must agree.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "fuzz_input.h"
#include "hash/hash.h"
#include "hash/hash_registry.h"
#include "protection/support.h"

namespace vexo::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sixteen blocks of the largest block hashes, and cheap enough for the
// byte-at-a-time ones (Sapphire II) to run thousands of times a second.
constexpr std::size_t MaxData = 2048;
constexpr std::size_t MaxPieces = 16;
constexpr std::int64_t SquareBlock = 16;

// The registered hash classes, with the framework started once.
const std::vector<const THashClass*>& Classes() {
  static const std::vector<const THashClass*> classes = [] {
    InitSupport();
    InitHashFramework();
    std::vector<const THashClass*> list;
    for (const auto& entry : HashRegistry().Entries()) list.push_back(entry.Class);
    return list;
  }();
  return classes;
}

enum class TSplitRule { Any, EvenAfterFirst, WholeBlocksBeforeLast };

TSplitRule RuleOf(const THashClass& cls) {
  if (cls.Name == "THash_XOR32") return TSplitRule::EvenAfterFirst;
  if (cls.Name == "THash_Square") return TSplitRule::WholeBlocksBeforeLast;
  return TSplitRule::Any;
}

// Feed sizes whose positive ones add up to Size; a byte from 0xF0 up is a
// size below 0. The last piece takes what the others left.
std::vector<std::int64_t> Cut(TFuzzInput& in, std::size_t size) {
  std::vector<std::int64_t> pieces;
  const std::size_t count = in.UpTo(MaxPieces);
  auto left = static_cast<std::int64_t>(size);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t b = in.Byte();
    const std::int64_t n = b >= 0xF0 ? 0xEF - b : std::min(b, left);
    pieces.push_back(n);
    if (n > 0) left -= n;
  }
  pieces.push_back(left);
  return pieces;
}

std::vector<std::int64_t> NonEmpty(const std::vector<std::int64_t>& pieces) {
  std::vector<std::int64_t> sizes;
  std::copy_if(pieces.begin(), pieces.end(), std::back_inserter(sizes), [](std::int64_t n) { return n > 0; });
  return sizes;
}

bool MeetsRule(TSplitRule rule, const std::vector<std::int64_t>& pieces) {
  const std::vector<std::int64_t> sizes = NonEmpty(pieces);
  switch (rule) {
    case TSplitRule::Any: return true;
    case TSplitRule::EvenAfterFirst:
      return std::all_of(sizes.begin() + (sizes.empty() ? 0 : 1), sizes.end(), [](std::int64_t n) { return n % 2 == 0; });
    case TSplitRule::WholeBlocksBeforeLast:
      return std::all_of(sizes.begin(), sizes.end() - (sizes.empty() ? 0 : 1),
                         [](std::int64_t n) { return n % SquareBlock == 0; });
  }
  return false;
}

// The cut brought into the rule's form: sizes rounded down to even ones or
// whole blocks where the rule asks it, the remainder moved to the last piece.
std::vector<std::int64_t> FitToRule(TSplitRule rule, const std::vector<std::int64_t>& pieces) {
  std::vector<std::int64_t> fitted = NonEmpty(pieces);
  std::int64_t moved = 0;
  for (std::size_t i = 0; i + 1 < fitted.size(); ++i) {
    const std::int64_t unit = rule == TSplitRule::WholeBlocksBeforeLast ? SquareBlock : (i > 0 ? 2 : 1);
    moved += fitted[i] % unit;
    fitted[i] -= fitted[i] % unit;
  }
  if (!fitted.empty()) fitted.back() += moved;
  // The last piece now holds an odd count only when the whole is odd; it
  // goes first then, where XOR-32 takes the odd byte.
  if (rule == TSplitRule::EvenAfterFirst && fitted.size() > 1 && fitted.back() % 2 != 0) {
    fitted.back() -= 1;
    fitted.front() += 1;
  }
  return fitted;
}

Bytes DigestOf(THash& hash, const Bytes& data, const std::vector<std::int64_t>& pieces) {
  hash.Start();
  std::size_t at = 0;
  for (std::int64_t n : pieces) {
    hash.Feed(data.data() + at, n);
    if (n > 0) at += static_cast<std::size_t>(n);
  }
  hash.Finish();
  return Bytes(hash.DigestBytes(), hash.DigestBytes() + hash.DigestSize());
}

}  // namespace
}  // namespace vexo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace vexo;
  using namespace vexo::fuzz;
  TFuzzInput in(bytes, size);
  const auto& classes = Classes();
  const THashClass& cls = *classes[in.UpTo(classes.size() - 1)];
  const std::size_t dataSize = std::min(in.UpTo(MaxData), MaxData);
  const std::vector<std::int64_t> pieces = Cut(in, dataSize);
  Bytes data = in.Rest(dataSize);
  data.resize(dataSize, 0xA5);

  TRef<THash> hash = cls.Create();
  const std::vector<std::int64_t> oneCall = {static_cast<std::int64_t>(dataSize)};
  const Bytes whole = DigestOf(*hash, data, oneCall);
  const TSplitRule rule = RuleOf(cls);
  const Bytes cut = DigestOf(*hash, data, pieces);
  if (MeetsRule(rule, pieces))
    VEXO_FUZZ_CHECK(cut == whole);
  else
    VEXO_FUZZ_CHECK(DigestOf(*hash, data, pieces) == cut);
  if (rule != TSplitRule::Any) {
    const std::vector<std::int64_t> fitted = FitToRule(rule, pieces);
    VEXO_FUZZ_CHECK(MeetsRule(rule, fitted));
    VEXO_FUZZ_CHECK(DigestOf(*hash, data, fitted) == whole);
  }
  return 0;
}

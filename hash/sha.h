// SHA as first published (1993, no rotation in the message schedule) and
// SHA-1: the MD4 machinery with a big-endian length field and big-endian
// digest words. Both share one compression and differ in the schedule only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ripemd.h"

namespace vexo {

// Expands a 64-byte block into the 80 schedule words of W, each new word
// rotated left by one bit when Rotate is true (SHA-1) and not (SHA).
using TShaScheduleProc = void (*)(std::uint32_t* w, const std::uint8_t* block, bool rotate);

// The schedule routine of THash_SHA and THash_SHA1, chosen by
// InitHashFramework. Its two implementations give identical results: they
// read the big-endian block words with the byte-swap instruction, or by
// exchange-rotate-exchange.
extern TShaScheduleProc ShaSchedule;
void ShaScheduleBSwap(std::uint32_t* w, const std::uint8_t* block, bool rotate) noexcept;
void ShaScheduleXRX(std::uint32_t* w, const std::uint8_t* block, bool rotate) noexcept;

// Compresses Count consecutive 64-byte blocks of SHA-1 (or SHA) into State.
using TSha1BlocksProc = void (*)(std::uint32_t* state, const std::uint8_t* data, std::size_t count);

// The block routines of SHA-1 and of SHA (1993), installed by UseShaRoute:
// the processor's SHA instructions where it has them, else the schedule
// routine and the 80 steps. Both give identical results. SHA's schedule has
// no rotation, which the instructions' second schedule step applies; its
// instruction routine forms the schedule with plain vector operations and
// feeds the same round instructions.
extern TSha1BlocksProc Sha1Blocks;
extern TSha1BlocksProc Sha0Blocks;
void Sha1BlocksPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept;
void Sha0BlocksPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept;
// Only to be called where ProcessorHasShaInstructions() is true.
void Sha1BlocksWithShaInstructions(std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept;
void Sha0BlocksWithShaInstructions(std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept;
// The SHA instructions and the SSSE3 and SSE4.1 their routines also use, as
// ProcessorFeatures() found them.
bool ProcessorHasShaInstructions() noexcept;

// The two routes of SHA and SHA-1, which install both block routines and the
// matching finish. ShaRoute names the route in use: Portable until
// InitHashFramework chooses by the processor's features. Instructions only
// where ProcessorHasShaInstructions().
enum class TShaRoute : std::uint8_t { Portable, Instructions };
extern TShaRoute ShaRoute;
void UseShaRoute(TShaRoute route) noexcept;

// The padding and the last compression(s) with the SHA instructions, formed
// in registers: Filled (< 64) buffered bytes at Block, the marker, zeros and
// the big-endian Bits, leaving the big-endian digest words in State.
// Rotate: SHA-1, else SHA. Only where the instruction routines are in use;
// on other processors it is not defined.
void ShaFinalWithShaInstructions(std::uint32_t* state, const std::uint8_t* block, std::size_t filled,
                                 std::uint64_t bits, bool rotate) noexcept;

// Derives from THash_RipeMD160 for its digest size of 20 only.
class THash_SHA : public THashFrame<THash_SHA, THash_RipeMD160> {
 public:
  static const std::uint8_t KnownAnswerVector[20];
  static constexpr THashTraits Traits{.Name = "THash_SHA", .DigestSize = 20, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  // Pads with the big-endian bit length and turns the state words into the
  // big-endian digest, in place.
  void Finish() override;
  void Transform(const std::uint8_t* block) override;

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
  void CopyState(const THash& source) override;

  // False: the 1993 schedule. Only THash_SHA1::Start sets it.
  bool UseRotation = false;
};

class THash_SHA1 : public THashFrame<THash_SHA1, THash_SHA> {
 public:
  static const std::uint8_t KnownAnswerVector[20];
  static constexpr THashTraits Traits{.Name = "THash_SHA1", .DigestSize = 20, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  void Start() override;
};

}  // namespace vexo

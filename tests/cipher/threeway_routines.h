// The 3-Way tests' byte order and the multi-block routines they install in
// turn.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cipher_test_util.h"
#include "ciphers/threeway.h"
#include "protection/bytes.h"
#include "protection/cpu_features.h"

namespace vexo {
namespace {

inline const TCipherClass& ThreeWay() { return TCipher_3Way::StaticClass(); }

// The class's words are little-endian, the published ones and Crypto++'s
// big-endian: the bytes of every 32-bit word are reversed.
inline Bytes SwapWords(Bytes bytes) {
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) StoreLE32(&bytes[at], LoadBE32(&bytes[at]));
  return bytes;
}

// Installs a multi-block routine for the life of the object.
class TBlocksRoutine {
 public:
  explicit TBlocksRoutine(TThreeWayBlocksProc routine) : saved_(ThreeWayCodeBlocks) { ThreeWayCodeBlocks = routine; }
  ~TBlocksRoutine() { ThreeWayCodeBlocks = saved_; }
  TBlocksRoutine(const TBlocksRoutine&) = delete;
  TBlocksRoutine& operator=(const TBlocksRoutine&) = delete;

 private:
  TThreeWayBlocksProc saved_;
};

// The portable routine always; the AVX2 one where this processor has it.
inline std::vector<std::pair<std::string, TThreeWayBlocksProc>> BlockRoutines() {
  std::vector<std::pair<std::string, TThreeWayBlocksProc>> routines = {{"portable", &ThreeWayCodeBlocksPortable}};
  if (ProcessorFeatures().Avx2) routines.emplace_back("AVX2", &ThreeWayCodeBlocksAvx2);
  return routines;
}

// The AVX2 routine codes eight blocks a pass and pads a shorter rest: for
// every count up to three passes and a rest, both directions, at an odd
// address, it gives the portable routine's bytes, the bytes around the
// blocks included.
}  // namespace
}  // namespace vexo

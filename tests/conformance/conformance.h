// What the conformance suites share: the classes they walk, the published
// vectors by class and seeded random bytes.
//
// The suites are parameterised by class. The lists are taken from the
// registries, so the frameworks are started (main.cpp) before GoogleTest
// builds its tests, and a class that registers is tested without a line of
// new test code.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/cipher.h"
#include "hash/hash.h"
#include "support/hex.h"
#include "support/vector_file.h"

namespace vexo::testing {

struct TCipherCase {
  const TCipherClass* Class;
};
struct THashCase {
  const THashClass* Class;
};

// Failure messages and ctest's list name the class, not the pointer.
inline void PrintTo(const TCipherCase& c, std::ostream* os) { *os << c.Class->Name; }
inline void PrintTo(const THashCase& c, std::ostream* os) { *os << c.Class->Name; }

// The registered cipher classes in registration order, then the test cipher
// at each of its block sizes.
std::vector<TCipherCase> CipherCases();
// The registered hash and checksum classes in registration order.
std::vector<THashCase> HashCases();

// The data files under tests/data/, read once.
const std::vector<TVectorFile>& VectorFiles();
// The vectors of every file whose Class is ClassName and whose records
// apply to the class as they stand (no Form).
std::vector<const TVectorRecord*> VectorsOf(std::string_view className);

// Seeded, so a failure repeats; each test seeds its own generator.
inline Bytes RandomBytes(std::mt19937& random, std::size_t size) {
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

}  // namespace vexo::testing

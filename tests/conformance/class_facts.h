// One table of the facts of every registered cipher and hash class: its
// sizes, its known answer and, for a cipher, how it pads a short key. The
// conformance suites check each class against its row; the per-class tests
// keep only what is particular to a class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "cipher/cipher.h"
#include "hash/hash.h"
#include "support/hex.h"

namespace vexo::testing {

// How Init makes a key shorter than KeySize full.
enum class TKeyPadding {
  Zeros,              // zero bytes up to KeySize
  Cycled,             // the key over and over: a key repeated codes as the key
  NextTwofishLength,  // zero bytes up to 16, 24 or 32 bytes
  NextSaferLength,    // zero bytes up to 8 or 16 bytes
  OwnRule,            // a rule of the class's own, tested in its own file
};

struct TCipherFacts {
  std::string_view Name;
  std::int32_t BlockSize, KeySize, UserSize;
  std::string_view KnownAnswer;  // hexadecimal, 32 bytes
  TKeyPadding Padding;
};

struct THashFacts {
  std::string_view Name;
  std::int32_t DigestSize, BlockSize;
  std::string_view KnownAnswer;  // hexadecimal, DigestSize bytes
};

// Failure messages and ctest's list name the class.
inline void PrintTo(const TCipherFacts& f, std::ostream* os) { *os << f.Name; }
inline void PrintTo(const THashFacts& f, std::ostream* os) { *os << f.Name; }

const std::vector<TCipherFacts>& CipherFacts();
const std::vector<THashFacts>& HashFacts();

// The row of a class; nullptr for a class without one (the test cipher).
const TCipherFacts* FactsOf(const TCipherClass& cls);
const THashFacts* FactsOf(const THashClass& cls);

// A key of fewer than KeySize bytes as Padding makes it full: the key that
// codes as Key does. OwnRule gives Key unchanged.
Bytes PaddedKey(TKeyPadding padding, const Bytes& key, std::size_t keySize);

}  // namespace vexo::testing

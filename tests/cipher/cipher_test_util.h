// Helpers of the cipher tests: sizes and registers in hexadecimal, and
// ciphers keyed the way the known-answer vectors are.
#pragma once

#include <cstdint>
#include <string>

#include "cipher/cipher.h"
#include "ciphers/blowfish.h"
#include "protection/support.h"
#include "support/hex.h"

namespace vexo::testing {

inline std::int64_t SizeOf(const Bytes& bytes) { return static_cast<std::int64_t>(bytes.size()); }

inline std::string VectorHex(const TCipher& c) { return Hex(c.Vector(), c.BlockSize()); }
inline std::string FeedbackHex(const TCipher& c) { return Hex(c.Feedback(), c.BlockSize()); }
inline std::string BufferHex(const TCipher& c) { return Hex(c.Buffer(), c.BlockSize()); }

// A cipher keyed by Init with the ASCII bytes of its class name and no
// initial vector, as for the known-answer vectors.
inline TRef<TCipher> KeyedByClassName(const TCipherClass& cls, TCipherMode mode = cmCTS) {
  TRef<TCipher> cipher = cls.Create();
  cipher->Mode = mode;
  cipher->Init(cls.Name.data(), static_cast<std::int32_t>(cls.Name.size()));
  return cipher;
}

inline Bytes TestPatternBytes(std::size_t count = TestPattern.size()) {
  return Bytes(TestPattern.begin(), TestPattern.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace vexo::testing

// Helpers of the cipher tests: sizes and registers in hexadecimal, ciphers
// keyed the way the known-answer vectors are, and the checks that several
// ciphers' tests share (known answer, class context, vector files, key
// padding).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/cipher.h"
#include "ciphers/blowfish.h"
#include "protection/support.h"
#include "support/hex.h"
#include "support/vector_file.h"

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

// A new cipher of Cls in Mode, keyed by Init with Key and no initial vector.
inline TRef<TCipher> Keyed(const TCipherClass& cls, const Bytes& key, TCipherMode mode = cmECB) {
  TRef<TCipher> cipher = cls.Create();
  cipher->Mode = mode;
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  return cipher;
}

// Data encoded (or decoded) by one call from the cipher's present state.
inline std::string Encoded(TCipher& cipher, Bytes data) {
  cipher.EncodeData(data.data(), data.data(), SizeOf(data));
  return Hex(data);
}
inline std::string Decoded(TCipher& cipher, Bytes data) {
  cipher.DecodeData(data.data(), data.data(), SizeOf(data));
  return Hex(data);
}

// Data encoded in cmECB by a new cipher of Cls keyed with Key.
inline std::string EcbOf(const TCipherClass& cls, const Bytes& key, const Bytes& data) {
  return Encoded(*Keyed(cls, key), data);
}

// One byte string made into another: a key or block from one byte order to
// another, a key padded.
using TByteMap = std::function<Bytes(const Bytes&)>;

inline Bytes Same(const Bytes& b) { return b; }

inline Bytes Reversed(Bytes b) {
  std::reverse(b.begin(), b.end());
  return b;
}

inline Bytes Prefix(const Bytes& bytes, std::size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// The key zero-padded to Size bytes, as our ciphers extend short keys.
inline Bytes ZeroPadded(const Bytes& key, std::size_t size) {
  Bytes out(size, 0);
  std::copy(key.begin(), key.end(), out.begin());
  return out;
}
inline TByteMap ZeroPaddedTo(std::size_t size) {
  return [size](const Bytes& key) { return ZeroPadded(key, size); };
}

// 0, 1, ..., Count - 1.
inline std::vector<std::size_t> LengthsBelow(std::size_t count) {
  std::vector<std::size_t> lengths(count);
  for (std::size_t n = 0; n < count; ++n) lengths[n] = n;
  return lengths;
}

// The known answer: the first 32 bytes of the test pattern encoded by a
// cipher keyed with its class name, in cmCTS, are Expected and the class's
// KnownAnswer.
inline void ExpectKnownAnswer(const TCipherClass& cls, std::string_view expected) {
  auto cipher = KeyedByClassName(cls);
  Bytes out(32);
  cipher->EncodeData(TestPattern.data(), out.data(), 32);
  EXPECT_EQ(Hex(out), expected);
  EXPECT_EQ(Hex(out), Hex(cls.KnownAnswer, 32));
}

struct TClassContext {
  std::string_view Name;
  std::int32_t BlockSize, MaxKeySize, UserSize;
};

inline void ExpectContext(const TCipherClass& cls, const TClassContext& context) {
  EXPECT_EQ(cls.Name, context.Name);
  EXPECT_EQ(cls.BlockSize, context.BlockSize);
  EXPECT_EQ(cls.MaxKeySize(), context.MaxKeySize);
  EXPECT_EQ(cls.UserSize, context.UserSize);
}

// The records of the vector file FileName (whose Class is Cls), each one
// block in cmECB under its Key: Plain encodes to Cipher and decodes back.
// KeyOf maps a published key to the class's; BlockOf maps a block from the
// published byte order to the class's and back.
inline void ExpectReproducesVectorFile(const TCipherClass& cls, const std::string& fileName,
                                       const TByteMap& keyOf = Same, const TByteMap& blockOf = Same) {
  const TVectorFile file = ReadClassVectorFile(fileName);
  ASSERT_EQ(file.Class, cls.Name);
  ASSERT_FALSE(file.Vectors.empty());
  for (const TVectorRecord& v : file.Vectors) {
    SCOPED_TRACE("record at line " + std::to_string(v.Line));
    auto cipher = Keyed(cls, keyOf(FromHex(v["Key"])));
    Bytes block = blockOf(FromHex(v["Plain"]));
    ASSERT_EQ(SizeOf(block), cls.BlockSize);
    cipher->EncodeData(block.data(), block.data(), SizeOf(block));
    EXPECT_EQ(Hex(blockOf(block)), v["Cipher"]);
    cipher->DecodeData(block.data(), block.data(), SizeOf(block));
    EXPECT_EQ(Hex(blockOf(block)), v["Plain"]);
  }
}

// Plain encoded by one call in Mode under Key, then after Reset decoded by
// one call: the text differs, and comes back.
inline void ExpectDecodesWhatItEncodes(const TCipherClass& cls, const Bytes& key, TCipherMode mode,
                                       const Bytes& plain) {
  SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)));
  auto cipher = Keyed(cls, key, mode);
  Bytes data = plain;
  cipher->EncodeData(data.data(), data.data(), SizeOf(data));
  EXPECT_NE(data, plain);
  cipher->Reset();
  cipher->DecodeData(data.data(), data.data(), SizeOf(data));
  EXPECT_EQ(data, plain);
}

// Each prefix of Key of the given Lengths encodes Plain (cmECB) as that
// prefix made full by Pad does.
inline void ExpectShortKeysCodeAsPadded(const TCipherClass& cls, const Bytes& plain, const Bytes& key,
                                        const std::vector<std::size_t>& lengths, const TByteMap& pad) {
  for (std::size_t length : lengths) {
    SCOPED_TRACE(length);
    const Bytes prefix = Prefix(key, length);
    EXPECT_EQ(EcbOf(cls, prefix, plain), EcbOf(cls, pad(prefix), plain));
  }
}

// A key longer than Size bytes encodes Plain (cmECB) as its first Size bytes.
inline void ExpectLongKeysAreCut(const TCipherClass& cls, const Bytes& plain, const Bytes& longKey,
                                 std::size_t size) {
  EXPECT_EQ(EcbOf(cls, longKey, plain), EcbOf(cls, Prefix(longKey, size), plain));
}

}  // namespace vexo::testing

namespace vexo {

// The names every cipher test uses, without the namespace.
using testing::Bytes;
using testing::FromHex;
using testing::Hex;
using testing::SizeOf;

}  // namespace vexo

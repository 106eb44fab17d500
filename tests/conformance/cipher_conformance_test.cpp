// Every cipher class the registry holds, and the test cipher at four block
// sizes, against the rules all ciphers share: the known answer recomputed by
// its procedure, the published vectors of its data file, the eight modes in
// both directions at lengths around the block size and the chunk size, the
// grouped and chained hooks, the wipe and the key sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "cipher/cipher.h"
#include "conformance.h"
#include "protection/support.h"

namespace vexo::testing {
namespace {

constexpr TCipherMode AllModes[] = {cmCTS, cmCBC, cmCFB, cmOFB, cmECB, cmCTSMAC, cmCBCMAC, cmCFBMAC};

bool IsMacMode(TCipherMode mode) { return mode >= cmCTSMAC; }

// The mode that writes what a MAC mode only accumulates in F.
TCipherMode WritingModeOf(TCipherMode mac) { return mac == cmCTSMAC ? cmCTS : mac == cmCBCMAC ? cmCBC : cmCFB; }

// Modes in which any split of the data gives the result of one call; in the
// others only splits after whole blocks do.
bool AnySplitAgrees(TCipherMode mode) { return mode == cmCFB || mode == cmOFB || mode == cmCFBMAC; }

const char* ModeName(TCipherMode mode) {
  static const char* const names[] = {"cmCTS", "cmCBC", "cmCFB", "cmOFB", "cmECB", "cmCTSMAC", "cmCBCMAC", "cmCFBMAC"};
  return names[mode];
}

class CipherConformance : public ::testing::TestWithParam<TCipherCase> {
 protected:
  const TCipherClass& Class() const { return *GetParam().Class; }
  std::size_t BS() const { return static_cast<std::size_t>(Class().BlockSize); }

  // The lengths every mode is run at: empty, around one block, around the
  // 4096-byte chunk, and several chunks.
  std::vector<std::size_t> Lengths() const {
    const std::set<std::size_t> lengths = {0, 1, BS() - 1, BS(), BS() + 1, 4095, 4096, 4097, 10000};
    return {lengths.begin(), lengths.end()};
  }

  // A fresh instance under the suite's key (a full-length random key).
  TRef<TCipher> Keyed(TCipherMode mode = cmCTS) const {
    TRef<TCipher> cipher = Class().Create();
    cipher->Mode = mode;
    cipher->Init(key_.data(), static_cast<std::int32_t>(key_.size()));
    return cipher;
  }

  Bytes Feedback(const TCipher& c) const { return Bytes(c.Feedback(), c.Feedback() + BS()); }

  // Cuts Size bytes into random pieces: any length, or whole blocks only
  // (the last piece takes the rest).
  std::vector<std::size_t> Pieces(std::size_t size, bool wholeBlocks) {
    std::vector<std::size_t> pieces;
    std::uniform_int_distribution<std::size_t> blocks(0, 5);
    std::uniform_int_distribution<std::size_t> bytes(0, 3 * BS() + 7);
    for (std::size_t done = 0; done < size;) {
      const std::size_t n = std::min(size - done, wholeBlocks ? blocks(random_) * BS() : bytes(random_));
      pieces.push_back(n);
      done += n;
    }
    return pieces;
  }

  std::mt19937 random_{20240611};
  const Bytes key_ = RandomBytes(random_, static_cast<std::size_t>(std::max(Class().KeySize, 1)));
};

INSTANTIATE_TEST_SUITE_P(Classes, CipherConformance, ::testing::ValuesIn(CipherCases()),
                         [](const auto& test) { return std::string(test.param.Class->Name); });

// New instance, cmCTS, Init with the class name (cut to KeySize by Init) and
// no initial vector, then the 32 bytes of the test pattern.
TEST_P(CipherConformance, ReproducesItsKnownAnswer) {
  ASSERT_NE(Class().KnownAnswer, nullptr);
  TRef<TCipher> cipher = Class().Create();
  cipher->Mode = cmCTS;
  cipher->Init(Class().Name.data(), static_cast<std::int32_t>(Class().Name.size()));
  Bytes out(TestPattern.size());
  cipher->EncodeData(TestPattern.data(), out.data(), static_cast<std::int64_t>(out.size()));
  EXPECT_EQ(Hex(out), Hex(Class().KnownAnswer, 32));
}

// Key, Plain and Cipher of each record, whole blocks coded in cmECB.
TEST_P(CipherConformance, ReproducesItsPublishedVectors) {
  const auto vectors = VectorsOf(Class().Name);
  if (vectors.empty()) GTEST_SKIP() << "no published vectors for " << Class().Name;
  for (const TVectorRecord* v : vectors) {
    SCOPED_TRACE("record at line " + std::to_string(v->Line));
    const Bytes key = FromHex((*v)["Key"]);
    const Bytes plain = FromHex((*v)["Plain"]);
    const Bytes expected = FromHex((*v)["Cipher"]);
    ASSERT_EQ(plain.size() % BS(), 0u);
    ASSERT_EQ(plain.size(), expected.size());
    TRef<TCipher> cipher = Class().Create();
    cipher->Mode = cmECB;
    cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
    Bytes data = plain;
    cipher->EncodeData(data.data(), data.data(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(Hex(data), Hex(expected));
    cipher->DecodeData(data.data(), data.data(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(Hex(data), Hex(plain));
  }
}

// Encoding then decoding restores the data in every writing mode, with
// separate and with the same buffers, which give the same output. The MAC
// modes never write the output, leave the input as it is, and leave in F
// what encoding and decoding alike, and the corresponding writing mode,
// leave there.
TEST_P(CipherConformance, EveryModeRestoresWhatItEncodes) {
  for (TCipherMode mode : AllModes) {
    TRef<TCipher> cipher = Keyed(mode);
    for (std::size_t length : Lengths()) {
      SCOPED_TRACE(std::string(ModeName(mode)) + ", " + std::to_string(length) + " bytes");
      const Bytes plain = RandomBytes(random_, length);
      const auto size = static_cast<std::int64_t>(length);
      cipher->Reset();
      if (IsMacMode(mode)) {
        Bytes input = plain, output(length, 0xEE);
        cipher->EncodeData(input.data(), output.data(), size);
        const Bytes mac = Feedback(*cipher);
        EXPECT_EQ(input, plain);
        EXPECT_EQ(output, Bytes(length, 0xEE));
        cipher->Reset();
        cipher->DecodeData(input.data(), output.data(), size);
        EXPECT_EQ(Feedback(*cipher), mac);
        EXPECT_EQ(output, Bytes(length, 0xEE));
        TRef<TCipher> writer = Keyed(WritingModeOf(mode));
        writer->EncodeData(input.data(), output.data(), size);
        EXPECT_EQ(Feedback(*writer), mac);
        if (length > 0) {
          EXPECT_NE(mac, Bytes(cipher->Vector(), cipher->Vector() + BS()));
        }
        continue;
      }
      Bytes separate(length);
      cipher->EncodeData(plain.data(), separate.data(), size);
      const Bytes after = Feedback(*cipher);
      if (length >= 4) {
        EXPECT_NE(separate, plain);
      }
      cipher->Reset();
      Bytes same = plain;
      cipher->EncodeData(same.data(), same.data(), size);
      EXPECT_EQ(same, separate);
      EXPECT_EQ(Feedback(*cipher), after);

      cipher->Reset();
      Bytes decoded(length);
      cipher->DecodeData(separate.data(), decoded.data(), size);
      EXPECT_EQ(decoded, plain);
      EXPECT_EQ(Feedback(*cipher), after);
      cipher->Reset();
      cipher->DecodeData(same.data(), same.data(), size);
      EXPECT_EQ(same, plain);
    }
  }
}

// Where the modes promise that the split does not matter (any split for the
// byte modes, splits after whole blocks for the block modes), random pieces
// give the output and F of one call in both directions. Any other split still
// decodes back when decoding is cut the same way.
TEST_P(CipherConformance, PiecesAgreeWithOneCallWhereTheModeSaysSo) {
  for (TCipherMode mode : AllModes) {
    for (std::size_t length : {std::size_t{4097}, std::size_t{10000}}) {
      SCOPED_TRACE(std::string(ModeName(mode)) + ", " + std::to_string(length) + " bytes");
      const Bytes plain = RandomBytes(random_, length);
      TRef<TCipher> whole = Keyed(mode);
      Bytes expected(length);
      whole->EncodeData(plain.data(), expected.data(), static_cast<std::int64_t>(length));
      if (IsMacMode(mode)) expected = plain;

      const auto run = [&](const std::vector<std::size_t>& pieces, bool encode, const Bytes& input) {
        TRef<TCipher> cipher = Keyed(mode);
        Bytes output = IsMacMode(mode) ? input : Bytes(length);
        std::size_t at = 0;
        for (std::size_t n : pieces) {
          const auto size = static_cast<std::int64_t>(n);
          if (encode)
            cipher->EncodeData(input.data() + at, output.data() + at, size);
          else
            cipher->DecodeData(input.data() + at, output.data() + at, size);
          at += n;
        }
        return std::make_pair(output, Feedback(*cipher));
      };

      const std::vector<std::size_t> agreeing = Pieces(length, !AnySplitAgrees(mode));
      const auto [encoded, encodedF] = run(agreeing, true, plain);
      EXPECT_EQ(encoded, expected);
      EXPECT_EQ(encodedF, Feedback(*whole));
      const auto [decoded, decodedF] = run(agreeing, false, encoded);
      if (!IsMacMode(mode)) {
        EXPECT_EQ(decoded, plain);
      }
      EXPECT_EQ(decodedF, Feedback(*whole));

      const std::vector<std::size_t> any = Pieces(length, false);
      const auto [anyEncoded, anyF] = run(any, true, plain);
      const auto [anyDecoded, anyDecodedF] = run(any, false, anyEncoded);
      EXPECT_EQ(anyDecoded, plain);
      EXPECT_EQ(anyDecodedF, anyF);
    }
  }
}

// A coding run through ProcessBuffer starts and ends at the initial vector,
// so encoding and decoding runs on one object restore the buffer.
TEST_P(CipherConformance, ProcessBufferRunsRestoreTheBuffer) {
  for (TCipherMode mode : {cmCTS, cmCBC, cmCFB, cmOFB, cmECB}) {
    SCOPED_TRACE(ModeName(mode));
    TRef<TCipher> cipher = Keyed(mode);
    const Bytes plain = RandomBytes(random_, 5000);
    Bytes data = plain;
    cipher->ProcessBuffer(data.data(), static_cast<std::int64_t>(data.size()), actEncode);
    EXPECT_NE(data, plain);
    cipher->ProcessBuffer(data.data(), static_cast<std::int64_t>(data.size()), actDecode);
    EXPECT_EQ(data, plain);
  }
}

// The grouped hooks are Count calls of EncodeBlock or DecodeBlock, also
// across the modes' group size and unaligned, and DecodeBlock undoes
// EncodeBlock.
TEST_P(CipherConformance, GroupedHooksAreSingleBlocksOneByOne) {
  TRef<TCipher> cipher = Keyed();
  const std::size_t group = static_cast<std::size_t>(TCipher::MaxBlockSize) / BS();
  for (std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{9}, group - 1,
                            group, group + 1, 3 * group + 2}) {
    SCOPED_TRACE(std::to_string(count) + " blocks");
    const Bytes data = RandomBytes(random_, count * BS() + 1);
    const auto blocks = static_cast<std::int64_t>(count);
    // A cipher with running state (SCOP) starts each run from the same state.
    const auto oneByOne = [&](Bytes& bytes, bool encode) {
      cipher->Reset();
      for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* block = bytes.data() + 1 + i * BS();
        encode ? cipher->EncodeBlock(block) : cipher->DecodeBlock(block);
      }
    };
    Bytes grouped = data, single = data;
    cipher->Reset();
    cipher->EncodeBlocks(grouped.data() + 1, blocks);
    oneByOne(single, true);
    EXPECT_EQ(grouped, single) << "EncodeBlocks";

    grouped = data;
    single = data;
    cipher->Reset();
    cipher->DecodeBlocks(grouped.data() + 1, blocks);
    oneByOne(single, false);
    EXPECT_EQ(grouped, single) << "DecodeBlocks";
    oneByOne(single, true);
    EXPECT_EQ(single, data);
  }
}

// The chained encoding follows the block-at-a-time rule: C := E(P xor F),
// then F := C xor F (cmCTS) or F := C (cmCBC), to separate or the same
// buffers, and leaves the last F in the caller's register.
TEST_P(CipherConformance, EncodeChainFollowsTheBlockAtATimeRule) {
  TRef<TCipher> cipher = Keyed();
  for (bool doubleFeedback : {true, false}) {
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{70}}) {
      SCOPED_TRACE(std::string(doubleFeedback ? "double" : "single") + " feedback, " + std::to_string(count));
      const Bytes plain = RandomBytes(random_, count * BS());
      const Bytes start = RandomBytes(random_, BS());
      Bytes expected = plain, expectedF = start;
      cipher->Reset();
      for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* block = expected.data() + i * BS();
        XORBuffers(block, expectedF.data(), BS(), block);
        cipher->EncodeBlock(block);
        if (doubleFeedback)
          XORBuffers(block, expectedF.data(), BS(), expectedF.data());
        else
          std::copy(block, block + BS(), expectedF.begin());
      }
      Bytes separate(plain.size()), f = start;
      cipher->Reset();
      cipher->EncodeChain(plain.data(), separate.data(), static_cast<std::int64_t>(count), f.data(), doubleFeedback);
      EXPECT_EQ(separate, expected);
      EXPECT_EQ(f, expectedF);
      Bytes same = plain;
      f = start;
      cipher->Reset();
      cipher->EncodeChain(same.data(), same.data(), static_cast<std::int64_t>(count), f.data(), doubleFeedback);
      EXPECT_EQ(same, expected);
      EXPECT_EQ(f, expectedF);
    }
  }
}

// The chained decoding follows the block-at-a-time rule: P := D(C) xor F,
// then F := C xor F (cmCTS) or F := C (cmCBC), in place, and leaves the last
// F in the caller's register; counts on both sides of the ciphers' groups.
TEST_P(CipherConformance, DecodeChainFollowsTheBlockAtATimeRule) {
  TRef<TCipher> cipher = Keyed();
  for (bool doubleFeedback : {true, false}) {
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{9},
                              std::size_t{70}}) {
      SCOPED_TRACE(std::string(doubleFeedback ? "double" : "single") + " feedback, " + std::to_string(count));
      const Bytes coded = RandomBytes(random_, count * BS());
      const Bytes start = RandomBytes(random_, BS());
      Bytes expected = coded, expectedF = start;
      cipher->Reset();
      for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* block = expected.data() + i * BS();
        const Bytes c(block, block + BS());
        cipher->DecodeBlock(block);
        XORBuffers(block, expectedF.data(), BS(), block);
        if (doubleFeedback)
          XORBuffers(c.data(), expectedF.data(), BS(), expectedF.data());
        else
          expectedF = c;
      }
      Bytes data = coded, f = start;
      cipher->Reset();
      cipher->DecodeChain(data.data(), static_cast<std::int64_t>(count), f.data(), doubleFeedback);
      EXPECT_EQ(data, expected);
      EXPECT_EQ(f, expectedF);
    }
  }
}

// A clone taken in the middle of a run, after a piece that ends in a tail
// (so the scratch block holds a key-stream block), in every mode and with a
// key-setup hash class of its own: it holds the vector, the register, the
// scratch block, the key-schedule area (running state included), the flags,
// the mode and the hash class, and no Next; it then codes on in both
// directions, and after Reset, as the original does.
TEST_P(CipherConformance, ACloneCodesAsItsOriginalMidStream) {
  const THashClass& hashClass = *HashCases().back().Class;
  for (TCipherMode mode : AllModes) {
    SCOPED_TRACE(ModeName(mode));
    TRef<TCipher> original = Keyed(mode);
    original->SetHashClass(&hashClass);
    Bytes first = RandomBytes(random_, 3 * BS() + 5);
    original->EncodeData(first.data(), first.data(), static_cast<std::int64_t>(first.size()));
    TRef<TCipher> copy = original->Clone();
    const TCipher& a = *original;
    const TCipher& b = *copy;
    EXPECT_EQ(&b.ClassType(), &a.ClassType());
    EXPECT_EQ(b.Next(), nullptr);
    EXPECT_EQ(b.Mode, a.Mode);
    EXPECT_EQ(b.Flags(), a.Flags());
    EXPECT_EQ(b.HashClass(), &hashClass);
    EXPECT_EQ(Bytes(b.Vector(), b.Vector() + BS()), Bytes(a.Vector(), a.Vector() + BS()));
    EXPECT_EQ(Feedback(b), Feedback(a));
    EXPECT_EQ(Bytes(b.Buffer(), b.Buffer() + BS()), Bytes(a.Buffer(), a.Buffer() + BS()));
    ASSERT_EQ(b.UserSize(), a.UserSize());
    EXPECT_TRUE(std::equal(a.UserArea(), a.UserArea() + a.UserSize(), b.UserArea()));
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "mid-stream" : "after Reset");
      const Bytes data = RandomBytes(random_, 2 * BS() + 3);
      for (bool encode : {true, false}) {
        Bytes x = data, y = data;
        const auto size = static_cast<std::int64_t>(data.size());
        encode ? original->EncodeData(x.data(), x.data(), size) : original->DecodeData(x.data(), x.data(), size);
        encode ? copy->EncodeData(y.data(), y.data(), size) : copy->DecodeData(y.data(), y.data(), size);
        EXPECT_EQ(y, x) << (encode ? "encoding" : "decoding");
        EXPECT_EQ(Feedback(b), Feedback(a));
        EXPECT_EQ(Bytes(b.Buffer(), b.Buffer() + BS()), Bytes(a.Buffer(), a.Buffer() + BS()));
      }
      original->Reset();
      copy->Reset();
    }
  }
}

// After Wipe no byte of the key or of the coding state is left: vector and
// feedback all ones, scratch block and key-schedule area zero, and the
// cipher refuses to code until it is keyed again.
TEST_P(CipherConformance, WipeLeavesNoKeyByte) {
  TRef<TCipher> cipher = Keyed();
  Bytes data = RandomBytes(random_, 100);
  cipher->EncodeData(data.data(), data.data(), 100);
  cipher->Wipe();
  EXPECT_EQ(Bytes(cipher->Vector(), cipher->Vector() + BS()), Bytes(BS(), 0xFF));
  EXPECT_EQ(Bytes(cipher->Feedback(), cipher->Feedback() + BS()), Bytes(BS(), 0xFF));
  EXPECT_EQ(Bytes(cipher->Buffer(), cipher->Buffer() + BS()), Bytes(BS(), 0x00));
  const TCipher& wiped = *cipher;
  const auto userSize = static_cast<std::size_t>(wiped.UserSize());
  EXPECT_EQ(Bytes(wiped.UserArea(), wiped.UserArea() + userSize), Bytes(userSize, 0x00));
  EXPECT_EQ(cipher->Flags(), 0u);
  try {
    cipher->EncodeData(data.data(), data.data(), 100);
    ADD_FAILURE() << "a wiped cipher coded data";
  } catch (const ECipherException& e) {
    EXPECT_EQ(e.ErrorCode, ECipherException::NotInitialized);
  }
}

// Init takes any size: below 0 counts as 0, above KeySize is cut, and no byte
// past the given size is read (each key lies in a buffer of exactly its
// size). A key set up again after other keys codes as on a new instance.
TEST_P(CipherConformance, InitTakesAnyKeySize) {
  const auto keySize = static_cast<std::size_t>(Class().KeySize);
  const Bytes longKey = RandomBytes(random_, keySize + 9);
  const Bytes plain = RandomBytes(random_, 3 * BS() + 5);
  const auto codedWith = [&](TCipher& cipher, std::int32_t size) {
    const Bytes key(longKey.begin(), longKey.begin() + std::max(size, 0));
    cipher.Init(key.data(), size);
    EXPECT_EQ(cipher.Flags(), 1u << TCipher::cfReady) << size;
    EXPECT_TRUE(std::equal(cipher.Vector(), cipher.Vector() + BS(), cipher.Feedback())) << size;
    Bytes data = plain;
    cipher.EncodeData(data.data(), data.data(), static_cast<std::int64_t>(data.size()));
    return data;
  };
  TRef<TCipher> reused = Class().Create();
  const auto full = static_cast<std::int32_t>(keySize);
  for (std::int32_t size : {-1, 0, 1, full, full + 9}) {
    TRef<TCipher> fresh = Class().Create();
    EXPECT_EQ(codedWith(*reused, size), codedWith(*fresh, size)) << size;
  }
  TRef<TCipher> a = Class().Create(), b = Class().Create();
  EXPECT_EQ(codedWith(*a, full + 9), codedWith(*b, full));
  EXPECT_EQ(codedWith(*a, -1), codedWith(*b, 0));

  const Bytes iv = RandomBytes(random_, BS());
  a->Init(longKey.data(), full, iv.data());
  EXPECT_EQ(Bytes(a->Vector(), a->Vector() + BS()), iv);
  EXPECT_EQ(Bytes(a->Feedback(), a->Feedback() + BS()), iv);
}

}  // namespace
}  // namespace vexo::testing

/*
 * Checks the state and the coding of a cipher object, with Blowfish as the concrete class: its
 * vector, feedback and buffer registers, keying by raw bytes or by passphrase, chained objects and
 * files. Many expected results come from a second cipher under the same key, not from fixed bytes.
 * A cipher must be keyed with Init or InitKey before it codes, and each EncodeData or DecodeData
 * call continues from the feedback the last one left. A comparison therefore needs both ciphers at
 * the same point of the stream, which is why fresh objects or Reset appear between steps.
 */
#include "cipher/cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher_test_util.h"
#include "hash/ripemd.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

using testing::BufferHex;
using testing::FeedbackHex;
using testing::VectorHex;

const TCipherClass& Blowfish() { return TCipher_Blowfish::StaticClass(); }

// The digest of Text under a hash class.
Bytes DigestOf(const THashClass& cls, std::string_view text) {
  // Start, Feed and Finish must run in this order before the digest is read. The bytes are copied
  // out because the hash reference is dropped on return.
  TRef<THash> hash = cls.Create();
  hash->Start();
  hash->Feed(text.data(), static_cast<std::int64_t>(text.size()));
  hash->Finish();
  return Bytes(hash->DigestBytes(), hash->DigestBytes() + hash->DigestSize());
}

// A cipher keyed with the raw bytes and no initial vector, left in the default mode, cmCTS. It
// serves as the reference for what keying by passphrase must amount to.
TRef<TCipher> KeyedWith(const Bytes& key) {
  TRef<TCipher> cipher = Blowfish().Create();
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  return cipher;
}

// Takes the data by value, so the caller's bytes stay as they are, but the cipher's feedback moves
// on: a second call on the same cipher continues the stream.
Bytes Encoded(TCipher& cipher, Bytes data) {
  cipher.EncodeData(data.data(), data.data(), SizeOf(data));
  return data;
}

TEST(CipherObject, AWipedCipherHoldsAllOnesRegistersAndNoKey) {
  TRef<TCipher> cipher = Blowfish().Create();
  EXPECT_EQ(cipher->Mode, cmCTS);
  EXPECT_EQ(cipher->Flags(), 0u);
  EXPECT_EQ(cipher->BlockSize(), 8);
  EXPECT_EQ(cipher->KeySize(), 56);
  EXPECT_EQ(cipher->UserSize(), 4168);
  EXPECT_EQ(VectorHex(*cipher), "ffffffffffffffff");
  EXPECT_EQ(FeedbackHex(*cipher), "ffffffffffffffff");
  EXPECT_EQ(BufferHex(*cipher), "0000000000000000");

  cipher->Init("key", 3);
  // cfReady is a bit number, so it is shifted into a mask; keying sets this flag and no other.
  EXPECT_EQ(cipher->Flags(), 1u << TCipher::cfReady);
  // 20 bytes are two blocks of 8 and a tail of 4, so the call takes both the whole-block and the
  // short-tail path before the wipe.
  Bytes data(20);
  cipher->EncodeData(data.data(), data.data(), 20);  // moves F and writes Buffer
  cipher->Wipe();
  EXPECT_EQ(cipher->Flags(), 0u);
  EXPECT_EQ(VectorHex(*cipher), "ffffffffffffffff");
  EXPECT_EQ(FeedbackHex(*cipher), "ffffffffffffffff");
  EXPECT_EQ(BufferHex(*cipher), "0000000000000000");
}

TEST(CipherObject, CodingWithoutAKeyFailsWithErrorThreeBeforeTouchingAnything) {
  TRef<TCipher> cipher = Blowfish().Create();
  // The fill of 0x77 makes any write to the destination show in the check at the end.
  Bytes source = testing::Pattern(24), dest(24, 0x77);
  const auto expectNotInitialized = [&](auto&& call) {
    // ADD_FAILURE is reached only if the call returns normally; an exception of another type
    // passes the handler and fails the test by itself.
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const ECipherException& e) {
      EXPECT_EQ(e.ErrorCode, 3);
      EXPECT_STREQ(e.what(), "TCipher_Blowfish is not initialized call Init() or InitKey() before.");
    }
  };
  // The key is checked before the mode is looked at, so even a mode number made by a cast gives
  // this same error; the call with length 0 shows that the check also comes before an empty input
  // could return early.
  for (TCipherMode mode : {cmCTS, cmECB, cmCFBMAC, static_cast<TCipherMode>(9)}) {
    cipher->Mode = mode;
    expectNotInitialized([&] { cipher->EncodeData(source.data(), dest.data(), 24); });
    expectNotInitialized([&] { cipher->DecodeData(source.data(), dest.data(), 24); });
    expectNotInitialized([&] { cipher->EncodeData(source.data(), dest.data(), 0); });
  }
  expectNotInitialized([&] { cipher->BeginProcess(actCalc); });
  expectNotInitialized([&] { cipher->ProcessBuffer(dest.data(), 24, actEncode); });
  EXPECT_EQ(dest, Bytes(24, 0x77));
  EXPECT_EQ(FeedbackHex(*cipher), "ffffffffffffffff");
  EXPECT_EQ(BufferHex(*cipher), "0000000000000000");
}

// The given bytes go into both the vector and the feedback without being encrypted first.
TEST(CipherObject, InitWithAnInitialVectorInstallsItUnchanged) {
  const Bytes iv = testing::FromHex("0011223344556677");
  TRef<TCipher> cipher = Blowfish().Create();
  cipher->Init("key", 3, iv.data());
  EXPECT_EQ(VectorHex(*cipher), "0011223344556677");
  EXPECT_EQ(FeedbackHex(*cipher), "0011223344556677");
}

TEST(CipherObject, ResetReturnsToTheVectorAndKeepsTheOldRegisterInBuffer) {
  auto cipher = KeyedWith({1, 2, 3});
  const std::string buffer = BufferHex(*cipher);
  cipher->Reset();  // F is V already: Buffer stays as it is
  EXPECT_EQ(BufferHex(*cipher), buffer);

  Bytes data(16);
  cipher->EncodeData(data.data(), data.data(), 16);
  const std::string moved = FeedbackHex(*cipher);
  // Makes sure the feedback has left the vector; otherwise the next Reset would be the case
  // already checked above, where Buffer is left alone.
  ASSERT_NE(moved, VectorHex(*cipher));
  cipher->Reset();
  EXPECT_EQ(FeedbackHex(*cipher), VectorHex(*cipher));
  EXPECT_EQ(BufferHex(*cipher), moved);
}

TEST(CipherObject, InitKeyKeysWithTheDigestAndEncryptsTheDigestInPlace) {
  // The empty passphrase is hashed like any other, so it too gives a 32-byte key and not an empty
  // one.
  for (std::string_view passphrase : {"", "secret passphrase"}) {
    SCOPED_TRACE(passphrase);
    TRef<TCipher> cipher = Blowfish().Create();
    cipher->InitKey(passphrase);
    const Bytes digest = DigestOf(THash_RipeMD256::StaticClass(), passphrase);
    ASSERT_EQ(digest.size(), 32u);
    auto byRawKey = KeyedWith(digest);  // Blowfish takes all 32 digest bytes
    const Bytes data = testing::Pattern(50);
    // The reference starts at its vector, so the texts agree only if InitKey left the feedback
    // there too, after encrypting the digest.
    EXPECT_EQ(Encoded(*cipher, data), Encoded(*byRawKey, data));

    // The hash object now holds E(digest) in cmCTS from V, not the key.
    THash* hash = cipher->HashObject();
    const Bytes held(hash->DigestBytes(), hash->DigestBytes() + 32);
    EXPECT_NE(held, digest);
    // A third cipher is needed because byRawKey has already coded 50 bytes and its feedback has
    // moved.
    auto fresh = KeyedWith(digest);
    EXPECT_EQ(held, Encoded(*fresh, digest));
    cipher->Reset();
    EXPECT_EQ(FeedbackHex(*cipher), VectorHex(*cipher));
  }
}

TEST(CipherObject, APassphraseGivenToCreateKeysTheCipher) {
  TRef<TCipher> a = Blowfish().Create("open sesame");
  TRef<TCipher> b = Blowfish().Create();
  b->InitKey("open sesame");
  // The shift binds tighter than the &, so this tests the single cfReady bit.
  ASSERT_TRUE(a->Flags() & 1u << TCipher::cfReady);
  const Bytes data = testing::Pattern(77);
  EXPECT_EQ(Encoded(*a, data), Encoded(*b, data));
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_FALSE(TCipher::StaticClass().Create());  // the abstract base has no instances
}

TEST(CipherObject, InitKeyUsesTheChosenHashClass) {
  TRef<TCipher> cipher = Blowfish().Create();
  EXPECT_EQ(cipher->HashClass(), &THash_RipeMD256::StaticClass());
  THash* first = cipher->HashObject();
  EXPECT_EQ(cipher->HashObject(), first);  // created once

  // The hash object already exists when the class changes. InitKey must not go on with it, and the
  // checks below show an object of the new class; first is not used past this point.
  cipher->SetHashClass(&THash_RipeMD160::StaticClass());
  cipher->InitKey("pass");
  EXPECT_EQ(&cipher->HashObject()->ClassType(), &THash_RipeMD160::StaticClass());
  auto byRawKey = KeyedWith(DigestOf(THash_RipeMD160::StaticClass(), "pass"));  // 20 bytes
  const Bytes data = testing::Pattern(30);
  EXPECT_EQ(Encoded(*cipher, data), Encoded(*byRawKey, data));

  cipher->SetHashClass(nullptr);
  EXPECT_EQ(cipher->HashClass(), &THash_RipeMD256::StaticClass());
  cipher->SetHashClass(&THash::StaticClass());  // no instances: the default stays
  EXPECT_EQ(cipher->HashClass(), &THash_RipeMD256::StaticClass());
}

TEST(CipherObject, ChainedObjectsCodeBeforeEncryptionAndAfterDecryption) {
  std::vector<std::string> log;
  auto recorder = MakeRef<testing::TRecorder>("next", &log, 1);
  TRef<TCipher> cipher = Blowfish().Create("chain", recorder.get());
  const Bytes plain = testing::Pattern(40);
  Bytes data = plain;
  cipher->ProcessBuffer(data.data(), SizeOf(data), actEncode);
  // Next adds 1 to every byte first; the cipher then encrypts that.
  Bytes plusOne = plain;
  for (auto& b : plusOne) ++b;
  // The reference is a fresh cipher under the same passphrase, so both start at the vector.
  EXPECT_EQ(data, Encoded(*Blowfish().Create("chain"), plusOne));
  // No Reset stands between the two calls, so Plain comes back only if ProcessBuffer itself sees
  // to it that coding starts at the vector.
  cipher->ProcessBuffer(data.data(), SizeOf(data), actDecode);
  EXPECT_EQ(data, plain);
  // The number that ends each entry is the action, 0 for encoding and 1 for decoding; Next sees
  // one begin, one chunk and one end per call.
  EXPECT_EQ(log, (std::vector<std::string>{"next begin 0", "next chunk 40 0", "next end 0", "next begin 1",
                                           "next chunk 40 1", "next end 1"}));
}

TEST(CipherObject, ActionsOutsideTheSetOnlyPassTheChunkOn) {
  TRef<TCipher> cipher = Blowfish().Create("pass");
  // The cipher is keyed, so it is the action set, not a missing key, that leaves the data
  // unchanged.
  cipher->Actions.Exclude(actEncode);
  Bytes data = testing::Pattern(16);
  const Bytes plain = data;
  cipher->ProcessBuffer(data.data(), SizeOf(data), actEncode);
  EXPECT_EQ(data, plain);
}

// GoogleTest builds the fixture anew for each test, so each starts with a cipher freshly keyed by
// the passphrase.
class CipherFiles : public ::testing::Test {
 protected:
  testing::TempDir dir;
  TRef<TCipher> cipher = Blowfish().Create("file passphrase");

  // Leaves the coded file in "out", where a test can decode it again, and the cipher in the
  // default mode unless the test has changed it.
  Bytes EncryptFile(const Bytes& content) {
    testing::WriteFile(dir / "in", content);
    cipher->ProcessFile(dir / "in", dir / "out", actEncode);
    return testing::ReadFile(dir / "out");
  }
};

TEST_F(CipherFiles, AreCodedChunkByChunkWithNothingAdded) {
  const Bytes content = testing::Pattern(10000, 3);
  const Bytes coded = EncryptFile(content);
  ASSERT_EQ(coded.size(), content.size());
  // Each 4096-byte chunk is one EncodeData call, continuing from the last.
  Bytes expected = content;
  auto reference = Blowfish().Create("file passphrase");
  // 10000 bytes make chunks of 4096, 4096 and 1808, all whole blocks of 8. The reference is not
  // reset between them, so the feedback carries over.
  for (std::int64_t at = 0; at < SizeOf(expected); at += 4096)
    reference->EncodeData(expected.data() + at, expected.data() + at, std::min<std::int64_t>(4096, SizeOf(expected) - at));
  EXPECT_EQ(coded, expected);

  cipher->ProcessFile(dir / "out", dir / "back", actDecode);
  EXPECT_EQ(testing::ReadFile(dir / "back"), content);
}

TEST_F(CipherFiles, OfFiveBytesAreTheInputXorTheStartOfTheEncryptedVector) {
  const Bytes content = {0x10, 0x20, 0x30, 0x40, 0x50};
  const Bytes coded = EncryptFile(content);
  // With less than one block of input, the vector is encrypted and its first bytes are XORed onto
  // the data. Coding leaves the vector itself unchanged, so it can be read after the file is done.
  Bytes stream(cipher->Vector(), cipher->Vector() + 8);
  // cmECB encrypts the block by itself, without the feedback that coding the file has moved.
  cipher->Mode = cmECB;
  cipher->EncodeData(stream.data(), stream.data(), 8);
  ASSERT_EQ(coded.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(coded[i], content[i] ^ stream[i]) << i;
}

TEST_F(CipherFiles, OfZeroBytesStayEmpty) { EXPECT_TRUE(EncryptFile({}).empty()); }

}  // namespace
}  // namespace vexo

// The facts table against the registries and the classes: one row per
// registered class, the class's sizes and known answer as its row states
// them, short keys padded by the row's rule; and the data files of the
// published vectors each belong to a walked class.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

#include "cipher/cipher_registry.h"
#include "class_facts.h"
#include "conformance.h"
#include "hash/hash_registry.h"

namespace vexo::testing {
namespace {

// Every data file belongs to a class the suites walk: a misspelt or
// unregistered class would leave its vectors unread.
TEST(ConformanceData, EveryDataFileNamesAWalkedClass) {
  for (const TVectorFile& file : VectorFiles()) {
    bool found = false;
    for (const TCipherCase& c : CipherCases()) found = found || c.Class->Name == file.Class;
    for (const THashCase& c : HashCases()) found = found || c.Class->Name == file.Class;
    EXPECT_TRUE(found) << file.FileName << " names " << file.Class << ", which is not registered";
    EXPECT_FALSE(file.Vectors.empty()) << file.FileName;
  }
}

// Every registered class has a row and every row a registered class, once.
TEST(ClassFacts, EveryRegisteredClassHasOneRow) {
  std::vector<std::string_view> registered;
  for (const auto& entry : CipherRegistry().Entries()) registered.push_back(entry.Class->Name);
  for (const auto& entry : HashRegistry().Entries()) registered.push_back(entry.Class->Name);
  std::vector<std::string_view> rows;
  for (const TCipherFacts& f : CipherFacts()) rows.push_back(f.Name);
  for (const THashFacts& f : HashFacts()) rows.push_back(f.Name);
  std::sort(registered.begin(), registered.end());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, registered);
}

class CipherFactsTest : public ::testing::TestWithParam<TCipherFacts> {
 protected:
  const TCipherClass& Class() const {
    const TCipherClass* cls = nullptr;
    for (const auto& entry : CipherRegistry().Entries())
      if (entry.Class->Name == GetParam().Name) cls = entry.Class;
    if (cls == nullptr) throw std::runtime_error("not registered: " + std::string(GetParam().Name));
    return *cls;
  }

  // Plain in cmECB under Key, on a new instance.
  Bytes EcbOf(const Bytes& key, Bytes plain) const {
    TRef<TCipher> cipher = Class().Create();
    cipher->Mode = cmECB;
    cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
    cipher->EncodeData(plain.data(), plain.data(), static_cast<std::int64_t>(plain.size()));
    return plain;
  }
};

INSTANTIATE_TEST_SUITE_P(Rows, CipherFactsTest, ::testing::ValuesIn(CipherFacts()),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST_P(CipherFactsTest, TheClassHasTheSizesAndKnownAnswerOfItsRow) {
  const TCipherFacts& f = GetParam();
  const TCipherClass& cls = Class();
  EXPECT_TRUE(cls.InheritsFrom(TCipher::StaticClass()));
  EXPECT_EQ(cls.BlockSize, f.BlockSize);
  EXPECT_EQ(cls.MaxKeySize(), f.KeySize);
  EXPECT_EQ(cls.UserSize, f.UserSize);
  EXPECT_EQ(cls.Create()->UserSize(), f.UserSize);
  ASSERT_NE(cls.KnownAnswer, nullptr);
  EXPECT_EQ(Hex(cls.KnownAnswer, 32), f.KnownAnswer);
}

// Every shorter key (the empty one included) codes as the row's rule makes
// it full, and differs from the full key it is a prefix of, whose bytes are
// none of them zero.
TEST_P(CipherFactsTest, ShortKeysArePaddedByTheRule) {
  const TCipherFacts& f = GetParam();
  if (f.Padding == TKeyPadding::OwnRule) GTEST_SKIP() << f.Name << " pads by a rule of its own";
  std::mt19937 random(20240613);
  Bytes full(static_cast<std::size_t>(f.KeySize));
  for (auto& b : full) b = static_cast<std::uint8_t>(1 + random() % 255);
  const Bytes plain = RandomBytes(random, 3 * static_cast<std::size_t>(f.BlockSize));
  const Bytes ofFull = EcbOf(full, plain);
  for (std::size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE("key of " + std::to_string(length) + " bytes");
    const Bytes key(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    const Bytes ofKey = EcbOf(key, plain);
    EXPECT_EQ(Hex(ofKey), Hex(EcbOf(PaddedKey(f.Padding, key, full.size()), plain)));
    EXPECT_NE(Hex(ofKey), Hex(ofFull));
  }
}

class HashFactsTest : public ::testing::TestWithParam<THashFacts> {};

INSTANTIATE_TEST_SUITE_P(Rows, HashFactsTest, ::testing::ValuesIn(HashFacts()),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST_P(HashFactsTest, TheClassHasTheSizesAndKnownAnswerOfItsRow) {
  const THashFacts& f = GetParam();
  const THashClass* cls = nullptr;
  for (const auto& entry : HashRegistry().Entries())
    if (entry.Class->Name == f.Name) cls = entry.Class;
  ASSERT_NE(cls, nullptr) << f.Name << " is not registered";
  EXPECT_EQ(cls->DigestSize, f.DigestSize);
  EXPECT_EQ(cls->BlockSize, f.BlockSize);
  ASSERT_NE(cls->KnownAnswer, nullptr);
  EXPECT_EQ(Hex(cls->KnownAnswer, cls->DigestSize), f.KnownAnswer);
}

}  // namespace
}  // namespace vexo::testing

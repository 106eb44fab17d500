// The class registry scheme, and the hash registry as the start-up fills it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "hash/checksums.h"
#include "hash/hash_registry.h"
#include "hash/md4.h"
#include "hash/md5.h"
#include "hash/ripemd.h"
#include "hash/sapphire.h"
#include "hash/sha.h"
#include "hash/snefru.h"

namespace vexo {
namespace {

// Descriptors that only need names for the scheme's rules.
const THashClass FakeCrc16{{"Thash_CRC16_Standard", nullptr}, 2};
const THashClass FakeTiger{{"THash_Tiger", nullptr}, 24};
// With no underscore to cut at, the derived name just loses its leading T: "TPlain" is registered
// as "Plain".
const THashClass FakeNoUnderscore{{"TPlain", nullptr}, 4};
// The third field names the module that the class belongs to, which RemoveModule compares with its
// argument.
const THashClass FakeLoaded{{"THash_Loaded", nullptr, "plugin"}, 8};

TEST(ClassRegistryTest, DerivesNamesAndReplacesInPlace) {
  TClassRegistry<THashClass> registry;
  // A null class is refused and leaves no entry behind: the count below is 3 after four calls.
  EXPECT_FALSE(registry.Register(nullptr, "None", "Hash"));
  // A blank name counts as no name, so the entry takes the class name from behind its first
  // underscore: "Thash_CRC16_Standard" gives "CRC16_Standard".
  EXPECT_TRUE(registry.Register(&FakeCrc16, "  ", "Checksum"));
  EXPECT_TRUE(registry.Register(&FakeTiger));
  EXPECT_TRUE(registry.Register(&FakeNoUnderscore, {}, "Hash"));
  ASSERT_EQ(registry.Entries().size(), 3u);
  EXPECT_EQ(registry.Entries()[0].Text, "CRC16_Standard=Checksum");
  // The "=" stays even without a description, so the name part of an entry can be split off in the
  // same way.
  EXPECT_EQ(registry.Entries()[1].Text, "Tiger=");
  EXPECT_EQ(registry.Entries()[2].Text, "Plain=Hash");

  // The class is the key: registering it again rewrites the text at index 1 and adds no fourth
  // entry, so the order of the others holds.
  EXPECT_TRUE(registry.Register(&FakeTiger, " Tiger-192 ", "Hash"));
  ASSERT_EQ(registry.Entries().size(), 3u);
  EXPECT_EQ(registry.Entries()[1].Text, "Tiger-192=Hash");
  EXPECT_EQ(registry.Entries()[1].Class, &FakeTiger);
}

TEST(ClassRegistryTest, FindClassCutsAtTheUnderscore) {
  TClassRegistry<THashClass> registry;
  registry.Register(&FakeCrc16, "CRC-16 Standard", "Checksum");
  registry.Register(&FakeTiger, "Tiger", "Hash");
  EXPECT_EQ(registry.FindClass("CRC16_Standard"), nullptr);  // cut to "Standard"
  // The same cut turns this into "CRC16_Standard", which equals the short name of the class. A
  // caller therefore has to pass the full class name when the short one holds an underscore
  // itself.
  EXPECT_EQ(registry.FindClass("Thash_CRC16_Standard"), &FakeCrc16);
  // No underscore, so nothing is cut; the text matches the entry's name without regard to case.
  EXPECT_EQ(registry.FindClass("crc-16 standard"), &FakeCrc16);
  EXPECT_EQ(registry.FindClass("TIGER"), &FakeTiger);
  EXPECT_EQ(registry.FindClass(""), nullptr);
  EXPECT_EQ(registry.FindClass("Tiger "), nullptr);  // the text is not trimmed
}

// The short class name pass comes first over all entries, then the names.
TEST(ClassRegistryTest, ShortClassNamesWinOverEntryNames) {
  TClassRegistry<THashClass> registry;
  // "Tiger" is the entry name of the first class and the short class name of the second. A single
  // pass that tried both names on each entry would stop at FakeCrc16.
  registry.Register(&FakeCrc16, "Tiger", "Checksum");
  registry.Register(&FakeTiger, "Other", "Hash");
  EXPECT_EQ(registry.FindClass("Tiger"), &FakeTiger);
}

TEST(ClassRegistryTest, NamesAndDescriptions) {
  TClassRegistry<THashClass> registry;
  registry.Register(&FakeTiger, "Tiger", " Hash ");
  // The stored text becomes "CRC=16=Checksum". Nothing escapes the "=", so the rest of the name
  // moves into the description.
  registry.Register(&FakeCrc16, "CRC=16", "Checksum");
  EXPECT_EQ(registry.NameOf(&FakeTiger), "Tiger");
  EXPECT_EQ(registry.DescriptionOf(&FakeTiger), " Hash");  // only the whole text's ends are trimmed
  EXPECT_EQ(registry.NameOf(&FakeCrc16), "CRC");           // the name part ends at the first "="
  EXPECT_EQ(registry.DescriptionOf(&FakeCrc16), "16=Checksum");
  // This class and FakeLoaded are not registered here, so the name comes from the descriptor: the
  // part behind the underscore, or the whole name if there is none. The leading T stays, unlike in
  // Register.
  EXPECT_EQ(registry.NameOf(&FakeNoUnderscore), "TPlain");
  EXPECT_EQ(registry.NameOf(&FakeLoaded), "Loaded");
  EXPECT_EQ(registry.DescriptionOf(&FakeLoaded), "");
  EXPECT_EQ(registry.NameOf(nullptr), "");
}

TEST(ClassRegistryTest, RemoveModuleDropsOnlyItsClasses) {
  TClassRegistry<THashClass> registry;
  registry.Register(&FakeLoaded);
  registry.Register(&FakeTiger);
  // Registering FakeLoaded again replaces its entry, so two entries stand before the removal, and
  // FakeTiger, which gives no module, is the one left.
  registry.Register(&FakeLoaded);
  registry.RemoveModule("plugin");
  ASSERT_EQ(registry.Entries().size(), 1u);
  EXPECT_EQ(registry.Entries()[0].Class, &FakeTiger);
  registry.Clear();
  EXPECT_TRUE(registry.Entries().empty());
}

class HashRegistryTest : public ::testing::Test {
 protected:
  // The registry is shared by the whole process, so each test fills it anew and empties it
  // afterwards; otherwise entries would carry over from one test to the next.
  void SetUp() override { InitHashFramework(); }
  void TearDown() override { DoneHashFramework(); }
};

TEST_F(HashRegistryTest, StartUpRegistersTheClassesInOrder) {
  // The order is part of the check: texts are compared index by index, so a class added to the
  // start-up needs its line here at the same position.
  const char* const expected[] = {
      "Message Digest 4=Hash",
      "Message Digest 5=Hash",
      "Secure Hash Algorithm=Hash",
      "Secure Hash Algorithm 1=Hash",
      "Ripe Message Digest 128=Hash",
      "Ripe Message Digest 160=Hash",
      "Ripe Message Digest 256=Hash",
      "Ripe Message Digest 320=Hash",
      "Haval-128=Hash",
      "Haval-160=Hash",
      "Haval-192=Hash",
      "Haval-224=Hash",
      "Haval-256=Hash",
      "Sapphire II-128=Hash",
      "Sapphire II-160=Hash",
      "Sapphire II-192=Hash",
      "Sapphire II-224=Hash",
      "Sapphire II-256=Hash",
      "Sapphire II-288=Hash",
      "Sapphire II-320=Hash",
      "Snefru-256=Hash",
      "Square=Hash",
      "Tiger=Hash",
      "XOR-16=Checksum",
      "XOR-32=Checksum",
      "CRC-16 CCITT=Checksum",
      "CRC-16 Standard=Checksum",
      "CRC-32=Checksum",
  };
  const auto& entries = HashRegistry().Entries();
  // Has to stop the test on a mismatch, because the loop below uses one index for both lists and
  // could run past the shorter one.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].Text, expected[i]);
  // The texts alone would not show a name registered with the wrong class, so two entries are also
  // checked by descriptor address.
  EXPECT_EQ(entries[4].Class, &THash_RipeMD128::StaticClass());
  EXPECT_EQ(entries[3].Class, &THash_SHA1::StaticClass());

  InitHashFramework();  // a second start-up replaces the entries in place
  EXPECT_EQ(HashRegistry().Entries().size(), std::size(expected));
}

// Each registered descriptor names its class and the class it derives from,
// and creates instances that answer with that very descriptor.
TEST_F(HashRegistryTest, EveryClassHasItsPlaceInTheFamilyTree) {
  // Class and direct parent, in the order of registration, since entry i is compared with row i.
  const std::pair<const char*, const char*> expected[] = {
      {"THash_MD4", "THash"},
      {"THash_MD5", "THash_MD4"},
      {"THash_SHA", "THash_RipeMD160"},
      {"THash_SHA1", "THash_SHA"},
      {"THash_RipeMD128", "THash_MD4"},
      {"THash_RipeMD160", "THash_MD4"},
      {"THash_RipeMD256", "THash_MD4"},
      {"THash_RipeMD320", "THash_MD4"},
      {"THash_Haval128", "THash_Haval256"},
      {"THash_Haval160", "THash_Haval256"},
      {"THash_Haval192", "THash_Haval256"},
      {"THash_Haval224", "THash_Haval256"},
      {"THash_Haval256", "THash"},
      {"THash_Sapphire128", "THash_Sapphire320"},
      {"THash_Sapphire160", "THash_Sapphire320"},
      {"THash_Sapphire192", "THash_Sapphire320"},
      {"THash_Sapphire224", "THash_Sapphire320"},
      {"THash_Sapphire256", "THash_Sapphire320"},
      {"THash_Sapphire288", "THash_Sapphire320"},
      {"THash_Sapphire320", "THash"},
      {"THash_Snefru", "THash"},
      {"THash_Square", "THash"},
      {"THash_Tiger", "THash_MD4"},
      {"THash_XOR16", "TChecksum"},
      {"THash_XOR32", "TChecksum"},
      {"THash_CRC16_CCITT", "THash_XOR16"},
      {"Thash_CRC16_Standard", "THash_XOR16"},
      {"THash_CRC32", "THash_XOR32"},
  };
  const auto& entries = HashRegistry().Entries();
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const THashClass& cls = *entries[i].Class;
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(cls.Name, expected[i].first);
    // Stops here on a null parent, which the next line would dereference.
    ASSERT_NE(cls.Parent, nullptr);
    EXPECT_EQ(cls.Parent->Name, expected[i].second);
    const TRef<THash> hash = cls.Create();
    ASSERT_TRUE(hash);
    // Compares addresses, not names: a class that failed to override ClassType would answer with
    // its parent's descriptor and be caught here.
    EXPECT_EQ(&hash->ClassType(), &cls);
    EXPECT_GT(hash->DigestSize(), 0);
  }
  // These two bases have no entry of their own, so the loop does not reach their parents.
  EXPECT_EQ(TChecksum::StaticClass().Parent, &THash::StaticClass());
  EXPECT_EQ(THash::StaticClass().Parent, &TProtection::StaticClass());
}

TEST_F(HashRegistryTest, FindsTheDefaultClassByEveryName) {
  EXPECT_EQ(&DefaultHashClass(), &THash_RipeMD256::StaticClass());
  for (const char* name :
       {"RipeMD256", "THash_RipeMD256", "ripemd256", "Ripe Message Digest 256", "RIPE MESSAGE DIGEST 256"})
    EXPECT_EQ(HashRegistry().FindClass(name), &DefaultHashClass()) << name;
  // "SHA" is a short class name; the entry itself reads "Secure Hash Algorithm", so a search of
  // the entry names alone would miss it.
  EXPECT_EQ(HashRegistry().FindClass("SHA"), &THash_SHA::StaticClass());
  EXPECT_EQ(HashRegistry().FindClass("Unknown"), nullptr);
  EXPECT_EQ(HashRegistry().NameOf(&DefaultHashClass()), "Ripe Message Digest 256");
  EXPECT_EQ(HashRegistry().DescriptionOf(&DefaultHashClass()), "Hash");
  // THash is not registered, so its descriptor's name is returned, whole because it has no
  // underscore.
  EXPECT_EQ(HashRegistry().NameOf(&THash::StaticClass()), "THash");
}

// The lower-case h of Thash_CRC16_Standard and the "_" cut of FindClass.
TEST_F(HashRegistryTest, FindsTheChecksumsByTheirNames) {
  EXPECT_EQ(HashRegistry().FindClass("CRC16_Standard"), nullptr);
  EXPECT_EQ(HashRegistry().FindClass("Thash_CRC16_Standard"), &Thash_CRC16_Standard::StaticClass());
  EXPECT_EQ(HashRegistry().FindClass("CRC-16 Standard"), &Thash_CRC16_Standard::StaticClass());
  EXPECT_EQ(HashRegistry().NameOf(&Thash_CRC16_Standard::StaticClass()), "CRC-16 Standard");
  EXPECT_EQ(HashRegistry().DescriptionOf(&THash_CRC32::StaticClass()), "Checksum");
  // Found by the entry name, as the short class name is just "Snefru". The next lookup goes the
  // other way: its entry reads "Sapphire II-320".
  EXPECT_EQ(HashRegistry().FindClass("snefru-256"), &THash_Snefru::StaticClass());
  EXPECT_EQ(HashRegistry().FindClass("Sapphire320"), &THash_Sapphire320::StaticClass());
  // A base of registered classes is not found unless it is registered itself.
  EXPECT_EQ(HashRegistry().FindClass("TChecksum"), nullptr);
}

TEST_F(HashRegistryTest, ShutDownDestroysTheEntries) {
  // TearDown calls this a second time, so shutting down must also work on the empty registry that
  // the next line creates.
  DoneHashFramework();
  EXPECT_TRUE(HashRegistry().Entries().empty());  // created anew on first use
}

}  // namespace
}  // namespace vexo

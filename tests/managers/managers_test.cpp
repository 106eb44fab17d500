/*
 * Checks how the cipher and hash managers turn a name, a class or saved property text into a
 * working object, and how they code files with it. The usual path is to choose the algorithm, set
 * the key and then code; choosing another class drops the keyed object, so the key has to come
 * after the choice. Several tests code the same file through the manager and through a cipher
 * created directly, and compare the results byte for byte. Others follow what is shared between
 * objects: the global progress callback, the hash manager a cipher manager refers to, and the
 * owner that destroys both.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ciphers/gost.h"
#include "ciphers/idea.h"
#include "ciphers/q128.h"
#include "ciphers/registrations.h"
#include "ciphers/scop.h"
#include "ciphers/square.h"
#include "ciphers/threeway.h"
#include "hash/hash_registry.h"
#include "managers/cipher_manager.h"
#include "managers/hash_manager.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

using testing::Pattern;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// GoogleTest builds a new fixture for each test, so every test has its own directory and file
// names can repeat.
class Managers : public ::testing::Test {
 protected:
  TempDir dir;
};

// Gives 0 when f throws nothing. Exceptions other than ECipherException pass through and fail the
// test.
std::int32_t ErrorCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ECipherException& e) {
    return e.ErrorCode;
  }
  return 0;
}

TEST_F(Managers, UnknownNamesFallBackToBlowfish) {
  TCipherManager cm;
  EXPECT_EQ(cm.Algorithm(), "Blowfish");
  for (const char* name : {"Rijndael", "Cast 128", "RC4", ""}) {
    cm.SetAlgorithm(name);
    EXPECT_EQ(cm.Algorithm(), "Blowfish") << name;
    EXPECT_EQ(cm.Description(), "448bit Key") << name;
  }
}

// These names of the window's list reach their own classes, not the
// default, and the manager's file equals the class's own file coding.
TEST_F(Managers, WindowNamesReachTheirClasses) {
  struct TCase {
    const char* Name;
    const TCipherClass* Class;
    const char* Description;
  };
  const TCase cases[] = {{"3Way", &TCipher_3Way::StaticClass(), "96bit Key"},
                         {"Q128", &TCipher_Q128::StaticClass(), "128bit Key"},
                         {"SCOP", &TCipher_SCOP::StaticClass(), "384bit Key"}};
  // 12365 bytes: three steps of 4096, the step in which progress is reported, and an uneven rest,
  // so the end of the data is coded too.
  WriteFile(dir / "plain", Pattern(3 * 4096 + 77));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCipherManager cm;
    cm.SetAlgorithm(c.Name);
    EXPECT_EQ(cm.CipherClass(), c.Class);
    EXPECT_EQ(cm.Algorithm(), c.Name);
    EXPECT_EQ(cm.Description(), c.Description);
    cm.InitKey("pass");
    cm.EncodeFile(dir / "plain", dir / "coded");
    auto direct = c.Class->Create("pass");
    direct->ProcessFile(dir / "plain", dir / "direct", actEncode);
    EXPECT_EQ(ReadFile(dir / "coded"), ReadFile(dir / "direct"));
    // Decodes with the key set before the encoding, so a finished run must leave the manager ready
    // for another.
    cm.DecodeFile(dir / "coded", dir / "back");
    EXPECT_EQ(ReadFile(dir / "back"), ReadFile(dir / "plain"));
  }
}

TEST_F(Managers, DescriptionJoinsTheEntryTextAndTheKeyLength) {
  TCipherManager cm;
  for (const auto& entry : CipherRegistry().Entries()) {
    cm.SetCipherClass(entry.Class);
    const std::string description = CipherRegistry().DescriptionOf(entry.Class);
    // KeySize is in bytes: 16 gives "128bit Key". The entry's own text comes before it, joined by
    // a comma, only when there is one.
    const std::string bits = std::to_string(entry.Class->KeySize * 8) + "bit Key";
    EXPECT_EQ(cm.Description(), description.empty() ? bits : description + ", " + bits);
  }
  for (const char* name : {"Gost", "Twofish"}) {
    cm.SetAlgorithm(name);
    EXPECT_EQ(cm.Algorithm(), name);
    EXPECT_EQ(cm.Description(), "256bit Key") << name;
  }
  cm.SetAlgorithm("IDEA");
  EXPECT_EQ(cm.Algorithm(), "IDEA");
  EXPECT_EQ(cm.Description(), "free for non-commercial, 128bit Key");
  EXPECT_EQ(cm.CipherClass(), &TCipher_IDEA::StaticClass());
  cm.SetAlgorithm("Square");
  EXPECT_EQ(cm.Description(), "128bit Key");
  EXPECT_EQ(cm.CipherClass(), &TCipher_Square::StaticClass());
}

TEST_F(Managers, TheSameClassKeepsTheKeyedObjectAnotherDestroysIt) {
  WriteFile(dir / "in", Pattern(100));
  TCipherManager cm;
  cm.SetAlgorithm("Blowfish");
  cm.InitKey("secret");
  // Borrowed from the manager. The same address after the next three calls shows that another
  // spelling or the class name still counts as the same choice.
  TCipher* keyed = cm.CipherObject();
  cm.SetAlgorithm("Blowfish");
  cm.SetAlgorithm("blowfish");
  cm.SetAlgorithm("TCipher_Blowfish");
  EXPECT_EQ(cm.CipherObject(), keyed);
  cm.EncodeFile(dir / "in", dir / "out");

  // A name the registry does not know differs from every class, the default
  // included: the keyed object goes, and the next coding needs a key.
  cm.SetAlgorithm("RC4");
  EXPECT_EQ(cm.Algorithm(), "Blowfish");
  EXPECT_EQ(ErrorCodeOf([&] { cm.EncodeFile(dir / "in", dir / "out2"); }), 3);
}

TEST_F(Managers, ModeReachesAnExistingCipherAtOnceAndLaterOnesOnCreation) {
  TCipherManager cm;
  TCipher* cipher = cm.CipherObject();
  EXPECT_EQ(cipher->Mode, cmCTS);
  cm.SetMode(cmCBC);
  EXPECT_EQ(cipher->Mode, cmCBC);
  cm.SetAlgorithm("Unknown");
  // Asks the manager again, as the unknown name has destroyed the object that cipher points to.
  EXPECT_EQ(cm.CipherObject()->Mode, cmCBC);
}

TEST_F(Managers, EncodeFileMatchesTheCipherAndDecodeFileRestores) {
  const auto data = Pattern(10000);
  WriteFile(dir / "plain", data);
  TCipherManager cm;
  cm.SetAlgorithm("Rijndael");
  cm.InitKey(" ");
  cm.EncodeFile(dir / "plain", dir / "coded");

  auto cipher = DefaultCipherClass().Create(" ");
  cipher->ProcessFile(dir / "plain", dir / "direct", actEncode);
  EXPECT_EQ(ReadFile(dir / "coded"), ReadFile(dir / "direct"));
  // Two plain copies would also be equal to each other, so the coded file must differ from its
  // source.
  EXPECT_NE(ReadFile(dir / "coded"), data);

  cm.InitKey(" ");
  cm.DecodeFile(dir / "coded", dir / "back");
  EXPECT_EQ(ReadFile(dir / "back"), data);
}

TEST_F(Managers, ProgressGoesToOnProgressForOneRunOnly) {
  WriteFile(dir / "in", Pattern(5000));
  TCipherManager cm;
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  std::vector<TObject*> senders;
  cm.OnProgress = [&](TObject* sender, std::int64_t current, std::int64_t maximal) {
    senders.push_back(sender);
    reports.emplace_back(current, maximal);
  };
  cm.InitKey("k");
  cm.EncodeFile(dir / "in", dir / "out");
  // 5000 bytes are reported at the start, after 4096 and at the end; the closing pair of zeros
  // marks the end of the run.
  EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 5000}, {4096, 5000}, {5000, 5000}, {0, 0}}));
  for (TObject* s : senders) EXPECT_EQ(s, cm.CipherObject());
  EXPECT_FALSE(ProgressCallback);

  EXPECT_THROW(cm.EncodeFile(dir / "missing", dir / "out"), EProtection);
  // The callback is global, so it must be cleared when a run throws as well, or later runs would
  // report to this manager's handler.
  EXPECT_FALSE(ProgressCallback);
}

TEST_F(Managers, HashManagerChoosesTheKeySetupHash) {
  WriteFile(dir / "in", Pattern(64));
  TComponent form;
  auto* hm = new THashManager(&form);
  auto* cm = new TCipherManager(&form);
  cm->SetHashManager(hm);
  hm->SetAlgorithm("md5");
  cm->InitKey("pass");
  cm->EncodeFile(dir / "in", dir / "md5");

  auto cipher = DefaultCipherClass().Create();
  // The hash class is set before InitKey because the key is made from the passphrase with it; the
  // manager must do the same with the hash manager's choice.
  cipher->SetHashClass(HashRegistry().FindClass("MD5"));
  cipher->InitKey("pass");
  cipher->ProcessFile(dir / "in", dir / "direct", actEncode);
  EXPECT_EQ(ReadFile(dir / "md5"), ReadFile(dir / "direct"));

  // Deleted ahead of its owner: the cipher manager must forget it, and the form must too, or the
  // form's destructor would delete it a second time.
  delete hm;
  EXPECT_EQ(cm->HashManager(), nullptr);
}

TEST_F(Managers, CipherPersistsAsItsExactClassName) {
  TCipherManager cm;
  EXPECT_EQ(cm.SaveProperties(), "Mode=cmCTS\n");
  // Neither cipher line is taken, one for its letter case and one for its unknown class, but the
  // mode after them still is. No default is put in their place.
  cm.LoadProperties("Cipher=tcipher_blowfish\nCipher=TCipher_Rijndael\nMode=cmCBC\n");
  EXPECT_EQ(cm.SaveProperties(), "Mode=cmCBC\n");
  cm.CipherClass();  // a read makes the default choice real
  EXPECT_EQ(cm.SaveProperties(), "Cipher=TCipher_Blowfish\nMode=cmCBC\n");
  TCipherManager window;
  window.LoadProperties("Cipher=TCipher_Gost\nMode=cmCTS\n");
  EXPECT_EQ(window.CipherClass(), &TCipher_Gost::StaticClass());
  EXPECT_EQ(window.SaveProperties(), "Cipher=TCipher_Gost\nMode=cmCTS\n");
  // Unlike SetAlgorithm, a name that does not match exactly leaves the present choice alone
  // instead of falling back to Blowfish.
  window.LoadProperties("Cipher=tcipher_blowfish\n");
  EXPECT_EQ(window.CipherClass(), &TCipher_Gost::StaticClass());
}

TEST_F(Managers, HashManagerNamesAndDescribesItsChoice) {
  THashManager hm;
  EXPECT_EQ(hm.SaveProperties(), "");
  // Reading the name settles the default, which is why the hash line appears in the properties
  // only after this.
  EXPECT_EQ(hm.Algorithm(), "Ripe Message Digest 256");
  EXPECT_EQ(hm.Description(), "Hash, 256bit Digestsize");
  EXPECT_EQ(hm.SaveProperties(), "Hash=THash_RipeMD256\n");
  for (const char* name : {"md5", "THash_MD5", "Message Digest 5"}) {
    // Goes back to the default on each pass, so every name has to reach MD5 by itself and cannot
    // pass on the choice left by the one before.
    hm.SetAlgorithm("unknown");
    EXPECT_EQ(hm.HashClass(), &DefaultHashClass());
    hm.SetAlgorithm(name);
    EXPECT_EQ(hm.Algorithm(), "Message Digest 5") << name;
    EXPECT_EQ(hm.Description(), "Hash, 128bit Digestsize");
    EXPECT_EQ(hm.DigestSize(), 16);
  }
  if (HashRegistry().FindClass("CRC-32")) {
    hm.SetAlgorithm("CRC-32");
    EXPECT_EQ(hm.Description(), "Checksum, 32bit Digestsize");
  }
}

TEST_F(Managers, HashPropertyRestoresOnlyAnExactClassName) {
  THashManager saved;
  saved.SetAlgorithm("SHA1");
  const std::string form = saved.SaveProperties();
  EXPECT_EQ(form, "Hash=THash_SHA1\n");

  THashManager loaded;
  // The wrong letter case is ignored, although SetAlgorithm takes "md5" for MD5.
  loaded.LoadProperties("Hash=thash_sha1\n");
  EXPECT_EQ(loaded.SaveProperties(), "");
  loaded.LoadProperties(form);
  EXPECT_EQ(loaded.Algorithm(), "Secure Hash Algorithm 1");
}

TEST_F(Managers, ChangingTheHashSelectionDropsItsObjectAndText) {
  THashManager hm;
  hm.SetAlgorithm("MD5");
  hm.SetAlgorithm("MD5");
  // Choosing a class creates no hash object, and asking for it does not either, unlike the cipher
  // manager's CipherObject.
  EXPECT_EQ(hm.HashObject(), nullptr);
  EXPECT_EQ(hm.ExtraText(), "");
}

TEST(Components, OwnerDestroysWhatItOwnsAndNamesResolve) {
  auto form = std::make_unique<TComponent>();
  auto* hm = new THashManager(form.get());
  // The name must be set before the properties are loaded, since the cipher manager finds its hash
  // manager by that name among the components of their common owner.
  hm->SetName("HashManager1");
  auto* cm = new TCipherManager(form.get());
  cm->LoadProperties("HashManager=HashManager1\n");
  EXPECT_EQ(cm->HashManager(), hm);
  EXPECT_EQ(form->Components().size(), 2u);
  form.reset();  // destroys both; ASan reports any use after free
}

}  // namespace
}  // namespace vexo

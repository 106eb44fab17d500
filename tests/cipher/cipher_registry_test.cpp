#include "ciphers/registrations.h"

#include <gtest/gtest.h>

#include "ciphers/blowfish.h"
#include "ciphers/q128.h"
#include "ciphers/scop.h"
#include "ciphers/threeway.h"
#include "protection/support.h"

namespace vexo {
namespace {

const TCipherClass* Blowfish() { return &TCipher_Blowfish::StaticClass(); }

TEST(CipherRegistry, FindsBlowfishByItsNamesAndNothingElse) {
  auto& registry = CipherRegistry();
  EXPECT_EQ(registry.FindClass("Blowfish"), Blowfish());
  EXPECT_EQ(registry.FindClass("blowfish"), Blowfish());
  EXPECT_EQ(registry.FindClass("TCipher_Blowfish"), Blowfish());
  EXPECT_EQ(registry.FindClass("Rijndael"), nullptr);
  EXPECT_EQ(registry.FindClass("Cast 128"), nullptr);
  EXPECT_EQ(registry.NameOf(Blowfish()), "Blowfish");
  EXPECT_EQ(registry.DescriptionOf(Blowfish()), "");
  EXPECT_EQ(&DefaultCipherClass(), Blowfish());
}

struct TEntry {
  const char* Text;
  const TCipherClass* Class;
};

TEST(CipherRegistry, StartUpRegistersTheClassesInTheirOrder) {
  const TEntry expected[] = {
      {"3Way=", &TCipher_3Way::StaticClass()},
      {"Blowfish=", Blowfish()},
      {"Q128=", &TCipher_Q128::StaticClass()},
      {"SCOP=", &TCipher_SCOP::StaticClass()},
  };
  const auto& entries = CipherRegistry().Entries();
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].Text, expected[i].Text);
    EXPECT_EQ(entries[i].Class, expected[i].Class) << expected[i].Text;
  }
}

// The window's names that are short class names find their classes.
TEST(CipherRegistry, FindsTheWindowsNamesOfTheseClasses) {
  auto& registry = CipherRegistry();
  EXPECT_EQ(registry.FindClass("3Way"), &TCipher_3Way::StaticClass());
  EXPECT_EQ(registry.FindClass("Q128"), &TCipher_Q128::StaticClass());
  EXPECT_EQ(registry.FindClass("SCOP"), &TCipher_SCOP::StaticClass());
  EXPECT_EQ(registry.FindClass("scop"), &TCipher_SCOP::StaticClass());
  EXPECT_EQ(registry.FindClass("TCipher_3Way"), &TCipher_3Way::StaticClass());
}

// Start-up chooses the Blowfish routines for the class by the processor
// class; shut-down destroys the registry, and a new start-up fills it again.
TEST(CipherRegistry, StartUpChoosesTheBlowfishRoutinesByProcessorClass) {
  const std::int32_t processor = ProcessorClass;
  const auto saved = TCipher_Blowfish::BlockRoutines();
  const std::size_t registered = CipherRegistry().Entries().size();

  ProcessorClass = 3;
  DoneCipherFramework();
  InitCipherFramework();
  EXPECT_EQ(TCipher_Blowfish::BlockRoutines().Encode, TCipher_Blowfish::ExchangeRotateRoutines.Encode);
  EXPECT_EQ(TCipher_Blowfish::BlockRoutines().Decode, TCipher_Blowfish::ExchangeRotateRoutines.Decode);
  EXPECT_EQ(CipherRegistry().Entries().size(), registered);

  ProcessorClass = 6;
  DoneCipherFramework();
  InitCipherFramework();
  EXPECT_EQ(TCipher_Blowfish::BlockRoutines().Encode, TCipher_Blowfish::SwapInstructionRoutines.Encode);
  EXPECT_EQ(CipherRegistry().Entries().size(), registered);

  ProcessorClass = processor;
  TCipher_Blowfish::UseBlockRoutines(saved);
}

}  // namespace
}  // namespace vexo

#include "ciphers/registrations.h"

#include <gtest/gtest.h>

#include "ciphers/blowfish.h"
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

TEST(CipherRegistry, StartUpRegistersTheClassesInTheirOrder) {
  const auto& entries = CipherRegistry().Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Text, "Blowfish=");
  EXPECT_EQ(entries[0].Class, Blowfish());
}

// Start-up chooses the Blowfish routines for the class by the processor
// class; shut-down destroys the registry, and a new start-up fills it again.
TEST(CipherRegistry, StartUpChoosesTheBlowfishRoutinesByProcessorClass) {
  const std::int32_t processor = ProcessorClass;
  const auto saved = TCipher_Blowfish::BlockRoutines();

  ProcessorClass = 3;
  DoneCipherFramework();
  InitCipherFramework();
  EXPECT_EQ(TCipher_Blowfish::BlockRoutines().Encode, TCipher_Blowfish::ExchangeRotateRoutines.Encode);
  EXPECT_EQ(TCipher_Blowfish::BlockRoutines().Decode, TCipher_Blowfish::ExchangeRotateRoutines.Decode);
  EXPECT_EQ(CipherRegistry().Entries().size(), 1u);

  ProcessorClass = 6;
  DoneCipherFramework();
  InitCipherFramework();
  EXPECT_EQ(TCipher_Blowfish::BlockRoutines().Encode, TCipher_Blowfish::SwapInstructionRoutines.Encode);
  EXPECT_EQ(CipherRegistry().Entries().size(), 1u);

  ProcessorClass = processor;
  TCipher_Blowfish::UseBlockRoutines(saved);
}

}  // namespace
}  // namespace vexo

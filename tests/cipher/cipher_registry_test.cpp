#include "ciphers/registrations.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ciphers/blowfish.h"
#include "ciphers/idea.h"
#include "ciphers/shark.h"
#include "ciphers/square.h"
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
  const std::vector<std::pair<std::string, const TCipherClass*>> expected = {
      {"Blowfish=", Blowfish()},
      {"IDEA=free for non-commercial", &TCipher_IDEA::StaticClass()},
      {"Shark=", &TCipher_Shark::StaticClass()},
      {"Square=", &TCipher_Square::StaticClass()},
  };
  const auto& entries = CipherRegistry().Entries();
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].Text, expected[i].first);
    EXPECT_EQ(entries[i].Class, expected[i].second);
  }
}

TEST(CipherRegistry, FindsTheWindowsNamesByShortClassName) {
  auto& registry = CipherRegistry();
  EXPECT_EQ(registry.FindClass("IDEA"), &TCipher_IDEA::StaticClass());
  EXPECT_EQ(registry.FindClass("Shark"), &TCipher_Shark::StaticClass());
  EXPECT_EQ(registry.FindClass("Square"), &TCipher_Square::StaticClass());
  EXPECT_EQ(registry.DescriptionOf(&TCipher_IDEA::StaticClass()), "free for non-commercial");
  EXPECT_EQ(registry.DescriptionOf(&TCipher_Square::StaticClass()), "");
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

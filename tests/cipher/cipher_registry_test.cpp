#include "ciphers/registrations.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include "ciphers/blowfish.h"
#include "ciphers/gost.h"
#include "ciphers/idea.h"
#include "ciphers/twofish.h"
#include "ciphers/q128.h"
#include "ciphers/scop.h"
#include "ciphers/shark.h"
#include "ciphers/square.h"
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
      {"Gost=", &TCipher_Gost::StaticClass()},
      {"IDEA=free for non-commercial", &TCipher_IDEA::StaticClass()},
      {"Q128=", &TCipher_Q128::StaticClass()},
      {"SCOP=", &TCipher_SCOP::StaticClass()},
      {"Shark=", &TCipher_Shark::StaticClass()},
      {"Square=", &TCipher_Square::StaticClass()},
      {"Twofish=", &TCipher_Twofish::StaticClass()},
  };
  const auto& entries = CipherRegistry().Entries();
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].Text, expected[i].Text);
    EXPECT_EQ(entries[i].Class, expected[i].Class) << expected[i].Text;
  }
}

// The window's names that are short class names find their classes, in
// either letter case and by the full class name.
TEST(CipherRegistry, FindsTheWindowsCipherNames) {
  auto& registry = CipherRegistry();
  const std::pair<const char*, const TCipherClass*> names[] = {
      {"3Way", &TCipher_3Way::StaticClass()},       {"Gost", &TCipher_Gost::StaticClass()},
      {"Q128", &TCipher_Q128::StaticClass()},       {"SCOP", &TCipher_SCOP::StaticClass()},
      {"scop", &TCipher_SCOP::StaticClass()},       {"Twofish", &TCipher_Twofish::StaticClass()},
      {"IDEA", &TCipher_IDEA::StaticClass()},       {"Shark", &TCipher_Shark::StaticClass()},
      {"Square", &TCipher_Square::StaticClass()},   {"TCipher_3Way", &TCipher_3Way::StaticClass()},
  };
  for (const auto& [name, cls] : names) EXPECT_EQ(registry.FindClass(name), cls) << name;
  EXPECT_EQ(registry.NameOf(&TCipher_Gost::StaticClass()), "Gost");
  EXPECT_EQ(registry.DescriptionOf(&TCipher_Gost::StaticClass()), "");
  EXPECT_EQ(registry.DescriptionOf(&TCipher_Twofish::StaticClass()), "");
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

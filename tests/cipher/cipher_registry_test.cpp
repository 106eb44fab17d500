/*
 * Checks how the cipher registry finds and names classes, what it holds after start-up, and which
 * block routines start-up installs. Lookups are compared by the address of the one class object
 * that StaticClass gives, and entries by their text and order. The tests share state of the whole
 * process: the registry, ProcessorClass and the routine pointers. The last three tests shut the
 * framework down and start it again, in that order, then put back by hand what they changed, so
 * that the other tests find the state they expect.
 */
#include "ciphers/registrations.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ciphers/blowfish.h"
#include "ciphers/gost.h"
#include "ciphers/idea.h"
#include "ciphers/q128.h"
#include "ciphers/safer.h"
#include "ciphers/scop.h"
#include "ciphers/shark.h"
#include "ciphers/square.h"
#include "ciphers/tea.h"
#include "ciphers/threeway.h"
#include "ciphers/twofish.h"
#include "protection/cpu_features.h"
#include "protection/support.h"

namespace vexo {
namespace {

const TCipherClass* Blowfish() { return &TCipher_Blowfish::StaticClass(); }

// An entry is found by its entry name, in either letter case, or by its full class name; an
// unregistered name gives null rather than the default class, which is Blowfish.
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

// The complete registration list: entry text and class name, in order.
struct TRegistration {
  // Text is the entry as registered: the name, an equals sign, then the description, which may be
  // empty. "IDEA=free for non-commercial" gives the name "IDEA" and the description "free for
  // non-commercial".
  std::string Text, ClassName;
};
// Order matters here, since the test below compares entry by entry at the same index; a class
// added to the registrations needs its line at the same place.
const std::vector<TRegistration> Registrations = {
    {"3Way=", "TCipher_3Way"},
    {"Blowfish=", "TCipher_Blowfish"},
    {"Gost=", "TCipher_Gost"},
    {"IDEA=free for non-commercial", "TCipher_IDEA"},
    {"Q128=", "TCipher_Q128"},
    {"SAFER-K40=", "TCipher_SAFER_K40"},
    {"SAFER-SK40=Keyscheduling", "TCipher_SAFER_SK40"},
    {"SAFER-K64=", "TCipher_SAFER_K64"},
    {"SAFER-SK64=Keyscheduling", "TCipher_SAFER_SK64"},
    {"SAFER-K128=", "TCipher_SAFER_K128"},
    {"SAFER-SK128=Keyscheduling", "TCipher_SAFER_SK128"},
    {"SCOP=", "TCipher_SCOP"},
    {"Shark=", "TCipher_Shark"},
    {"Square=", "TCipher_Square"},
    {"TEA=", "TCipher_TEA"},
    {"TEA extended=", "TCipher_TEAN"},
    {"Twofish=", "TCipher_Twofish"},
};

// The registry holds exactly the list, in its order.
TEST(CipherRegistry, StartUpRegistersTheClassesInTheirOrder) {
  const auto& entries = CipherRegistry().Entries();
  // Stops the test on a different count, because the loop indexes both lists with the same i.
  ASSERT_EQ(entries.size(), Registrations.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].Text, Registrations[i].Text);
    EXPECT_EQ(entries[i].Class->Name, Registrations[i].ClassName) << Registrations[i].Text;
  }
}

// Entry names are spelled with a hyphen or a space where class names have an underscore or a short
// form, so the two ways of finding a class are checked apart.
TEST(CipherRegistry, ResolvesTheSaferAndTeaNames) {
  const auto& registry = CipherRegistry();
  const TCipherClass* k40 = &TCipher_SAFER_K40::StaticClass();
  EXPECT_EQ(registry.FindClass("SAFER-K40"), k40);  // through the entry name
  EXPECT_EQ(registry.FindClass("TCipher_SAFER_K40"), k40);
  EXPECT_EQ(registry.FindClass("SAFER_K40"), nullptr);  // looked up as "K40"
  EXPECT_EQ(registry.FindClass("safer-sk128"), &TCipher_SAFER_SK128::StaticClass());

  const TCipherClass* tea = &TCipher_TEA::StaticClass();
  const TCipherClass* tean = &TCipher_TEAN::StaticClass();
  EXPECT_EQ(registry.FindClass("TEA"), tea);
  EXPECT_EQ(registry.FindClass("TEA extended"), tean);
  // No entry is called "TEAN"; it is found as the short form of the class name TCipher_TEAN, while
  // its entry name is "TEA extended".
  EXPECT_EQ(registry.FindClass("TEAN"), tean);
  EXPECT_EQ(registry.NameOf(tean), "TEA extended");
  EXPECT_EQ(registry.DescriptionOf(&TCipher_SAFER_SK128::StaticClass()), "Keyscheduling");
  EXPECT_EQ(registry.DescriptionOf(&TCipher_SAFER_K128::StaticClass()), "");

  // The family's base is not registered: it is found by no name and shown
  // by its short class name.
  const TCipherClass* safer = &TCipher_SAFER::StaticClass();
  EXPECT_EQ(registry.NameOf(safer), "SAFER");
  EXPECT_EQ(registry.DescriptionOf(safer), "");
  EXPECT_EQ(registry.FindClass("SAFER"), nullptr);
  EXPECT_EQ(registry.FindClass("TCipher_SAFER"), nullptr);
}

// The window's names that are short class names find their classes, in
// either letter case and by the full class name.
TEST(CipherRegistry, FindsTheWindowsCipherNames) {
  auto& registry = CipherRegistry();
  // Each name is paired with the class it must find; "scop" covers lower case and "TCipher_3Way"
  // the full class name.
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
  // The count is kept as a number, not as a reference to the entries, because the registry it
  // comes from is destroyed below. For the same reason CipherRegistry() is called afresh after
  // each start-up.
  const std::size_t registered = CipherRegistry().Entries().size();

  // The class must be set before start-up runs, as the choice is made there: 3 gives the
  // exchange-and-rotate pair, 6 further down the pair with the swap instruction.
  ProcessorClass = 3;
  DoneCipherFramework();
  InitCipherFramework();
  EXPECT_EQ(TCipher_Blowfish::BlockRoutines().Encode, TCipher_Blowfish::ExchangeRotateRoutines.Encode);
  EXPECT_EQ(TCipher_Blowfish::BlockRoutines().Decode, TCipher_Blowfish::ExchangeRotateRoutines.Decode);
  // An unchanged count shows that the new start-up filled an empty registry and did not add the
  // classes a second time.
  EXPECT_EQ(CipherRegistry().Entries().size(), registered);

  ProcessorClass = 6;
  DoneCipherFramework();
  InitCipherFramework();
  EXPECT_EQ(TCipher_Blowfish::BlockRoutines().Encode, TCipher_Blowfish::SwapInstructionRoutines.Encode);
  EXPECT_EQ(CipherRegistry().Entries().size(), registered);

  // Start-up is not run again after this, so the routines are put back as well as the processor
  // class. The checks above are EXPECTs, so a mismatch still reaches these lines.
  ProcessorClass = processor;
  TCipher_Blowfish::UseBlockRoutines(saved);
}

// Start-up takes 3-Way's AVX2 routine wherever the processor and the system
// support it.
TEST(CipherRegistry, StartUpChoosesThe3WayRoutineByTheProcessorsFeatures) {
  const TThreeWayBlocksProc saved = ThreeWayCodeBlocks;
  // Cleared first, so that a routine left by the earlier start-up cannot satisfy the check.
  ThreeWayCodeBlocks = nullptr;
  DoneCipherFramework();
  InitCipherFramework();
  // The expected routine depends on the machine running the test, so one run covers one of the two
  // choices.
  EXPECT_EQ(ThreeWayCodeBlocks, ProcessorFeatures().Avx2 ? &ThreeWayCodeBlocksAvx2 : &ThreeWayCodeBlocksPortable);
  ThreeWayCodeBlocks = saved;
}

// And Twofish's AVX2 table builder likewise.
TEST(CipherRegistry, StartUpChoosesTheTwofishTableBuilderByTheProcessorsFeatures) {
  const TTwofishTablesProc saved = TwofishMakeTables;
  // Null here means that the pointer compared below can only have come from the new start-up.
  TwofishMakeTables = nullptr;
  DoneCipherFramework();
  InitCipherFramework();
  EXPECT_EQ(TwofishMakeTables, ProcessorFeatures().Avx2 ? &TwofishMakeTablesAvx2 : &TwofishMakeTablesPortable);
  TwofishMakeTables = saved;
}

}  // namespace
}  // namespace vexo

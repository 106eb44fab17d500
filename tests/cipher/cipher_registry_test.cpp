#include "ciphers/registrations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ciphers/blowfish.h"
#include "ciphers/safer.h"
#include "ciphers/tea.h"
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

// The complete registration list: entry text and class name, in order.
struct TRegistration {
  std::string Text, ClassName;
};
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

// Every registered class is in the list, with its text, in the list's order;
// classes of the framework that are built are registered.
TEST(CipherRegistry, StartUpRegistersTheClassesInTheirOrder) {
  auto next = Registrations.begin();
  for (const auto& entry : CipherRegistry().Entries()) {
    SCOPED_TRACE(entry.Text);
    while (next != Registrations.end() && next->ClassName != entry.Class->Name) ++next;
    ASSERT_NE(next, Registrations.end()) << "registered out of order or not in the list";
    EXPECT_EQ(entry.Text, next->Text);
    ++next;
  }
  for (const TCipherClass* cls :
       {Blowfish(), &TCipher_SAFER_K40::StaticClass(), &TCipher_SAFER_SK40::StaticClass(),
        &TCipher_SAFER_K64::StaticClass(), &TCipher_SAFER_SK64::StaticClass(), &TCipher_SAFER_K128::StaticClass(),
        &TCipher_SAFER_SK128::StaticClass(), &TCipher_TEA::StaticClass(), &TCipher_TEAN::StaticClass()})
    EXPECT_EQ(CipherRegistry().FindClassNamed(cls->Name), cls) << cls->Name;
}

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

/*
 * Ties the cipher classes to the registry and picks processor-specific routines for some of them.
 * InitCipherFramework first sets the Blowfish, 3-Way and Twofish routines, which are shared state
 * rather than per-object settings, and then hands RegisterCipherClasses over as a callback for
 * filling the registry. DefaultCipherClass stands apart from that path.
 */
#include "ciphers/registrations.h"

#include "ciphers/blowfish.h"
#include "ciphers/gost.h"
#include "ciphers/twofish.h"
#include "ciphers/q128.h"
#include "ciphers/scop.h"
#include "ciphers/threeway.h"
#include "ciphers/idea.h"
#include "ciphers/shark.h"
#include "ciphers/square.h"
#include "ciphers/safer.h"
#include "ciphers/tea.h"
#include "protection/cpu_features.h"
#include "protection/support.h"

namespace vexo {

// Names the class directly instead of looking it up, so the result does not depend on the registry
// having been filled.
const TCipherClass& DefaultCipherClass() { return TCipher_Blowfish::StaticClass(); }

namespace {

// The registration order is fixed; each class takes its place in it.
void RegisterCipherClasses(TClassRegistry<TCipherClass>& registry) {
  registry.Register(&TCipher_3Way::StaticClass());
  registry.Register(&TCipher_Blowfish::StaticClass());
  registry.Register(&TCipher_Gost::StaticClass());
  // The empty braces hold the place of the display name, so that the text lands in the third
  // argument.
  registry.Register(&TCipher_IDEA::StaticClass(), {}, "free for non-commercial");
  registry.Register(&TCipher_Q128::StaticClass());
  // The SAFER variants are entered one by one under explicit names; TCipher_SAFER itself is not
  // entered.
  registry.Register(&TCipher_SAFER_K40::StaticClass(), "SAFER-K40");
  registry.Register(&TCipher_SAFER_SK40::StaticClass(), "SAFER-SK40", "Keyscheduling");
  registry.Register(&TCipher_SAFER_K64::StaticClass(), "SAFER-K64");
  registry.Register(&TCipher_SAFER_SK64::StaticClass(), "SAFER-SK64", "Keyscheduling");
  registry.Register(&TCipher_SAFER_K128::StaticClass(), "SAFER-K128");
  registry.Register(&TCipher_SAFER_SK128::StaticClass(), "SAFER-SK128", "Keyscheduling");
  registry.Register(&TCipher_SCOP::StaticClass());
  registry.Register(&TCipher_Shark::StaticClass());
  registry.Register(&TCipher_Square::StaticClass());
  registry.Register(&TCipher_TEA::StaticClass(), "TEA");
  registry.Register(&TCipher_TEAN::StaticClass(), "TEA extended");
  registry.Register(&TCipher_Twofish::StaticClass());
}

}  // namespace

void InitCipherFramework() {
  // Processors of class 3 and below lack the byte-swap instruction. Both
  // pairs give the same results; the choice is made for the class as a whole.
  TCipher_Blowfish::UseBlockRoutines(ProcessorClass <= 3 ? TCipher_Blowfish::ExchangeRotateRoutines
                                                         : TCipher_Blowfish::SwapInstructionRoutines);
  // The AVX2 routines may be selected only after this test, since a processor without AVX2 faults
  // on their instructions.
  ThreeWayCodeBlocks = ProcessorFeatures().Avx2 ? ThreeWayCodeBlocksAvx2 : ThreeWayCodeBlocksPortable;
  TwofishMakeTables = ProcessorFeatures().Avx2 ? TwofishMakeTablesAvx2 : TwofishMakeTablesPortable;
  // Comes last because the callback may run at once, and the routine choices above are then
  // already in place.
  FillCipherRegistryOnFirstUse(RegisterCipherClasses);
}

}  // namespace vexo

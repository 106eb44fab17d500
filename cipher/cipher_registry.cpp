#include "cipher/cipher_registry.h"

#include <memory>

#include "ciphers/blowfish.h"
#include "protection/support.h"

namespace vexo {

namespace {

// No module of this program is ever unloaded, so the registry needs no
// unload notification: every class it holds lives as long as the program.
std::unique_ptr<TClassRegistry<TCipherClass>>& RegistrySlot() {
  static std::unique_ptr<TClassRegistry<TCipherClass>> registry;
  return registry;
}

}  // namespace

TClassRegistry<TCipherClass>& CipherRegistry() {
  auto& slot = RegistrySlot();
  if (!slot) slot = std::make_unique<TClassRegistry<TCipherClass>>();
  return *slot;
}

const TCipherClass& DefaultCipherClass() { return TCipher_Blowfish::StaticClass(); }

void InitCipherFramework() {
  // Processors of class 3 and below lack the byte-swap instruction. Both
  // pairs give the same results; the choice is made for the class as a whole.
  TCipher_Blowfish::UseBlockRoutines(ProcessorClass <= 3 ? TCipher_Blowfish::ExchangeRotateRoutines
                                                         : TCipher_Blowfish::SwapInstructionRoutines);

  // The registration order is fixed; each class takes its place in it.
  auto& registry = CipherRegistry();
  registry.Register(&TCipher_Blowfish::StaticClass());
}

void DoneCipherFramework() { RegistrySlot().reset(); }

}  // namespace vexo

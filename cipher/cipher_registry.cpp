#include "cipher/cipher_registry.h"

namespace vexo {

namespace {

TProcessRegistry<TCipherClass> processRegistry;

}  // namespace

TClassRegistry<TCipherClass>& CipherRegistry() { return processRegistry.Get(); }

void DoneCipherFramework() { processRegistry.Destroy(); }

}  // namespace vexo

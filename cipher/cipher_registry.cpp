/*
 * Routes lookup, start-up filling and teardown of the cipher class registry through one holder
 * object.
 */
#include "cipher/cipher_registry.h"

namespace vexo {

namespace {

// Internal linkage: other files reach this holder only through the functions below.
TProcessRegistry<TCipherClass> processRegistry;

}  // namespace

TClassRegistry<TCipherClass>& CipherRegistry() { return processRegistry.Get(); }

void FillCipherRegistryOnFirstUse(void (*fill)(TClassRegistry<TCipherClass>& registry)) {
  processRegistry.FillOnFirstUse(fill);
}

void DoneCipherFramework() { processRegistry.Destroy(); }

}  // namespace vexo

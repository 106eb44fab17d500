#include "managers/frameworks.h"

#include "cipher/cipher_registry.h"
#include "hash/hash_registry.h"
#include "protection/support.h"

namespace vexo {

void StartFrameworks() {
  InitSupport();
  InitHashFramework();
  InitCipherFramework();
}

void StopFrameworks() {
  DoneCipherFramework();
  DoneHashFramework();
}

}  // namespace vexo

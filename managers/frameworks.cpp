/*
 * Brings up support, hashes and ciphers in that order; stopping reverses it, so support outlasts
 * both frameworks.
 */
#include "managers/frameworks.h"

#include "ciphers/registrations.h"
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
  DoneSupport();
}

}  // namespace vexo

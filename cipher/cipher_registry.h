// The process-wide cipher class registry. It names no concrete cipher: the
// classes, their order, the default class and the framework's start-up live
// with the ciphers (ciphers/registrations.h).
#pragma once

#include "cipher.h"
#include "../protection/class_registry.h"

namespace vexo {

// Created on first use, with the registrations start-up named; destroyed by
// DoneCipherFramework.
TClassRegistry<TCipherClass>& CipherRegistry();

// Start-up: Fill makes the framework's registrations before the registry's
// first use (at once when it is in use already).
void FillCipherRegistryOnFirstUse(void (*fill)(TClassRegistry<TCipherClass>& registry));

// Destroys the registry with all its entries.
void DoneCipherFramework();

}  // namespace vexo

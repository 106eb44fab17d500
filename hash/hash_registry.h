// The process-wide hash class registry, the default hash class, and the hash
// framework's start-up and shut-down.
#pragma once

#include "hash.h"
#include "../protection/class_registry.h"

namespace vexo {

// Created on first use; destroyed by DoneHashFramework.
TClassRegistry<THashClass>& HashRegistry();

// THash_RipeMD256: the hash of the passphrase key setup unless another is chosen.
const THashClass& DefaultHashClass();

// Chooses the SHA message-schedule routine by ProcessorClass and the SHA
// route by the processor's features (see UseShaRoute), and registers
// the hash and checksum classes with their display names, in their fixed
// order. Runs once at start-up, after InitSupport.
void InitHashFramework();

// Destroys the registry with all its entries.
void DoneHashFramework();

}  // namespace vexo

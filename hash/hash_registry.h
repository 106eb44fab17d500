// The process-wide hash class registry, the default hash class, and the hash
// framework's start-up and shut-down.
#pragma once

#include "hash.h"
#include "../protection/class_registry.h"

namespace vexo {

// Created on first use, with the registrations start-up named; destroyed by
// DoneHashFramework.
TClassRegistry<THashClass>& HashRegistry();

// THash_RipeMD256: the hash of the passphrase key setup unless another is chosen.
const THashClass& DefaultHashClass();

// Chooses the SHA message-schedule routine by ProcessorClass and the SHA
// route by the processor's features (see UseShaRoute), and has the hash and
// checksum classes registered with their display names, in their fixed
// order, when the registry is first used (at once when it is in use
// already). Runs once at start-up, after InitSupport.
void InitHashFramework();

// Destroys the registry with all its entries.
void DoneHashFramework();

}  // namespace vexo

// The process-wide cipher class registry, the default cipher class, and the
// cipher framework's start-up and shut-down.
#pragma once

#include "cipher/cipher.h"
#include "hash/registry.h"

namespace vexo {

// Created on first use; destroyed by DoneCipherFramework.
TClassRegistry<TCipherClass>& CipherRegistry();

// TCipher_Blowfish: the class of every algorithm name the registry does not know.
const TCipherClass& DefaultCipherClass();

// Chooses the Blowfish block routines by ProcessorClass and registers the
// cipher classes with their display names, in their fixed order. Runs once at
// start-up, after the support routines and the hash framework.
void InitCipherFramework();

// Destroys the registry with all its entries.
void DoneCipherFramework();

}  // namespace vexo

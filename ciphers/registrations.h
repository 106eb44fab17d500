// The cipher classes of the framework: their registration in a fixed order,
// the default class, and the start-up of the cipher framework.
#pragma once

#include "../cipher/cipher_registry.h"

namespace vexo {

// TCipher_Blowfish: the class of every algorithm name the registry does not know.
const TCipherClass& DefaultCipherClass();

// Chooses the Blowfish block routines by ProcessorClass and 3-Way's
// multi-block routine by the processor's features, and has the cipher
// classes registered with their display names, in their fixed order, when
// the registry is first used (at once when it is in use already). Runs once
// at start-up, after the support routines and the hash framework.
void InitCipherFramework();

}  // namespace vexo

// The framework's classes as a front end lists and chooses them, so that it
// need not reach into the registries: ciphers and hashes by name with the
// managers' description lines, and the window's 21 algorithm names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../hash/hash.h"

namespace vexo {

struct TCatalogEntry {
  std::string Name;
  std::string Description;  // the manager's description line
};

// The registered ciphers and hashes, in registration order.
std::vector<TCatalogEntry> CipherEntries();
std::vector<TCatalogEntry> HashEntries();

struct TAlgorithmName {
  std::string Name;
  bool Registered;        // false: codes with the default cipher
  std::string CodesWith;  // the name of the cipher it codes with
  std::string Description;
};

// The window's 21 names, in their order.
std::vector<TAlgorithmName> AlgorithmNameEntries();

enum class TCipherChoice {
  Registered,  // the cipher registry knows the name
  Fallback,    // one of the window's names (letter case aside) that no class implements
  Unknown,
};

TCipherChoice ChooseCipher(std::string_view name);
// The names ChooseCipher accepts, one spelling each: the window's names,
// then the registered names that are not among them.
std::vector<std::string> CipherChoices();

// The hash class the hash registry finds for Name; none when it finds none.
const THashClass* FindHashClass(std::string_view name);

}  // namespace vexo

/*
 * Builds the lists a front end shows by walking the registries and letting a manager put each
 * class into words. One local manager serves a whole list: it is set to an entry, then asked for
 * name and description, so the setting must come before the reading. Choosing a cipher consults
 * the registry first and the window's names second.
 */
#include "managers/catalog.h"

#include <strings.h>

#include <algorithm>

#include "ciphers/registrations.h"
#include "hash/hash_registry.h"
#include "managers/algorithm_names.h"
#include "managers/cipher_manager.h"
#include "managers/hash_manager.h"

namespace vexo {

namespace {

// Equal sizes are required first, which keeps the comparison inside both views and stops a prefix
// such as "RC" from matching "RC4".
bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool IsWindowName(std::string_view name) {
  return std::any_of(KnownAlgorithmNames.begin(), KnownAlgorithmNames.end(),
                     [name](std::string_view known) { return SameLetters(known, name); });
}

}  // namespace

std::vector<TCatalogEntry> CipherEntries() {
  std::vector<TCatalogEntry> entries;
  TCipherManager manager;
  for (const auto& entry : CipherRegistry().Entries()) {
    manager.SetCipherClass(entry.Class);
    entries.push_back({manager.Algorithm(), manager.Description()});
  }
  return entries;
}

std::vector<TCatalogEntry> HashEntries() {
  std::vector<TCatalogEntry> entries;
  THashManager manager;
  for (const auto& entry : HashRegistry().Entries()) {
    manager.SetHashClass(entry.Class);
    entries.push_back({manager.Algorithm(), manager.Description()});
  }
  return entries;
}

std::vector<TAlgorithmName> AlgorithmNameEntries() {
  std::vector<TAlgorithmName> names;
  TCipherManager manager;
  for (const auto name : KnownAlgorithmNames) {
    // For a name without a class the manager takes its default cipher, so Algorithm() below may
    // differ from name.
    manager.SetAlgorithm(name);
    names.push_back({std::string(name), CipherRegistry().FindClass(name) != nullptr, manager.Algorithm(),
                     manager.Description()});
  }
  return names;
}

TCipherChoice ChooseCipher(std::string_view name) {
  // Asked first because some window names are registered too; those must not be reported as
  // Fallback.
  if (CipherRegistry().FindClass(name) != nullptr) return TCipherChoice::Registered;
  return IsWindowName(name) ? TCipherChoice::Fallback : TCipherChoice::Unknown;
}

std::vector<std::string> CipherChoices() {
  std::vector<std::string> choices(KnownAlgorithmNames.begin(), KnownAlgorithmNames.end());
  for (const auto& entry : CipherRegistry().Entries()) {
    const std::string name = CipherRegistry().NameOf(entry.Class);
    // Compares classes, not spellings, so a cipher the registry already finds under a window name
    // is not listed twice.
    const bool spelled = std::any_of(KnownAlgorithmNames.begin(), KnownAlgorithmNames.end(), [&](std::string_view known) {
      return CipherRegistry().FindClass(known) == entry.Class;
    });
    if (!spelled) choices.push_back(name);
  }
  return choices;
}

const THashClass* FindHashClass(std::string_view name) { return HashRegistry().FindClass(name); }

}  // namespace vexo

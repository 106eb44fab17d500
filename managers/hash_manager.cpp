/*
 * Holds one hash class pointer that the size, name and description queries read through HashClass,
 * so asking any of them settles an undecided manager on the default. Choices by name, from code or
 * stored text, end in SetHashClass.
 */
#include "managers/hash_manager.h"

#include "hash/hash_registry.h"
#include "managers/manager_texts.h"

namespace vexo {

THashManager::THashManager(TComponent* owner) : TComponent(owner) {}

THashManager::~THashManager() { hashObject_.reset(); }

const THashClass* THashManager::HashClass() {
  if (hashClass_ == nullptr) SetHashClass(&DefaultHashClass());
  return hashClass_;
}

void THashManager::SetHashClass(const THashClass* cls) {
  // Null passed while the default is already selected gets past this check, so the object and
  // extra text are still dropped.
  if (cls == hashClass_) return;
  hashClass_ = cls ? cls : &DefaultHashClass();
  hashObject_.reset();
  extraText_.clear();
}

std::int32_t THashManager::DigestSize() { return HashClass()->DigestSize; }

std::string THashManager::Algorithm() { return HashRegistry().NameOf(HashClass()); }

// An unknown name gives null here and so falls back to the default.
void THashManager::SetAlgorithm(std::string_view name) { SetHashClass(HashRegistry().FindClass(name)); }

std::string THashManager::Description() {
  const THashClass* cls = HashClass();
  return DescriptionLine(HashRegistry().DescriptionOf(cls), cls->DigestSize, "Digestsize");
}

void THashManager::WriteProperties(TPropertyList& properties) const {
  TComponent::WriteProperties(properties);
  // Stores the exact class name that FindClassNamed matches on loading; an undecided manager
  // writes no line.
  if (hashClass_) properties.emplace_back("Hash", std::string(hashClass_->Name));
}

void THashManager::ReadProperty(std::string_view name, std::string_view value) {
  if (name == "Hash") {
    // An unknown class name leaves the selection as it is.
    if (const THashClass* cls = HashRegistry().FindClassNamed(value)) SetHashClass(cls);
  } else {
    TComponent::ReadProperty(name, value);
  }
}

}  // namespace vexo

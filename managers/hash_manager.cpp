#include "managers/hash_manager.h"

#include "hash/hash_registry.h"

namespace vexo {

THashManager::THashManager(TComponent* owner) : TComponent(owner) {}

THashManager::~THashManager() { hashObject_.reset(); }

const THashClass* THashManager::HashClass() {
  if (hashClass_ == nullptr) SetHashClass(&DefaultHashClass());
  return hashClass_;
}

void THashManager::SetHashClass(const THashClass* cls) {
  if (cls == hashClass_) return;
  hashClass_ = cls ? cls : &DefaultHashClass();
  hashObject_.reset();
  extraText_.clear();
}

std::int32_t THashManager::DigestSize() { return HashClass()->DigestSize; }

std::string THashManager::Algorithm() { return HashRegistry().NameOf(HashClass()); }

void THashManager::SetAlgorithm(std::string_view name) { SetHashClass(HashRegistry().FindClass(name)); }

std::string THashManager::Description() {
  const THashClass* cls = HashClass();
  std::string text = HashRegistry().DescriptionOf(cls);
  if (!text.empty()) text += ", ";
  return text + std::to_string(cls->DigestSize * 8) + "bit Digestsize";
}

void THashManager::WriteProperties(TPropertyList& properties) const {
  TComponent::WriteProperties(properties);
  if (hashClass_) properties.emplace_back("Hash", std::string(hashClass_->Name));
}

void THashManager::ReadProperty(std::string_view name, std::string_view value) {
  if (name == "Hash") {
    for (const auto& entry : HashRegistry().Entries())
      if (entry.Class->Name == value) {
        SetHashClass(entry.Class);
        break;
      }
  } else {
    TComponent::ReadProperty(name, value);
  }
}

}  // namespace vexo

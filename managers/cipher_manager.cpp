/*
 * Holds a choice of cipher class, mode and hash manager, creates the cipher object when it is
 * first needed, and codes files through it. Changing the class discards that object together with
 * the key InitKey gave it, so InitKey belongs after the choice of class and before coding. A mode
 * change reaches the existing object and is remembered for the next one. The choices can also be
 * saved as named text properties and read back.
 */
#include "managers/cipher_manager.h"

#include <array>

#include "ciphers/registrations.h"
#include "managers/hash_manager.h"
#include "managers/manager_texts.h"

namespace vexo {

namespace {

// Indexed by TCipherMode. Saved properties hold these names, so renaming one would leave older
// saved values unrecognised.
constexpr std::array<std::string_view, 8> ModeNames = {"cmCTS",    "cmCBC",    "cmCFB",    "cmOFB",
                                                       "cmECB",    "cmCTSMAC", "cmCBCMAC", "cmCFBMAC"};

}  // namespace

TCipherManager::TCipherManager(TComponent* owner) : TComponent(owner) {}

TCipherManager::~TCipherManager() { cipherObject_.reset(); }

const TCipherClass* TCipherManager::CipherClass() {
  if (cipherClass_ == nullptr) cipherClass_ = &DefaultCipherClass();
  return cipherClass_;
}

// Compares with the class in effect, so setting the default while nothing is chosen keeps the
// current object and its key. When the class does change, a null cls means returning to the
// default at the next use.
void TCipherManager::SetCipherClass(const TCipherClass* cls) {
  const TCipherClass* current = cipherClass_ ? cipherClass_ : &DefaultCipherClass();
  if (cls == current) return;
  cipherObject_.reset();
  cipherClass_ = cls;
}

TCipher* TCipherManager::CipherObject() {
  if (!cipherObject_) {
    cipherObject_ = CipherClass()->Create();
    cipherObject_->Mode = mode_;
  }
  return cipherObject_.get();
}

std::string TCipherManager::Algorithm() { return CipherRegistry().NameOf(CipherClass()); }

void TCipherManager::SetAlgorithm(std::string_view name) { SetCipherClass(CipherRegistry().FindClass(name)); }

std::string TCipherManager::Description() {
  const TCipherClass* cls = CipherClass();
  return DescriptionLine(CipherRegistry().DescriptionOf(cls), cls->MaxKeySize(), "Key");
}

void TCipherManager::SetMode(TCipherMode mode) {
  mode_ = mode;
  if (cipherObject_) cipherObject_->Mode = mode;
}

// The manager is not owned. The free notification lets Notification clear the pointer when the
// manager is removed, so it must be withdrawn from the old manager and requested from the new one.
void TCipherManager::SetHashManager(THashManager* manager) {
  if (manager == hashManager_) return;
  if (hashManager_) hashManager_->RemoveFreeNotification(this);
  hashManager_ = manager;
  if (hashManager_) hashManager_->FreeNotification(this);
}

void TCipherManager::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == hashManager_) hashManager_ = nullptr;
}

void TCipherManager::InitKey(std::string_view passphrase, const void* iv) {
  // The hash class must be set before the passphrase is processed. It is fetched at each call, so
  // a change made in the hash manager takes effect at the next InitKey.
  if (hashManager_) CipherObject()->SetHashClass(hashManager_->HashClass());
  CipherObject()->InitKey(passphrase, iv);
}

template <class TSource, class TDest>
void TCipherManager::CodeFile(TSource& source, TDest& dest, TProcessAction action, TRunWatch* watch) {
  TCipher* cipher = CipherObject();
  TProgressScope progress(OnProgress);
  cipher->ProcessFile(source, dest, action, watch);
}

void TCipherManager::EncodeFile(const std::string& sourceName, const std::string& destName, TRunWatch* watch) {
  CodeFile(sourceName, destName, actEncode, watch);
}

void TCipherManager::DecodeFile(const std::string& sourceName, const std::string& destName, TRunWatch* watch) {
  CodeFile(sourceName, destName, actDecode, watch);
}

void TCipherManager::EncodeFile(TFileStream& source, TOutputFile& dest, TRunWatch* watch) {
  CodeFile(source, dest, actEncode, watch);
}

void TCipherManager::DecodeFile(TFileStream& source, TOutputFile& dest, TRunWatch* watch) {
  CodeFile(source, dest, actDecode, watch);
}

void TCipherManager::WriteProperties(TPropertyList& properties) const {
  TComponent::WriteProperties(properties);
  // Written only once a class is set, which CipherClass also does when it settles on the default.
  if (cipherClass_) properties.emplace_back("Cipher", std::string(cipherClass_->Name));
  properties.emplace_back("Mode", std::string(mode_ < ModeNames.size() ? ModeNames[mode_] : ModeNames[0]));
  if (hashManager_ && !hashManager_->Name().empty()) properties.emplace_back("HashManager", hashManager_->Name());
}

void TCipherManager::ReadProperty(std::string_view name, std::string_view value) {
  if (name == "Cipher") {
    // An unknown class name leaves the choice as it is.
    if (const TCipherClass* cls = CipherRegistry().FindClassNamed(value)) SetCipherClass(cls);
  } else if (name == "Mode") {
    // A name that matches no entry leaves the mode as it is.
    for (std::size_t m = 0; m < ModeNames.size(); ++m)
      if (ModeNames[m] == value) SetMode(static_cast<TCipherMode>(m));
  } else if (name == "HashManager") {
    // A reference to a sibling component of the same owner, by its name.
    if (Owner())
      if (auto* manager = dynamic_cast<THashManager*>(Owner()->FindComponent(value))) SetHashManager(manager);
  } else {
    TComponent::ReadProperty(name, value);
  }
}

}  // namespace vexo

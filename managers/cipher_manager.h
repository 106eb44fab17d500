// TCipherManager: chooses a cipher class by name for a window, describes it,
// sets up its key from a passphrase and codes files with progress reports.
#pragma once

#include <string>
#include <string_view>

#include "../cipher/cipher.h"
#include "component.h"
#include "../protection/protection.h"

namespace vexo {

class THashManager;

class TCipherManager : public TComponent {
 public:
  explicit TCipherManager(TComponent* owner = nullptr);
  ~TCipherManager() override;

  // The chosen class; the default cipher class when none was chosen.
  const TCipherClass* CipherClass();
  // Choosing the current class keeps the cipher object and its key; any
  // other class (none included) destroys it.
  void SetCipherClass(const TCipherClass* cls);

  // The cipher object, created unkeyed on first use with the manager's Mode.
  TCipher* CipherObject();

  std::string Algorithm();
  void SetAlgorithm(std::string_view name);
  std::string Description();

  TCipherMode Mode() const noexcept { return mode_; }
  void SetMode(TCipherMode mode);

  THashManager* HashManager() const noexcept { return hashManager_; }
  void SetHashManager(THashManager* manager);

  TProgressEvent OnProgress;

  void InitKey(std::string_view passphrase, const void* iv = nullptr);
  // Watch, when given, follows the run and may refuse it (see TRunWatch).
  void EncodeFile(const std::string& sourceName, const std::string& destName, TRunWatch* watch = nullptr);
  void DecodeFile(const std::string& sourceName, const std::string& destName, TRunWatch* watch = nullptr);
  // The same from a file that is already open (standard input, or an input
  // opened before the passphrase was asked for) into an output that is.
  void EncodeFile(TFileStream& source, TOutputFile& dest, TRunWatch* watch = nullptr);
  void DecodeFile(TFileStream& source, TOutputFile& dest, TRunWatch* watch = nullptr);

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  void WriteProperties(TPropertyList& properties) const override;
  void ReadProperty(std::string_view name, std::string_view value) override;

 private:
  template <class TSource, class TDest>
  void CodeFile(TSource& source, TDest& dest, TProcessAction action, TRunWatch* watch);

  THashManager* hashManager_ = nullptr;
  const TCipherClass* cipherClass_ = nullptr;
  TRef<TCipher> cipherObject_;
  TCipherMode mode_ = cmCTS;
};

}  // namespace vexo

// THashManager: holds the choice of a hash class by name, describes it, and
// stores the choice with the owning form.
#pragma once

#include <string>
#include <string_view>

#include "../hash/hash.h"
#include "component.h"
#include "../protection/protection.h"

namespace vexo {

class THashManager : public TComponent {
 public:
  explicit THashManager(TComponent* owner = nullptr);
  ~THashManager() override;

  // The selected class; selects the default hash class first when none is.
  const THashClass* HashClass();
  // Selects Class (none: the default class); a change drops HashObject and ExtraText.
  void SetHashClass(const THashClass* cls);

  std::int32_t DigestSize();
  std::string Algorithm();
  void SetAlgorithm(std::string_view name);
  std::string Description();

  THash* HashObject() const noexcept { return hashObject_.get(); }
  const std::string& ExtraText() const noexcept { return extraText_; }

  TProgressEvent OnProgress;

 protected:
  void WriteProperties(TPropertyList& properties) const override;
  void ReadProperty(std::string_view name, std::string_view value) override;

 private:
  const THashClass* hashClass_ = nullptr;
  TRef<THash> hashObject_;
  std::string extraText_;
};

}  // namespace vexo

// A small component layer: an owner that destroys what it owns, a name,
// removal notification between components, and persistence of published
// properties as "Name=Value" lines.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexo {

enum class TOperation { opInsert, opRemove };

using TPropertyList = std::vector<std::pair<std::string, std::string>>;

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  // Destroys the owned components, then tells every component that asked for
  // it (FreeNotification) that this one is being removed.
  virtual ~TComponent();

  TComponent* Owner() const noexcept { return owner_; }
  const std::vector<TComponent*>& Components() const noexcept { return components_; }
  TComponent* FindComponent(std::string_view name) const noexcept;

  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Component will receive Notification(this, opRemove) when this is destroyed.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component) noexcept;

  // The stored form of the published properties, one "Name=Value" line each.
  std::string SaveProperties() const;
  // Reads such lines; unknown names and malformed lines are ignored, as a
  // stored form from another version may hold them.
  void LoadProperties(std::string_view text);

 protected:
  virtual void Notification(TComponent* component, TOperation operation);
  virtual void WriteProperties(TPropertyList& properties) const;
  virtual void ReadProperty(std::string_view name, std::string_view value);

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component) noexcept;

  TComponent* owner_ = nullptr;
  std::string name_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

}  // namespace vexo

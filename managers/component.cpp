/*
 * Links components into an ownership tree and a two-way notification graph, and turns their
 * properties into text and back. Construction joins the owner's list; destruction deals with owned
 * components, then subscribers, then the owner's list. Saving and loading fix the line format
 * here, while the virtual WriteProperties and ReadProperty let derived classes handle their own
 * names and pass the rest down.
 */
#include "managers/component.h"

#include <algorithm>

#include "protection/support.h"

namespace vexo {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->InsertComponent(this);
}

TComponent::~TComponent() {
  // Owned components go first, newest first, each taking itself off our list.
  while (!components_.empty()) delete components_.back();
  // A copy: a notified component may unsubscribe while we walk the list.
  const auto subscribers = freeNotifies_;
  for (TComponent* c : subscribers) {
    // Done before the call, so c's list drops this pointer even if its override skips the base
    // Notification. The derived part of this object is already destroyed, so receivers can compare
    // the pointer but not use it as its former class.
    c->RemoveFreeNotification(this);
    c->Notification(this, TOperation::opRemove);
  }
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(std::string_view name) const noexcept {
  for (TComponent* c : components_)
    if (!c->name_.empty() && c->name_ == name) return c;
  return nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  // Also ends the mutual recursion: a stores b, b stores a, then the third call finds b in a's
  // list and returns.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) != freeNotifies_.end()) return;
  freeNotifies_.push_back(component);
  // Both directions: whichever of the two goes first tells the other.
  component->FreeNotification(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) noexcept {
  std::erase(freeNotifies_, component);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove) std::erase(freeNotifies_, component);
}

void TComponent::InsertComponent(TComponent* component) { components_.push_back(component); }

void TComponent::RemoveComponent(TComponent* component) noexcept { std::erase(components_, component); }

std::string TComponent::SaveProperties() const {
  TPropertyList properties;
  WriteProperties(properties);
  std::string text;
  for (const auto& [name, value] : properties) text += name + "=" + value + "\n";
  return text;
}

void TComponent::LoadProperties(std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // Splits at the first '=' and trims only the name: " Name =x=y" sets Name to "x=y".
    ReadProperty(TrimBlanks(line.substr(0, eq)), line.substr(eq + 1));
  }
}

void TComponent::WriteProperties(TPropertyList& properties) const {
  if (!name_.empty()) properties.emplace_back("Name", name_);
}

void TComponent::ReadProperty(std::string_view name, std::string_view value) {
  if (name == "Name") name_ = std::string(value);
}

}  // namespace vexo

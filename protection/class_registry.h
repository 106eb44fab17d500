// The class registry scheme shared by the hash, cipher and format registries: an
// ordered list of entries, each an entry text Name "=" Description and a
// class descriptor. The list keeps registration order and holds at most one
// entry per class. Lookups never fail: a name that is not found yields none,
// and the caller falls back to its default class.
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "object.h"
#include "support.h"

namespace vexo {

namespace detail {

inline bool SameTextIgnoringCase(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The display name a class gets when it is registered without one: its name
// less a leading "T", then less everything up to and including the first "_".
inline std::string_view DerivedClassName(std::string_view className) noexcept {
  if (!className.empty() && className.front() == 'T') className.remove_prefix(1);
  const auto cut = className.find('_');
  return cut == std::string_view::npos ? className : className.substr(cut + 1);
}

}  // namespace detail

template <class TClass>  // TClass derives from TClassInfo
class TClassRegistry {
 public:
  struct TEntry {
    std::string Text;  // Name "=" Description
    const TClass* Class;
  };

  // False for no class. A blank name is derived from the class name; a class
  // registered again keeps its place and gets the new text.
  bool Register(const TClass* cls, std::string_view name = {}, std::string_view description = {}) {
    if (cls == nullptr) return false;
    std::string_view shown = TrimBlanks(name);
    if (shown.empty()) shown = detail::DerivedClassName(cls->Name);
    std::string text;
    text.reserve(shown.size() + 1 + description.size());
    text.append(shown).append("=").append(description);
    if (TEntry* entry = EntryOf(cls))
      entry->Text = std::move(text);
    else
      entries_.push_back(TEntry{std::move(text), cls});
    return true;
  }

  // The text is cut after its first "_" ("THash_MD5" is looked up as "MD5"),
  // then matched, letter case aside, first against the short class names of
  // all entries and then against their names.
  const TClass* FindClass(std::string_view name) const {
    if (const auto cut = name.find('_'); cut != std::string_view::npos) name.remove_prefix(cut + 1);
    for (const TEntry& entry : entries_)
      if (detail::SameTextIgnoringCase(ShortClassName(entry.Class), name)) return entry.Class;
    for (const TEntry& entry : entries_)
      if (detail::SameTextIgnoringCase(NamePart(entry.Text), name)) return entry.Class;
    return nullptr;
  }

  // The entry's name, or the short class name of an unregistered class.
  std::string NameOf(const TClass* cls) const {
    if (const TEntry* entry = EntryOf(cls)) return std::string(NamePart(entry->Text));
    return ShortClassName(cls);
  }

  // The entry's description, or empty for an unregistered class.
  std::string DescriptionOf(const TClass* cls) const {
    const TEntry* entry = EntryOf(cls);
    if (entry == nullptr) return {};
    const std::string_view text = TrimBlanks(entry->Text);
    const auto equals = text.find('=');
    return equals == std::string_view::npos ? std::string() : std::string(text.substr(equals + 1));
  }

  // Drops the classes of a module that is being unloaded, last entry first.
  void RemoveModule(std::string_view module) {
    for (auto it = entries_.end(); it != entries_.begin();) {
      --it;
      if (it->Class->Module == module) it = entries_.erase(it);
    }
  }

  // The registered class whose class name is Name exactly, letter case
  // included: how a stored form names its class.
  const TClass* FindClassNamed(std::string_view className) const noexcept {
    for (const TEntry& entry : entries_)
      if (entry.Class->Name == className) return entry.Class;
    return nullptr;
  }

  const std::vector<TEntry>& Entries() const noexcept { return entries_; }
  void Clear() noexcept { entries_.clear(); }

 private:
  static std::string_view NamePart(std::string_view text) noexcept { return text.substr(0, text.find('=')); }

  TEntry* EntryOf(const TClass* cls) noexcept {
    auto it = std::find_if(entries_.begin(), entries_.end(), [cls](const TEntry& e) { return e.Class == cls; });
    return it == entries_.end() ? nullptr : &*it;
  }
  const TEntry* EntryOf(const TClass* cls) const noexcept { return const_cast<TClassRegistry*>(this)->EntryOf(cls); }

  std::vector<TEntry> entries_;
};

// A process-wide registry: created on first use, destroyed at shut-down.
// Its framework's start-up names the registrations to make (FillOnFirstUse),
// and they are made when the registry is first asked for: a run that never
// asks for it never builds it (its classes' descriptors, their entry texts),
// and whoever asks finds it as if they had been made at start-up. The first
// use may come from any thread; it is made under a lock, and every later one
// reads the registry through one atomic load, as a finished start-up.
// No module of this program is ever unloaded, so it needs no unload
// notification: every class it holds lives as long as the program.
template <class TClass>
class TProcessRegistry {
 public:
  using TFill = void (*)(TClassRegistry<TClass>& registry);

  TClassRegistry<TClass>& Get() {
    if (TClassRegistry<TClass>* ready = ready_.load(std::memory_order_acquire)) return *ready;
    std::lock_guard<std::mutex> guard(lock_);
    if (!registry_) registry_ = std::make_unique<TClassRegistry<TClass>>();
    // A fill that fails stays pending: registering again replaces in place.
    if (pending_ != nullptr) {
      pending_(*registry_);
      pending_ = nullptr;
    }
    ready_.store(registry_.get(), std::memory_order_release);
    return *registry_;
  }

  // Fill makes its registrations before the registry's first use, or at
  // once when the registry is in use already.
  void FillOnFirstUse(TFill fill) {
    std::lock_guard<std::mutex> guard(lock_);
    if (ready_.load(std::memory_order_relaxed) != nullptr)
      fill(*registry_);
    else
      pending_ = fill;
  }

  // Drops the registry and any registrations still pending.
  void Destroy() noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    ready_.store(nullptr, std::memory_order_relaxed);
    pending_ = nullptr;
    registry_.reset();
  }

 private:
  std::mutex lock_;
  std::atomic<TClassRegistry<TClass>*> ready_{nullptr};  // the registry once its fill is made
  std::unique_ptr<TClassRegistry<TClass>> registry_;
  TFill pending_ = nullptr;
};

}  // namespace vexo

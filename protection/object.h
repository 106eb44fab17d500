// Class descriptors and the reference-counted object base.
//
// A class of the framework is named by a descriptor object: its name and its
// base's descriptor. Cipher and hash descriptors extend it with their
// class-level answers (sizes, known answer, factory), so registries and
// managers can ask a class questions and create instances without holding one.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>

namespace vexo {

struct TClassInfo {
  std::string_view Name;
  const TClassInfo* Parent = nullptr;
  // The module that defines the class; every class of this program is in the
  // program itself. Registries drop a module's classes when it is unloaded.
  std::string_view Module = "vexo";

  // True when this class is Other or derives from it.
  bool InheritsFrom(const TClassInfo& other) const noexcept {
    for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
      if (c == &other) return true;
    return false;
  }
};

// The root of every framework object that is counted by its holders.
// A new object has a count of 0; each TRef raises it by one and lowers it
// when it lets go; the release that brings it to 0 destroys the object.
//
// Every object is known as live from its construction to its destruction,
// under a serial number of its own, so a holder can tell that an object it
// still points to has been destroyed behind its back (a stack or member
// object that went out of scope, a direct delete) instead of using it.
class TObject {
 public:
  TObject() noexcept;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  virtual const TClassInfo& ClassType() const noexcept = 0;

  // Destroys the object directly, as its creator may while no holder counts
  // it. While the count is not 0 this is refused with EInvalidPointer and the
  // object lives on for its holders.
  void Free();

  // Unique for the life of the process; a later object at the same address
  // has another.
  std::uint64_t Serial() const noexcept { return serial_; }

  void AddRef() const noexcept { refCount_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const noexcept {
    if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  std::int32_t RefCount() const noexcept { return refCount_.load(std::memory_order_relaxed); }
  // Lowers the count without destroying the object: gives back a hold taken
  // on an object that its creator never counted (see TCallHold).
  void DropHold() const noexcept { refCount_.fetch_sub(1, std::memory_order_acq_rel); }

 private:
  mutable std::atomic<std::int32_t> refCount_{0};
  const std::uint64_t serial_;
};

// True when P is the address of a live object; with a serial, of that very
// object. P is never dereferenced, so any address may be asked about.
bool IsLiveObject(const TObject* p) noexcept;
bool IsLiveObject(const TObject* p, std::uint64_t serial) noexcept;

// True when P is a live object whose class is Class or derives from it.
inline bool IsObjectOf(const TObject* p, const TClassInfo& cls) noexcept {
  return p != nullptr && IsLiveObject(p) && p->ClassType().InheritsFrom(cls);
}

// An intrusive counted reference.
template <class T>
class TRef {
 public:
  TRef() noexcept = default;
  TRef(std::nullptr_t) noexcept {}
  explicit TRef(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  TRef(const TRef& other) noexcept : TRef(other.p_) {}
  TRef(TRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U>
  TRef(const TRef<U>& other) noexcept : TRef(other.get()) {}
  ~TRef() { reset(); }

  TRef& operator=(TRef other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  // Forgets an object that is already gone, without touching it.
  void Abandon() noexcept { p_ = nullptr; }

  void reset(T* p = nullptr) noexcept {
    if (p) p->AddRef();
    T* old = std::exchange(p_, p);
    if (old) old->Release();
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Keeps an object alive for the length of a call in which a temporary holder
// takes and gives back the last counted reference to it. An object that was
// uncounted when the hold began is left uncounted, not destroyed: it is still
// its creator's; a counted one is released as usual.
class TCallHold {
 public:
  explicit TCallHold(const TObject* p) noexcept : p_(p), counted_(p != nullptr && p->RefCount() > 0) {
    if (p_) p_->AddRef();
  }
  ~TCallHold() {
    if (p_ == nullptr) return;
    if (counted_)
      p_->Release();
    else
      p_->DropHold();
  }
  TCallHold(const TCallHold&) = delete;
  TCallHold& operator=(const TCallHold&) = delete;

 private:
  const TObject* p_;
  bool counted_;
};

template <class T, class... Args>
TRef<T> MakeRef(Args&&... args) {
  return TRef<T>(new T(std::forward<Args>(args)...));
}

}  // namespace vexo

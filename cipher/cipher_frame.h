// TCipherFrame: what every concrete block cipher shares, so that a cipher
// class is its tables, its key schedule and its block routines.
//
//   class TCipher_Example : public TCipherFrame<TCipher_Example, ExampleState> {
//    public:
//     static constexpr TCipherTraits Traits{.Name = "TCipher_Example", .BlockSize = 8,
//                                           .KeySize = 16, .UserSize = sizeof(ExampleState),
//                                           .KnownAnswer = ExampleKnownAnswer};
//     using TCipherFrame::TCipherFrame;
//     void EncodeBlock(void* block) override;
//     void DecodeBlock(void* block) override;
//    protected:
//     void SetupKey(const std::uint8_t* key, std::int32_t size);  // called by Init
//   };
//
// The frame supplies the descriptor and its factory from the traits, a typed
// view of the key-schedule area, and Init, which always wipes and brings the
// key size into range, runs the class's SetupKey and then FinishSetup.
#pragma once

#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>

#include "cipher.h"

namespace vexo {

// The compile-time class-level answers of a cipher class.
struct TCipherTraits {
  std::string_view Name;
  std::int32_t BlockSize = 0;
  std::int32_t KeySize = 0;
  std::int32_t UserSize = 0;                  // bytes of the key-schedule area
  const std::uint8_t* KnownAnswer = nullptr;  // 32 bytes
  const TCipherClass* Parent = nullptr;       // none: the descriptor of the C++ base
  bool RunningState = false;                  // see TCipherClass
};

// Builds the descriptor of a concrete class from its traits, field by field;
// Parent is the descriptor of the class it derives from unless the traits
// name another.
template <class T>
TCipherClass MakeCipherClass(const TCipherTraits& traits, const TCipherClass& parent) {
  TCipherClass cls;
  cls.Name = traits.Name;
  cls.Parent = traits.Parent != nullptr ? traits.Parent : &parent;
  cls.BlockSize = traits.BlockSize;
  cls.KeySize = traits.KeySize;
  cls.UserSize = traits.UserSize;
  cls.KnownAnswer = traits.KnownAnswer;
  cls.RunningState = traits.RunningState;
  cls.Factory = NewCipher<T>;
  return cls;
}

// Derived: the concrete class, with a static constexpr TCipherTraits Traits
// and a SetupKey(key, size). State: a trivially copyable structure that is the
// key-schedule area's typed view (the area itself is an owned, self-wiping
// byte block of Traits.UserSize bytes). Base: TCipher, or a cipher class
// built on this frame whose block routines and key schedule Derived shares
// (it needs a protected constructor (const TCipherClass&, TProtection*), which
// `using TCipherFrame::TCipherFrame;` provides); Derived's descriptor then
// names Base's as its parent.
template <class Derived, class State, class Base = TCipher>
class TCipherFrame : public Base {
  static_assert(std::is_trivially_copyable_v<State> && std::is_standard_layout_v<State>,
                "the key-schedule area holds plain data only");
  static_assert(alignof(State) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                "the key-schedule area is aligned as new[] aligns it");

 public:
  explicit TCipherFrame(TProtection* next = nullptr) : Base(Derived::StaticClass(), next) {
    static_assert(sizeof(State) <= static_cast<std::size_t>(Derived::Traits.UserSize),
                  "the key-schedule state fits the area the class asks for");
    static_assert(Derived::Traits.BlockSize > 0 && Derived::Traits.BlockSize <= TCipher::MaxBlockSize);
  }

  static const TCipherClass& StaticClass() noexcept {
    static const TCipherClass info = MakeCipherClass<Derived>(Derived::Traits, Base::StaticClass());
    return info;
  }
  const TCipherClass& ClassType() const noexcept override { return StaticClass(); }

  // The one way a key is set up: wipe, size into 0..KeySize, the class's
  // schedule (which may already call EncodeBlock), then the initial vector.
  // A class derived from another frame class runs its own SetupKey, or the
  // one it inherits; it never writes an Init of its own.
  void Init(const void* key, std::int32_t size, const void* iv = nullptr) override {
    size = this->CheckKeySize(size);
    static_cast<Derived*>(this)->SetupKey(static_cast<const std::uint8_t*>(key), size);
    this->FinishSetup(iv);
  }

  // The base's wipe and initial vector, on the class's own sizes.
  void Wipe() noexcept override {
    this->template WipeSized<static_cast<std::size_t>(Derived::Traits.UserSize),
                             static_cast<std::size_t>(Derived::Traits.BlockSize)>();
  }
  void FinishSetup(const void* iv) override {
    this->template FinishSetupSized<static_cast<std::size_t>(Derived::Traits.BlockSize)>(iv);
  }

 protected:
  // Forwarding constructor for an intermediate base that takes the descriptor.
  TCipherFrame(const TCipherClass& cls, TProtection* next) : Base(cls, next) {}

  // The area holds only State's bytes, written through this view alone; the
  // zero-filled bytes new[] provides are a valid State.
  State& Key() noexcept { return *std::launder(reinterpret_cast<State*>(this->UserArea())); }
  const State& Key() const noexcept { return *std::launder(reinterpret_cast<const State*>(this->UserArea())); }
};

}  // namespace vexo

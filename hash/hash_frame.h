// THashFrame: what every hash class shares, so that a hash class is its
// state, its compression and its traits.
//
//   class THash_Example : public THashFrame<THash_Example, TBlockHash<64>> {
//    public:
//     static const std::uint8_t KnownAnswerVector[16];
//     static constexpr THashTraits Traits{.Name = "THash_Example", .DigestSize = 16,
//                                         .KnownAnswer = KnownAnswerVector};
//     using THashFrame::THashFrame;
//     void Start() override;
//     void Finish() override;
//     std::uint8_t* DigestBytes() noexcept override;
//    protected:
//     void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
//     void CopyState(const THash& source) override;
//   };
//
// The frame supplies the descriptor and its factory from the traits, the
// class's answer to ClassType, and the constructor of the protection chain.
// A family member that differs from its base only in its traits derives from
// the frame over that base and declares nothing else.
#pragma once

#include <cstdint>
#include <string_view>

#include "hash.h"

namespace vexo {

// The compile-time class-level answers of a hash class.
struct THashTraits {
  std::string_view Name;
  std::int32_t DigestSize = 0;                // 0: an abstract base, which has no instances
  const std::uint8_t* KnownAnswer = nullptr;  // DigestSize bytes: the digest of TestPattern
  const THashClass* Parent = nullptr;         // none: the descriptor of the C++ base
};

// The descriptor of concrete class T from its traits, field by field: T's
// factory unless it is an abstract base, and the block size of its block
// machinery, if it has one. Parent is the descriptor of the class T derives
// from unless the traits name another.
template <class T>
THashClass MakeHashClass(const THashTraits& traits, const THashClass& parent) {
  THashClass cls;
  cls.Name = traits.Name;
  cls.Parent = traits.Parent != nullptr ? traits.Parent : &parent;
  cls.DigestSize = traits.DigestSize;
  cls.KnownAnswer = traits.KnownAnswer;
  cls.Factory = traits.DigestSize > 0 ? NewHash<T> : nullptr;
  if constexpr (requires { T::BlockSize; }) cls.BlockSize = static_cast<std::int32_t>(T::BlockSize);
  return cls;
}

// Derived: the concrete class, with a static constexpr THashTraits Traits.
// Base: THash, the block buffering TBlockHash, or a hash class built on this
// frame whose state and compression Derived shares (it takes the chained
// object in its constructor, which `using THashFrame::THashFrame;` provides);
// Derived's descriptor then names Base's as its parent.
template <class Derived, class Base = THash>
class THashFrame : public Base {
 public:
  explicit THashFrame(TProtection* next = nullptr) : Base(next) {
    static_assert(Derived::Traits.DigestSize >= 0, "a digest has no negative size");
  }

  static const THashClass& StaticClass() noexcept {
    static const THashClass info = MakeHashClass<Derived>(Derived::Traits, Base::StaticClass());
    return info;
  }
  const THashClass& ClassType() const noexcept override { return StaticClass(); }
};

}  // namespace vexo

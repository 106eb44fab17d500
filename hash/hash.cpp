#include "hash/hash.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "hash/mac.h"
#include "protection/string_format.h"
#include "protection/support.h"

namespace vexo {

TRef<THash> THashClass::Create(TProtection* next) const {
  return Factory != nullptr ? TRef<THash>(Factory(next)) : TRef<THash>();
}

std::string THashClass::StringDigest(std::string_view data, TProtection* chain, std::int32_t format) const {
  // The temporary instance counts Chain while it lives; the hold keeps a
  // Chain that its caller has not counted from going with it.
  const TCallHold hold(chain);
  const TRef<THash> hash = Create(chain);
  if (!hash) return {};
  hash->Start();
  hash->Feed(data.data(), static_cast<std::int64_t>(data.size()));
  hash->Finish();
  return BinaryToText(hash->DigestBytes(), hash->DigestSize(), format);
}

const THashClass& THash::StaticClass() noexcept {
  static const THashClass info{{"THash", &TProtection::StaticClass()}, 0, TestPattern.data(), nullptr};
  return info;
}

THash::THash(TProtection* next) : TProtection(next) {}

void THash::Start() { NotifyChain(true); }

void THash::Feed(const void*, std::int64_t) {}

void THash::Finish() { NotifyChain(false); }

std::uint8_t* THash::DigestBytes() noexcept {
  // The base has a digest size of 0, so no byte behind this address is ever
  // read or written through it.
  return const_cast<std::uint8_t*>(TestPattern.data());
}

void THash::NotifyChain(bool starting) {
  TProtection* next = Next();
  if (next == nullptr) return;
  if (IsObjectOf(next, TMAC::StaticClass())) {
    auto* mac = static_cast<TMAC*>(next);
    if (starting)
      mac->HashStarted(this);
    else
      mac->HashFinished(this);
    return;
  }
  if (!starting) next->ProcessBuffer(DigestBytes(), DigestSize(), actOneWay);
}

void THash::AssignState(const THash& source) {
  if (&source == this) return;
  // The same descriptor, and the same C++ class, whose every level's
  // CopyState reads Source as its own type.
  if (&source.ClassType() != &ClassType() || typeid(source) != typeid(*this))
    throw EProtection(Format("The state of %s cannot be given to %s.", std::string(source.ClassType().Name).c_str(),
                             std::string(ClassType().Name).c_str()));
  CopyState(source);
}

// The base holds no digest state.
void THash::CopyState(const THash&) {}

void THash::BeginProcess(TProcessAction action) {
  Start();
  // A digest register filled from the clock makes the key stream, and with
  // it the erased data, unrecoverable.
  if (action == actErase) RandomizeBuffer(TimeSeed(), DigestBytes(), DigestSize());
  TProtection::BeginProcess(action);
}

void THash::EndProcess(TProcessAction action) {
  TProtection::EndProcess(action);
  // After a digest run the digest is kept; after a coding run the key stream
  // is discarded.
  if (action == actCalc)
    Finish();
  else
    Start();
}

void THash::ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) {
  if (action != actDecode) TProtection::ProcessChunk(buffer, size, action);
  if (Actions.Contains(action)) {
    if (buffer == nullptr) return;
    auto* data = static_cast<std::uint8_t*>(buffer);
    switch (action) {
      case actCalc:
        Feed(data, size);
        break;
      case actOneWay:
      case actErase:
        ReplaceByDigests(data, size);
        break;
      default:
        XorWithKeyStream(data, size);
        break;
    }
  }
  if (action == actDecode) TProtection::ProcessChunk(buffer, size, action);
}

namespace {

// Coding advances in digest-sized pieces; a class without a digest would
// never advance, so it refuses instead of leaving the data uncoded.
std::int64_t CodingStep(const THash& hash) {
  const std::int32_t step = hash.DigestSize();
  if (step <= 0)
    throw EProtection(Format("%s has no digest and cannot code data.", std::string(hash.ClassType().Name).c_str()));
  return step;
}

}  // namespace

// Each piece becomes the start of the running digest after absorbing it.
void THash::ReplaceByDigests(std::uint8_t* data, std::int64_t size) {
  const std::int64_t step = CodingStep(*this);
  for (std::int64_t offset = 0; offset < size; offset += step) {
    const std::int64_t n = std::min(step, size - offset);
    Feed(data + offset, n);
    Finish();
    std::memcpy(data + offset, DigestBytes(), static_cast<std::size_t>(n));
  }
}

// The key stream is the sequence of digests of the running state, each
// absorbing the one before it; encoding and decoding are the same XOR.
// The object feeds its own live digest storage: where a piece fills the
// block, the compression runs before the rest of the piece is read, and that
// rest is then read from the updated state. Data coded by this framework
// depends on that order, so it is kept.
void THash::XorWithKeyStream(std::uint8_t* data, std::int64_t size) {
  const std::int64_t step = CodingStep(*this);
  for (std::int64_t offset = 0; offset < size; offset += step) {
    const std::int64_t n = std::min(step, size - offset);
    Feed(DigestBytes(), step);
    Finish();
    XORBuffers(data + offset, DigestBytes(), n, data + offset);
  }
}

}  // namespace vexo

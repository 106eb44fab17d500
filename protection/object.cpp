#include "protection/object.h"

#include <mutex>
#include <unordered_map>

#include "protection/errors.h"

namespace vexo {

namespace {

// The live objects by address, with their serials. Objects may be created
// and destroyed on several threads, so the table is locked. It is never
// destroyed: objects with static storage may outlive any other static.
struct TLiveObjects {
  std::mutex Lock;
  std::unordered_map<const TObject*, std::uint64_t> Serials;
  std::uint64_t LastSerial = 0;
};

TLiveObjects& LiveObjects() {
  static auto* live = new TLiveObjects;
  return *live;
}

std::uint64_t Enter(const TObject* object) noexcept {
  TLiveObjects& live = LiveObjects();
  std::lock_guard<std::mutex> guard(live.Lock);
  const std::uint64_t serial = ++live.LastSerial;
  live.Serials[object] = serial;
  return serial;
}

}  // namespace

TObject::TObject() noexcept : serial_(Enter(this)) {}

TObject::~TObject() {
  TLiveObjects& live = LiveObjects();
  std::lock_guard<std::mutex> guard(live.Lock);
  live.Serials.erase(this);
}

void TObject::Free() {
  if (RefCount() != 0) throw EInvalidPointer();
  delete this;
}

bool IsLiveObject(const TObject* p) noexcept {
  if (p == nullptr) return false;
  TLiveObjects& live = LiveObjects();
  std::lock_guard<std::mutex> guard(live.Lock);
  return live.Serials.count(p) != 0;
}

bool IsLiveObject(const TObject* p, std::uint64_t serial) noexcept {
  if (p == nullptr) return false;
  TLiveObjects& live = LiveObjects();
  std::lock_guard<std::mutex> guard(live.Lock);
  const auto it = live.Serials.find(p);
  return it != live.Serials.end() && it->second == serial;
}

}  // namespace vexo

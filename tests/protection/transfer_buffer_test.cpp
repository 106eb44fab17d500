// A transfer buffer wipes, before its memory is given back, every byte a
// read may have put into it. This program replaces operator new[] and
// delete[] so that it can look at the one block a test watches as it is
// released; it has no other tests, so nothing else depends on them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "protection/secure_bytes.h"

namespace {

const void* watched = nullptr;
std::size_t watchedSize = 0;
std::vector<std::uint8_t> released;

}  // namespace

// Not inlined: a caller that saw malloc inside would take delete[] for a
// mismatched release.
[[gnu::noinline]] void* operator new[](std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete[](void* p) noexcept {
  if (p != nullptr && p == watched) {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    released.assign(bytes, bytes + watchedSize);
    watched = nullptr;
  }
  std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }

namespace vexo {
namespace {

constexpr std::uint8_t Data = 0xEE;

// Writes N bytes of data and says so.
std::int64_t ReadAll(std::uint8_t* p, std::int64_t n) {
  std::memset(p, Data, static_cast<std::size_t>(n));
  return n;
}

// The first Size bytes of the buffer as its memory is released.
template <class TUse>
std::vector<std::uint8_t> ReleasedBytes(std::size_t size, TUse use) {
  released.clear();
  {
    TTransferBuffer buffer(64);
    watched = buffer.data();
    watchedSize = size;
    use(buffer);
  }
  EXPECT_EQ(watched, nullptr) << "the buffer's memory was not given back through delete[]";
  return released;
}

TEST(TransferBufferTest, WipesAsFarAsTheReadsReached) {
  const auto bytes = ReleasedBytes(40, [](TTransferBuffer& buffer) {
    EXPECT_EQ(buffer.ReadInto(0, 10, ReadAll), 10);
    // A read that writes less than its room, beyond a gap.
    EXPECT_EQ(buffer.ReadInto(30, 20, [](std::uint8_t* p, std::int64_t) { return ReadAll(p, 10); }), 10);
    EXPECT_EQ(buffer.ReadInto(12, 8, ReadAll), 8);
    EXPECT_EQ(buffer.data()[35], Data);
  });
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(40, 0));
}

TEST(TransferBufferTest, AReadThatFailsHasItsWholeRoomWiped) {
  const auto bytes = ReleasedBytes(48, [](TTransferBuffer& buffer) {
    EXPECT_THROW(buffer.ReadInto(16, 32,
                                 [](std::uint8_t* p, std::int64_t n) -> std::int64_t {
                                   ReadAll(p, n);
                                   throw std::runtime_error("read failed");
                                 }),
                 std::runtime_error);
  });
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(48, 0));
}

}  // namespace
}  // namespace vexo

// A process-wide registry makes its start-up's registrations on its first
// use, once, from whichever thread comes first, and looks to every caller as
// if they had been made at start-up.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "protection/class_registry.h"

namespace vexo {
namespace {

const TClassInfo First{"TTest_First"}, Second{"TTest_Second"}, Later{"TTest_Later"};

std::atomic<int> fills{0};
int failuresToCome = 0;

void FillBoth(TClassRegistry<TClassInfo>& registry) {
  ++fills;
  registry.Register(&First, "First", "One");
  if (failuresToCome > 0) {
    --failuresToCome;
    throw std::runtime_error("fill failed");
  }
  registry.Register(&Second, "Second", "Two");
}

std::vector<const TClassInfo*> Classes(TProcessRegistry<TClassInfo>& registry) {
  std::vector<const TClassInfo*> classes;
  for (const auto& entry : registry.Get().Entries()) classes.push_back(entry.Class);
  return classes;
}

class ProcessRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fills = 0;
    failuresToCome = 0;
  }
  TProcessRegistry<TClassInfo> registry_;
};

TEST_F(ProcessRegistryTest, FillsOnFirstUseAndOnlyThen) {
  EXPECT_TRUE(Classes(registry_).empty());  // used before start-up: empty, as before
  registry_.Destroy();

  registry_.FillOnFirstUse(FillBoth);
  EXPECT_EQ(fills, 0);
  registry_.FillOnFirstUse(FillBoth);  // a second start-up before any use
  const std::vector<const TClassInfo*> both = {&First, &Second};
  EXPECT_EQ(Classes(registry_), both);
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(registry_.Get().Entries()[1].Text, "Second=Two");

  // What callers register comes after the start-up's classes; a start-up
  // while the registry is in use registers again, in place.
  registry_.Get().Register(&Later);
  registry_.FillOnFirstUse(FillBoth);
  EXPECT_EQ(fills, 2);
  const std::vector<const TClassInfo*> all = {&First, &Second, &Later};
  EXPECT_EQ(Classes(registry_), all);

  // Shut-down drops the registry and a fill still pending.
  registry_.Destroy();
  EXPECT_TRUE(Classes(registry_).empty());
  registry_.Destroy();
  registry_.FillOnFirstUse(FillBoth);
  registry_.Destroy();
  EXPECT_TRUE(Classes(registry_).empty());
  EXPECT_EQ(fills, 2);
}

// A fill that fails is made again at the next use, not left half done.
TEST_F(ProcessRegistryTest, AFailedFillStaysPending) {
  registry_.FillOnFirstUse(FillBoth);
  failuresToCome = 1;
  EXPECT_THROW(registry_.Get(), std::runtime_error);
  const std::vector<const TClassInfo*> both = {&First, &Second};
  EXPECT_EQ(Classes(registry_), both);
  EXPECT_EQ(fills, 2);
}

TEST_F(ProcessRegistryTest, ThreadsThatComeFirstTogetherSeeOneFill) {
  for (int round = 0; round < 20; ++round) {
    registry_.Destroy();
    fills = 0;
    registry_.FillOnFirstUse(FillBoth);
    std::atomic<bool> go{false};
    std::atomic<int> complete{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
        const auto& registry = registry_.Get();
        if (registry.Entries().size() == 2 && registry.FindClass("Second") == &Second) ++complete;
      });
    go.store(true, std::memory_order_release);
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(complete, 8);
  }
}

}  // namespace
}  // namespace vexo

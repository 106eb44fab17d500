#include "protection/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace vexo {
namespace {

// Every task runs, also after one raised; Wait hands the first exception to
// the caller once, and the pool goes on taking tasks.
TEST(ThreadPool, RunsEveryTaskAndCarriesTheFirstFailureToTheCaller) {
  TThreadPool pool(3);
  std::atomic<int> ran{0};
  for (int i = 0; i < 100; ++i)
    pool.Submit([&ran, i] {
      ran.fetch_add(1);
      if (i == 10) throw std::runtime_error("task 10");
    });
  EXPECT_THROW(pool.Wait(), std::runtime_error);
  EXPECT_EQ(ran.load(), 100);
  pool.Submit([&ran] { ran.fetch_add(1); });
  EXPECT_NO_THROW(pool.Wait());
  EXPECT_EQ(ran.load(), 101);
}

TEST(ThreadPool, TasksStillQueuedRunBeforeThePoolGoes) {
  std::atomic<int> ran{0};
  {
    TThreadPool pool(2);
    for (int i = 0; i < 50; ++i) pool.Submit([&ran] { ran.fetch_add(1); });
  }
  EXPECT_EQ(ran.load(), 50);
}

}  // namespace
}  // namespace vexo

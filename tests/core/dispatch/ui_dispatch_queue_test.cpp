/*
 * Tests the queue that brings work from other threads to the UI thread, which here is the test's
 * own thread that builds the queue. Calls made on it run at once; calls from elsewhere are queued
 * until it drains. A caller may wait for the result or go on at once with a fallback value, and
 * the distinct fallbacks used here show which of the two happened. Shutdown ends waiting and
 * discards what is queued.
 */
#include "core/dispatch/ui_dispatch_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace vistrel {
namespace {

using namespace std::chrono_literals;

// Drains `queue` on this (the UI) thread until `done` holds or time runs out.
template <class Pred>
bool drain_until(UiDispatchQueue& queue, Pred done, std::chrono::milliseconds limit = 5s) {
  // The limit turns a lost entry or a stuck waiter into a failed check instead of an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    queue.drain();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(UiDispatchQueue, RunsAtOnceOnTheUiThread) {
  UiDispatchQueue queue;
  EXPECT_TRUE(queue._is_ui_thread());
  EXPECT_EQ(queue._dispatch_ui([] { return 7; }, false, -1), 7);
  EXPECT_EQ(queue._dispatch_ui([]() -> int { throw UiToolkitError("gone"); }, true, -1), -1);
  // Only the toolkit's own error becomes the fallback value; other exceptions reach the caller.
  EXPECT_THROW(queue._dispatch_ui([]() -> int { throw std::logic_error("bug"); }, true, -1), std::logic_error);
  queue.set_window_present(false);
  EXPECT_EQ(queue._dispatch_ui([] { return 7; }, false, -1), -1);
}

TEST(UiDispatchQueue, KeepsPostingOrderAcrossProducers) {
  UiDispatchQueue queue;
  std::vector<int> seen;  // touched only by the UI thread
  constexpr int per_thread = 200;
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    producers.emplace_back([&, t] {
      EXPECT_FALSE(queue._is_ui_thread());
      // Nobody waits here, so each call returns its fallback 5 whether or not the entry has run.
      // The entries carry t * 1000 + i, which needs per_thread to stay within 1000 to be split
      // again.
      for (int i = 0; i < per_thread; ++i)
        EXPECT_EQ(queue._dispatch_ui([&seen, t, i] { seen.push_back(t * 1000 + i); return 0; }, false, 5), 5);
    });
  }
  ASSERT_TRUE(drain_until(queue, [&] { return seen.size() == 4 * per_thread; }));
  for (auto& p : producers) p.join();
  // Entries of each producer run in the order that producer posted them.
  std::vector<int> last(4, -1);
  // 3007 is entry 7 of producer 3. Order between producers is left open; within one producer the
  // positions must rise.
  for (int v : seen) {
    EXPECT_GT(v % 1000, last[v / 1000]);
    last[v / 1000] = v % 1000;
  }
}

TEST(UiDispatchQueue, WaitingCallerGetsResultOrError) {
  UiDispatchQueue queue;
  // These three callers block until this thread drains, so calling get() before draining would
  // hang the test.
  auto value = std::async(std::launch::async, [&] { return queue._dispatch_ui([] { return 42; }, true, -1); });
  auto toolkit = std::async(std::launch::async, [&] {
    return queue._dispatch_ui([]() -> int { throw UiToolkitError("widget gone"); }, true, -1);
  });
  auto other = std::async(std::launch::async, [&] {
    return queue._dispatch_ui([]() -> int { throw std::runtime_error("boom"); }, true, -1);
  });
  ASSERT_TRUE(drain_until(queue, [&] {
    return value.wait_for(0s) == std::future_status::ready && toolkit.wait_for(0s) == std::future_status::ready &&
           other.wait_for(0s) == std::future_status::ready;
  }));
  EXPECT_EQ(value.get(), 42);
  EXPECT_EQ(toolkit.get(), -1);
  EXPECT_THROW(other.get(), std::runtime_error);
}

TEST(UiDispatchQueue, UnwaitedErrorsGoToStderrAndDrainingGoesOn) {
  UiDispatchQueue queue;
  bool after = false;
  // The calls need another thread, since on this one they would run at once. Joining it first
  // makes sure both entries are queued, in order, before the drain.
  std::thread([&] {
    queue._dispatch_ui([] { throw std::runtime_error("lost callback"); });
    queue._dispatch_ui([&] { after = true; });
  }).join();
  ::testing::internal::CaptureStderr();
  queue.drain();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "UI dispatch error: lost callback\n");
  EXPECT_TRUE(after);
}

TEST(UiDispatchQueue, ShutdownReleasesWaitersAndDropsEverything) {
  UiDispatchQueue queue;
  bool ran = false;
  std::atomic<bool> waiting{false};
  auto waiter = std::async(std::launch::async, [&] {
    waiting = true;
    return queue._dispatch_ui([&] { ran = true; return 1; }, true, -1);
  });
  while (!waiting) std::this_thread::sleep_for(1ms);
  // The flag is set just before the dispatch call, so this pause gives the waiter time to queue
  // its entry and start waiting.
  std::this_thread::sleep_for(20ms);
  const auto start = std::chrono::steady_clock::now();
  queue.shutdown();
  EXPECT_EQ(waiter.get(), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);  // one 0.1 s slice, with room for a slow machine

  // After shutdown nothing is queued, run or waited for.
  auto late = std::async(std::launch::async, [&] { return queue._dispatch_ui([] { return 1; }, true, -2); });
  // The new fallback -2 sets this answer apart from the earlier -1 and from the 1 the callback
  // would return.
  EXPECT_EQ(late.get(), -2);
  EXPECT_FALSE(queue.drain());
  EXPECT_FALSE(ran);
}

TEST(UiDispatchQueue, EntriesPostedDuringADrainRunInTheSameDrain) {
  UiDispatchQueue queue;
  std::vector<int> order;
  std::thread([&] {
    queue._dispatch_ui([&] {
      order.push_back(1);
      // Joining here puts the inner entry in the queue while the outer one is still running. It
      // has to take its turn, so 2 comes before 3. The inner call must not wait for its result,
      // because this thread is blocked in the join and could not run it.
      std::thread([&] { queue._dispatch_ui([&] { order.push_back(3); }); }).join();
      order.push_back(2);
    });
  }).join();
  EXPECT_TRUE(queue.drain());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace vistrel

/*
 * Runs posted callbacks on the thread that drains the queue. post appends under the queue's mutex,
 * drain takes entries one at a time and marks a waiter's completion done, and wait_for blocks on
 * that completion. The shutdown flag stops all three.
 */
#include "core/dispatch/ui_dispatch_queue.h"

#include <cstdio>

namespace vistrel {

void report_unwaited_dispatch_error(std::exception_ptr error) {
  std::string text = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "UI dispatch error: %s\n", text.c_str());
  std::fflush(stderr);
}

UiDispatchQueue::UiDispatchQueue() : ui_thread_id_(std::this_thread::get_id()) {}

bool UiDispatchQueue::post(Entry entry) {
  std::lock_guard lock(mutex_);
  // Checked under the lock so that nothing slips in after shutdown() cleared the queue.
  if (shutdown_.load()) return false;
  entries_.push_back(std::move(entry));
  return true;
}

bool UiDispatchQueue::wait_for(Completion& completion) {
  std::unique_lock lock(completion.mutex);
  while (!completion.done) {
    // shutdown() signals no completion, so the wait is cut into slices and the flag is checked
    // after each.
    if (completion.signal.wait_for(lock, WAIT_SLICE, [&] { return completion.done; })) break;
    if (shutdown_.load()) return false;
  }
  return true;
}

bool UiDispatchQueue::drain() {
  if (shutdown_.load()) return false;
  for (;;) {
    Entry entry;
    {
      std::lock_guard lock(mutex_);
      if (shutdown_.load() || entries_.empty()) break;
      entry = std::move(entries_.front());
      entries_.pop_front();
    }
    // Run with the mutex released, so the callback can post further entries, which this loop then
    // also runs.
    entry.run();
    if (entry.waiter) {
      {
        std::lock_guard lock(entry.waiter->mutex);
        // Set under the lock, so a waiter cannot check the flag and then miss the signal.
        entry.waiter->done = true;
      }
      entry.waiter->signal.notify_all();
    }
  }
  return !shutdown_.load();
}

void UiDispatchQueue::shutdown() {
  std::deque<Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    shutdown_.store(true);
    dropped.swap(entries_);
  }
  // Dropped entries are destroyed outside the lock; their waiters notice the
  // shutdown within one wait slice.
}

}  // namespace vistrel

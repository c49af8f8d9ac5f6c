// Per-item work on the thread pool with results handed back in item order:
// the bounded, ordered hand-off between a parallel stage (decode, scale,
// quantise) and a sequential one (write) on the calling thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <future>
#include <type_traits>

#include "core/platform/thread_pool.h"

namespace vistrel {

// How many items may be in flight for a pool: enough to keep every worker
// busy while the caller consumes, few enough to keep memory flat.
inline std::size_t ordered_work_window(const ThreadPool& pool) { return 2 * std::max<std::size_t>(1, pool.size()) + 1; }

// Runs `work(i)` for i = 0 .. count - 1 on `pool`, at most `window` at a time,
// and calls `consume(i, result)` on the calling thread in order of i. When
// `consume` returns false, no further item is started and the call returns
// once the items in flight have finished. An exception from `work` or
// `consume` is rethrown here after every started item has finished, so the
// work never outlives what it refers to.
template <class Work, class Consume>
void run_ordered(ThreadPool& pool, std::size_t count, std::size_t window, Work work, Consume consume) {
  using Result = std::invoke_result_t<Work&, std::size_t>;
  window = std::max<std::size_t>(1, window);
  std::deque<std::future<Result>> in_flight;
  std::size_t next = 0;
  auto start_more = [&] {
    while (next < count && in_flight.size() < window) {
      const std::size_t index = next++;
      in_flight.push_back(pool.submit([&work, index] { return work(index); }));
    }
  };
  try {
    start_more();
    for (std::size_t done = 0; !in_flight.empty(); ++done) {
      Result result = in_flight.front().get();
      in_flight.pop_front();
      if (!consume(done, std::move(result))) {
        next = count;  // start nothing more; the rest drains below
        break;
      }
      start_more();
    }
  } catch (...) {
    for (auto& pending : in_flight)
      if (pending.valid()) pending.wait();  // the one whose get() threw is spent
    throw;
  }
  for (auto& pending : in_flight) pending.wait();
}

}  // namespace vistrel

// The one road from background threads to the UI thread.
//
// Any thread may post a callback; the UI thread runs them in posting order when
// it drains the queue. A caller may wait for the callback's result. Once the
// window is closing (shutdown), nothing more is queued or run, and waiting
// callers get their default within one wait slice.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

namespace vistrel {

// Raised by UI callbacks when the toolkit cannot do what was asked (a widget
// that is gone). Callers never see it: they get their default instead.
class UiToolkitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class UiDispatchQueue {
 public:
  static constexpr std::chrono::milliseconds WAIT_SLICE{100};
  static constexpr int POLL_MS = 30;

  // The constructing thread becomes the UI thread.
  UiDispatchQueue();

  bool _is_ui_thread() const { return std::this_thread::get_id() == ui_thread_id_; }

  // Posts (or, on the UI thread, runs) `callback`. Not waiting: returns
  // `default_value` at once. Waiting: returns the callback's result, or the
  // default when the queue shuts down meanwhile or the toolkit failed; other
  // errors are raised again in the waiting thread.
  template <class F>
    requires(!std::is_void_v<std::invoke_result_t<F&>>)
  std::invoke_result_t<F&> _dispatch_ui(F callback, bool wait = false, std::invoke_result_t<F&> default_value = {});

  // The same for callbacks without a result.
  template <class F>
    requires std::is_void_v<std::invoke_result_t<F&>>
  void _dispatch_ui(F callback, bool wait = false) {
    _dispatch_ui(
        [cb = std::move(callback)]() mutable {
          cb();
          return true;
        },
        wait, false);
  }

  // Runs every queued entry, including those posted meanwhile. Returns false
  // when draining has stopped for good (shutdown), so the owner must not re-arm.
  bool drain();

  // Once set, never cleared: drops queued entries and releases waiting callers.
  void shutdown();
  bool is_shut_down() const { return shutdown_.load(); }

  // The queue answers with defaults while no window is attached.
  void set_window_present(bool present) { window_present_.store(present); }
  bool window_present() const { return window_present_.load(); }

 private:
  struct Completion {
    std::mutex mutex;
    std::condition_variable signal;
    bool done = false;
    std::exception_ptr error;
  };
  struct Entry {
    std::function<void()> run;            // stores its own result where needed
    std::shared_ptr<Completion> waiter;   // present only when a caller waits
  };

  bool post(Entry entry);
  // Blocks until the entry ran or the queue shut down; true when it ran.
  bool wait_for(Completion& completion);

  std::thread::id ui_thread_id_;
  std::atomic<bool> shutdown_{false};
  std::atomic<bool> window_present_{true};
  std::mutex mutex_;
  std::deque<Entry> entries_;
};

// Writes "UI dispatch error: {text}" to the standard error stream.
void report_unwaited_dispatch_error(std::exception_ptr error);

template <class F>
  requires(!std::is_void_v<std::invoke_result_t<F&>>)
std::invoke_result_t<F&> UiDispatchQueue::_dispatch_ui(F callback, bool wait,
                                                       std::invoke_result_t<F&> default_value) {
  using R = std::invoke_result_t<F&>;
  if (!window_present()) return default_value;
  if (_is_ui_thread()) {
    try {
      return callback();
    } catch (const UiToolkitError&) {
      return default_value;
    }
  }
  if (is_shut_down()) return default_value;

  if (!wait) {
    post(Entry{[cb = std::move(callback)]() mutable {
                 try {
                   cb();
                 } catch (const UiToolkitError&) {
                 } catch (...) {
                   report_unwaited_dispatch_error(std::current_exception());
                 }
               },
               nullptr});
    return default_value;
  }

  auto completion = std::make_shared<Completion>();
  auto result = std::make_shared<R>(default_value);
  const bool queued = post(Entry{[cb = std::move(callback), result, completion]() mutable {
                                   try {
                                     *result = cb();
                                   } catch (...) {
                                     completion->error = std::current_exception();
                                   }
                                 },
                                 completion});
  if (!queued || !wait_for(*completion)) return default_value;
  if (completion->error) {
    try {
      std::rethrow_exception(completion->error);
    } catch (const UiToolkitError&) {
      return default_value;
    }
  }
  return *result;
}

}  // namespace vistrel

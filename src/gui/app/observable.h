// An option value that widgets and handlers share. Writing it notifies its
// observers, the last registered first; a handler that writes the value it is
// handling does not notify that value's observers again.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vistrel::gui {

template <class T>
class Observable {
 public:
  using Observer = std::function<void()>;

  explicit Observable(T value = T{}) : value_(std::move(value)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& get() const { return value_; }

  void set(T value) {
    value_ = std::move(value);
    if (notifying_) return;
    notifying_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{notifying_};
    // Copy: an observer may register another while we walk the list.
    const auto observers = observers_;
    for (auto it = observers.rbegin(); it != observers.rend(); ++it) (*it)();
  }

  void observe(Observer observer) { observers_.push_back(std::move(observer)); }

 private:
  T value_;
  std::vector<Observer> observers_;
  bool notifying_ = false;
};

}  // namespace vistrel::gui

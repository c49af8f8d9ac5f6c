// An option value that widgets and handlers share. Writing it notifies its
// observers in the order they were registered, as Qt calls the slots of a
// signal; a handler that writes the value it is handling does not notify that
// value's observers again.
//
// Widgets that show the value are bound as views: they follow every write,
// also one made while the observers run, and before the observers see it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vistrel::gui {

template <class T>
class Observable {
 public:
  using Observer = std::function<void()>;
  // Shows the current value; answers false once its widget is gone, which unbinds it.
  using View = std::function<bool()>;

  explicit Observable(T value = T{}) : value_(std::move(value)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& get() const { return value_; }

  // True when the observers ran; false when the write came from one of them.
  bool set(T value) {
    value_ = std::move(value);
    refresh_views();
    if (notifying_) return false;
    notifying_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{notifying_};
    // Copy: an observer may register another while we walk the list.
    const auto observers = observers_;
    for (const auto& observer : observers) observer();
    return true;
  }

  void observe(Observer observer) { observers_.push_back(std::move(observer)); }

  // Binds a view and shows the current value in it at once.
  void bind(View view) {
    if (view()) views_.push_back(std::move(view));
  }

 private:
  void refresh_views() {
    // Copy: showing a value may bind or drop views.
    const auto views = views_;
    std::vector<View> alive;
    for (const auto& view : views)
      if (view()) alive.push_back(view);
    if (views_.size() == views.size()) views_ = std::move(alive);
  }

  T value_;
  std::vector<Observer> observers_;
  std::vector<View> views_;
  bool notifying_ = false;
};

}  // namespace vistrel::gui

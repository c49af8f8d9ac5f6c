// Ownership of objects that the C image libraries hand out and take back
// through their own release function: std::unique_ptr<T, FreeWith<release>>.
#pragma once

namespace vistrel {

template <auto release>
struct FreeWith {
  template <class T>
  void operator()(T* object) const {
    release(object);
  }
};

}  // namespace vistrel

// A value filled into a message placeholder: a whole number, a real number or a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vistrel {

class TextValue {
 public:
  using Storage = std::variant<std::int64_t, double, std::string>;

  TextValue(int v) : value_(static_cast<std::int64_t>(v)) {}
  TextValue(long v) : value_(static_cast<std::int64_t>(v)) {}
  TextValue(long long v) : value_(static_cast<std::int64_t>(v)) {}
  TextValue(unsigned v) : value_(static_cast<std::int64_t>(v)) {}
  TextValue(unsigned long v) : value_(static_cast<std::int64_t>(v)) {}
  TextValue(unsigned long long v) : value_(static_cast<std::int64_t>(v)) {}
  TextValue(double v) : value_(v) {}
  TextValue(float v) : value_(static_cast<double>(v)) {}
  TextValue(std::string v) : value_(std::move(v)) {}
  TextValue(std::string_view v) : value_(std::string(v)) {}
  TextValue(const char* v) : value_(std::string(v ? v : "")) {}
  // Yes/no values are not message values; refuse them rather than print 0/1.
  TextValue(bool) = delete;

  const Storage& storage() const { return value_; }

 private:
  Storage value_;
};

// Named values of one message, in the order the caller gives them.
using TextArgs = std::vector<std::pair<std::string, TextValue>>;

}  // namespace vistrel

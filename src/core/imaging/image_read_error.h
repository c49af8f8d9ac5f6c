// The one exception the image readers throw for a file they cannot use: not a
// supported format, damaged, truncated or over our size limits. Its text is
// meant for a log line, so callers show what() as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace vistrel {

class ImageReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vistrel

// A failure of the update subsystem whose message is meant for the user and
// is shown unchanged.
#pragma once

#include <stdexcept>
#include <string>

namespace vistrel::update {

class UpdateError : public std::runtime_error {
 public:
  explicit UpdateError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vistrel::update

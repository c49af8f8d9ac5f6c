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

// The user cancelled the automatic update (UpdateChecker::cancel_auto_update).
inline constexpr const char* UPDATE_CANCELLED = "アップデートを中止しました。";

}  // namespace vistrel::update

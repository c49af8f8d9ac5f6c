// The service address is a deployment setting compiled into this one file,
// so that changing it rebuilds nothing else.
#include "core/update/update_constants.h"

#ifndef VISTREL_UPDATE_BASE_URL
#define VISTREL_UPDATE_BASE_URL ""
#endif

namespace vistrel::update {
namespace {

std::string with_path(std::string_view path) {
  std::string base(base_update_url());
  if (base.empty()) return {};
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(path);
}

}  // namespace

std::string_view base_update_url() { return VISTREL_UPDATE_BASE_URL; }
std::string default_latest_url() { return with_path("/api/vistrel/latest"); }
std::string default_update_url() { return with_path("/api/vistrel/update"); }

}  // namespace vistrel::update

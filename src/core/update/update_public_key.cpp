// The maker's public key for signed updates is chosen when the program is
// built, compiled into this one file so that changing it rebuilds nothing else.
#include "core/update/update_signature.h"

#ifndef VISTREL_UPDATE_PUBLIC_KEY
#define VISTREL_UPDATE_PUBLIC_KEY ""
#endif

namespace vistrel::update {

std::string_view built_in_update_public_key() { return VISTREL_UPDATE_PUBLIC_KEY; }

}  // namespace vistrel::update

#pragma once
// The built-in certificate authority of the default credentials.

#include "core/str.h"

namespace tls {

// DER of the authority that issued the default certificate; sent after
// that certificate so peers can build the chain.
str builtin_authority_certificate();

}  // namespace tls

#pragma once
// Where the directory managers find their server: the address itself, or
// the first cached address of the name (after its CNAMEs).

#include "core/str.h"

class dns_resolver;

// The resolver's callback: the resolver itself and the caller's context.
using contact_resolved_fn = void (*)(void* resolver, void* context);

// Empty while the name is not in the resolver's cache; with `ask`, a query
// is sent then and `resolved` runs once its answer is in. Without a
// resolver (null) only an address is taken.
str contact_server_host(dns_resolver* dns, const str& server, contact_resolved_fn resolved, void* context,
                        bool ask);

#pragma once
// Where the directory managers find their server: the address itself, or
// the first cached address of the name (after its CNAMEs).

#include "core/str.h"

using contact_resolved_fn = void (*)(void*, void*);

// Empty while the name is not in the DNS cache; with `ask`, a query is sent
// then and `resolved` runs once its answer is in.
str contact_server_host(const str& server, contact_resolved_fn resolved, bool ask);

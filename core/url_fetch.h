#pragma once
// Fetching a URL from any folder: the result callback every fetch ends
// with, and the one fetch function, which the phone's web client installs
// (http and https through the web client, tftp through the TFTP client,
// file from the local files). Lower folders fetch through it without
// knowing the clients.

#include "core/str.h"
#include "core/uri.h"

// The result of a fetch: the URI asked for, the caller's tag, an HTTP
// status or one of the clients' own codes, and the body (empty with the
// clients' own codes). Callers recognise their results by the tag.
using fetch_callback = void (*)(const WebUri& uri, const str& tag, int code, const str& body);

using url_fetch_fn = void (*)(const WebUri& uri, fetch_callback callback, const str& tag, int prompt_mode);

// Installs the fetch function (null removes it).
void set_url_fetcher(url_fetch_fn fetcher);

// A fetch whose body is refused as it arrives once it passes
// `max_body_bytes` (the client's own code 4242, no body): for documents
// that are read whole into memory.
using url_capped_fetch_fn = void (*)(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes);
void set_capped_url_fetcher(url_capped_fetch_fn fetcher);
// Fetches with the capped function; without one, with the plain one.
void url_fetch_capped(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes);

// Fetches with the installed function. Without one (a program or test
// without web client) nothing is fetched and the callback is not called.
void url_fetch(const WebUri& uri, fetch_callback callback, const str& tag, int prompt_mode = 0);

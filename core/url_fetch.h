#pragma once
// Fetching a URL from any folder: the result callback every fetch ends
// with, and the one fetch function, which the phone installs for its web
// client (http and https through the web client, tftp through the TFTP
// client, file from the local files). Lower folders fetch through it
// without knowing the clients.

#include <functional>

#include "core/str.h"
#include "core/uri.h"

// The result of a fetch: the URI asked for, the caller's tag, an HTTP
// status or one of the clients' own codes, and the body (empty with the
// clients' own codes). Callers recognise their results by the tag, or
// carry their own object in the callback. The object must outlive the
// fetch, or the client that runs it must go first.
using fetch_callback = std::function<void(const WebUri& uri, const str& tag, int code, const str& body)>;

using url_fetch_fn = std::function<void(const WebUri& uri, fetch_callback callback, const str& tag, int prompt_mode)>;

// Installs the fetch function (null removes it).
void set_url_fetcher(url_fetch_fn fetcher);

// What a fetch for a document shown on the display takes at most.
constexpr int kMaxDocumentBytes = 512 * 1024;

// A fetch whose body is refused as it arrives once it passes
// `max_body_bytes` (the client's own code 4242, no body): for documents
// that are read whole into memory.
using url_capped_fetch_fn =
    std::function<void(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes)>;
void set_capped_url_fetcher(url_capped_fetch_fn fetcher);
// Fetches with the capped function; without one, with the plain one.
void url_fetch_capped(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes);

// A fetch whose 2xx body goes to `sink` block by block as it arrives (a call
// with null bytes starts a body; a sink returning false ends the fetch),
// never held whole; the callback then gets the status with an empty body, a
// 2xx only once the body is whole. Cap as url_fetch_capped. False, with
// nothing started, without such a function or for a scheme it does not
// fetch so: the caller fetches whole then.
using url_body_sink = std::function<bool(const char* bytes, int length)>;
using url_blocks_fetch_fn = std::function<bool(const WebUri& uri, url_body_sink sink, fetch_callback callback,
                                               const str& tag, int max_body_bytes)>;
void set_blocks_url_fetcher(url_blocks_fetch_fn fetcher);
bool url_fetch_in_blocks(const WebUri& uri, url_body_sink sink, fetch_callback callback, const str& tag,
                         int max_body_bytes);

// A fetch whose 2xx body is written to the file at `path` as it arrives
// and put in place only once whole (a failed fetch leaves the old file);
// the callback then gets the status with an empty body. Cap as
// url_fetch_capped. False, with nothing started, without such a function
// or for a scheme it does not fetch so: the caller fetches whole then.
using url_file_fetch_fn = std::function<bool(const WebUri& uri, const str& path, fetch_callback callback,
                                             const str& tag, int max_body_bytes)>;
void set_file_url_fetcher(url_file_fetch_fn fetcher);
bool url_fetch_to_file(const WebUri& uri, const str& path, fetch_callback callback, const str& tag,
                       int max_body_bytes);

// Fetches with the installed function. Without one (a program or test
// without web client) nothing is fetched and the callback is not called.
void url_fetch(const WebUri& uri, fetch_callback callback, const str& tag, int prompt_mode = 0);

#pragma once
// Fetching a URL from any folder: the result callback every fetch ends
// with, and the fetch functions the phone builds around its clients (http
// and https through the web client, tftp through the TFTP client, file
// from the local files) and hands to the parts that fetch. Lower folders
// fetch through them without knowing the clients.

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

// What a fetch for a document shown on the display takes at most.
constexpr int kMaxDocumentBytes = 512 * 1024;

// A fetch whose body is refused as it arrives once it passes
// `max_body_bytes` (the client's own code 4242, no body): for documents
// that are read whole into memory.
using url_capped_fetch_fn =
    std::function<void(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes)>;

// A fetch whose 2xx body goes to `sink` block by block as it arrives (a call
// with null bytes starts a body; a sink returning false ends the fetch),
// never held whole; the callback then gets the status with an empty body, a
// 2xx only once the body is whole. False, with nothing started, for a
// scheme it does not fetch so.
using url_body_sink = std::function<bool(const char* bytes, int length)>;
using url_blocks_fetch_fn = std::function<bool(const WebUri& uri, url_body_sink sink, fetch_callback callback,
                                               const str& tag, int max_body_bytes)>;

// A fetch whose 2xx body is written to the file at `path` as it arrives
// and put in place only once whole (a failed fetch leaves the old file);
// the callback then gets the status with an empty body. False, with
// nothing started, for a scheme it does not fetch so.
using url_file_fetch_fn = std::function<bool(const WebUri& uri, const str& path, fetch_callback callback,
                                             const str& tag, int max_body_bytes)>;

// The fetch functions of one set of clients. Any of them may be empty (a
// program or test without web client): the fetch then falls back as
// each call says.
struct url_fetcher {
  url_fetch_fn whole;
  url_capped_fetch_fn capped;
  url_blocks_fetch_fn blocks;
  url_file_fetch_fn to_file;

  // Fetches with `whole`; without it nothing is fetched (logged) and the
  // callback is not called.
  void fetch(const WebUri& uri, fetch_callback callback, const str& tag, int prompt_mode = 0) const;
  // Fetches with `capped`; without it, with fetch.
  void fetch_capped(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes) const;
  // Fetches with `blocks`, resp. `to_file` (cap as fetch_capped). False,
  // with nothing started, without the function or for a scheme it does not
  // fetch so: the caller fetches whole then.
  bool fetch_in_blocks(const WebUri& uri, url_body_sink sink, fetch_callback callback, const str& tag,
                       int max_body_bytes) const;
  bool fetch_to_file(const WebUri& uri, const str& path, fetch_callback callback, const str& tag,
                     int max_body_bytes) const;
};

#pragma once
// The HTTP client: queued requests over HTTP and HTTPS.

#include "core/str.h"
#include "core/uri.h"

class webclient {
 public:
  using result_callback = void (*)(int status, const str& body, void* data);

  // Queues a request; the callback gets the result.
  void request(const WebUri& uri, const str& method, const str& body, const str& extra_headers,
               result_callback on_result, void* data, int timeout_ms);
  int queued_requests() const;
};

// The statistics text of the running phone object.

#include "Common/eventloop/timer.h"
#include "Common/eventloop/tplsocket.h"
#include "phone/phone.h"

// Builds the text as "name: value" lines ending in CRLF, with the GUI's and the web server's own
// sections first.
str phone::statistics() const {
  // Produced by the running object itself, so there is one.
  str out = "phones: 1\r\n";
  // This method is const, which makes gui const too; the cast permits the call to
  // memory_statistics().
  out += const_cast<gui_object&>(gui).memory_statistics();
  out += web.statistics();
  out += str::format("dns.cache_entries: %u\r\n", static_cast<unsigned>(dns.cache_entries()));
  out += str::format("dns.requests: %u\r\n", static_cast<unsigned>(dns.pending_count()));
  out += str::format("timeouts: %d\r\n", timeout::count());
  out += str::format("web client requests: %d\r\n", web_client.queued_requests());
  out += str::format("tftp client requests: %d\r\n", tftp.queued_requests());
  out += str::format("lpcp buffer size: %d\r\n", lpcp_buffer.length());
  // Without an LPCP socket the two lines are left out, not reported as 0.
  if (lpcp != nullptr) {
    out += str::format("lpcp socket send: %d\r\n", lpcp->sendBufferLength());
    out += str::format("lpcp socket recv: %d\r\n", lpcp->receiveBufferLength());
  }
  return out;
}

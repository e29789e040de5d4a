#pragma once
// What the TR-069 client needs of the rest of the phone. The phone gives
// its own objects (cwmp_phone_host.cpp); tests give recording ones.

#include "core/str.h"
#include "core/uri.h"
#include "core/url_fetch.h"

class settings;

class cwmp_host {
 public:
  virtual ~cwmp_host() = default;
  virtual settings* store() = 0;
  // A request through the phone's web client; its id, or -1. A response
  // body over max_body bytes (0: no cap) is refused as it arrives: the
  // callback gets the web client's code 4242 and no body.
  virtual int http_request(const WebUri& uri, const str& method, const str& body, const str& headers,
                           fetch_callback callback, const str& tag, int timeout, bool headers_as_tag,
                           bool proceed_while_prompting, bool chunked, int prompt_mode, int max_body = 0) = 0;
  // A further piece of a chunked request: 2 a middle one, 3 the last.
  virtual void http_chunk(int id, const str& body, int chunk_state) = 0;
  // Registers a retry schedule in seconds; its slot, or a negative number.
  virtual int add_retry_schedule(const str& text) = 0;
  // A forced reboot, with a reset to factory settings when asked.
  virtual void reboot(bool reset) = 0;
  virtual void provisioning_active() = 0;
  virtual void provisioning_done() = 0;
  virtual void provisioning_successful(bool ok) = 0;
  // Applies a received settings file; false when it was refused.
  virtual bool apply_settings(const str& text) = 0;
  // Starts a software update from the URL (at once, or armed for later).
  virtual void software_update(const str& url) = 0;
  // The identity's settings changed; it registers anew.
  virtual void reregister(int line) = 0;
  // Shows an XML application on the display.
  virtual void show_xml(const str& text) = 0;
  virtual void add_certificate(const str& data) = 0;
  // The log ring, oldest first.
  virtual str log_text() = 0;
};

#pragma once
// The TR-069 client's links to the running phone: what the client needs
// (web client, retry schedules, reboot, provisioning, the GUI) and what its
// parameter map reads (registrations, calls). Both are members of the
// phone and live as long as the client does.

#include "tr69/cwmp_host.h"
#include "tr69/param_parser.h"

class phone;

class phone_cwmp_host : public cwmp_host {
 public:
  explicit phone_cwmp_host(phone& ph) : ph_(ph) {}

  settings* store() override;
  int http_request(const WebUri& uri, const str& method, const str& body, const str& headers, fetch_callback callback,
                   const str& tag, int timeout, bool headers_as_tag, bool proceed_while_prompting, bool chunked,
                   int prompt_mode, int max_body) override;
  void http_chunk(int id, const str& body, int chunk_state) override;
  int add_retry_schedule(const str& text) override;
  void reboot(bool reset) override;
  void provisioning_active() override;
  void provisioning_done() override;
  void provisioning_successful(bool ok) override;
  bool apply_settings(const str& text) override;
  void software_update(const str& url) override;
  void reregister(int line) override;
  void show_xml(const str& text) override;
  void add_certificate(const str& data) override;
  str log_text() override;

 private:
  phone& ph_;
};

class phone_param_host : public param_host {
 public:
  explicit phone_param_host(phone& ph) : ph_(ph) {}

  settings* store() override;
  str line_status(int index) override;
  str line_call_state(int identity, int n) override;
  void start_software_update(const str& url) override;
  void fetch_settings(const WebUri& url) override;
  void fetch_param_map(const WebUri& url) override;
  void reregister_line(int index) override;
  void value_changed(const str& path, bool active) override;
  void schedule_periodic_inform(int seconds) override;
  str current_datetime() override;

 private:
  phone& ph_;
};

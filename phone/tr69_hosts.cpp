// The TR-069 client's and its parameter map's view of the running phone.

#include "phone/tr69_hosts.h"

#include "core/log.h"
#include "core/timeutil.h"
#include "core/url_fetch.h"
#include "phone/phone.h"
#include "provisioning/provisioning.h"
#include "tls/certificates.h"

// --- the client ----------------------------------------------------------------

settings* phone_cwmp_host::store() { return &ph_.set; }

int phone_cwmp_host::http_request(const WebUri& uri, const str& method, const str& body, const str& headers,
                                  fetch_callback callback, const str& tag, int timeout, bool headers_as_tag,
                                  bool proceed_while_prompting, bool chunked, int prompt_mode, int max_body) {
  return ph_.web_client.request(uri, method, body, headers, callback, tag, timeout, headers_as_tag,
                                proceed_while_prompting, chunked, prompt_mode, 100, str(), max_body);
}

void phone_cwmp_host::http_chunk(int id, const str& body, int chunk_state) {
  ph_.web_client.retry_request(id, body, chunk_state);
}

int phone_cwmp_host::add_retry_schedule(const str& text) { return ph_.retry.add(text, false); }

void phone_cwmp_host::reboot(bool reset) { ph_.sip.reboot_request(true, reset); }

void phone_cwmp_host::provisioning_active() { SetProvisioningActive(ph_.provisioning); }

void phone_cwmp_host::provisioning_done() { SetProvisioningDone(ph_.provisioning); }

void phone_cwmp_host::provisioning_successful(bool ok) { ph_.provisioning.last_successful = ok; }

bool phone_cwmp_host::apply_settings(const str& text) {
  apply_provisioned_settings(ph_.gui, text, false);
  return true;
}

void phone_cwmp_host::software_update(const str& url) {
  if (!url.empty())
    provisioning_software_update(ph_.gui, url);
  else
    provisioning_software_update_step(ph_.gui, nullptr);
}

void phone_cwmp_host::reregister(int line) { ph_.gui.identities_component().on_identity_settings_changed(line); }

void phone_cwmp_host::show_xml(const str& text) { ph_.gui.sip_subscriber_.if_xml_notify(text); }

void phone_cwmp_host::add_certificate(const str& data) { tls::AddProvisionedCertificate(data); }

str phone_cwmp_host::log_text() {
  str out;
  for (int i = 0;; ++i) {
    const str line = log_get_line(i);
    if (line.empty()) break;
    out += line;
  }
  return out;
}

// --- the parameter map ---------------------------------------------------------

settings* phone_param_host::store() { return &ph_.set; }

str phone_param_host::line_status(int index) {
  if (index < 0 || index >= kIdentityCount) return str("Error");
  const registration& r = ph_.sip.registrations[index];
  if (r.registered) return str("Up");
  if (!r.active || r.logging_off) return str("Disabled");
  return str("Error");
}

str phone_param_host::line_call_state(int identity, int n) {
  int seen = 0;
  for (auto it = ph_.gui.calls_component().channels.begin(); it.valid(); ++it) {
    if (it->get_identity() != identity || ++seen != n) continue;
    switch (it->call_state) {
      case line_status::connected:
      case line_status::on_hold:
        return str("InCall");
      case line_status::holding:
        return str("Hold");
      case line_status::ringing:
        return str("Ringing");
      case line_status::calling:
        return str("Calling");
      default:
        return str("Idle");
    }
  }
  return str("Idle");
}

void phone_param_host::start_software_update(const str& url) { provisioning_software_update(ph_.gui, url); }

void phone_param_host::fetch_settings(const WebUri& url) { provisioning_fetch_settings(ph_.gui, url, true); }

void phone_param_host::fetch_param_map(const WebUri& url) {
  ph_.fetches.fetch(
      url,
      [&ph = ph_](const WebUri& map_uri, const str&, int code, const str& body) {
        ph.tr69_client.params.param_map_downloaded(map_uri, code, body);
      },
      str("param_map"));
}

void phone_param_host::reregister_line(int index) { ph_.sip.register_identity(index - 1, true, false); }

void phone_param_host::value_changed(const str& path, bool active) { ph_.tr69_client.add_inform_param(path, active); }

void phone_param_host::schedule_periodic_inform(int seconds) { ph_.tr69_client.schedule_periodic_inform(seconds); }

str phone_param_host::current_datetime() {
  int64_t now = local_now();
  return format_date(now, false, true) + "T" + format_time(now, true, false);
}

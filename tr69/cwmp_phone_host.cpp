// The TR-069 client's view of the running phone.

#include "core/log.h"
#include "provisioning/provisioning.h"
#include "phone/phone.h"
#include "tls/certificates.h"
#include "tr69/tr69.h"

namespace {

class phone_link : public cwmp_host {
 public:
  settings* store() override { return the_phone != nullptr ? &the_phone->set : nullptr; }

  int http_request(const WebUri& uri, const str& method, const str& body, const str& headers, fetch_callback callback,
                   const str& tag, int timeout, bool headers_as_tag, bool proceed_while_prompting, bool chunked,
                   int prompt_mode) override {
    if (the_phone == nullptr) return -1;
    return the_phone->web_client.request(uri, method, body, headers, callback, tag, timeout, headers_as_tag,
                                         proceed_while_prompting, chunked, prompt_mode, 100);
  }
  void http_chunk(int id, const str& body, int chunk_state) override {
    if (the_phone != nullptr) the_phone->web_client.retry_request(id, body, chunk_state);
  }
  int add_retry_schedule(const str& text) override {
    return the_phone != nullptr ? the_phone->retry.add(text, false) : -1;
  }
  void reboot(bool reset) override {
    if (the_phone != nullptr) the_phone->sip.reboot_request(true, reset);
  }
  void provisioning_active() override { SetProvisioningActive(); }
  void provisioning_done() override { SetProvisioningDone(); }
  void provisioning_successful(bool ok) override {
    if (provisioning_data* p = current_provisioning()) p->last_successful = ok;
  }
  bool apply_settings(const str& text) override {
    if (the_phone == nullptr) return false;
    apply_provisioned_settings(the_phone->gui, text, false);
    return true;
  }
  void software_update(const str& url) override {
    if (the_phone == nullptr) return;
    if (!url.empty())
      provisioning_software_update(the_phone->gui, url);
    else
      provisioning_software_update_step(the_phone->gui, nullptr);
  }
  void reregister(int line) override {
    if (the_phone != nullptr) the_phone->gui.on_identity_settings_changed(line);
  }
  void show_xml(const str& text) override {
    if (the_phone != nullptr) the_phone->gui.if_xml_notify(text);
  }
  void add_certificate(const str& data) override { tls::AddProvisionedCertificate(data); }
  str log_text() override {
    str out;
    for (int i = 0;; ++i) {
      const str line = log_get_line(i);
      if (line.empty()) break;
      out += line;
    }
    return out;
  }
};

}  // namespace

cwmp_host& phone_cwmp_host() {
  static phone_link link;
  return link;
}

// The parameter map's view of the running phone.

#include "core/timeutil.h"
#include "core/url_fetch.h"
#include "provisioning/provisioning.h"
#include "phone/phone.h"
#include "tr69/tr69.h"

namespace {

class phone_link : public param_host {
 public:
  settings* store() override { return the_phone != nullptr ? &the_phone->set : nullptr; }

  str line_status(int index) override {
    if (the_phone == nullptr || index < 0 || index >= kIdentityCount) return str("Error");
    const registration& r = the_phone->sip.registrations[index];
    if (r.registered) return str("Up");
    if (!r.active || r.logging_off) return str("Disabled");
    return str("Error");
  }

  str line_call_state(int identity, int n) override {
    if (the_phone == nullptr) return str("Idle");
    int seen = 0;
    for (auto it = the_phone->gui.channels.begin(); it.valid(); ++it) {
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

  void start_software_update(const str& url) override {
    if (the_phone != nullptr) provisioning_software_update(the_phone->gui, url);
  }
  void fetch_settings(const WebUri& url) override {
    if (the_phone != nullptr) provisioning_fetch_settings(the_phone->gui, url, true);
  }
  void fetch_param_map(const WebUri& url) override {
    url_fetch(url, &param_parser::on_param_map_downloaded, str("param_map"));
  }
  void reregister_line(int index) override {
    if (the_phone != nullptr) the_phone->sip.register_identity(index - 1, true, false);
  }
  void value_changed(const str& path, bool active) override {
    if (tr69* t = tr69::instance()) t->add_inform_param(path, active);
  }
  void schedule_periodic_inform(int seconds) override {
    if (tr69* t = tr69::instance()) t->schedule_periodic_inform(seconds);
  }
  str current_datetime() override {
    int64_t now = local_now();
    return format_date(now, false, true) + "T" + format_time(now, true, false);
  }
};

}  // namespace

param_host& phone_param_host() {
  static phone_link link;
  return link;
}

// The firmware check and the software update: the firmware page, the
// update policy, postponement during calls, and the hand-over to lid
// through the settings update_host_f and firmware and a reboot.

#include "Common/dns/dns_resolver.h"
#include "core/encode.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/url_fetch.h"
#include "crypto/digest.h"
#include "gui/gui_object.h"
#include "provisioning/provisioning.h"
#include "phone/phone.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "provisioning/provisioning_lists.h"

namespace {

const char kFirmwarePageTemplate[] = "http://{prov_host_path}/qelt456/qelt456-firmware.htm";
constexpr unsigned kMaxCheckSecs = 1209600;

void firmware_timer_fired(void* gui, void*) { provisioning_check_firmware(*static_cast<gui_object*>(gui)); }

void retry_update(void* gui, void*) {
  static const int confirmed = 1;
  auto* g = static_cast<gui_object*>(gui);
  provisioning_software_update_step(*g, &confirmed);
}

void dns_answered(void*, void*) {
  if (gui_object* g = provisioning_gui()) provisioning_software_update_step(*g, nullptr);
}

// The host is an address, or was replaced by the cached answer; false when
// a query was sent (its answer tries again).
bool resolve_update_host(WebUri& url) {
  str host = url.GetHost();
  if (host.empty()) return false;
  if (is_ipv4_literal(host) || has_two_colons(host)) return true;
  if (the_phone == nullptr) return false;
  dns_resolver& dns = the_phone->dns;
  str name = host;
  dns.resolve_cname_chain(name);
  str answer;
  if (dns.lookup_cache(name, kDnsA, answer)) {
    answer = answer.trim("\r\n");
    if (!answer.empty()) url.SetHost(answer.field(0, '\n').trim("\r\n"));
    return true;
  }
  dns.request_dns(str("SW Update"), name, kDnsA, &dns_answered, nullptr, nullptr);
  return false;
}

// Hands the prepared update on: lid fetches and flashes it at its next
// start.
void prepare_and_start(gui_object& g, const WebUri& url, bool confirmed) {
  settings* set = g.store();
  if (set == nullptr) return;
  bool usable = uri_is_usable(url);
  if (usable)
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "SoftwareUpdate URL: >%s<\n", url.ToString().c_str());
  else
    log_printf(LOG_ERROR, LOG_MOD_PHN, "SoftwareUpdate: something wrong with URL: >%s<, cannot update!\n",
               url.ToString().c_str());
  set->set_value(sid::update_host_f, url.GetHostPort(), true);
  set->set_value(sid::firmware, g.prov.software_update_url, true);
  if (!usable) return;
  if (confirmed || set->get_value(sid::update_policy) != "ask_for_update")
    software_update_start(g);
  else if (the_phone != nullptr && &the_phone->gui == &g)
    the_phone->update_confirmation_pending = true;
}

// The downloaded image against the digest of the firmware page.
void on_image_fetched(const WebUri& url, const str& tag, int code, const str& body) {
  gui_object* g = provisioning_gui();
  if (g == nullptr) return;
  if (code < 200 || code > 299) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "SoftwareUpdate: cannot fetch >%s< to check it (%d), no update!\n",
               url.ToString().c_str(), code);
    return;
  }
  str digest = hex_encode(sha256_digest(body), false);
  if (!digest.equals(g->prov.firmware_sha256, false)) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "SoftwareUpdate: image >%s< does not match its SHA-256, no update!\n",
               url.ToString().c_str());
    software_update_cancel(*g);
    return;
  }
  g->prov.image_checked = g->prov.software_update_url;
  prepare_and_start(*g, url, tag == "1");
}

}  // namespace

int software_update_delay_ms(gui_object& g) {
  int minutes = g.setting(sid::update_after_idle_timeout).to_int(0);
  return minutes > 0 ? minutes * 60000 : 1000;
}

void provisioning_check_firmware(gui_object& g) {
  g.prov.gui = &g;
  str page = g.setting(sid::firmware_status);
  if (page.empty() || page == "failed") page = kFirmwarePageTemplate;
  WebUri url(page, true, false);
  if (!ProvisioningReplacements(url, 0)) return;
  url.NormalizeScheme(true);
  g.prov.firmware_check_timer.stop();
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "Fetching FW URL: %s\n", url.ToString().c_str());
  url_fetch(url, &on_firmware_info_fetched, str(), 0);
  str interval = g.setting(sid::firmware_interval);
  int64_t ms = 86400000;
  if (interval.is_number() || (interval.length() > 1 && interval[0] == '-' && interval.substr(1).is_number())) {
    long minutes = interval.to_long();
    if (minutes <= 0) {
      if (minutes == 0)
        log_printf(LOG_NOTICE, LOG_MOD_PHN,
                   "Frequent checking for new firmware has been disabled. Set firmware_interval to a number greater "
                   "than 0 to enable.\n");
      return;
    }
    int64_t secs = static_cast<int64_t>(minutes) * 60;
    if (secs > kMaxCheckSecs) {
      log_printf(LOG_FATAL, LOG_MOD_PHN, "Time of %u is too long for a callback, limit it to %u\n",
                 static_cast<unsigned>(secs), kMaxCheckSecs);
      secs = kMaxCheckSecs;
    }
    ms = secs * 1000;
  }
  TIMEOUT_START(g.prov.firmware_check_timer, static_cast<int>(ms), firmware_timer_fired, 0, &g, nullptr);
}

void on_firmware_info_fetched(const WebUri& url, const str&, int code, const str& body) {
  log_printf(LOG_INFO, LOG_MOD_PHN, "Update: Fetching FW URL: %s done, result %d\n", url.ToString().c_str(), code);
  gui_object* g = provisioning_gui();
  if (g == nullptr || code < 200 || code > 299) return;
  settings* set = g->store();
  if (set == nullptr) return;
  str old = set->get_value(sid::firmware);
  str policy = set->get_value(sid::update_policy);
  str fresh;
  if (set->read_xml_text(body, 0) != 0) {
    fresh = set->get_value(sid::firmware);
  } else {
    fresh = str::header_value(body, str("firmware"), str(), ':').trim();
  }
  // The page may name the image's SHA-256; the image is then checked
  // before it is handed on.
  g->prov.firmware_sha256 = str::header_value(body, str("firmware_sha256"), str(), ':').trim();
  if (policy == "never_update" || policy == "settings_only") return;
  if (WebUri(fresh, true, true) == WebUri(old, true, true)) {
    log_printf(LOG_INFO, LOG_MOD_PHN, "Update: FW URL already known, thus no update!");
    return;
  }
  WebUri parsed(fresh, true, true);
  if (!uri_is_usable(parsed)) {
    log_printf(LOG_INFO, LOG_MOD_PHN, "Update: FW URL malformed, thus no update!");
    return;
  }
  g->prov.software_update_url = fresh;
  if (policy == "auto_update") provisioning_software_update_step(*g, nullptr);
}

void provisioning_software_update(gui_object& g, const str& url) {
  g.prov.gui = &g;
  g.prov.software_update_url = url;
  provisioning_software_update_step(g, nullptr);
}

void provisioning_software_update_step(gui_object& g, const void* confirmed) {
  if (confirmed == nullptr && g.state != gui_state::idle && !g.channels.empty()) {
    schedule_software_update(g);
    return;
  }
  settings* set = g.store();
  if (set == nullptr || g.prov.software_update_url.empty() || !set->get_value(sid::update_host_f).empty()) return;
  WebUri url(g.prov.software_update_url, false, false);
  if (url.GetScheme().empty()) url.SetScheme(str("tftp"));
  url.NormalizeScheme(true);
  if (!resolve_update_host(url)) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "SoftwareUpdate DNS: trying to resolve >%s<\n", url.GetHost().c_str());
    return;
  }
  if (!g.prov.firmware_sha256.empty() && !(g.prov.image_checked == g.prov.software_update_url) &&
      uri_is_usable(url)) {
    url_fetch(url, &on_image_fetched, str(confirmed != nullptr ? "1" : "0"), 0);
    return;
  }
  prepare_and_start(g, url, confirmed != nullptr);
}

void schedule_software_update(gui_object& g) {
  int delay = software_update_delay_ms(g);
  TIMEOUT_START(g.prov.update_retry_timer, delay, retry_update, 0, &g, nullptr);
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "ScheduleSwUpdate: SW update postponed, waiting for %lu s\n",
             static_cast<unsigned long>(delay / 1000));
}

void software_update_start(gui_object& g) {
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "software update: starting procedure with URL: >%s<!\n",
             g.prov.software_update_url.c_str());
  if (the_phone != nullptr && &the_phone->gui == &g) the_phone->sip.reboot_request(false, false);
}

void software_update_cancel(gui_object& g) {
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "software update >%s< canceled\n", g.prov.software_update_url.c_str());
  g.prov.software_update_url = str();
  if (the_phone != nullptr && &the_phone->gui == &g) the_phone->update_confirmation_pending = false;
}

namespace {

gui_object* update_gui() {
  if (the_phone != nullptr) return &the_phone->gui;
  return provisioning_gui();
}

void ask(gui_object& g, const char* title_key, const char* text_key, bool abort, const char* action) {
  g.show_decision(get_text_by_key(str(title_key)), get_text_by_key(str(text_key)), true, true, abort, str(action));
}

}  // namespace

void show_swupd_failed_message(gui_object& g) {
  ask(g, "firmware_update_restart", "firmware_update_restart", false, "swupdfailed");
}
void show_swupd_available_message(gui_object& g) {
  ask(g, "firmware_update_available", "update_a", true, "swupdavailable");
}
void show_swupd_boot_message(gui_object& g) { ask(g, "firmware_update_available", "update_a", true, "swupdboot"); }

void show_swupd_failed_message() {
  if (gui_object* g = update_gui()) show_swupd_failed_message(*g);
}
void show_swupd_available_message() {
  if (gui_object* g = update_gui()) show_swupd_available_message(*g);
}
void show_swupd_boot_message() {
  if (gui_object* g = update_gui()) show_swupd_boot_message(*g);
}

bool software_update_decision(gui_object& g, const str& action, const str& answer) {
  g.prov.gui = &g;
  if (action == "swupdavailable") {
    static const int confirmed = 1;
    if (answer == "yes") provisioning_software_update_step(g, &confirmed);
    else if (answer == "no") software_update_cancel(g);
    return true;
  }
  if (action == "swupdboot") {
    if (answer == "yes") software_update_start(g);
    else if (answer == "no") software_update_cancel(g);
    return true;
  }
  if (action == "swupdfailed") {
    bool own = the_phone != nullptr && &the_phone->gui == &g;
    if (answer == "yes") {
      if (own) phone::reset_swupd_failed(nullptr, nullptr);
      provisioning_check_firmware(g);
    }
    if (own) the_phone->failed_update = 0;
    return true;
  }
  return false;
}

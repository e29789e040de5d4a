// The firmware check and the software update: the firmware page, the
// update policy, postponement during calls, and the hand-over to lid
// through the settings update_host_f and firmware and a reboot.

#include "Common/dns/dns_resolver.h"
#include "core/encode.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/url_fetch.h"
#include "crypto/digest.h"
#include "provisioning/provisioning.h"
#include "provisioning/provisioning_host.h"
#include "provisioning/provisioning_lists.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

const char kFirmwarePageTemplate[] = "http://{prov_host_path}/qelt456/qelt456-firmware.htm";
constexpr unsigned kMaxCheckSecs = 1209600;

provisioning_host& host_of(void* host) { return *static_cast<provisioning_host*>(host); }

void firmware_timer_fired(void* host, void*) { provisioning_check_firmware(host_of(host)); }

void retry_update(void* host, void*) {
  static const int confirmed = 1;
  provisioning_software_update_step(host_of(host), &confirmed);
}

void dns_answered(void* host, void*) { provisioning_software_update_step(host_of(host), nullptr); }

// The host is an address, or was replaced by the cached answer; false when
// a query was sent (its answer tries again).
bool resolve_update_host(provisioning_host& h, WebUri& url) {
  str host = url.GetHost();
  if (host.empty()) return false;
  if (is_ipv4_literal(host) || has_two_colons(host)) return true;
  dns_resolver& dns = h.resolver();
  str name = host;
  dns.resolve_cname_chain(name);
  str answer;
  if (dns.lookup_cache(name, kDnsA, answer)) {
    answer = answer.trim("\r\n");
    if (!answer.empty()) url.SetHost(answer.field(0, '\n').trim("\r\n"));
    return true;
  }
  dns.request_dns(str("SW Update"), name, kDnsA, &dns_answered, &h, nullptr);
  return false;
}

// Hands the prepared update on: lid fetches and flashes it at its next
// start.
void prepare_and_start(provisioning_host& h, const WebUri& url, bool confirmed) {
  settings* set = h.store();
  if (set == nullptr) return;
  bool usable = uri_is_usable(url);
  if (usable)
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "SoftwareUpdate URL: >%s<\n", url.ToString().c_str());
  else
    log_printf(LOG_ERROR, LOG_MOD_PHN, "SoftwareUpdate: something wrong with URL: >%s<, cannot update!\n",
               url.ToString().c_str());
  set->set_value(sid::update_host_f, url.GetHostPort(), true);
  set->set_value(sid::firmware, h.provisioning().software_update_url, true);
  if (!usable) return;
  if (confirmed || set->get_value(sid::update_policy) != "ask_for_update")
    software_update_start(h);
  else
    h.set_update_confirmation_pending(true);
}

// The downloaded image against the digest of the firmware page.
void on_image_fetched(provisioning_host& h, const WebUri& url, const str& tag, int code, const str& body) {
  provisioning_data& p = h.provisioning();
  if (code < 200 || code > 299) {
    p.image_digest.reset();
    log_printf(LOG_ERROR, LOG_MOD_PHN, "SoftwareUpdate: cannot fetch >%s< to check it (%d), no update!\n",
               url.ToString().c_str(), code);
    return;
  }
  str digest;
  if (p.image_digest != nullptr) {
    digest = hex_encode(p.image_digest->digest(), false);
    p.image_digest.reset();
  } else {
    digest = hex_encode(sha256_digest(body), false);
  }
  if (!digest.equals(p.firmware_sha256, false)) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "SoftwareUpdate: image >%s< does not match its SHA-256, no update!\n",
               url.ToString().c_str());
    software_update_cancel(h);
    return;
  }
  p.image_checked = p.software_update_url;
  prepare_and_start(h, url, tag == "1");
}

// Fetches the image to check it: over http its digest is taken block by
// block as it arrives, never holding the image whole; other schemes bring
// it whole. One check at a time.
void fetch_image_to_check(provisioning_host& h, const WebUri& url, const str& tag) {
  provisioning_data& p = h.provisioning();
  if (p.image_digest != nullptr) return;
  auto digest = std::make_shared<sha256_stream>();
  bool taken = false;
  auto sink = [digest, taken](const char* bytes, int length) mutable {
    if (bytes == nullptr) return !taken;  // a second body cannot be told from the first
    taken = true;
    digest->update(bytes, static_cast<size_t>(length));
    return true;
  };
  p.image_digest = digest;
  auto fetched = [&h](const WebUri& image, const str& image_tag, int code, const str& body) {
    on_image_fetched(h, image, image_tag, code, body);
  };
  if (p.fetches.fetch_in_blocks(url, sink, fetched, tag, 0)) return;
  p.image_digest.reset();
  p.fetches.fetch(url, fetched, tag, 0);
}

}  // namespace

int software_update_delay_ms(provisioning_host& h) {
  int minutes = host_setting(h, sid::update_after_idle_timeout).to_int(0);
  return minutes > 0 ? minutes * 60000 : 1000;
}

void provisioning_check_firmware(provisioning_host& h) {
  provisioning_data& p = h.provisioning();
  p.host = &h;
  str page = host_setting(h, sid::firmware_status);
  if (page.empty() || page == "failed") page = kFirmwarePageTemplate;
  WebUri url(page, true, false);
  if (!ProvisioningReplacements(h, url, 0)) return;
  url.NormalizeScheme(true);
  p.firmware_check_timer.stop();
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "Fetching FW URL: %s\n", url.ToString().c_str());
  p.fetches.fetch_capped(
      url,
      [&h](const WebUri& page, const str& tag, int code, const str& body) {
        on_firmware_info_fetched(h, page, tag, code, body);
      },
      str(), kMaxSettingsFileBytes);
  str interval = host_setting(h, sid::firmware_interval);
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
  TIMEOUT_START(p.firmware_check_timer, static_cast<int>(ms), firmware_timer_fired, 0, &h, nullptr);
}

void on_firmware_info_fetched(provisioning_host& h, const WebUri& url, const str&, int code, const str& body) {
  log_printf(LOG_INFO, LOG_MOD_PHN, "Update: Fetching FW URL: %s done, result %d\n", url.ToString().c_str(), code);
  if (code < 200 || code > 299) return;
  settings* set = h.store();
  if (set == nullptr) return;
  // A page that is a settings document is applied only when it is whole
  // and its values can be stored, as a provisioned settings file.
  if (!provisioned_file_storable(h, url, body)) return;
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
  h.provisioning().firmware_sha256 = str::header_value(body, str("firmware_sha256"), str(), ':').trim();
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
  h.provisioning().software_update_url = fresh;
  if (policy == "auto_update") provisioning_software_update_step(h, nullptr);
}

void provisioning_software_update(provisioning_host& h, const str& url) {
  provisioning_data& p = h.provisioning();
  p.host = &h;
  p.software_update_url = url;
  provisioning_software_update_step(h, nullptr);
}

void provisioning_software_update_step(provisioning_host& h, const void* confirmed) {
  if (confirmed == nullptr && !h.screen_idle() && h.has_calls()) {
    schedule_software_update(h);
    return;
  }
  provisioning_data& p = h.provisioning();
  settings* set = h.store();
  if (set == nullptr || p.software_update_url.empty() || !set->get_value(sid::update_host_f).empty()) return;
  WebUri url(p.software_update_url, false, false);
  if (url.GetScheme().empty()) url.SetScheme(str("tftp"));
  url.NormalizeScheme(true);
  // lid fetches images over TFTP and HTTP only: any other scheme would
  // restart the phone into an update that cannot start.
  if (!url.HasScheme(str("http")) && !url.HasScheme(str("tftp"))) {
    log_printf(LOG_WARN, LOG_MOD_PHN,
               "SoftwareUpdate: >%s< refused: images come only over TFTP or HTTP (no TLS), thus no update!\n",
               p.software_update_url.c_str());
    software_update_cancel(h);
    return;
  }
  if (!resolve_update_host(h, url)) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "SoftwareUpdate DNS: trying to resolve >%s<\n", url.GetHost().c_str());
    return;
  }
  if (!p.firmware_sha256.empty() && !(p.image_checked == p.software_update_url) && uri_is_usable(url)) {
    fetch_image_to_check(h, url, str(confirmed != nullptr ? "1" : "0"));
    return;
  }
  prepare_and_start(h, url, confirmed != nullptr);
}

void schedule_software_update(provisioning_host& h) {
  int delay = software_update_delay_ms(h);
  TIMEOUT_START(h.provisioning().update_retry_timer, delay, retry_update, 0, &h, nullptr);
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "ScheduleSwUpdate: SW update postponed, waiting for %lu s\n",
             static_cast<unsigned long>(delay / 1000));
}

void postpone_software_update(provisioning_host& h) {
  timeout& timer = h.provisioning().update_retry_timer;
  if (timer.armed()) TIMEOUT_START(timer, software_update_delay_ms(h), retry_update, 0, &h, nullptr);
}

void software_update_start(provisioning_host& h) {
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "software update: starting procedure with URL: >%s<!\n",
             h.provisioning().software_update_url.c_str());
  h.request_reboot();
}

void software_update_cancel(provisioning_host& h) {
  provisioning_data& p = h.provisioning();
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "software update >%s< canceled\n", p.software_update_url.c_str());
  p.software_update_url = str();
  h.set_update_confirmation_pending(false);
}

namespace {

void ask(provisioning_host& h, const char* title_key, const char* text_key, bool abort, const char* action) {
  h.show_decision(get_text_by_key(h.store(), str(title_key)), get_text_by_key(h.store(), str(text_key)), true, true,
                  abort, str(action));
}

}  // namespace

void show_swupd_failed_message(provisioning_host& h) {
  ask(h, "firmware_update_restart", "firmware_update_restart", false, "swupdfailed");
}
void show_swupd_available_message(provisioning_host& h) {
  ask(h, "firmware_update_available", "update_a", true, "swupdavailable");
}
void show_swupd_boot_message(provisioning_host& h) {
  ask(h, "firmware_update_available", "update_a", true, "swupdboot");
}

bool software_update_decision(provisioning_host& h, const str& action, const str& answer) {
  h.provisioning().host = &h;
  if (action == "swupdavailable") {
    static const int confirmed = 1;
    if (answer == "yes") provisioning_software_update_step(h, &confirmed);
    else if (answer == "no") software_update_cancel(h);
    return true;
  }
  if (action == "swupdboot") {
    if (answer == "yes") software_update_start(h);
    else if (answer == "no") software_update_cancel(h);
    return true;
  }
  if (action == "swupdfailed") {
    if (answer == "yes") {
      h.reset_failed_update();
      provisioning_check_firmware(h);
    }
    h.clear_failed_update();
    return true;
  }
  return false;
}

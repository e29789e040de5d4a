// Provisioning by URL: the sources of the provisioning order, the queue
// of settings files of one attempt, fetch results and retries, the end of
// an attempt and the user's cancel.

#include "provisioning/provisioning.h"

#include "core/clock.h"
#include "core/files.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/url_fetch.h"
#include "provisioning/provisioning_host.h"
#include "provisioning/provisioning_lists.h"
#include "settings/language.h"
#include "settings/settings.h"

// No redirection service is built in: the source "redirection" is used
// only with a setting_server, and the phone never reports its MAC address
// to a host nobody configured.
const char kDefaultRedirectionUrl[] = "";
const char kDefaultSettingsUrl[] = "";

namespace {

// Five minutes: an attempt whose guarded fetch brings no result by then is ended and the next
// source is tried.
constexpr int kGuardMs = 300000;
// The same two seconds are counted as the 2 added to each attempt in provisioning_handle_error;
// the two must change together.
constexpr int kRetryPauseMs = 2000;
const char kManualTag[] = "load_settings_manually";
const char kDefaultFileName[] = "qelt456.htm";

#define PROV_LOG(level, ...) log_printf(level, LOG_MOD_PHN, __VA_ARGS__)

// Queued behind the real files of an attempt. Files are fetched one after another, so a result for
// this URL means that all files before it have been dealt with.
const WebUri& end_marker() {
  static const WebUri marker(kDummyUrl, true, true);
  return marker;
}

// Compares the path only, since fetchable may have changed the port of the marker that comes back.
bool is_end_marker(const WebUri& url) { return url.GetFullPath().equals(end_marker().GetFullPath(), true); }

// A provisioning address: an IPv4 literal other than 0.0.0.0, or IPv6.
bool ip_address_valid(const str& text) {
  if (has_two_colons(text)) return true;
  return is_ipv4_literal(text) && text != "0.0.0.0";
}

// The end marker goes to the phone's own web server.
WebUri fetchable(provisioning_host& h, const WebUri& url) {
  // Other URLs pass unchanged. For the marker, a port setting that is empty, unreadable or outside
  // 1 to 65535 leaves the marker's own port in place.
  if (!is_end_marker(url) || url.GetHost() != "127.0.0.1") return url;
  WebUri local = url;
  int port = host_setting(h, sid::http_port).to_int(0);
  if (port > 0 && port <= 65535) local.SetPort(port);
  return local;
}

// Starts one fetch whose result comes back to on_settings_fetched with an empty tag, which marks
// it as not manual. The callback refers to h, so the host must outlive the fetch.
void fetch_settings_file(provisioning_host& h, provisioning_data& p, const WebUri& url) {
  if (url.HasScheme(str("tftp"))) p.tftp_fetch_made = true;
  p.fetches.fetch_capped(
      fetchable(h, url),
      [&h](const WebUri& fetched, const str& tag, int code, const str& body) {
        on_settings_fetched(h, fetched, tag, code, body);
      },
      str(), kMaxSettingsFileBytes);
}

provisioning_host& host_of(void* host) { return *static_cast<provisioning_host*>(host); }

// Ends the attempt without abort, so that a server that never answers does not keep the remaining
// sources from being tried.
void guard_fired(void* host, void*) { end_provisioning_attempt(host_of(host), false); }

// p.host must be set before this runs, because guard_fired dereferences it.
void start_guard(provisioning_data& p) { TIMEOUT_START(p.guard_timer, kGuardMs, guard_fired, 0, p.host, nullptr); }

void enter_wizard(provisioning_host& h) {
  settings* set = h.store();
  if (set != nullptr) {
    set->ApplyInitially();
    set->notify_identities();
  }
  h.open_wizard();
}

// Takes the next file off the queue and fetches it. A manual load is not part of the queue and
// must not advance it.
void fetch_next_settings_url(provisioning_host& h, int code, bool manual) {
  provisioning_data& p = h.provisioning();
  if (manual || p.queue.empty()) return;
  // Code 499 drops one more entry: with the MAC variant and the end marker waiting, the marker is
  // fetched next.
  if (code == 499) p.queue.pop_front();
  if (p.queue.empty()) {
    PROV_LOG(LOG_NOTICE, "Config setup: all setting urls attempted\n");
    return;
  }
  WebUri next = p.queue.front();
  p.queue.pop_front();
  fetch_settings_file(h, p, next);
}

// provisioning_handle_error has put the failed URL back at the front of the queue, so taking the
// next entry repeats that fetch.
void retry_pause_over(void* host, void*) {
  provisioning_host& h = host_of(host);
  fetch_next_settings_url(h, h.provisioning().retry_code, false);
}

// A result for the end marker: the attempt is complete.
void finish_attempt(provisioning_host& h) {
  settings* set = h.store();
  if (set != nullptr) {
    set->set_finished(true);
    set->set_force_write(false);
  }
  PROV_LOG(LOG_INFO, "Config setup: finished true\n");
  // A pending reboot takes the place of the firmware check; the steps after it run in both cases.
  if (set != nullptr && set->get_bool(sid::auto_reboot_on_setting_change, -1) && set->need_reboot_pending) {
    PROV_LOG(LOG_NOTICE, "Config setup: Reboot to apply settings!\n");
    h.request_reboot();
  } else {
    provisioning_check_firmware(h);
  }
  start_upload_fetches(h);
  // Moves the cycle on. Only 1 or 2 means that the cycle is complete; at 0 the next source is
  // already being fetched, so writing to flash waits for a later call.
  int result = provisioning_load_config(h);
  if (result > 0 && !h.reload_requested() && set != nullptr) set->RequestStoreToFlash();
}

}  // namespace

provisioning_data::provisioning_data(const url_fetcher& fetches_) : fetches(fetches_) {}

provisioning_data::~provisioning_data() = default;

str host_setting(const provisioning_host& host, sid::setting_name id) {
  settings* set = host.store();
  return set != nullptr ? set->get_value(id) : str();
}

bool host_setting_bool(const provisioning_host& host, sid::setting_name id) {
  settings* set = host.store();
  return set != nullptr && set->get_bool(id, -1);
}

const WebUri& provisioning_fetch_end_marker() { return end_marker(); }

// Leaves the failed flag alone, because has_failed() reads it together with the ended state.
void SetProvisioningDone(provisioning_data& p) {
  p.state = -1;
  PROV_LOG(LOG_NOTICE, "SetProvisioningDone\n");
}

// Does nothing while a cycle is running, so the count of requeued fetches in state is not reset.
void SetProvisioningActive(provisioning_data& p) {
  if (p.is_active()) return;
  p.state = 0;
  PROV_LOG(LOG_NOTICE, "SetProvisioningActive\n");
}

// Runs once at the start of a cycle and again after each source. It either starts the next
// source's fetch, completes the cycle or, when a precondition fails, ends it as aborted.
int provisioning_load_config(provisioning_host& h) {
  provisioning_data& p = h.provisioning();
  p.host = &h;
  settings* set = h.store();
  const char* exit_text = nullptr;
  if (set == nullptr || !ip_address_valid(host_setting(h, sid::ip_adr))) {
    exit_text = "Loading config without proper network setup\n";
  } else if (host_setting(h, sid::update_policy) == "never_update") {
    exit_text = "Don't load settings from remote site.\n";
  } else {
    // The order is loaded only when no source has been selected yet. After the last source it is
    // empty too, and filling it again then would start the whole cycle over instead of completing
    // it.
    if (!p.source_selected && p.remaining_order.empty()) p.remaining_order = host_setting(h, sid::provisioning_order);
    if (!p.source_selected && p.remaining_order.empty()) exit_text = "Setting 'provisioning_order' is not set.\n";
  }
  if (exit_text == nullptr) {
    bool found = next_provisioning_source(h, p.source_type);
    // A phone with no settings server: the redirection source had nothing
    // to fetch, and the cycle completes as after that source's attempt.
    if (!found && p.redirection_without_server && p.remaining_order.empty()) p.source_selected = true;
    if (found) {
      p.failed = false;
      p.source_selected = true;
      if (!p.source_type.equals(str("tr69"), false)) {
        provisioning_fetch_settings(h, p.current_server, false);
        return 0;
      }
      // The management server's client takes over from here.
      p.tr69_started = set->get_bool(sid::tr69_use_acs, -1);
      h.start_tr69();
      // With abort no further source is looked up here. Control then goes on to the completion
      // step below, since source_selected is set.
      end_provisioning_attempt(h, true);
    }
    if (p.source_selected || (p.tr69_started && p.source_type.equals(str("tr69"), false))) {
      if (p.remaining_order.empty()) {
        PROV_LOG(LOG_NOTICE, "Go to wizzard if all settings have been read.\n");
        // Reset so that the next call loads the order again and starts a new cycle.
        p.source_selected = false;
        // When the management server or a reload is behind this cycle, the languages are set up
        // and the identities notified instead of opening the wizard. Both requests are cleared so
        // that they do not affect the next completion.
        if ((p.tr69_started && p.source_type.equals(str("tr69"), false)) || h.reload_requested() ||
            p.settings_from_acs) {
          setup_languages(h, true, true, false);
          set->notify_identities();
          h.clear_reload_request();
          p.settings_from_acs = false;
          return 2;
        }
        // While tr69_use_acs is on, the state is left as it is here.
        if (!set->get_bool(sid::tr69_use_acs, -1)) SetProvisioningDone(p);
        list<str> names;
        list_directory(str("/tmp/"), str("upload_"), names);
        for (auto it = names.begin(); it.valid(); ++it) PROV_LOG(LOG_NOTICE, "Found file: >%s<\n", it->c_str());
      }
      enter_wizard(h);
      if (!h.any_identity_configured()) h.request_plug_and_play();
      return 1;
    }
    exit_text = "Did not do a single provisioning attempt.\n";
  }
  PROV_LOG(LOG_NOTICE, "%s", exit_text);
  // This must abort: without it end_provisioning_attempt would call this function again under the
  // same conditions, without end.
  end_provisioning_attempt(h, true);
  return -1;
}

// Takes entries off remaining_order until one gives a URL, which goes to current_server. type is
// written for skipped entries as well, so after false it holds the last type looked at.
bool next_provisioning_source(provisioning_host& h, str& type) {
  provisioning_data& p = h.provisioning();
  p.redirection_without_server = false;
  str order = host_setting(h, sid::provisioning_order);
  // The first call only remembers the order, so that it is not taken for a change.
  if (!p.order_seen) {
    p.order_seen = true;
    p.last_order = order;
  }
  if (!order.equals(p.last_order, false)) {
    PROV_LOG(LOG_NOTICE, "provisioning_order has changed, using it --> old: >%s< new: >%s<\n", p.last_order.c_str(),
             order.c_str());
    // A changed order is run from its beginning, and the earlier success no longer stops the
    // cycle.
    p.remaining_order = order;
    p.last_order = order;
    p.last_successful = false;
    p.proceed_after_success = true;
  } else if (p.last_successful && !p.proceed_after_success) {
    // The last source succeeded and was not marked to proceed, so the rest of the order is
    // dropped. Setting the flag back to true keeps the next cycle from stopping here again, as
    // last_successful is still set.
    p.proceed_after_success = true;
    p.remaining_order = str();
    p.prio = 1;
    PROV_LOG(LOG_NOTICE, "Last provisioning was successful, thus stop here!\n");
    return false;
  }
  while (!p.remaining_order.empty()) {
    str entry, rest;
    if (!p.remaining_order.split_at(str(" "), entry, rest)) {
      entry = p.remaining_order;
      rest = str();
    }
    // The entry is removed before it is judged, so each round shortens the order and the loop
    // ends.
    p.remaining_order = rest;
    str option;
    // An entry is a type with an optional word after a colon: pnp:proceed gives type pnp and
    // option proceed, while pnp alone gives an empty option.
    if (!entry.split_at(str(":"), type, option)) {
      type = entry;
      option = str();
    }
    // Two spaces in a row leave an empty entry between them.
    if (type.empty()) continue;
    WebUri url;
    if (type.equals(str("pnp"), false)) {
      url = WebUri(host_setting(h, sid::pnp_server), false, false);
    } else if (type.equals(str("redirection"), false)) {
      str server = host_setting(h, sid::setting_server);
      url = WebUri(server.empty() ? str(kDefaultSettingsUrl) : server, false, false);
      if (!url.IsSet()) p.redirection_without_server = true;
    } else if (type.equals(str("dhcp"), false)) {
      str server = host_setting(h, sid::update_server);
      url = WebUri(server, false, false);
      // An update server given without a file name gets the one from the update_filename setting.
      // An empty server is left alone, so that a file name alone does not make it look like a URL.
      if (!server.empty() && url.GetBaseName(true).empty()) url.SetFileName(host_setting(h, sid::update_filename));
    } else if (type.equals(str("tr69"), false) && host_setting_bool(h, sid::tr69_use_acs)) {
      url = WebUri(host_setting(h, sid::tr69_acs_url), true, true);
    }
    // An unknown type, an empty setting, or tr69 with its flag off leaves the URL unset, and the
    // entry is skipped.
    if (url.IsSet()) {
      p.last_successful = false;
      p.proceed_after_success = option.equals(str("proceed"), false);
      // prio is counted up inside the log call here and in the skip message below, so removing
      // either line changes the numbering.
      PROV_LOG(LOG_NOTICE, "Setting server prio %d, type %s, url: >%s<\n", p.prio++, type.c_str(),
               url.ToString().c_str());
      p.current_server = url;
      return true;
    }
    PROV_LOG(LOG_NOTICE, "Skipping prio %d setting server, type %s, url: >%s<\n", p.prio++, type.c_str(),
             url.ToString().c_str());
  }
  p.prio = 1;
  return false;
}

// Lists the places to look for one settings file. A URL with a scheme gives one or two entries,
// one without gives two or four: TFTP, TFTP with the MAC, HTTP, HTTP with the MAC. The MAC
// variants are left out when the URL already carries the address.
void build_settings_url_queue(provisioning_host& h, const WebUri& given) {
  provisioning_data& p = h.provisioning();
  WebUri u = given;
  // Read before the replacements below, so it tells whether the URL as given named a file.
  bool has_file = !u.GetBaseName(true).empty();
  p.queue.clear();
  bool mac_replaced = ProvisioningReplacements(h, u, 1);
  // The queue is already cleared, and the caller takes an empty queue as nothing to fetch.
  if (u.IsEmpty()) return;
  str mac = host_setting(h, sid::mac);
  bool carries_mac = mac_replaced || (!mac.empty() && u.ToString(true).contains(mac, true));
  p.url_without_scheme = u.GetScheme().empty();
  if (!p.url_without_scheme) u.NormalizeScheme(true);
  if (!has_file) u.SetFileName(str(kDefaultFileName));
  if (!p.url_without_scheme) {
    p.queue.push_back(u);
    WebUri m = AddMacAddress(h, u);
    // When AddMacAddress changes nothing, the same file would be fetched twice.
    if (!carries_mac && !(m == u)) p.queue.push_back(m);
    return;
  }
  // Without a scheme the file is looked for over TFTP first, then HTTP.
  WebUri tftp = u;
  tftp.SetScheme(str("tftp"));
  tftp.NormalizeScheme(true);
  p.queue.push_back(tftp);
  if (!carries_mac) p.queue.push_back(AddMacAddress(h, tftp));
  WebUri http = u;
  // A port in the given URL stays with the TFTP copy; here it is set to 0 before the scheme is
  // normalized.
  http.SetPort(0);
  http.SetScheme(str("http"));
  http.NormalizeScheme(true);
  p.queue.push_back(http);
  if (!carries_mac) p.queue.push_back(AddMacAddress(h, http));
}

void provisioning_fetch_settings(provisioning_host& h, const WebUri& url, bool from_acs) {
  provisioning_data& p = h.provisioning();
  p.host = &h;
  // Only ever set here; provisioning_load_config clears it when the cycle completes.
  if (from_acs) p.settings_from_acs = true;
  build_settings_url_queue(h, url);
  if (p.queue.empty()) {
    // Nothing to fetch: the attempt ends like one whose files were all
    // tried.
    end_provisioning_attempt(h, false);
    return;
  }
  p.queue.push_back(end_marker());
  // Retries do not come through here, so the duration taken from this time covers all tries and
  // pauses of the attempt.
  p.start_ms = clock_now_ms();
  WebUri first = p.queue.front();
  p.queue.pop_front();
  fetch_settings_file(h, p, first);
  if (uri_is_usable(first)) {
    start_guard(p);
  } else {
    PROV_LOG(LOG_NOTICE, "fetch_settings_from_url: try to handle an invalid URL >%s<.", first.ToString().c_str());
    end_provisioning_attempt(h, false);
  }
}

// Handles each settings file result. Success applies the file and moves on, codes 400, 408 and 500
// may repeat the fetch, and other codes are logged and passed over.
void on_settings_fetched(provisioning_host& h, const WebUri& url, const str& tag, int code, const str& body) {
  provisioning_data* p = &h.provisioning();
  p->host = &h;
  PROV_LOG(LOG_INFO, "Config setup: code: %d, uri: %s\n", code, url.ToString().c_str());
  bool manual = tag.equals(str(kManualTag), true);
  // A manual load leaves the guard of a running attempt untouched.
  if (!manual) p->guard_timer.stop();
  bool gave_up = false;
  if (code >= 200 && code <= 299) {
    // Decryption works in place, so it needs a copy of the body.
    str text = body;
    if (!decrypt_provisioned_file(h, text)) {
      PROV_LOG(LOG_ERROR, "Config setup: refusing a settings file that does not decrypt\n");
    } else if (!manual && !is_end_marker(url) && !provisioned_file_storable(h, url, text)) {
      // A damaged file is not applied and marks the attempt as failed, yet the remaining files are
      // still tried.
      p->last_successful = false;
      p->failed = true;
    } else if (apply_provisioned_settings(h, text, manual)) {
      // The file redirected the phone, so this queue is not continued from here.
      return;
    }
  } else if ((code == 400 || code == 408 || code == 500) && !is_end_marker(url) && !h.reload_requested()) {
    gave_up = provisioning_handle_error(h, code, url);
    if (!gave_up) return;  // fetched again after the pause
  } else {
    PROV_LOG(LOG_WARN, "Config setup: code: %d, uri: %s\n", code, url.ToString().c_str());
  }
  // After giving up, the queue has been cleared, and after the end marker nothing follows it, so
  // in both cases no fetch starts here.
  fetch_next_settings_url(h, code, manual);
  if (!gave_up) {
    // This is reached for a failed marker fetch too: the marker is kept out of the retries above,
    // and its arrival matters, not its code.
    if (!manual && is_end_marker(url)) finish_attempt(h);
    return;
  }
  end_provisioning_attempt(h, false);
}

// Returns false when the URL was requeued and a retry is waiting, true when the attempt is given
// up.
bool provisioning_handle_error(provisioning_host& h, int code, const WebUri& url) {
  provisioning_data& p = h.provisioning();
  p.guard_timer.stop();
  start_upload_fetches(h);
  int64_t elapsed = clock_now_ms() - p.start_ms;
  // Whole seconds since the attempt began; a clock that was set back counts as 0.
  p.duration = elapsed > 0 ? static_cast<unsigned>(elapsed / 1000) : 0;
  if (p.duration >= p.time_budget) {
    SetProvisioningDone(p);
  } else if (p.is_starting()) {
    // The first failure stretches or trims the budget to a whole number of tries with two-second
    // pauses. With a budget of 70 and a try of 20 seconds, sum runs 22, 44, 66, 88 and the budget
    // becomes 86. Later failures then come at 42, 64 and 86 seconds, and the last one gives up.
    // Each step adds at least 2, so the loop ends.
    unsigned sum = 0;
    while (sum < p.time_budget) sum += p.duration + 2;
    p.time_budget = sum - 2;
  }
  if (p.is_active()) {
    WebUri again(url.ToString(), true, true);
    // At the front, so the same file is tried again before its variants and the end marker.
    p.queue.push_front(again);
    PROV_LOG(LOG_NOTICE, "Config setup: return code %d; requeueing >%s<; attempt: %d, state: %d, duration: %d/%d\n",
             code, again.ToString().c_str(), p.state + 1, h.screen_state_number(), static_cast<int>(p.duration),
             static_cast<int>(p.time_budget));
    // From here is_starting() is false, so the budget is fitted only once per cycle.
    ++p.state;
    if (uri_is_usable(again)) {
      start_guard(p);
    } else {
      PROV_LOG(LOG_NOTICE, "Config setup: try to handle an invalid URL >%s<.", again.ToString().c_str());
      p.last_successful = false;
    }
    // The retry waits on a timer; the loop goes on meanwhile.
    p.retry_code = code;
    TIMEOUT_START(p.retry_timer, kRetryPauseMs, retry_pause_over, 0, &h, nullptr);
    return false;
  }
  PROV_LOG(LOG_NOTICE, "Config setup: return code %d; giving up on >%s<\n", code, url.ToString().c_str());
  // This drops the end marker as well, so finish_attempt will not run for this attempt and the
  // finished flag is set here instead.
  p.queue.clear();
  settings* set = h.store();
  if (set != nullptr) {
    set->set_finished(true);
    set->set_force_write(false);
  }
  p.last_successful = false;
  // Giving up on the redirection service's own URL does not count as a failure.
  p.failed = !(url == WebUri(str(kDefaultRedirectionUrl), true, true));
  return true;
}

// Clears the queue and the retry timer before going on, since provisioning_load_config may fill
// the queue for the next source. The two functions can call each other several times, but each
// found source has used up an entry of the order.
void end_provisioning_attempt(provisioning_host& h, bool abort) {
  provisioning_data& p = h.provisioning();
  p.queue.clear();
  p.retry_timer.stop();
  p.tftp_fetch_made = false;
  SetProvisioningDone(p);
  if (!abort) {
    provisioning_load_config(h);
    return;
  }
  if (host_setting(h, sid::update_policy) != "never_update" && !host_setting_bool(h, sid::tr69_use_acs))
    p.failed = true;
  enter_wizard(h);
}

str provisioning_status_text(const settings* texts, bool acs) {
  return get_text_by_key(texts, acs ? str("tr69_provisioning") : str("start_provisioning"));
}

str provisioning_eta_text(const settings* texts, const provisioning_data& p, bool acs) {
  if (acs) return get_text_by_key(texts, str("tr69_provisioning"));
  // A budget of 86 seconds with 42 spent shows 44.
  unsigned left = p.time_budget - p.duration;
  return str::format("Prov. ETA %u secs  ", left);
}

str provisioning_failed_text(bool acs) {
  return acs ? str("TR-069 failed...") : str("Provisioning Server failed...  ");
}

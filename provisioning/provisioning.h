#pragma once
// Provisioning: the sources of the provisioning order, the queue of
// settings files of one attempt, the handling of their results, the
// software update, and their decisions on the screen.

#include <cstdint>
#include <memory>

#include "Common/eventloop/timer.h"
#include "core/event_list.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "settings/setting_ids.h"

class provisioning_host;
class settings;
class sha256_stream;
struct url_fetcher;

// The questions of the three update status messages, on the host.
void show_swupd_failed_message(provisioning_host& host);
void show_swupd_available_message(provisioning_host& host);
void show_swupd_boot_message(provisioning_host& host);
// The user's answer ("yes", "no", "abort") to one of those questions;
// false when the action is none of theirs.
bool software_update_decision(provisioning_host& host, const str& action, const str& answer);

// A setting of the host's store: its text (empty without a store), and
// its flag (false without one).
str host_setting(const provisioning_host& host, sid::setting_name id);
bool host_setting_bool(const provisioning_host& host, sid::setting_name id);

// Provisioning's state: the phone owns one and hands it to the GUI, its
// host, which reads it for the screens and the web status.
// What provisioning tells the parts above it.
class provisioning_events {
 public:
  virtual ~provisioning_events() = default;
  // A provisioned TR-069 parameter map, to replace the running one.
  virtual void param_map_provisioned(const str& /*text*/) {}
};

struct provisioning_data {
  // The files are fetched with `fetches`, which outlives the state.
  explicit provisioning_data(const url_fetcher& fetches);
  ~provisioning_data();
  provisioning_data(const provisioning_data&) = delete;
  provisioning_data& operator=(const provisioning_data&) = delete;

  const url_fetcher& fetches;
  // Raised for the parts above provisioning.
  event_list<provisioning_events> events;
  // The host the running steps work for; set by the first of them.
  provisioning_host* host = nullptr;
  str remaining_order;
  bool last_successful = false;
  bool failed = false;
  // -1 ended; 0 started, no failure yet; n > 0 failed fetches re-queued.
  int state = 0;
  // Started with no failed fetch yet; running (started, or retrying a
  // failed fetch); ended with the failed flag set.
  bool is_starting() const { return state == 0; }
  bool is_active() const { return state >= 0; }
  bool has_failed() const { return !is_active() && failed; }
  unsigned duration = 0;
  int64_t start_ms = 0;
  list<WebUri> queue;
  bool url_without_scheme = false;
  bool tftp_fetch_made = false;
  timeout guard_timer;
  // The pause before a failed fetch is tried again.
  timeout retry_timer;
  int retry_code = 0;

  // The cycle over the order.
  unsigned time_budget = 70;
  int prio = 1;
  bool proceed_after_success = true;
  bool source_selected = false;
  // The last look for a source passed "redirection" without a settings
  // server: no redirection service is built in, so that source counts as
  // tried and found nothing to provision.
  bool redirection_without_server = false;
  bool order_seen = false;
  str last_order;
  str source_type;
  WebUri current_server;
  // Settings asked for by the management server.
  bool settings_from_acs = false;
  bool tr69_started = false;

  // The software update.
  str software_update_url;
  timeout firmware_check_timer;
  timeout update_retry_timer;
  // The SHA-256 the firmware page gives for its image (hex), and the URL
  // whose image matched it.
  str firmware_sha256;
  str image_checked;
  // The digest of the image being fetched to check it, fed as it arrives
  // (null while no such fetch runs).
  std::shared_ptr<sha256_stream> image_digest;
};

// The redirection service and its settings file.
extern const char kDefaultRedirectionUrl[];
extern const char kDefaultSettingsUrl[];

// One step of the provisioning cycle: -1 nothing (more) to try, 0 a fetch
// started, 1 complete (Wizard), 2 complete after a reload.
int provisioning_load_config(provisioning_host& host);
bool next_provisioning_source(provisioning_host& host, str& type);
void build_settings_url_queue(provisioning_host& host, const WebUri& url);
// Fetches one settings file now (from_acs: asked for by the management
// server).
void provisioning_fetch_settings(provisioning_host& host, const WebUri& url, bool from_acs);
void on_settings_fetched(provisioning_host& host, const WebUri& url, const str& tag, int code, const str& body);
bool provisioning_handle_error(provisioning_host& host, int code, const WebUri& url);
// Ends the attempt: the next source is tried, or with `abort` the wizard
// takes over.
void end_provisioning_attempt(provisioning_host& host, bool abort);
void SetProvisioningDone(provisioning_data& p);
void SetProvisioningActive(provisioning_data& p);
// The user cancels the retries (logged with the screen's state name): the
// cycle is done; with `go_to_wizard` the attempt ends as aborted and the
// result is true. False when no cycle was running.
bool provisioning_cancel_retries(provisioning_host& host, const str& state_name, bool go_to_wizard);
// The status texts of the idle screen; `acs` is tr69_use_acs; `texts`
// holds the custom texts, read first.
str provisioning_status_text(const settings* texts, bool acs);
str provisioning_eta_text(const settings* texts, const provisioning_data& p, bool acs);
str provisioning_failed_text(bool acs);

// A settings file (the firmware page too) is read whole into memory: a
// larger one is refused while it arrives (the web interface takes uploads
// up to the same size).
constexpr int kMaxSettingsFileBytes = 4 * 1024 * 1024;

// A received settings file: true when it redirected the phone.
bool apply_provisioned_settings(provisioning_host& host, const str& text, bool manual);
// A received XML settings document is checked whole before any of it is
// applied: false, logged, when it is damaged or a store could not write
// its values back. Other texts (old-style lines) pass.
bool provisioned_file_storable(provisioning_host& host, const WebUri& url, const str& text);
void apply_old_style_settings(provisioning_host& host, const str& text, bool manual);

// URL helpers.
WebUri AddMacAddress(const provisioning_host& host, const WebUri& url);
void start_upload_fetches(provisioning_host& host);
void OnFileUpload(provisioning_host& host, const WebUri& url, const str& tag, int code, const str& body);
bool WriteIt(const str& body, const str& path);
// A file name from outside: its base name when that is safe to store.
bool safe_file_name(const str& name);

// Decrypts an encrypted settings file in place; false for one that does
// not decrypt to a settings text (it is then not applied).
bool decrypt_provisioned_file(provisioning_host& host, str& text);
// The plain file (encrypted set when it carried a marker), or the file as
// it is. default_key is the key text of the first marker, and of the
// second while secret is empty.
str decrypt_provisioning_file(const str& file, const str& mac, const str& default_key, const str& secret,
                              bool& encrypted);

// The firmware check at the end of an attempt, and periodically.
void provisioning_check_firmware(provisioning_host& host);
void on_firmware_info_fetched(provisioning_host& host, const WebUri& url, const str& tag, int code,
                              const str& body);
// Starts a software update from the URL (unconfirmed).
void provisioning_software_update(provisioning_host& host, const str& url);
// One step of the update to software_update_url; non-null confirmed: the
// user (or the postponement) agreed.
void provisioning_software_update_step(provisioning_host& host, const void* confirmed);
void schedule_software_update(provisioning_host& host);
int software_update_delay_ms(provisioning_host& host);
// A key pressed on the idle screen: a postponed update waits the full
// delay again, so it never restarts the phone while it is being used.
void postpone_software_update(provisioning_host& host);
void software_update_start(provisioning_host& host);
void software_update_cancel(provisioning_host& host);

// Chooses and loads the GUI and (or) web language: from the files in
// flash (with scan_flash) and the lists of settings files, downloading
// those that are URLs.
void setup_languages(provisioning_host& host, bool gui, bool web, bool scan_flash);

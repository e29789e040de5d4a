#pragma once
// Provisioning: the sources of the provisioning order, the queue of
// settings files of one attempt, the handling of their results, the
// software update, and their decisions on the screen.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"

class gui_object;

// The questions of the three update status messages, on the running
// phone's GUI (else the provisioning one); the forms with a GUI ask there.
void show_swupd_failed_message();
void show_swupd_available_message();
void show_swupd_boot_message();
void show_swupd_failed_message(gui_object& g);
void show_swupd_available_message(gui_object& g);
void show_swupd_boot_message(gui_object& g);
// The user's answer ("yes", "no", "abort") to one of those questions;
// false when the action is none of theirs.
bool software_update_decision(gui_object& g, const str& action, const str& answer);

// What the GUI keeps of provisioning (one per gui_object).
struct provisioning_data {
  provisioning_data();
  ~provisioning_data();
  provisioning_data(const provisioning_data&) = delete;
  provisioning_data& operator=(const provisioning_data&) = delete;

  gui_object* gui = nullptr;
  str remaining_order;
  bool last_successful = false;
  bool failed = false;
  // -1 ended; 0 started, no failure yet; n > 0 failed fetches re-queued.
  int state = 0;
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
};

// The state of the running GUI (null without one), and its GUI.
provisioning_data* current_provisioning();
gui_object* provisioning_gui();
// The URL of the provisioning source in use.
const WebUri& current_provisioning_server();

// The redirection service and its settings file.
extern const char kDefaultRedirectionUrl[];
extern const char kDefaultSettingsUrl[];

// One step of the provisioning cycle: -1 nothing (more) to try, 0 a fetch
// started, 1 complete (Wizard), 2 complete after a reload.
int provisioning_load_config(gui_object& gui);
bool next_provisioning_source(gui_object& gui, str& type);
void build_settings_url_queue(gui_object& gui, const WebUri& url);
// Fetches one settings file now (from_acs: asked for by the management
// server).
void provisioning_fetch_settings(gui_object& gui, const WebUri& url, bool from_acs);
void on_settings_fetched(const WebUri& url, const str& tag, int code, const str& body);
bool provisioning_handle_error(gui_object& gui, int code, const WebUri& url);
// Timer form: first the gui, second non-null to abort.
void end_provisioning_attempt(void* gui, void* abort);
void SetProvisioningDone();
void SetProvisioningActive();
// The status texts of the idle screen.
str provisioning_status_text(gui_object& gui);
str provisioning_eta_text(gui_object& gui);
str provisioning_failed_text(gui_object& gui);

// A received settings file: true when it redirected the phone.
bool apply_provisioned_settings(gui_object& gui, const str& text, bool manual);
// A received XML settings document is checked whole before any of it is
// applied: false, logged, when it is damaged or a store could not write
// its values back. Other texts (old-style lines) pass.
bool provisioned_file_storable(gui_object& gui, const WebUri& url, const str& text);
void apply_old_style_settings(gui_object& gui, const str& text, bool manual);

// URL helpers.
WebUri AddMacAddress(const WebUri& url);
WebUri ReplaceQueryVariables(const WebUri& url, const str& csta_id, const str& led_text);
void start_upload_fetches();
void OnFileUpload(const WebUri& url, const str& tag, int code, const str& body);
bool WriteIt(const str& body, const str& path);
// A file name from outside: its base name when that is safe to store.
bool safe_file_name(const str& name);

// Decrypts an encrypted settings file in place; false for one that does
// not decrypt to a settings text (it is then not applied).
bool decrypt_provisioned_file(gui_object& gui, str& text);
// The plain file (encrypted set when it carried a marker), or the file as
// it is. default_key is the key text of the first marker, and of the
// second while secret is empty.
str decrypt_provisioning_file(const str& file, const str& mac, const str& default_key, const str& secret,
                              bool& encrypted);

// The firmware check at the end of an attempt, and periodically.
void provisioning_check_firmware(gui_object& gui);
void on_firmware_info_fetched(const WebUri& url, const str& tag, int code, const str& body);
// Starts a software update from the URL (unconfirmed).
void provisioning_software_update(gui_object& gui, const str& url);
// One step of the update to software_update_url; non-null confirmed: the
// user (or the postponement) agreed.
void provisioning_software_update_step(gui_object& gui, const void* confirmed);
void schedule_software_update(gui_object& gui);
int software_update_delay_ms(gui_object& gui);
void software_update_start(gui_object& gui);
void software_update_cancel(gui_object& gui);

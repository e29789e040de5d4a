// The SIP stack's registration reports, the log-off of an identity, the
// server's requests to reload the settings (held back while calls exist),
// the answer to the feature-event subscription and the completion
// server's configuration and failures.

#include "contacts/mwi.h"
#include "core/log.h"
#include "gui/gui_object.h"
#include "settings/settings.h"
#include "utils/call_lists_utils.h"
#include "webclient/web_dispatcher.h"

namespace {

// The identity settings a log-off empties, in this order.
const aid::array_setting_name kLogoffSettings[] = {
    aid::user_realname,    aid::user_name,         aid::user_host,
    aid::user_pass,        aid::user_hash,         aid::user_outbound,
    aid::user_mailbox,     aid::user_idle_text,    aid::user_pname,
    aid::user_xml_screen_url, aid::ring_after_delay, aid::user_event_list_uri,
    aid::user_presence_buddy_list_uri, aid::user_tlsdsk_store, aid::stun_server,
    aid::stun_binding_interval, aid::keepalive_interval,
};

}  // namespace

void gui_object::If_Registration(const str& kind, const str& state_word, const str& identity, const str& address,
                                 const str& status_text) {
  log_printf(LOG_DEBUG2, LOG_MOD_GUI, "If_Registration(%s, %s, %s, %s,%s)\n", kind.c_str(), state_word.c_str(),
             identity.c_str(), address.c_str(), status_text.c_str());
  on_registration_state(kind, state_word, identity, address, status_text);
}

// Clears one identity: its settings, its services, the function keys bound to it and its message
// state. Without a store the settings steps are skipped, but the rest still runs.
void gui_object::If_logoff(int index, int no_wizard) {
  log_printf(LOG_DEBUG2, LOG_MOD_GUI, "If_logoff(%d)\n", index);
  if (index < 0 || index >= kIdentities) return;
  // The index counts from 0 while the identity settings count from 1, so index 2 empties the
  // settings stored under 3. The dispatcher takes the 1-based number as well.
  const int n = index + 1;
  if (store_ != nullptr)
    for (aid::array_setting_name id : kLogoffSettings) store_->set_array_value(id, n, str());
  if (Dispatcher* services = Dispatcher::instance()) services->Logoff(n);
  if (store_ != nullptr) {
    for (int key = 0; key < kFkeys; ++key) {
      str context = setting(aid::fkey_context, key);
      // Only a key whose context is this identity's number is reset to a plain line key on the
      // active identity. With n = 3, a context of "3" matches, while "active", other text and "2"
      // are left alone.
      if (context.equals(str("active")) || !context.trim().is_number() || context.to_int(0) != n) continue;
      store_->set_array_value(aid::fkey_context, key, str("active"));
      store_->set_array_value(aid::fkey, key, str("line"));
    }
  }
  // Message waiting takes the 0-based index, not n.
  links_.mwi.RemoveAccount(index);
  links_.mwi.RemoveMessage(index);
  call_lists.ClearAll();
  if (setting_bool(sid::save_latest_callrecords_to_flash)) CallListsUtils::ClearLists();
  // Asked only after the settings above are emptied, so the identity logging off no longer counts
  // with its old values. If none is left, the logon wizard starts unless no_wizard is set.
  if (any_identity_configured()) {
    if (store_ != nullptr) store_->RequestStoreToFlash(false);
  } else {
    if (store_ != nullptr) store_->RequestStoreToFlash(true);
    if (no_wizard == 0) start_logon_wizard();
  }
  DisplayState(false, true);
}

void gui_object::if_check_sync() { check_sync(); }

// Loads at once when no channel exists and returns the loader's result. Otherwise it only sets
// settings_sync_pending and returns 0, so 0 can also mean that the load was put off.
int gui_object::check_sync() {
  if (channels.empty()) return load_settings_now();
  settings_sync_pending = 1;
  log_printf(LOG_DEBUG1, LOG_MOD_GUI, "if_check_sync: delaying settings loading until calls are released\n");
  for (const line_status& channel : channels)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_check_sync: state of ongoing call[%d]: %s\n", channel.id,
               channel.call_state_name().c_str());
  return 0;
}

int gui_object::load_settings_now() {
  // Both flags are set before the loader is called, so code that runs during the load sees no
  // pending sync and a requested reload.
  settings_sync_pending = 0;
  settings_reload_requested = 1;
  return provisioning_load_config(*this);
}

void gui_object::set_feature_event_refused(bool refused) { dfks_failed = refused ? 1 : 0; }

void gui_object::if_proxy_config(const str& text) {
  // The text is stored before the timer starts because the timer passes only the GUI pointer, and
  // the callback has to find the text in proxy_text. Empty text, or a report while no guessing is
  // active, changes nothing.
  if (guess_active == 0 || text.empty()) return;
  proxy_text = text;
  TIMEOUT_START(url_guess_timer, 0, completion_request_timeout, 0, this, nullptr);
}

void gui_object::if_completion_failed(const str& text) {
  if (state != gui_state::edit_number || guess_active == 0) return;
  guess_request_pending = false;
  // The answer is used only while dial_text still equals what was typed, so a dial text that has
  // since become different is not overwritten. Lines are popped from a copy because text is const.
  if (dial_text == edit_buffer && !text.empty()) {
    str rest = text;
    dial_text = rest.pop_line();
    DisplayState(false, false);
  }
}

// A guess takes the same path as a failure: both end the pending request and may supply the dial
// text.
void gui_object::if_number_guess(const str& guess) { if_completion_failed(guess); }

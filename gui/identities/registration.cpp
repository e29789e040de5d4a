// The SIP stack's registration reports, the log-off of an identity, the
// server's requests to reload the settings (held back while calls exist),
// the answer to the feature-event subscription and the completion
// server's configuration and failures.

#include "contacts/mwi.h"
#include "core/log.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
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

void gui_identities::If_Registration(const str& kind, const str& state_word, const str& identity, const str& address,
                                     const str& status_text) {
  log_printf(LOG_DEBUG2, LOG_MOD_GUI, "If_Registration(%s, %s, %s, %s,%s)\n", kind.c_str(), state_word.c_str(),
             identity.c_str(), address.c_str(), status_text.c_str());
  on_registration_state(kind, state_word, identity, address, status_text);
}

void gui_identities::If_logoff(int index, int no_wizard) {
  log_printf(LOG_DEBUG2, LOG_MOD_GUI, "If_logoff(%d)\n", index);
  if (index < 0 || index >= kIdentities) return;
  const int n = index + 1;
  if (settings_.has_store())
    for (aid::array_setting_name id : kLogoffSettings) settings_.store_array_value(id, n, str());
  web_services_.Logoff(n);
  if (settings_.has_store()) {
    for (int key = 0; key < kFunctionKeys; ++key) {
      str context = settings_.setting(aid::fkey_context, key);
      if (context.equals(str("active")) || !context.trim().is_number() || context.to_int(0) != n) continue;
      settings_.store_array_value(aid::fkey_context, key, str("active"));
      settings_.store_array_value(aid::fkey, key, str("line"));
    }
  }
  mwi_.RemoveAccount(index);
  mwi_.RemoveMessage(index);
  events.raise(&identities_events::call_lists_cleared, settings_.setting_bool(sid::save_latest_callrecords_to_flash));
  if (any_identity_configured()) {
    if (settings_.has_store()) settings_.request_store_to_flash(false);
  } else {
    if (settings_.has_store()) settings_.request_store_to_flash(true);
    if (no_wizard == 0) events.raise(&identities_events::logon_wizard_wanted);
  }
  events.raise(&identities_events::redraw, true);
}

int gui_identities::check_sync() {
  list<std::pair<int, str>> calls;
  events.raise(&identities_events::ongoing_calls, calls);
  if (calls.empty()) return load_settings_now();
  events.raise(&identities_events::settings_sync_held, true);
  log_printf(LOG_DEBUG1, LOG_MOD_GUI, "if_check_sync: delaying settings loading until calls are released\n");
  for (const std::pair<int, str>& call : calls)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_check_sync: state of ongoing call[%d]: %s\n", call.first,
               call.second.c_str());
  return 0;
}

int gui_identities::load_settings_now() {
  events.raise(&identities_events::settings_sync_held, false);
  events.raise(&identities_events::settings_reload_wanted);
  return events.ask(&identities_events::config_load_wanted, 0);
}

void gui_identities::set_feature_event_refused(bool refused) { dfks_failed = refused ? 1 : 0; }

void gui_identities::if_proxy_config(const str& text, bool guessing) {
  if (!guessing || text.empty()) return;
  events.raise(&identities_events::completion_server_configured, text);
}

void gui_identities::if_completion_failed(const str& text, const completion_entry& entry) {
  if (machine_.state != gui_state::edit_number || !entry.guessing) return;
  events.raise(&identities_events::completion_answered);
  if (entry.shown == entry.typed && !text.empty()) {
    str rest = text;
    events.raise(&identities_events::dial_text_replaced, rest.pop_line());
    events.raise(&identities_events::redraw, false);
  }
}

// Action URLs: on telephony events the phone requests the URL the
// administrator set for the event, its "$" query values filled in.

#include "gui/action_urls/action_urls.h"

#include <cstring>

#include "core/log.h"
#include "core/url_fetch.h"
#include "gui/identities/identities.h"

namespace {

struct action_event {
  const char* name;
  sid::setting_name setting;
};

const action_event kActionEvents[] = {
    {"dnd_on", sid::action_dnd_on_url},
    {"dnd_off", sid::action_dnd_off_url},
    {"redirection_on", sid::action_redirection_on_url},
    {"redirection_off", sid::action_redirection_off_url},
    {"incoming_call", sid::action_incoming_url},
    {"outgoing_call", sid::action_outgoing_url},
    {"setup_finished", sid::action_setup_url},
    {"offhook", sid::action_offhook_url},
    {"onhook", sid::action_onhook_url},
    {"missed", sid::action_missed_url},
    {"connected", sid::action_connected_url},
    {"disconnected", sid::action_disconnected_url},
    {"log_on", sid::action_log_on_url},
    {"log_off", sid::action_log_off_url},
    {"reg_failed", sid::action_reg_failed},
    {"unhold", sid::action_unhold},
    {"hold", sid::action_hold},
    {"transfer", sid::action_transfer},
    {"blind_transfer", sid::action_blind_transfer},
    {"attended_transfer", sid::action_attended_transfer},
    {"firewall_test", sid::action_firewall_test},
    {"received_attended_transfer", sid::action_received_attended_transfer},
};

// The URI as it may be logged: without a password in its user part.
str loggable(const WebUri& uri) {
  if (uri.GetPassword().empty()) return uri.ToString();
  WebUri copy = uri;
  copy.SetPassword(str("******"));
  return copy.ToString();
}

}  // namespace

gui_action_urls::gui_action_urls(gui_settings_view& settings, sip_interface& sip, gui_calls& calls,
                                 gui_identities& identities, const url_fetcher& fetches)
    : settings_(settings),
      fetches_(fetches),
      sip_(sip),
      calls_(calls),
      identities_(identities),
      identities_subscription_(identities.events, identities_answers_) {}

int action_url_setting(const str& event) {
  for (const action_event& e : kActionEvents)
    if (event.equals(e.name, static_cast<int>(strlen(e.name)), false)) return e.setting;
  return -1;
}

void gui_action_urls::send_action_url(const str& event, const str& call_id, const str& parameter) {
  const int id = action_url_setting(event);
  if (id < 0) return;
  const str text = settings_.setting(static_cast<sid::setting_name>(id));
  if (text.empty()) return;
  post_action_url(WebUri(text, true, true), call_id, parameter);
}

void gui_action_urls::post_action_url(const WebUri& uri, const str& call_id, const str& parameter) {
  if (uri.IsEmpty()) return;
  const WebUri expanded = replace_query_variables(uri, call_id, parameter);
  if (log_get_level(LOG_MOD_GUI) >= LOG_NOTICE)
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Sending post request %s\n", loggable(expanded).c_str());
  fetches_.fetch(
      expanded,
      [this](const WebUri& answered, const str& tag, int status, const str& body) {
        events.raise(&action_urls_events::action_url_answered, answered, tag, status, body);
      },
      str(), 100);
}

void action_urls_events::action_url_answered(const WebUri&, const str&, int, const str&) {}

// The GUI's identities: the answers to their events and questions, and
// the identity members of gui_object, which forward to the component.

#include "gui/gui_identities_host.h"

#include "csta/event_monitor.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "gui/lists/call_list_screens.h"
#include "utils/ntp.h"

static_assert(gui_identities::kFunctionKeys == gui_object::kFkeys, "a log-off looks through every function key");

// ---- The events ----------------------------------------------------------------

void gui_identities_reactions::action_url(const str& event, const str& argument) {
  gui_.send_action_url(event, argument, str(), 0);
}
void gui_identities_reactions::identity_confirmed(int n) {
  if (gui_.edit_component().edit_identity == n) gui_.goto_best_state(true);
}
void gui_identities_reactions::identity_registered() { gui_.update_redirection_state(); }
void gui_identities_reactions::redraw(bool now) { gui_.DisplayState(false, now); }
void gui_identities_reactions::best_state_wanted() { gui_.goto_best_state(false); }
void gui_identities_reactions::logon_wizard_wanted() { gui_.start_logon_wizard(); }
void gui_identities_reactions::credentials_wanted(int index, const str& realm) {
  gui_.edit_component().challenge_user(index, realm);
}
void gui_identities_reactions::message(int title_id, int text_id, int ms) {
  gui_.show_message(get_text(title_id), get_text(text_id), ms, 0);
}
void gui_identities_reactions::call_lists_cleared(bool stored) {
  gui_.call_lists.ClearAll();
  if (stored) gui_.call_list_screen().ClearLists();
}
void gui_identities_reactions::settings_sync_held(bool held) {
  gui_.screens_component().settings_sync_pending = held ? 1 : 0;
}
void gui_identities_reactions::settings_reload_wanted() { gui_.screens_component().settings_reload_requested = 1; }
void gui_identities_reactions::ntp_wait_started(int ms) {
  TIMEOUT_START(gui_.screens_component().ntp_wait_timer, ms, gui_object::ntp_wait_timeout, 0, &gui_, nullptr);
}
void gui_identities_reactions::time_event_wanted() {
  constexpr int kTimeSynchronisedEvent = 4;
  gui_.links().events.Subscribe(kTimeSynchronisedEvent, 0, gui_object::ntp_time_set, &gui_, str());
}
void gui_identities_reactions::ntp_wait_ended() { gui_.screens_component().ntp_wait_timer.stop(); }
void gui_identities_reactions::ntp_server_unreachable(bool unreachable) {
  gui_.screens_component().ntp_unreachable = unreachable ? 1 : 0;
}
void gui_identities_reactions::completion_server_configured(const str& text) {
  gui_.dialing_.proxy_text = text;
  TIMEOUT_START(gui_.dialing_.url_guess_timer, 0, gui_object::completion_request_timeout, 0, &gui_, nullptr);
}
void gui_identities_reactions::completion_answered() { gui_.dialing_.guess_request_pending = false; }
void gui_identities_reactions::dial_text_replaced(const str& text) { gui_.dialing_.dial_text = text; }

// ---- The identities ------------------------------------------------------------

bool gui_object::any_identity_configured() { return identities_.any_identity_configured(); }
str gui_object::usable_identity_address() { return identities_.usable_identity_address(); }
int gui_object::identity_for_address(const str& address, bool strict) {
  return identities_.identity_for_address(address, strict);
}

// ---- Registration reports and settings reloads ----------------------------------

void gui_object::if_check_sync() { identities_.check_sync(); }
void gui_object::if_proxy_config(const str& text) { identities_.if_proxy_config(text, dialing_.guess_active != 0); }
void gui_object::if_completion_failed(const str& text) {
  identities_.if_completion_failed(text, {dialing_.guess_active != 0, dialing_.dial_text, edit_.edit_buffer});
}
void gui_object::if_number_guess(const str& guess) { if_completion_failed(guess); }

// ---- Side events ------------------------------------------------------------------

bool gui_object::has_channel(const str& call_id) { return calls_.find_channel_by_id_text(call_id).valid(); }
void gui_object::ntp_wait_timeout(void* gui, void*) { static_cast<gui_object*>(gui)->identities_.ntp_wait_timeout(); }
void gui_object::ntp_time_set(void* gui, int, const str&, const str&) {
  static_cast<gui_object*>(gui)->identities_component().ntp_time_arrived();
}

// ---- The selection screen --------------------------------------------------------

str gui_object::display_light_mode_name() const {
  return gui_identities::display_light_mode_name(static_cast<int>(display_.display_light));
}

// ---- The questions ----------------------------------------------------------------

void gui_identities_reactions::dnd_allowed(int n, bool& allowed) { allowed = gui_.dnd_allowed(n); }

void gui_identities_reactions::ongoing_calls(list<std::pair<int, str>>& calls) {
  for (const line_status& channel : gui_.calls_component().channels)
    calls.push_back({channel.id, channel.call_state_name()});
}

void gui_identities_reactions::config_load_wanted(int& result) { result = provisioning_load_config(gui_); }

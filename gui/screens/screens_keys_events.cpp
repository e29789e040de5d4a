// What the keys ask of the screens and of the dialling, the calls, the
// action URLs and the documents they are handed.

#include "gui/minibrowser/browser.h"
#include "gui/screens/screens.h"

gui_screens::keys_answers::keys_answers(gui_screens& screens, const below& parts)
    : screens_(screens), action_urls_(parts.action_urls), registration_(parts.keys.events, *this) {}

void gui_screens::keys_answers::missed_calls_seen(int reset) { screens_.update_missed_calls_counter(reset); }
void gui_screens::keys_answers::confirm_requested(int action) { screens_.confirm_action = action; }
void gui_screens::keys_answers::volume_target_chosen(int target) { screens_.volume_target = target; }
void gui_screens::keys_answers::menu_origin_set(int origin) { screens_.menu_origin = origin; }
void gui_screens::keys_answers::menu_origin(int& origin) { origin = screens_.menu_origin; }

void gui_screens::keys_answers::dial_text_set(const str& text) { screens_.dialing_.dial_text = text; }
void gui_screens::keys_answers::dial_uri(const str& text, int identity, str& uri) {
  uri = screens_.dialing_.make_dial_uri(text, static_cast<unsigned>(identity), false, false, false);
}
void gui_screens::keys_answers::dial_requested(int kind, const str& number, const str& tag) {
  screens_.calls_.dial(kind, number, screens_.identities_.usable_identity_address(), tag, false);
}
void gui_screens::keys_answers::action_url_event(const str& event, const str& text1, const str& text2, int) {
  action_urls_.send_action_url(event, text1, text2);
}

void gui_screens::keys_answers::web_address_requested() { screens_.documents_.show_web_address(); }
void gui_screens::keys_answers::settings_screen_reset() {
  screens_.documents_.clear();
  screens_.settings_screen_open = false;
}
void gui_screens::keys_answers::idle_screen_coming() {
  if (screens_.documents_.owns_screen()) screens_.documents_.browser().MbClose(true, true);
}
void gui_screens::keys_answers::document_shown(bool& shown) { shown = screens_.documents_.owns_screen(); }
void gui_screens::keys_answers::document_key(const str& key, minibrowser::key_route& route) {
  minibrowser::browser& browser = screens_.documents_.browser();
  browser.set_last_key(key);
  if (screens_.documents_.owns_screen()) route = browser.MbDispatchKey(key);
}

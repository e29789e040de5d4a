#include "gui/gui_sip_subscriber.h"

#include "contacts/mwi.h"
#include "gui/gui.h"

gui_sip_subscriber::gui_sip_subscriber(gui_object& gui, call_event_list& events)
    : gui_(gui), registration_(events, *this) {}

void gui_sip_subscriber::if_number_guess(const str& guess) { gui_.if_completion_failed(guess); }
void gui_sip_subscriber::load_config() { gui_.load_config(); }
// A text message is kept for the identity its To names (-2 for none, which
// message waiting refuses); the screen then tells of it.
void gui_sip_subscriber::if_mwi_account(const str& to, const str& from_uri, const str& body) {
  const int identity = gui_.identities_component().identity_for_address(to, false);
  if (identity < 1) {
    gui_.links().mwi.AddMessage(-2, from_uri, body);
    return;
  }
  gui_.links().mwi.AddMessage(identity - 1, from_uri, body);
  gui_.state_machine().DisplayState(false, false);
}
void gui_sip_subscriber::if_xml_notify(const str& body) { gui_.MbOpenUrl(body, true, WebUri()); }
void gui_sip_subscriber::show_message(const str& title, const str& text, int ms, int flag) {
  gui_.show_message(title, text, ms, flag);
}

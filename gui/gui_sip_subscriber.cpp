#include "gui/gui_sip_subscriber.h"

#include "contacts/mwi.h"
#include "gui/gui.h"

gui_sip_subscriber::gui_sip_subscriber(gui_object& gui, call_event_list& events)
    : gui_(gui), registration_(events, *this) {}

void gui_sip_subscriber::if_remote_party(const str& call_id, const str& remote, const str& number, const str& display,
                                         int force, int on_behalf_of, int asserted, int alert_class) {
  gui_.phonebook_component().if_remote_party(call_id, remote, number, display, force, on_behalf_of, asserted,
                                             alert_class);
}
void gui_sip_subscriber::if_sipfrag_to(const str& call_id, const str& to) {
  gui_.phonebook_component().if_sipfrag_to(call_id, to);
}
void gui_sip_subscriber::if_challenge(const str& identity, const str& realm, const str& user) {
  gui_.identities_component().if_challenge(identity, realm, user);
}
void gui_sip_subscriber::If_Registration(const str& kind, const str& state, const str& identity, const str& address,
                                         const str& status_text) {
  gui_.identities_component().If_Registration(kind, state, identity, address, status_text);
}
void gui_sip_subscriber::If_logoff(int identity, int arg) { gui_.identities_component().If_logoff(identity, arg); }
void gui_sip_subscriber::reset_identity_states(bool keep_no_auto_logoff) {
  gui_.identities_component().reset_identity_states(keep_no_auto_logoff);
}
void gui_sip_subscriber::InterfaceWaitingOnNtp() { gui_.identities_component().InterfaceWaitingOnNtp(); }
void gui_sip_subscriber::if_proxy_config(const str& server) {
  gui_.identities_component().if_proxy_config(server, gui_.dialing_component().guess_active != 0);
}
void gui_sip_subscriber::if_number_guess(const str& guess) { gui_.if_completion_failed(guess); }
void gui_sip_subscriber::add_number_guesses(const list<str>& lines, const list<str>& addresses) {
  gui_.dialing_component().add_guesses(lines, addresses);
}
void gui_sip_subscriber::set_feature_event_refused(bool refused) {
  gui_.identities_component().set_feature_event_refused(refused);
}
void gui_sip_subscriber::set_importing_settings(bool on) { gui_.identities_component().set_importing_settings(on); }
void gui_sip_subscriber::if_check_sync() { gui_.identities_component().check_sync(); }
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
void gui_sip_subscriber::if_message_summary(int identity, const str&, const str& body) {
  gui_.screens_component().message_summary(identity, body);
}
void gui_sip_subscriber::if_xml_notify(const str& body) { gui_.MbOpenUrl(body, true, WebUri()); }
void gui_sip_subscriber::show_message(const str& title, const str& text, int ms, int flag) {
  gui_.show_message(title, text, ms, flag);
}
void gui_sip_subscriber::send_action_url(const str& event, const str& text1, const str& text2, int) {
  gui_.action_urls_component().send_action_url(event, text1, text2);
}

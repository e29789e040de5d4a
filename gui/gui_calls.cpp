// The GUI's calls: the listener that answers gui_calls and its channels,
// and the channel members of gui_object, which forward to the component.

#include "gui/gui_calls.h"

#include "contacts/call_lists.h"
#include "contacts/mwi.h"
#include "core/log.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui_object.h"
#include "device/media_interface.h"
#include "sip/message/from_to_spec.h"
#include "settings/settings.h"
#include "sip/base/sip_tools.h"
#include "sip/sip_interface.h"

// ---- The listener ----------------------------------------------------------------

void gui_calls_listener::park_ended() { gui_.keys_component().ignore_park_key = 0; }
void gui_calls_listener::ring_time_over() { gui_.on_key(str("CANCEL")); }
void gui_calls_listener::line_key_call_allocated() {
  gui_.links().timers.Start("led_controller", 0, gui_object::led_controller_timer, 0, &gui_.fkey_actions_component(),
                            nullptr, true);
}
void gui_calls_listener::call_to_place(list<line_status>::iterator channel, const str& dial_text,
                                       const str& local_address, const str& extra) {
  gui_.dialing_component().call_attempt(channel, dial_text, local_address, extra);
}
void gui_calls_listener::call_ended_over_document() { gui_.MbClose(false, true); }
void gui_calls_listener::message_to_show(const str& title, const str& text, int ms) {
  gui_.show_message(title, text, ms, 0);
}
void gui_calls_listener::context_keys_due(const line_status& channel) {
  gui_.keys_component().set_context_key_labels(channel);
}
void gui_calls_listener::dial_text_cleared() { gui_.dialing_.dial_text.clear(); }
void gui_calls_listener::key_pressed(const str& key, bool down) { gui_.OnKey(key, down, false); }
void gui_calls_listener::remote_party_named(const str& address, const str& name, const ContactId& id) {
  gui_.store_remote_party(address, name, id, false);
}
void gui_calls_listener::contact_texts(const ContactId& id, bool no_line_prefix, list<str>& texts) {
  texts = gui_.contact_display_texts(id, no_line_prefix);
}
void gui_calls_listener::call_for_text(const line_status& channel, str& text) { text = gui_.call_for_text(channel); }
void gui_calls_listener::call_screen_due() {
  if (!gui_.minibrowser_owns_screen()) gui_.DisplayState(false, false);
}
void gui_calls_listener::party_text(const str& party, str& text) { text = gui_.format_remote_identity(party); }
void gui_calls_listener::contact_for_numbers(const list<str>& numbers, int identity, bool always_new, ContactId& id) {
  id = gui_.contact_id_for_numbers(numbers, identity, always_new);
}
// The caller's address is worked out only when there is a book to look in.
void gui_calls_listener::caller_in_phone_book(const str& caller, const str& local_address, str& caller_class,
                                              bool& found) {
  found = !gui_.phonebook_component().tbook_entries.empty() &&
          gui_.caller_in_phone_book(gui_phonebook::user_at_host(caller), local_address, caller_class);
}
void gui_calls_listener::incoming_caller_contact(const str& caller, const str& reply_to, int identity,
                                                 ContactId& id) {
  id = gui_.incoming_caller_contact(caller, reply_to, identity);
}
void gui_calls_listener::document_key_tone_mode(int& mode) {
  mode = gui_.minibrowser_owns_screen() ? gui_.mb_component().browser.key_tone_mode() : -1;
}
void gui_calls_listener::dial_text(str& text) { text = gui_.dialing_.dial_text; }
void gui_calls_listener::monitor_screen_due(bool& due) { due = gui_.should_goto_monitor_state(); }
void gui_calls_listener::shared_line(int identity, bool& shared) { shared = gui_.is_shared_line(identity); }
void gui_calls_listener::function_key_count(int& count) { count = gui_object::kFkeys; }
void gui_calls_listener::fkey_type(int key, str& type) { type = gui_.fkey_actions_component().fkey_type(key); }
void gui_calls_listener::fkey_identity_text(int key, str& text) { text = gui_.fkey_identity_text(key); }
void gui_calls_listener::line_key_dialog_state(int key, int& state) {
  state = gui_.keys_component().key_dialog_states[key].state;
}
void gui_calls_listener::find_line_key(const str& remote_uri, const str& local_uri, int& key) {
  key = gui_.find_line_key(remote_uri, local_uri);
}
void gui_calls_listener::call_from_fkey(bool& from_fkey) { from_fkey = gui_.keys_component().call_from_fkey != 0; }
void gui_calls_listener::is_function_key(const str& key, bool& is_fkey) { is_fkey = gui_.is_function_key(key); }
void gui_calls_listener::fixed_key_is_configured(const str& key, bool& configured) {
  configured = gui_.fkey_actions_component().fixed_key_is_configured(key);
}
void gui_calls_listener::fixed_key_definition(const str& key, str& type, str& value) {
  gui_.fkey_actions_component().fixed_key_definition(key, type, value);
}
void gui_calls_listener::function_key_pressed(const str& key, bool& handled) { handled = gui_.handle_fkey(key, true); }
void gui_calls_listener::agent_key(const str& name, bool& handled) { handled = gui_.handle_agent_key(name); }
void gui_calls_listener::number_entry_key(const str& key, bool& handled) { handled = gui_.key_on_edit_number(key); }
void gui_calls_listener::transfer_key(bool& handled) { handled = gui_.transfer_key_action(); }
void gui_calls_listener::cmc_key(bool& handled) { handled = gui_.cmc_key_action(); }
void gui_calls_listener::conference_key(bool& handled) { handled = gui_.conference_key_action(); }
void gui_calls_listener::transfer_call(const str& a, const str& b, bool a_is_channel, bool b_is_channel,
                                       int& result) {
  result = gui_.InterfaceTransfer(a, b, a_is_channel, b_is_channel);
}
void gui_calls_listener::waiting_key_tone_due() {
  if (gui_.keys_component().pending_dtmf_key.empty()) return;
  gui_.links().media.DtmfKey(true, gui_.keys_component().pending_dtmf_key[0]);
  gui_.keys_component().pending_dtmf_key.clear();
}

// ---- Channels ----------------------------------------------------------------

gui_object::channel_iterator gui_object::allocate_channel(int id, bool incoming, int line_key, const str& remote_uri,
                                                          const str& local_uri, int identity) {
  return calls_.allocate_channel(id, incoming, line_key, remote_uri, local_uri, identity);
}
void gui_object::delete_channel(channel_iterator channel, int reason) { calls_.delete_channel(channel, reason); }

gui_object::channel_iterator gui_object::find_channel(const list<int>& states, bool reverse, bool negate) {
  return calls_.find_channel(states, reverse, negate);
}
gui_object::channel_iterator gui_object::find_channel(call_state_e a) { return calls_.find_channel(a, a, a); }
gui_object::channel_iterator gui_object::find_channel(call_state_e a, call_state_e b) {
  return calls_.find_channel(a, b, b);
}
gui_object::channel_iterator gui_object::find_channel_by_id(int id) { return calls_.find_channel_by_id(id); }
line_status* gui_object::find_channel_by_id(const str& id) {
  channel_iterator it = calls_.find_channel_by_id_text(id);
  return it.valid() ? &*it : nullptr;
}
str gui_object::connected_channel_call_id(bool holding_too) { return calls_.connected_channel_call_id(holding_too); }
int gui_object::count_channels(call_state_e state, bool negate) { return calls_.count_channels(state, negate); }
void gui_object::delete_channels(call_state_e state, int reason) { calls_.delete_channels(state, state, reason); }
void gui_object::delete_channels(call_state_e a, call_state_e b, int reason) { calls_.delete_channels(a, b, reason); }
int gui_object::outgoing_ringback_state() { return calls_.outgoing_ringback_state(); }

// ---- Call control ----------------------------------------------------------------

// ---- Texts beside the call progress ----------------------------------------------

void gui_object::if_desktop_message(const str& identity, const str& content_type, const str& encoding,
                                    const str& body, const from_to_spec& sender, const str& sip_call_id) {
  calls_sip_.if_desktop_message(identity, content_type, encoding, body, sender, sip_call_id);
}
// The two texts that are no call's: a message-waiting summary for an
// identity, a pushed minibrowser document.
// A text message is kept for the identity its To names (-2 for none, which
// message waiting refuses); the screen then tells of it.
void gui_object::if_mwi_account(const str& to, const str& from_uri, const str& body) {
  const int identity = identity_for_address(to, false);
  if (identity < 1) {
    links_.mwi.AddMessage(-2, from_uri, body);
    return;
  }
  links_.mwi.AddMessage(identity - 1, from_uri, body);
  DisplayState(false, false);
}
void gui_object::if_xml_notify(const str& body) { MbOpenUrl(body, true, WebUri()); }

// ---- The end-of-call screen ------------------------------------------------------

void gui_object::display_on_terminated(bool) { calls_.display_on_terminated(); }

// ---- The call audio controller ------------------------------------------------

// ---- Call reports ------------------------------------------------------------------

void gui_object::if_incoming_call_info(const str& call_id, const str& answer_after_text, const str& cwi,
                                       const str&) {
  calls_.if_incoming_call_info(call_id, answer_after_text, cwi);
}

// ---- Hold reports ------------------------------------------------------------------

// ---- Answering by the INVITE's hint ------------------------------------------------

void gui_object::auto_answer_timeout(void* gui, void* id) {
  gui_calls::auto_answer_timeout(&static_cast<gui_object*>(gui)->calls_, id);
}

// ---- Reports that drive the call screens ------------------------------------------

void gui_object::if_ring(const str& call_id, int remote_ice, const str& caller, const str& other_party,
                         const str& picture, const str& identity_text, const str& reply_number, int security_flags,
                         const str& request_uri, const str& alert_by_url, int intercom, int redirection,
                         const list<str>& history_info, const str& subject, const str& call_center) {
  calls_sip_.if_ring(call_id, remote_ice, caller, other_party, picture, identity_text, reply_number, security_flags,
                     request_uri, alert_by_url, intercom, redirection, history_info, subject, call_center);
}
void gui_object::if_connected(const str& call_id, int security_flags, int announce) {
  calls_.if_connected(call_id, security_flags, announce);
}

// ---- The call screens' steps -----------------------------------------------------

// ---- Starting and taking calls ------------------------------------------------------

str gui_object::strip_key_list(const str& text) { return gui_calls::strip_key_list(text); }

// ---- Dialling, answering and holding -------------------------------------------------

void gui_object::dial(int kind, const str& number, const str& local_address, const str& tag, bool redial) {
  calls_.dial(kind, number, local_address, tag, redial);
}
gui_object::channel_iterator gui_object::start_call(const str& target, const str& local_address, int kind,
                                                    const str& extra1, const str& extra2) {
  return calls_.start_call(target, local_address, kind, extra1, extra2);
}
bool gui_object::hold_other_channels(channel_iterator keep) { return calls_.hold_other_channels(keep); }

// ---- The call screens' keys and drawing -------------------------------------------

void gui_object::display_on_calling(bool) { calls_.display_on_calling(); }
void gui_object::display_on_ringing(bool) { calls_.display_on_ringing(); }
void gui_object::hold_all_calls() { calls_.hold_all_calls(); }
void gui_object::display_on_connected(bool) { calls_.display_on_connected(); }
void gui_object::display_on_holding(bool) { calls_.display_on_holding(); }

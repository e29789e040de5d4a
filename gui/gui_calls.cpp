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
  gui_.call_attempt(channel, dial_text, local_address, extra);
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
int gui_object::failover_identity(int identity) { return calls_.failover_identity(identity); }
gui_object::channel_iterator gui_object::find_channel_by_uri(const str& uri) { return calls_.find_channel_by_uri(uri); }
void gui_object::delete_channel(channel_iterator channel, int reason) { calls_.delete_channel(channel, reason); }
int gui_object::add_missed_call(channel_iterator channel) { return calls_.add_missed_call(channel); }
int gui_object::add_channel_entry(int type, channel_iterator channel) { return calls_.add_channel_entry(type, channel); }

gui_object::channel_iterator gui_object::find_channel(const list<int>& states, bool reverse, bool negate) {
  return calls_.find_channel(states, reverse, negate);
}
gui_object::channel_iterator gui_object::find_channel(call_state_e a) { return calls_.find_channel(a, a, a); }
gui_object::channel_iterator gui_object::find_channel(call_state_e a, call_state_e b) {
  return calls_.find_channel(a, b, b);
}
list<unsigned> gui_object::channel_ids(const list<int>& states, bool exclude_held, bool negate, int identity) {
  return calls_.channel_ids(states, exclude_held, negate, identity);
}
gui_object::channel_iterator gui_object::find_channel_by_id(int id) { return calls_.find_channel_by_id(id); }
gui_object::channel_iterator gui_object::find_channel_by_id_text(const str& text) {
  return calls_.find_channel_by_id_text(text);
}
line_status* gui_object::find_channel_by_id(const str& id) {
  channel_iterator it = calls_.find_channel_by_id_text(id);
  return it.valid() ? &*it : nullptr;
}
str gui_object::connected_channel_call_id(bool holding_too) { return calls_.connected_channel_call_id(holding_too); }
int gui_object::count_channels(call_state_e state, bool negate) { return calls_.count_channels(state, negate); }
int gui_object::count_held_channels() { return calls_.count_held_channels(); }
void gui_object::terminate_all_channels() { calls_.terminate_all_channels(); }
void gui_object::delete_channels(call_state_e state, int reason) { calls_.delete_channels(state, state, reason); }
void gui_object::delete_channels(call_state_e a, call_state_e b, int reason) { calls_.delete_channels(a, b, reason); }
gui_object::channel_iterator gui_object::ringing_channel() { return calls_.ringing_channel(); }
int gui_object::outgoing_ringback_state() { return calls_.outgoing_ringback_state(); }

// ---- Call control ----------------------------------------------------------------

bool gui_object::all_calls_exist(const list<unsigned>& ids) { return calls_.all_calls_exist(ids); }
bool gui_object::calls_in_states(const list<unsigned>& ids, const list<unsigned>& states, bool exclusive) {
  return calls_.calls_in_states(ids, states, exclusive);
}
void gui_object::end_call_by_id(int id) { calls_.end_call_by_id(id); }
bool gui_object::answer_call_by_id(int id) { return calls_.answer_call_by_id(id); }
int gui_object::hold_calls(const list<unsigned>& ids, int option) { return calls_.hold_calls(ids, option); }
int gui_object::retrieve_calls(const list<unsigned>& ids) { return calls_.retrieve_calls(ids); }
int gui_object::conference_calls(const list<unsigned>& ids) { return calls_.conference_calls(ids); }
int gui_object::send_dtmf_digits(const str& digits) { return calls_.send_dtmf_digits(digits); }
gui_object::channel_iterator gui_object::call_number(const str& number, const str& local_address,
                                                     const str& request_target, const str& extra_headers) {
  return calls_.call_number(number, local_address, request_target, extra_headers);
}

// ---- Texts beside the call progress ----------------------------------------------

void gui_object::if_set_channel_text(const str& call_id, const str& text) { calls_.if_set_channel_text(call_id, text); }
void gui_object::reset_channel_text(const str& call_id) { calls_.reset_channel_text(call_id); }
void gui_object::drop_first_channel_contact(const str& call_id) { calls_.drop_first_channel_contact(call_id); }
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
bool gui_object::key_on_terminated(const str& key) { return calls_.key_on_terminated(key); }

// ---- The call audio controller ------------------------------------------------

void gui_object::update_audio_state() { calls_.update_audio_state(); }

// ---- Call reports ------------------------------------------------------------------

void gui_object::mark_connected_once(line_status& channel) { calls_.mark_connected_once(channel); }
void gui_object::if_incoming_call_info(const str& call_id, const str& answer_after_text, const str& cwi,
                                       const str&) {
  calls_.if_incoming_call_info(call_id, answer_after_text, cwi);
}
void gui_object::if_call_finished(const str& call_id) { calls_.if_call_finished(call_id); }

// ---- Hold reports ------------------------------------------------------------------

void gui_object::if_hold(const str& call_id) { calls_.if_hold(call_id); }
void gui_object::if_talkagain(const str& call_id, int security_flags) { calls_.if_talkagain(call_id, security_flags); }
void gui_object::InterfaceRetrieveRejected(const str& call_id, int code) {
  calls_.InterfaceRetrieveRejected(call_id, code);
}

// ---- Answering by the INVITE's hint ------------------------------------------------

void gui_object::reject_ringing_call() { calls_.reject_ringing_call(); }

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
void gui_object::SipReportsEndOfIncomingCall(const str& call_id, const str& status, const str& reason,
                                             const str& taken_by, int code) {
  calls_.SipReportsEndOfIncomingCall(call_id, status, reason, taken_by, code);
}
void gui_object::if_ringing(const str& call_id, const str& progress, const str& picture, int security_flags) {
  calls_.if_ringing(call_id, progress, picture, security_flags);
}
void gui_object::if_connected(const str& call_id, int security_flags, int announce) {
  calls_.if_connected(call_id, security_flags, announce);
}
void gui_object::if_busy(const str& call_id, const str& reason, const str& detail) {
  calls_.if_busy(call_id, reason, detail);
}
void gui_object::if_unreach(const str& call_id, const str& reason, const str& detail) {
  calls_.if_unreach(call_id, reason, detail);
}

// ---- The call screens' steps -----------------------------------------------------

void gui_object::cancel_outgoing_calls(int reason) { calls_.cancel_outgoing_calls(reason); }
void gui_object::enter_on_ringing() { calls_.enter_on_ringing(); }
void gui_object::leave_ringing() { calls_.leave_ringing(); }
void gui_object::enter_on_connected() { calls_.enter_on_connected(); }
void gui_object::enter_on_holding() { calls_.enter_on_holding(); }

// ---- Starting and taking calls ------------------------------------------------------

gui_object::channel_iterator gui_object::start_call_from_device(const str& number, const str& local_address,
                                                                const int* audio_device_choice, const str& kind) {
  return calls_.start_call_from_device(number, local_address, audio_device_choice, kind);
}
void gui_object::connect_channel_on_headset(channel_iterator channel) { calls_.connect_channel_on_headset(channel); }
bool gui_object::apply_preselection() { return calls_.apply_preselection(); }
str gui_object::strip_key_list(const str& text) { return gui_calls::strip_key_list(text); }
bool gui_object::agent_key_action(const str& key) { return calls_.agent_key_action(key); }

// ---- Dialling, answering and holding -------------------------------------------------

void gui_object::dial(int kind, const str& number, const str& local_address, const str& tag, bool redial) {
  calls_.dial(kind, number, local_address, tag, redial);
}
gui_object::channel_iterator gui_object::start_call(const str& target, const str& local_address, int kind,
                                                    const str& extra1, const str& extra2) {
  return calls_.start_call(target, local_address, kind, extra1, extra2);
}
void gui_object::answer_call(channel_iterator channel) { calls_.answer_call(channel); }
void gui_object::connect_channel(channel_iterator channel) { calls_.connect_channel(channel); }
void gui_object::connect_ringing_call_audio() { calls_.connect_ringing_call_audio(); }
bool gui_object::hold_channel(channel_iterator channel, int option) { return calls_.hold_channel(channel, option); }
bool gui_object::hold_other_channels(channel_iterator keep) { return calls_.hold_other_channels(keep); }

// ---- The call screens' keys and drawing -------------------------------------------

str gui_object::remote_contact_text(const line_status& channel) { return calls_.remote_contact_text(channel); }
bool gui_object::key_on_calling(const str& key) { return calls_.key_on_calling(key); }
void gui_object::display_on_calling(bool) { calls_.display_on_calling(); }
bool gui_object::key_on_ringing(const str& key) { return calls_.key_on_ringing(key); }
void gui_object::display_on_ringing(bool) { calls_.display_on_ringing(); }
void gui_object::end_active_call() { calls_.end_active_call(); }
void gui_object::hold_all_calls() { calls_.hold_all_calls(); }
bool gui_object::key_on_connected(const str& key) { return calls_.key_on_connected(key); }
void gui_object::display_on_connected(bool) { calls_.display_on_connected(); }
bool gui_object::key_on_holding(const str& key) { return calls_.key_on_holding(key); }
void gui_object::display_on_holding(bool) { calls_.display_on_holding(); }

// The GUI's calls: the host gui_calls and its channels work through, and
// the channel members of gui_object, which forward to the component.

#include "gui/gui_calls.h"

#include "contacts/call_lists.h"
#include "gui/gui_object.h"
#include "phone/device/media_interface.h"
#include "sip/sip_interface.h"

// ---- The host ----------------------------------------------------------------

str gui_calls_adapter::setting(sid::setting_name id) { return gui_.setting(id); }
str gui_calls_adapter::setting(aid::array_setting_name id, int index) { return gui_.setting(id, index); }
bool gui_calls_adapter::setting_bool(int id, int index) { return gui_.setting_bool(id, index); }
int gui_calls_adapter::current_identity_number() { return gui_.current_identity_number(); }
str gui_calls_adapter::identity_address(int identity) { return gui_.identity_address(identity); }

ContactId gui_calls_adapter::contact_id_for_numbers(const list<str>& numbers, int identity) {
  return gui_.contact_id_for_numbers(numbers, identity, false);
}

void gui_calls_adapter::store_remote_party(const str& address, const str& name, const ContactId& id) {
  gui_.store_remote_party(address, name, id, false);
}

void gui_calls_adapter::notify_call_event(int event_class, int value, const str& call_id) {
  gui_.notify_call_event(event_class, value, call_id);
}

void gui_calls_adapter::recall_connection() { gui_.recall_connection(); }

void gui_calls_adapter::record_call_duration(const ContactId& contact, const str& identity_address, bool incoming,
                                             int start_secs, int start_usecs) {
  call_list_time start;
  start.sec = start_secs;
  start.usec = start_usecs;
  gui_.call_lists.SetDuration(contact, identity_address, incoming, start, str());
}

void gui_calls_adapter::send_action_url(const str& event, const str& call_id) {
  gui_.send_action_url(event, call_id, str(), 0);
}

void gui_calls_adapter::hangup_call(const str& call_id) { gui_.links().sip.hangup_call(call_id); }

void gui_calls_adapter::deny_call(const str& call_id, const str& local_address, int identity, bool decline) {
  gui_.deny_call(call_id, "user-busy", local_address, identity, decline);
}

void gui_calls_adapter::cancel_call(const str& call_id) { gui_.links().sip.cancel_call(call_id); }
void gui_calls_adapter::end_dialog_of_call(const str& call_id) { gui_.links().sip.end_dialog_of_call(call_id); }
void gui_calls_adapter::drop_context_key_images() { gui_.softkey_images_on = 0; }

void gui_calls_adapter::delete_channel(channel_iterator channel, int reason) { gui_.delete_channel(channel, reason); }
void gui_calls_adapter::goto_best_state(bool force) { gui_.goto_best_state(force); }

bool gui_calls_adapter::hold_blocked(const str& call_id) { return gui_.links().sip.is_hold_blocked(call_id); }
void gui_calls_adapter::connect_channel_with_tone(channel_iterator channel) { gui_.connect_channel_with_tone(channel); }
void gui_calls_adapter::auto_connect_channel(channel_iterator channel) { gui_.auto_connect_channel(channel); }
bool gui_calls_adapter::hold_channel(channel_iterator channel, int option) { return gui_.hold_channel(channel, option); }
void gui_calls_adapter::hold_other_channels() { gui_.hold_other_channels(channel_iterator()); }

bool gui_calls_adapter::retrieve_channel(channel_iterator channel, bool hold_others) {
  return gui_.retrieve_channel(channel, hold_others);
}

void gui_calls_adapter::start_conference() {
  gui_.conference_active = 1;
  gui_.goto_best_state(false);
}

unsigned gui_calls_adapter::max_conference_members() { return gui_.max_conference_members(); }

bool gui_calls_adapter::talking_screen() {
  return gui_.state == gui_state::connected || gui_.state == gui_state::conference;
}

void gui_calls_adapter::send_info_dtmf(const str& call_id, const str& digit) {
  gui_.links().sip.send_info_dtmf(call_id, digit, str("160"));
}

void gui_calls_adapter::play_dtmf_in_stream(const str& digits) {
  if (media_interface != nullptr) media_interface->GenerateKeys(digits);
  gui_.edit_buffer += digits;
  gui_.DisplayState(false, false);
}

gui_calls_adapter::channel_iterator gui_calls_adapter::allocate_outgoing_channel(const str& number,
                                                                                 const str& local_address) {
  return gui_.allocate_channel(++gui_.last_channel_id, false, -1, number, local_address, -1);
}

void gui_calls_adapter::set_intercom_audio_device() { gui_.set_intercom_audio_device(); }
void gui_calls_adapter::select_identity_for_address(const str& address) { gui_.select_identity_for_address(address); }

void gui_calls_adapter::place_call(const str& call_id, const str& to, const str& request_target,
                                   const str& extra_headers) {
  gui_.links().sip.call_from_outgoing_identity(call_id, to, request_target, extra_headers);
}

// ---- Channels ----------------------------------------------------------------

bool gui_object::channel_in_states(const line_status& channel, const list<int>& states, bool negate) const {
  return gui_calls::channel_in_states(channel, states, negate);
}
bool gui_object::channel_in_ids(const line_status& channel, const list<unsigned>& ids) {
  return gui_calls::channel_in_ids(channel, ids);
}
gui_object::channel_iterator gui_object::find_channel(const list<int>& states, bool reverse, bool negate) {
  return calls_.find_channel(states, reverse, negate);
}
gui_object::channel_iterator gui_object::find_channel(call_state_e a) { return calls_.find_channel(a, a, a); }
gui_object::channel_iterator gui_object::find_channel(call_state_e a, call_state_e b) {
  return calls_.find_channel(a, b, b);
}
gui_object::channel_iterator gui_object::find_channel(call_state_e a, call_state_e b, call_state_e c) {
  return calls_.find_channel(a, b, c);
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
gui_object::channel_iterator gui_object::find_channel_by_line_key(int key) {
  return calls_.find_channel_by_line_key(key);
}
str gui_object::connected_channel_call_id(bool holding_too) { return calls_.connected_channel_call_id(holding_too); }
int gui_object::count_channels(call_state_e state, bool negate) { return calls_.count_channels(state, negate); }
int gui_object::count_channels(const list<int>& states, bool negate) { return calls_.count_channels(states, negate); }
int gui_object::count_held_channels() { return calls_.count_held_channels(); }
void gui_object::terminate_channel_on_line_key(int key) { calls_.terminate_channel_on_line_key(key); }
void gui_object::terminate_all_channels() { calls_.terminate_all_channels(); }
void gui_object::delete_channels(call_state_e state, int reason) { calls_.delete_channels(state, state, reason); }
void gui_object::delete_channels(call_state_e a, call_state_e b, int reason) { calls_.delete_channels(a, b, reason); }
gui_object::channel_iterator gui_object::ringing_channel() { return calls_.ringing_channel(); }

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
gui_object::channel_iterator gui_object::start_channel_call(const str& number, const str& local_address,
                                                            const str& request_target, const str& extra_headers,
                                                            channel_iterator channel) {
  return calls_.start_channel_call(number, local_address, request_target, extra_headers, channel);
}

// ---- Answering by the INVITE's hint ------------------------------------------------

void gui_object::auto_answer_timeout(void* gui, void* id) {
  gui_calls::auto_answer_timeout(&static_cast<gui_object*>(gui)->calls_, id);
}

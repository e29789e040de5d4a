// The GUI's calls: the host gui_calls and its channels work through.

#include "gui/gui_calls.h"

#include "contacts/call_lists.h"
#include "gui/gui_object.h"
#include "sip/sip_interface.h"

// ---- The host ----------------------------------------------------------------

str gui_calls_adapter::setting(aid::array_setting_name id, int index) { return gui_.setting(id, index); }
bool gui_calls_adapter::setting_bool(int id, int index) { return gui_.setting_bool(id, index); }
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
void gui_calls_adapter::goto_best_state() { gui_.goto_best_state(false); }

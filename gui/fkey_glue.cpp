// The GUI's answers to the function-key definitions and the phone-state
// conditions.

#include "gui/fkey_glue.h"

#include "gui/gui_object.h"
#include "gui/base/status_message_id.h"
#include "gui/base/status_messages.h"
#include "sip/sip_interface.h"

namespace {

// The call-control results the key actions read.
constexpr int kCallMade = 0;
constexpr int kNoCall = 1;
constexpr int kEmptyNumber = 8;

}  // namespace

str gui_fkey_host::dial_uri(const str& number, int identity_index) {
  return gui_.make_dial_uri(number, static_cast<unsigned>(identity_index), false, true, false);
}

void gui_fkey_host::forget_notify_bodies() {
  gui_.links().sip.forget_notify_bodies();
}

int gui_fkey_host::make_call(const str& device, const str& number) {
  return make_call_with_options(device, number, str(), str());
}

int gui_fkey_host::make_call_with_options(const str& device, const str& number, const str& request_uri,
                                          const str& extra_header) {
  if (number.empty()) return kEmptyNumber;
  // Without a request URI of its own the call goes to the dialled number.
  const str target = request_uri.empty() ? dial_uri(number, gui_.current_identity()) : request_uri;
  return gui_.call_number(number, device, target, extra_header).valid() ? kCallMade : kNoCall;
}

bool gui_fkey_host::connected_call(int& call_id) {
  gui_object::channel_iterator c = gui_.find_channel(line_status::connected);
  if (!c.valid()) return false;
  call_id = c->id;
  return true;
}

// The GUI sends the digits on the connected calls.
int gui_fkey_host::send_digits(const str& digits, const list<int>&) { return gui_.send_dtmf_digits(digits); }

void gui_fkey_host::fetch_action_url(const WebUri& uri) { gui_.post_action_url(uri); }

int gui_fkey_host::call_state_of_name(const str& name) { return line_status::call_state_from_name(name); }

int gui_fkey_host::status_message_of_name(const str& name) {
  const int id = StatusMessageId::FromString(name);
  return StatusMessageId::IsValid(id) ? id : -1;
}

bool gui_fkey_host::has_call_in_states(const list<int>& states) { return gui_.find_channel(states, false, false).valid(); }

bool gui_fkey_host::has_call() { return !gui_.channels.empty(); }

bool gui_fkey_host::call_is_mute() { return gui_.mute_state(); }

bool gui_fkey_host::status_message_shown(int id) {
  const StatusMessageEntry* entry = status_msgs_entry(id);
  return entry != nullptr && status_msg_is_active(id) && !entry->blocked;
}

// What a function key's actions ask while they run.

#include "core/sip_text.h"
#include "gui/fkey_actions/fkey_actions.h"

namespace {

// The call-control results the key actions read.
constexpr int kCallMade = 0;
constexpr int kNoCall = 1;
constexpr int kEmptyNumber = 8;

}  // namespace

str gui_fkey_actions::run_answers::dial_uri(const str& number, int identity_index) {
  return actions_.definitions_.dial_uri(number, identity_index);
}

void gui_fkey_actions::run_answers::forget_notify_bodies() { actions_.definitions_.forget_notify_bodies(); }

int gui_fkey_actions::run_answers::make_call(const str& device, const str& number) {
  return make_call_with_options(device, number, str(), str());
}

int gui_fkey_actions::run_answers::make_call_with_options(const str& device, const str& number,
                                                          const str& request_uri, const str& extra_header) {
  if (number.empty()) return kEmptyNumber;
  // The target becomes a SIP name-address as number entry makes it, for
  // the identity that calls: the To of the INVITE, and its URI the request
  // URI unless the action names one of its own.
  const int caller = actions_.identities_.identity_for_address(device, false);
  const int identity = caller >= 1 ? caller - 1 : actions_.identities_.current_identity();
  const str to = actions_.make_call_uri(number, identity);
  str display, uri, params;
  parse_contact(to, display, uri, params, true);
  if (uri.empty()) return kEmptyNumber;
  const str target = request_uri.empty() ? uri : request_uri;
  return actions_.calls_.call_number(to, device, target, extra_header).valid() ? kCallMade : kNoCall;
}

bool gui_fkey_actions::run_answers::connected_call(int& call_id) {
  channel_iterator c = actions_.calls_.find_channel(line_status::connected);
  if (!c.valid()) return false;
  call_id = c->id;
  return true;
}

// The digits go on the connected calls.
int gui_fkey_actions::run_answers::send_digits(const str& digits, const list<int>&) {
  return actions_.calls_.send_dtmf_digits(digits);
}

void gui_fkey_actions::run_answers::fetch_action_url(const WebUri& uri) { actions_.post_action_url(uri); }

/*
 * Carries out call-control requests against a host that owns the channels, and reports the outcome
 * as CallControl results. Call ids are looked up in the host on each request, since a call can end
 * between two of them. Queries collect a device's call ids and then narrow the list in place by
 * device or state. Both connection states are derived from the channel's single call state, plus a
 * flag for the far side. Commands check what they can first and then translate the host's answer.
 * IdentityDevices lists the addresses of the phone's own identities.
 */
#include "csta/call_control.h"

namespace {

// Identities are numbered from 1, so loops run from 1 through 12 inclusive.
constexpr int kIdentities = 12;

// The GUI's result of hold, retrieve, conference and transfer as a
// CallControl result.
CallControl::Result from_gui_result(int result) {
  // A code without a case of its own, such as 2 or a negative one, ends up as NoSuchCall.
  switch (result) {
    case 0:
      return CallControl::Ok;
    case 1:
    case 3:
      return CallControl::WrongState;
    case 4:
      return CallControl::Refused;
    default:
      return CallControl::NoSuchCall;
  }
}

// The channels whose own side talks: the calls a new call puts on hold.
list<int> talking_calls(const call_control_host& host) {
  // The state on_hold means held by the far side, so it still counts as talking here; holding is
  // this side's own hold and is left out.
  list<int> ids;
  for (const call_channel& c : host.calls())
    if (c.call_state == CallState::connected || c.call_state == CallState::on_hold) ids.push_back(c.id);
  return ids;
}

// Whether one of the calls talking before now is being held.
bool hold_started(const call_control_host& host, const list<int>& talking) {
  // Only calls that were talking in the earlier snapshot count, so one that was held all along
  // does not look like a new hold. Calls that have ended since are passed over.
  for (int id : talking) {
    call_channel c;
    if (host.find_call(id, c) && c.call_state == CallState::holding) return true;
  }
  return false;
}

}  // namespace

// --- devices ------------------------------------------------------------------------

str CallControl::device_of_call(const call_channel& call) const {
  return host_.csta_device_uri(host_.identity_address(call.identity), call.identity);
}

// The far party's address is turned into a device URI under the identity that carries the call.
str CallControl::remote_device_of_call(const call_channel& call) const {
  return host_.csta_device_uri(call.remote_party, call.identity);
}

// Normalizing both sides lets different spellings of one address match.
bool CallControl::same_device(const str& a, const str& b) const {
  return host_.normalize_uri(a) == host_.normalize_uri(b);
}

// --- call lists ---------------------------------------------------------------------

void CallControl::calls_of_device(const str& device, list<unsigned>& ids) const {
  // Adds to ids without clearing it; a device that is no identity of this phone adds nothing.
  const int identity = host_.identity_for_address(device);
  if (identity < 1) return;
  for (const call_channel& call : host_.calls()) {
    if (call.identity != identity) continue;
    // Talking calls go to the front, the latest first: ringing 3, connected 5 and on_hold 7, in
    // that order, give 7, 5, 3.
    if (call.call_state == CallState::connected || call.call_state == CallState::on_hold)
      ids.push_front(static_cast<unsigned>(call.id));
    else
      ids.push_back(static_cast<unsigned>(call.id));
  }
}

void CallControl::keep_calls_of_device(const str& device, list<unsigned>& ids) const {
  // An empty device means no filter, so the list stays as it is, ended calls included.
  if (device.empty()) return;
  for (auto it = ids.begin(); it.valid();) {
    call_channel call;
    // A call stays when the device is at either end of it; an id whose call is gone is dropped.
    const bool keep = host_.find_call(static_cast<int>(*it), call) &&
                      (same_device(remote_device_of_call(call), device) || same_device(device_of_call(call), device));
    if (keep)
      ++it;
    else
      it = ids.erase(it);
  }
}

// A value of 5 or more accepts any state: state 2 with remote_state 5 keeps the calls whose own
// state is 2. An id without a call survives only when both values are open.
void CallControl::keep_calls_in_states(unsigned state, unsigned remote_state, list<unsigned>& ids) const {
  for (auto it = ids.begin(); it.valid();) {
    CallInfo info;
    info.call_id = static_cast<int>(*it);
    bool keep;
    if (get_call_info(info, false) != Ok)
      keep = state >= 5 && remote_state >= 5;
    else
      keep = !(state < 5 && static_cast<int>(state) != info.state) &&
             !(remote_state < 5 && static_cast<int>(remote_state) != info.remote_state);
    if (keep)
      ++it;
    else
      it = ids.erase(it);
  }
}

// Removes each occurrence of the id. The iterator advances only when nothing is erased, because
// erase already returns the next element.
void CallControl::remove_call_id(int id, list<unsigned>& ids) {
  for (auto it = ids.begin(); it.valid();) {
    if (*it == static_cast<unsigned>(id))
      it = ids.erase(it);
    else
      ++it;
  }
}

// --- call information ----------------------------------------------------------------

CallControl::Result CallControl::get_call_device(CallDevice& call, bool no_state) const {
  call_channel channel;
  // The caller sets call_id beforehand; on failure the other fields keep their old values.
  if (!host_.find_call(call.call_id, channel)) return NoSuchCall;
  call.device = device_of_call(channel);
  if (!no_state) call.state = connection_state(channel);
  return Ok;
}

CallControl::Result CallControl::get_call_info(CallInfo& info, bool no_states) const {
  call_channel channel;
  if (!host_.find_call(info.call_id, channel)) return NoSuchCall;
  info.device = device_of_call(channel);
  info.remote_device = remote_device_of_call(channel);
  // With no_states set, both state fields stay as the caller left them.
  if (!no_states) {
    info.state = connection_state(channel);
    info.remote_state = remote_connection_state(channel);
  }
  info.incoming = channel.incoming;
  info.end_reason = channel.end_reason;
  return Ok;
}

// This side's view of the call. While dialling out it is already Connected, although the far side
// is Null in calling and Alerting in ringback.
int CallControl::connection_state(const call_channel& call) {
  switch (call.call_state) {
    case CallState::connected:
    case CallState::on_hold:
    case CallState::calling:
    case CallState::ringback:
      return Connected;
    case CallState::holding:
      return Hold;
    case CallState::offered:
    case CallState::offhook:
    case CallState::auto_redial:
      return Initiated;
    case CallState::ringing:
      return Alerting;
    default:
      return Null;
  }
}

// The far side's view. An incoming call that rings is Alerting here but Connected there, the
// reverse of ringback.
int CallControl::remote_connection_state(const call_channel& call) {
  // The flag comes before the state, so when both sides hold the call, holding with the flag set
  // reports Hold at each end.
  if (call.on_hold) return Hold;
  switch (call.call_state) {
    case CallState::connected:
    case CallState::holding:
    case CallState::offered:
    case CallState::ringing:
      return Connected;
    case CallState::on_hold:
      return Hold;
    case CallState::ringback:
      return Alerting;
    default:
      return Null;
  }
}

// --- making and answering calls --------------------------------------------------------

CallControl::Result CallControl::make_call(const str& device, const str& number, bool prompt, int& call_id) {
  // An empty device goes to the host unchecked; only a negative identity is refused.
  if (!device.empty() && host_.identity_for_address(device) < 0) return UnknownDevice;
  if (number.empty()) return EmptyNumber;
  // Must be taken before start_call, which may itself put one of these calls on hold.
  const list<int> talking = talking_calls(host_);
  int channel = host_.start_call(number, device, prompt ? 2 : 3);
  // The GUI puts a talking call on hold and starts nothing on that turn;
  // once the hold is under way the call is started, so that a request is
  // never answered with a failure after it held a call.
  if (channel < 0 && hold_started(host_, talking)) channel = host_.start_call(number, device, prompt ? 2 : 3);
  // Reached after the second attempt, if there was one; call_id is written only on success.
  if (channel < 0) return NoChannel;
  call_id = channel;
  return Ok;
}

// Unlike make_call, this passes an empty number on to the host and makes a single attempt.
CallControl::Result CallControl::make_call_with_options(const str& device, const str& number, const str& request_uri,
                                                        const str& extra_header, int& call_id) {
  if (!device.empty() && host_.identity_for_address(device) < 0) return UnknownDevice;
  const int channel = host_.call_number(number, device, request_uri, extra_header);
  if (channel < 0) return NoChannel;
  call_id = channel;
  return Ok;
}

CallControl::Result CallControl::answer_call(int call_id) {
  call_channel call;
  if (!host_.find_call(call_id, call)) return NoSuchCall;
  // Tells a call in another state from an unknown id, which has already returned NoSuchCall.
  if (call.call_state != CallState::ringing) return WrongState;
  // The GUI checks again; a call that stopped ringing meanwhile is no success.
  return host_.answer_ringing_call(call_id) ? Ok : WrongState;
}

CallControl::Result CallControl::update_call_contact(int call_id, const Contact& contact) {
  call_channel call;
  if (!host_.find_call(call_id, call)) return NoSuchCall;
  host_.update_remote_contact(call_id, contact);
  return Ok;
}

// --- changing calls ---------------------------------------------------------------------

CallControl::Result CallControl::clear_connections(const list<unsigned>& ids) {
  // All ids are checked before any call is ended, so one unknown id leaves every call up. A
  // failure later in the loop does not bring back those already ended.
  if (!all_calls_exist(ids)) return NoSuchCall;
  for (unsigned id : ids)
    if (!host_.end_call(static_cast<int>(id))) return NoSuchCall;
  return Ok;
}

CallControl::Result CallControl::hold_call(const list<unsigned>& ids, int option) {
  return from_gui_result(host_.hold_calls(ids, option));
}

CallControl::Result CallControl::retrieve_call(const list<unsigned>& ids) {
  return from_gui_result(host_.retrieve_calls(ids));
}

CallControl::Result CallControl::conference_calls(const list<unsigned>& ids) {
  return from_gui_result(host_.conference_calls(ids));
}

CallControl::Result CallControl::transfer_calls(int a, int b) {
  call_channel call;
  // Both ids must exist before the host is asked; the channel data itself is not used.
  if (!host_.find_call(a, call) || !host_.find_call(b, call)) return NoSuchCall;
  return from_gui_result(host_.transfer_calls(a, b));
}

CallControl::Result CallControl::send_digits(str digits, const list<unsigned>& ids) {
  // The digits are sent without a call id, so the listed calls must be connected and no other call
  // may be. With calls 4 and 6 connected, the list {4} gives WrongState. An empty list skips the
  // check.
  if (!ids.empty() && !calls_in_states(ids, list<int>{CallState::connected}, true)) return WrongState;
  host_.send_dtmf_digits(digits);
  return Ok;
}

// True for an empty list, so clearing no calls succeeds.
bool CallControl::all_calls_exist(const list<unsigned>& ids) const {
  call_channel call;
  for (unsigned id : ids)
    if (!host_.find_call(static_cast<int>(id), call)) return false;
  return true;
}

// Every listed call is in one of the states and, when exclusive, no other
// call is; ids without a call are passed over.
bool CallControl::calls_in_states(const list<unsigned>& ids, const list<int>& states, bool exclusive) const {
  // Walks the host's calls rather than the ids, which is how unlisted calls are noticed.
  for (const call_channel& call : host_.calls()) {
    const bool listed = ids.contains(static_cast<unsigned>(call.id));
    const bool in_states = states.contains(call.call_state);
    if (listed && !in_states) return false;
    if (exclusive && !listed && in_states) return false;
  }
  return true;
}

// --- the phone's own devices --------------------------------------------------------------

list<str> IdentityDevices::identity_device_list() const {
  list<str> devices;
  for (int identity = 1; identity <= kIdentities; ++identity) {
    if (!host_.identity_is_active(identity)) continue;
    str address = host_.identity_address(identity);
    // An active identity without an address is left out; the rest follow in identity order.
    if (!address.empty()) devices.push_back(address);
  }
  return devices;
}

// Goes by whether an identity is usable rather than active, and adds its address without testing
// it for empty.
list<str> IdentityDevices::registered_device_list() const {
  list<str> devices;
  for (int identity = 1; identity <= kIdentities; ++identity)
    if (host_.identity_is_usable(identity)) devices.push_back(host_.identity_address(identity));
  return devices;
}

bool IdentityDevices::same_device_address(const str& a, const str& b) const {
  return host_.normalize_uri(a) == host_.normalize_uri(b);
}

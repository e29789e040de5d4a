// The CSTA events of a call: each builder fills its events from the call
// (L its local device, R its remote device) and the call's CSTA id, read
// from the connection-id list before the builder changes it.

#include "csta/csta_events.h"

namespace {

using CallInfo = CallControl::CallInfo;

void add_connection(CstaEventData& event, const str& device, const str& call_id) {
  event.connections.push_back(CstaConnectionId{device, call_id});
}

// The devices in layout order, "R" for the remote and "L" for the local one.
void add_devices(CstaEventData& event, const CallInfo& call, const char* order) {
  for (const char* c = order; *c != 0; ++c) event.devices.push_back(*c == 'L' ? call.device : call.remote_device);
}

CstaEventData event_of(int type, int state, int cause) {
  CstaEventData event;
  event.type = type;
  event.state = state;
  event.cause = cause;
  return event;
}

}  // namespace

// ServiceInitiated, Originated, Delivered and Established: {L, C}, the
// devices by direction.
void csta_event_reporting::build_simple(int type, const CallInfo& call, events& out) {
  const int state =
      type == CstaEventType::ServiceInitiated ? CstaState::Initiated : csta_local_state(call.state);
  CstaEventData& event = *out.push_back(event_of(type, state, CstaCause::Normal));
  add_connection(event, call.device, call_id_of(call.call_id));
  if (type == CstaEventType::ServiceInitiated)
    add_devices(event, call, "L");
  else if (type == CstaEventType::Originated)
    add_devices(event, call, call.incoming ? "RL" : "LR");
  else
    add_devices(event, call, call.incoming ? "LRL" : "RLR");
}

// Released by L and, unless the call was a leg of a conference that goes
// on, by R: the list then reads cleared by L, cleared by R.
void csta_event_reporting::build_connection_cleared(const CallInfo& call, events& out) {
  const str call_id = call_id_of(call.call_id);
  forget_connection_number(connection_ids_, static_cast<unsigned>(call.call_id));
  details_.erase(str(call.call_id, 0));

  CstaEventData event = event_of(CstaEventType::ConnectionCleared, CstaState::Null, CstaCause::NormalClearing);
  add_connection(event, call.remote_device, call_id);
  event.devices.push_back(call.remote_device);
  const list<unsigned> remaining = connection_numbers_of(connection_ids_, call_id);
  if (!remaining.empty()) {
    event.state = csta_local_state(read_call(static_cast<int>(remaining.front())).state);
    out.push_back(event);
    return;
  }
  if (!call.remote_device.empty()) out.push_back(event);
  event.devices.front() = call.device;
  event.connections.front().device_id = call.device;
  out.push_front(event);
}

void csta_event_reporting::build_failed(const CallInfo& call, events& out) {
  build_connection_cleared(call, out);
  int cause = CstaCause::Normal;
  if ((call.incoming && call.end_reason == 2) || (!call.incoming && call.end_reason == 0))
    cause = CstaCause::Busy;
  else if (call.end_reason == 4)
    cause = CstaCause::DestNotObtainable;
  CstaEventData event = event_of(CstaEventType::Failed, CstaState::Fail, cause);
  // The channel was forgotten: it stands for itself now, without a new
  // entry in the list for a call that is over.
  add_connection(event, call.device, str(call.call_id, 0));
  add_devices(event, call, call.incoming ? "LRL" : "RLR");
  out.push_front(event);
}

str csta_event_reporting::holding_device(const CallInfo& call, const str& call_id, bool local,
                                         const csta_legacy& legacy) const {
  const bool conference = local && connection_numbers_of(connection_ids_, call_id).count() >= 2;
  return legacy.is_one() || conference ? call.remote_device : call.device;
}

void csta_event_reporting::build_held(const CallInfo& call, bool local, events& out, const csta_legacy& legacy) {
  const int state = call.state == CallControl::Hold ? CstaState::Hold : CstaState::Connected;
  CstaEventData& event = *out.push_back(event_of(CstaEventType::Held, state, CstaCause::Normal));
  const str call_id = call_id_of(call.call_id);
  add_connection(event, holding_device(call, call_id, local, legacy), call_id);
  add_devices(event, call, local ? "L" : "R");
}

void csta_event_reporting::build_retrieved(const CallInfo& call, bool local, events& out,
                                           const csta_legacy& legacy) {
  const str before = call_id_of(call.call_id);
  if (local) {
    // Retrieved beside another connected call of a different CSTA call:
    // the two are now one conference.
    const list<unsigned> others = other_connected_calls(call);
    if (!others.empty() && connection_id_for(connection_ids_, others.front(), false) != before)
      build_conferenced(call, *out.push_back(CstaEventData()), legacy);
  }
  const int state = call.state == CallControl::Hold ? CstaState::Hold : CstaState::Connected;
  CstaEventData& event = *out.push_back(event_of(CstaEventType::Retrieved, state, CstaCause::Normal));
  const str call_id = call_id_of(call.call_id);
  add_connection(event, holding_device(call, call_id, local, legacy), call_id);
  add_devices(event, call, local ? "L" : "R");
}

// The device's other calls whose own connection is connected.
list<unsigned> csta_event_reporting::other_connected_calls(const CallInfo& call) const {
  list<unsigned> others;
  call_control_.calls_of_device(call.device, others);
  call_control_.keep_calls_in_states(CallControl::Connected, CallControl::Null, others);
  CallControl::remove_call_id(call.call_id, others);
  return others;
}

void csta_event_reporting::build_conferenced(const CallInfo& call, CstaEventData& event, const csta_legacy& legacy) {
  list<unsigned> members = other_connected_calls(call);
  if (members.empty()) return;
  const str own = call_id_of(call.call_id);
  const str other = call_id_of(static_cast<int>(members.front()));
  event = event_of(CstaEventType::Conferenced, CstaState::Connected, CstaCause::Normal);
  add_connection(event, call.device, other);  // primary old call
  add_connection(event, call.device, own);    // secondary old call
  event.devices.push_back(call.device);

  list<CstaConnectionId> old;
  for (unsigned member : members)
    old.push_back(CstaConnectionId{read_call(static_cast<int>(member)).remote_device, other});
  if (legacy.level() < 2) {
    if (connection_numbers_of(connection_ids_, other).count() == old.count())
      old.push_back(CstaConnectionId{call.device, other});
    old.push_back(CstaConnectionId{call.remote_device, own});
    if (connection_numbers_of(connection_ids_, own).count() < 2) old.push_back(CstaConnectionId{call.device, own});
  } else {
    old.push_back(CstaConnectionId{call.remote_device, own});
    old.push_back(CstaConnectionId{call.device, other});
  }
  members.push_back(static_cast<unsigned>(call.call_id));
  const str joined = make_connection_id(connection_ids_, members);
  for (const CstaConnectionId& e : old) {
    add_connection(event, e.device_id, joined);  // new connection
    event.connections.push_back(e);             // old connection
  }
}

void csta_event_reporting::build_transferred(const CallInfo& call, int partner, CstaEventData& event,
                                             const csta_legacy& legacy) {
  const str partner_key(partner, 0);
  str partner_device, partner_remote;
  if (const ConnectionDetails* p = details_.find(partner_key)) {
    partner_device = p->device;
    partner_remote = p->remote_device;
  }
  event = event_of(CstaEventType::Transferred, CstaState::Null, CstaCause::Normal);
  add_connection(event, call.device, call_id_of(call.call_id));  // primary old call
  add_connection(event, partner_device, call_id_of(partner));    // secondary old call
  event.devices.push_back(legacy.level() >= 3 ? call.device : call.remote_device);
  event.devices.push_back(partner_remote);
  forget_connection_number(connection_ids_, static_cast<unsigned>(call.call_id));
  forget_connection_number(connection_ids_, static_cast<unsigned>(partner));
  details_.erase(str(call.call_id, 0));
  details_.erase(partner_key);
}

void csta_event_reporting::build_digits_generated(const CallInfo& call, const str& digits, events& out) {
  CstaEventData& event = *out.push_back(event_of(CstaEventType::DigitsGenerated, CstaState::Connected,
                                                 CstaCause::Normal));
  add_connection(event, call.device, call_id_of(call.call_id));
  event.devices.push_back(digits);
}

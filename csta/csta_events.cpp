// Which events a change of a call means, and their delivery to the
// monitors of the call's local device.

#include "csta/csta_events.h"

#include "core/log.h"
#include "csta/csta_monitors.h"
#include "csta/event_monitor.h"

namespace {

bool was_connected(int state) {
  return state == CallState::connected || state == CallState::holding || state == CallState::on_hold ||
         state == CallState::offhook;
}

}  // namespace

CallControl::CallInfo csta_event_reporting::read_call(int channel) const {
  CallControl::CallInfo call;
  call.call_id = channel;
  // An unknown channel leaves both devices empty: only the bookkeeping runs.
  (void)call_control_.get_call_info(call, false);
  return call;
}

str csta_event_reporting::call_id_of(int channel) {
  return connection_id_for(connection_ids_, static_cast<unsigned>(channel), true);
}

void csta_event_reporting::on_call_state_changed(int state, const str& channel, const csta_legacy& legacy) {
  // Nothing monitors: only the state is kept; the devices are read when the
  // first monitor starts (monitoring_started).
  if (monitors_.empty() && log_get_level() < 9) {
    CallControl::CallInfo call;
    call.call_id = channel.to_int(0);
    return update_details(call, state, true);
  }
  const CallControl::CallInfo call = read_call(channel.to_int(0));
  if (log_get_level() >= 9) log_printf(9, LOG_MOD_CSTA, "Received event for identity %s\n", call.device.c_str());
  const list<str> ids = monitors_.monitors_of_device(call_control_, call.device);
  if (ids.empty()) return update_details(call, state, true);

  const str key(call.call_id, 0);
  const ConnectionDetails* entry = details_.find(key);
  if ((entry != nullptr && entry->last_state == state) || state >= CallState::other || state < 0) return;

  events out;
  bool removed = false;
  switch (state) {
    case CallState::connected:
      // Leaving a hold is the Retrieved event of the call action.
      if (entry == nullptr || (entry->last_state != CallState::holding && entry->last_state != CallState::on_hold))
        build_simple(CstaEventType::Established, call, out);
      break;
    case CallState::ringing:
    case CallState::ringback:
      build_simple(CstaEventType::Delivered, call, out);
      break;
    case CallState::calling:
      build_simple(CstaEventType::Originated, call, out);
      break;
    case CallState::closed:
      if (entry == nullptr) return;
      if (!entry->transfer_partner.empty()) {
        removed = close_transferred(call, entry->transfer_partner, out, legacy);
      } else {
        if (was_connected(entry->last_state))
          build_connection_cleared(call, out);
        else
          build_failed(call, out);
        removed = true;
      }
      break;
    default:
      break;
  }
  if (!removed) update_details(call, state, false);
  report(ids, out, legacy);
}

// A call of an attended transfer closes: once its partner has closed too,
// one Transferred event. True when that removed the call's memory.
bool csta_event_reporting::close_transferred(const CallControl::CallInfo& call, str partner, events& out,
                                             const csta_legacy& legacy) {
  ConnectionDetails* other = details_.find(partner);
  if (other == nullptr || other->last_state != CallState::closed) return false;
  other->transfer_partner.clear();
  if (ConnectionDetails* own = details_.find(str(call.call_id, 0))) own->transfer_partner.clear();
  build_transferred(call, partner.to_int(0), *out.push_back(CstaEventData()), legacy);
  return true;
}

void csta_event_reporting::on_call_action(int action, const str& argument, const csta_legacy& legacy) {
  switch (action) {
    case EventMonitor::TransferStarted: {
      const str a = argument.field(0, ' ');
      const str b = argument.field(1, ' ');
      details_[a].transfer_partner = b;
      details_[b].transfer_partner = a;
      return;
    }
    case EventMonitor::TransferCompleted:
      return transfer_completed(argument, legacy);
    case EventMonitor::DigitSent: {
      if (monitors_.empty()) return;
      const CallControl::CallInfo call = read_call(argument.field(0, ' ').to_int(0));
      const list<str> ids = monitors_.monitors_of_device(call_control_, call.device);
      if (ids.empty()) return;
      events out;
      build_digits_generated(call, argument.field(1, ' ', true), out);
      return report(ids, out, legacy);
    }
    case EventMonitor::HeldByRemote:
    case EventMonitor::RetrievedByRemote:
    case EventMonitor::HeldLocally:
    case EventMonitor::RetrievedLocally: {
      if (monitors_.empty()) return;
      const CallControl::CallInfo call = read_call(argument.to_int(0));
      const list<str> ids = monitors_.monitors_of_device(call_control_, call.device);
      if (ids.empty()) return;
      const bool local = action == EventMonitor::HeldLocally || action == EventMonitor::RetrievedLocally;
      events out;
      if (action == EventMonitor::HeldByRemote || action == EventMonitor::HeldLocally)
        build_held(call, local, out, legacy);
      else
        build_retrieved(call, local, out, legacy);
      return report(ids, out, legacy);
    }
    default:
      return;
  }
}

// The transfer is over: each of the two calls that has already closed is
// handled as closed again, which reports nothing; the memory of a closed
// call that is still kept then goes, as no further change will come for it.
void csta_event_reporting::transfer_completed(const str& call, const csta_legacy& legacy) {
  ConnectionDetails* entry = details_.find(call);
  if (entry == nullptr) return;
  const str partner = entry->transfer_partner;
  const str keys[] = {call, partner};
  for (const str& key : keys) {
    ConnectionDetails* e = details_.find(key);
    if (e == nullptr) continue;
    e->transfer_partner.clear();
    if (e->last_state != CallState::closed) continue;
    on_call_state_changed(CallState::closed, key, legacy);
    e = details_.find(key);
    if (e != nullptr && e->last_state == CallState::closed && e->transfer_partner.empty()) {
      details_.erase(key);
      forget_connection_number(connection_ids_, static_cast<unsigned>(key.to_int(0)));
    }
  }
}

void csta_event_reporting::on_number_entry_started(const csta_legacy& legacy) {
  list<str> keys;
  for (auto it = details_.begin(); it.valid(); ++it) {
    const int state = it->value.last_state;
    if (state == CallState::offered || state == CallState::offhook || state == CallState::auto_redial)
      keys.push_back(it->key);
  }
  for (const str& key : keys) {
    const CallControl::CallInfo call = read_call(key.to_int(0));
    const list<str> ids = monitors_.monitors_of_device(call_control_, call.device);
    if (ids.empty()) continue;
    events out;
    build_simple(CstaEventType::ServiceInitiated, call, out);
    report(ids, out, legacy);
  }
}

void csta_event_reporting::monitoring_started() {
  for (auto it = details_.begin(); it.valid(); ++it) {
    const CallControl::CallInfo call = read_call(it->key.to_int(0));
    if (!call.device.empty()) it->value.device = call.device;
    if (!call.remote_device.empty()) it->value.remote_device = call.remote_device;
  }
}

void csta_event_reporting::update_details(const CallControl::CallInfo& call, int state, bool unmonitored) {
  const str key(call.call_id, 0);
  ConnectionDetails* entry = details_.find(key);
  if (entry == nullptr) {
    entry = &details_.insert(key, ConnectionDetails());
    (void)call_id_of(call.call_id);
  }
  entry->last_state = state;
  if (unmonitored && state == CallState::closed) {
    details_.erase(key);
    forget_connection_number(connection_ids_, static_cast<unsigned>(call.call_id));
    return;
  }
  if (!call.device.empty()) entry->device = call.device;
  if (!call.remote_device.empty()) entry->remote_device = call.remote_device;
}

void csta_event_reporting::report(const list<str>& monitor_ids, events& out, const csta_legacy& legacy) {
  for (const str& id : monitor_ids) {
    for (CstaEventData& event : out) {
      // Found anew for every event: a reply may end a monitor.
      const csta_monitor_details* monitor = monitors_.find(id);
      if (monitor == nullptr || monitor->reply == nullptr) break;
      event.monitor_cross_ref_id = id;
      const str text = GenerateEvent(event, legacy);
      if (text.empty()) continue;
      if (log_get_level() >= 9)
        log_printf(9, LOG_MOD_CSTA, "Reporting event '%s' to monitor %s\n",
                   csta_enum_name(CstaEnumTable::EventType, event.type).c_str(), monitor->reply_context.c_str());
      csta_reply_sink* reply = monitor->reply;
      const str context = monitor->reply_context;
      reply->send_csta(context, text);
    }
  }
}

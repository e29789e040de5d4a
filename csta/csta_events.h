#pragma once
// CSTA event reporting: what happens to the phone's calls, as the event
// monitor announces it, becomes CSTA events (Delivered, Established,
// ConnectionCleared, Held ...) sent to the monitors of the call's local
// device. A little memory per call (its last state, its devices, the
// partner of an attended transfer) decides which events a change means.
//
// The memory belongs to the phone object, keyed by channel id: a rebuilt
// phone starts without it, as its channel ids start anew.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "csta/call_control.h"
#include "csta/connection_ids.h"
#include "csta/csta_answers.h"
#include "csta/csta_names.h"

class csta_monitor_table;

class csta_event_reporting {
 public:
  // The memory of one call.
  struct ConnectionDetails {
    int last_state = 10;   // the last line_status call state handled; 10 new
    str device;            // the last non-empty local device seen
    str remote_device;     // the last non-empty remote device seen
    str transfer_partner;  // during an attended transfer: the other call's channel id
  };

  csta_event_reporting(CallControl& call_control, connection_id_registry& connection_ids,
                       const csta_monitor_table& monitors)
      : call_control_(call_control), connection_ids_(connection_ids), monitors_(monitors) {}
  csta_event_reporting(const csta_event_reporting&) = delete;
  csta_event_reporting& operator=(const csta_event_reporting&) = delete;

  // A channel's call state changed (the channel id in decimal).
  void on_call_state_changed(int state, const str& channel, const csta_legacy& legacy);
  // A call action of the event monitor (EventMonitor::Action) with its argument.
  void on_call_action(int action, const str& argument, const csta_legacy& legacy);
  // The user started entering a number.
  void on_number_entry_started(const csta_legacy& legacy);
  // The first monitor started: the kept calls' devices are read, as no
  // change read them while nothing monitored.
  void monitoring_started();

  const ConnectionDetails* details(const str& channel) const { return details_.find(channel); }
  int details_count() const { return details_.count(); }

 private:
  using events = list<CstaEventData>;

  CallControl::CallInfo read_call(int channel) const;
  void update_details(const CallControl::CallInfo& call, int state, bool unmonitored);
  bool close_transferred(const CallControl::CallInfo& call, str partner, events& out,
                         const csta_legacy& legacy);
  void transfer_completed(const str& call, const csta_legacy& legacy);
  void report(const list<str>& monitor_ids, events& out, const csta_legacy& legacy);
  str call_id_of(int channel);

  // The event builders; each appends to or fills the list.
  void build_simple(int type, const CallControl::CallInfo& call, events& out);
  void build_connection_cleared(const CallControl::CallInfo& call, events& out);
  void build_failed(const CallControl::CallInfo& call, events& out);
  void build_held(const CallControl::CallInfo& call, bool local, events& out, const csta_legacy& legacy);
  void build_retrieved(const CallControl::CallInfo& call, bool local, events& out, const csta_legacy& legacy);
  void build_conferenced(const CallControl::CallInfo& call, CstaEventData& event, const csta_legacy& legacy);
  void build_transferred(const CallControl::CallInfo& call, int partner, CstaEventData& event,
                         const csta_legacy& legacy);
  void build_digits_generated(const CallControl::CallInfo& call, const str& digits, events& out);
  list<unsigned> other_connected_calls(const CallControl::CallInfo& call) const;
  str holding_device(const CallControl::CallInfo& call, const str& call_id, bool local,
                     const csta_legacy& legacy) const;

  CallControl& call_control_;
  connection_id_registry& connection_ids_;
  const csta_monitor_table& monitors_;
  smap<str, ConnectionDetails> details_;
};

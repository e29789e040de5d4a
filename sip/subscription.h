#pragma once
// One outgoing subscription of the phone (dialog state, message waiting,
// presence, feature events, the contacts list, ...). Kept by value in the
// sip object's list; a record that was given an id logs its removal.

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/records.h"
#include "core/str.h"
#include "sip/base/sip_tools.h"
#include "sip/message/from_to_spec.h"

struct subscription {
  unsigned int id = 0;      // from sip::next_subscription_id; timers find the record by it
  str name;                 // the creator's text: key number, slot, identity, call id, or empty
  SubscriptionConfig key;   // what the creator made it for
  str call_id;              // of the subscription dialog
  from_to_spec local;       // From: the identity's URI with our tag
  from_to_spec remote;      // To; carries the notifier's tag after a 2xx
  from_to_spec remote_target;  // its URI is the request-URI
  str content_type;         // of the SUBSCRIBE body; empty: no body
  str event;                // whole Event value, parameters included
  str accept;               // Accept value; empty: none sent
  int cseq = 0;             // of the last SUBSCRIBE
  int expiry = 0;           // seconds asked for, then granted; 0: ending
  int identity = -1;        // identity index 0..11
  str body;                 // SUBSCRIBE body; empty: none
  timeout refresh_timer;    // delayed start, refresh, retry and removal
  bool established = false;
  int appearance_index = 0;  // shared-line appearance; above 0 adds Call-Info
  int seize_refreshes = 0;
  bool persistent = false;
  bool eventlist = false;
  bool restart = false;      // the next SUBSCRIBE opens a new dialog
  list<from_to_spec> route_set;
  bool route_set_learned = false;
  str require;               // Require value; empty: none sent

  subscription() = default;
  subscription(const subscription&) = default;
  subscription& operator=(const subscription&) = default;
  ~subscription() {
    if (id != 0) SIP_LOG(6, "Remove subscription %d\n", static_cast<int>(id));
  }
};

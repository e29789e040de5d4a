#pragma once
// Records of the dialog event package (RFC 4235) in both directions: an
// accepted subscriber of the phone's own dialog state, and the watcher's
// picture of the dialogs that another party's NOTIFYs describe.

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "sip/message/from_to_spec.h"

// One accepted subscriber to the dialog state of one identity. Timers name
// it by `id`.
struct dialog_subscription {
  int id = 0;
  str call_id;              // of the SUBSCRIBE; later SUBSCRIBEs and NOTIFY answers find it
  int identity = 0;         // identity index 0..11
  str event;                // the whole Event value of the first SUBSCRIBE
  from_to_spec local;       // the SUBSCRIBE's To with our tag: From of the NOTIFYs
  from_to_spec remote;      // the SUBSCRIBE's From: To of the NOTIFYs
  from_to_spec remote_target;  // first Contact of the last accepted SUBSCRIBE
  list<from_to_spec> route_set;  // its Record-Route entries in header order
  int version = 0;          // of the next document
  int cseq = 0;             // of the last NOTIFY
  bool active = true;       // Subscription-State active, else terminated
  timeout expiry_timer;     // Expires + 30 s after the last accepted SUBSCRIBE
};

// One dialog of a watched party, as its dialog-info document gave it.
struct monitored_dialog {
  str id;
  str state;
  str local_tag;
  str local_uri;
  str remote_tag;
  str remote_uri;
  str direction;
  str call_id;
  str local_name;   // name-addr text of the local identity
  str remote_name;  // name-addr text of the remote identity
  bool held = false;  // the local target renders no media
};

// What one dialog subscription's NOTIFYs have told so far.
struct monitored_entity {
  int id = 0;  // the busy-refresh timer finds the entity by it
  int identity = 0;
  str call_id;  // of the subscription
  str name;     // of the subscription (its Call-ID when it had none)
  list<monitored_dialog> dialogs;  // in the order first reported
  timeout refresh_timer;  // runs while the summary state is not idle
  str last_body;
  unsigned last_cseq = 0;
};

// Texts of the dialog event package.
namespace dialog_package {
extern const str kEvent;               // "dialog"
extern const str kSharedLineEvent;     // "dialog;sla;include-session-description"
extern const str kContentType;         // "application/dialog-info+xml"
extern const str kListAccept;          // dialog-info, rlmi and multipart/related
extern const str kMonitoringRealm;     // "qelt-extension-monitoring-group"
}  // namespace dialog_package

#pragma once
// What the CSTA server writes: the answer to each service request (named
// after the service, or "CSTAErrorCode") and the event documents of the
// monitors, each from its static layout. Elements carry the ECMA-323
// edition 5 namespace as the default namespace.

#include "core/list.h"
#include "core/str.h"
#include "csta/csta_layout.h"
#include "csta/csta_names.h"
#include "csta/csta_request.h"

class xml_tree;

extern const char kCstaEd5Namespace[];  // http://www.ecma-international.org/standards/ecma-323/csta/ed5

struct CstaEventType {
  enum : int {
    ServiceInitiated = 0,
    Originated = 1,
    Delivered = 2,
    Established = 3,
    Failed = 4,
    ConnectionCleared = 5,
    Held = 6,
    Retrieved = 7,
    Conferenced = 8,
    Transferred = 9,
    DigitsGenerated = 10,
    None = 11,  // never sent
  };
};

// One call event for one monitor. Devices and connections are in the
// order the event's layout consumes them.
struct CstaEventData {
  int type = CstaEventType::None;
  str monitor_cross_ref_id;
  int state = CstaState::None;  // the monitored device's LocalConnectionState
  int cause = CstaCause::None;
  list<str> devices;
  list<CstaConnectionId> connections;
};

// The answer element of a service's result; the error answer for service
// 12, a number out of range, or a result that carries an error. A result
// with extra XML gives a nameless fragment: the answer element followed by
// the parsed extra elements.
xml_tree GenerateServiceAnswer(int service, const CstaServiceData& result, const csta_legacy& legacy);
// The event document with the XML declaration; empty for a type outside
// 0 to 10.
str GenerateEvent(const CstaEventData& event, const csta_legacy& legacy);

// The layout of a service's answer (the error layout outside 0 to 11); the
// SnapshotDevice answer has the flat or the nested local call state.
const CstaXmlLayout& ServiceResponseLayout(int service, bool flat_call_state = false);
// The layout of an event after its monitorCrossRefID; empty outside 0 to 10.
const CstaXmlLayout& EventLayout(int type);

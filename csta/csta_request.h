#pragma once
// CSTA service requests: the request element (its tag the service name,
// its children the parameters) checked against the service's parameter
// table and copied into a CstaServiceData record. The same record carries
// a service's results to the answer builder.

#include "core/list.h"
#include "core/str.h"

class xml_tree;

// Service numbers: the values of the ServiceType name table.
struct CstaService {
  enum : int {
    RequestSystemStatus = 0,
    MonitorStart = 1,
    SnapshotDevice = 2,
    MakeCall = 3,
    AnswerCall = 4,
    ClearConnection = 5,
    HoldCall = 6,
    RetrieveCall = 7,
    ConferenceCall = 8,
    TransferCall = 9,
    GenerateDigits = 10,
    GetSwitchingFunctionDevices = 11,
    ServiceUnknown = 12,  // refused: the answer is a CSTAErrorCode
  };
};

// A CSTA connection identifier.
struct CstaConnectionId {
  str device_id;  // the "deviceID" text; empty when absent
  str call_id;    // the "callID" text: an id of the connection-id list
};

// The parameters of one request, or the results of one service.
struct CstaServiceData {
  list<int> states;                   // results: LocalConnectionState values
  list<CstaConnectionId> connections;  // one per connection parameter, in table order
  list<str> devices;                  // one per text parameter, in table order
  int cause = 114;                    // request: the reason, an EventCause value; 114 none
  int system_status = 9;              // results: a SystemStatus value; 9 none
  int error_category = 8;             // an ErrorCategory value; 8 no error
  int error_value = -1;               // the error within the category
  str extra_xml;                      // results: XML sent after the answer element

  // Back to the empty state.
  void reset();
  bool failed() const { return error_category < 8; }
  void fail(int category, int value) {
    error_category = category;
    error_value = value;
  }
};

enum class CstaParameterKind : int {
  Connection = 0,  // a CstaConnectionId from the "deviceID" and "callID" children
  Text = 1,        // the element's text
  Cause = 2,       // the element's text as an EventCause name
};

struct CstaServiceParameter {
  list<str> path;  // element names from the request element down to the parameter
  CstaParameterKind kind = CstaParameterKind::Text;
  bool mandatory = false;
};

// The service number 0 to 11 with the parameters in `data`, or 12 with
// the record's error set (operation serviceNotSupported, generic for a
// missing mandatory parameter, parameterNotSupported for an element on no
// parameter path) and its lists left empty. `data` must be empty. Names
// compare without regard to ASCII case.
[[nodiscard]] int csta_parse_service_request(const xml_tree& request, CstaServiceData& data);
// The parameter table of a service; one empty table for the services
// without parameters and for any other number.
const list<CstaServiceParameter>& csta_service_parameters(int service);
// True when the request holds an element that lies on no parameter path.
bool csta_has_unknown_parameter(const xml_tree& request, const list<CstaServiceParameter>& parameters);

#pragma once
// The ECMA-323 names of the CSTA enumerations the phone uses, by table.
// Each table is a fixed list of names whose position is the value; its
// last name is the sentinel that stands for no value, or for a name that
// is not in the table. Names compare without regard to ASCII case.

#include "core/str.h"

struct CstaEnumTable {
  enum : int {
    LocalConnectionState = 0,  // 0 null ... 6 fail; 7 maxLocalConnectionState
    ErrorCategory = 1,         // 0 operation ... 7 privateErrorCode; 8 unspecified
    EventCause = 2,            // 0 aCDBusy ... 113 unknownOverflow; 114 maxEventCause
    EventType = 3,             // 0 ServiceInitiated ... 10 DigitsGenerated; 11 MaxEventType
    OperationError = 4,        // 0 generic ... 192; 193 maxOperationError
    PerformanceError = 5,
    SecurityError = 6,
    ServiceType = 7,  // 0 RequestSystemStatus ... 11 GetSwitchingFunctionDevices; 12 ServiceUnknown
    StateError = 8,
    SubscribeError = 9,
    SystemError = 10,
    SystemStatus = 11,  // 0 disabled ... 8 overloadRelieved; 9 MaxSystemStatus
  };
};
constexpr int kCstaEnumTables = 12;

// Value 0 or more: the name of the value into `text`, 0 returned; a value
// past the sentinel is logged and named as the sentinel. Negative value:
// the value of the name in `text` (the sentinel's value, logged, for a name
// that is not in the table; the sentinel itself is never matched). A table
// outside 0 to 11 logs, gives "unknown" and returns -1.
int EnumStringConverter(int value, str& text, int table);
// The name-to-value direction.
int EnumStringConverter(const str& text, int table);
int EnumStringConverter(str& text, int table);

// The name of a value (the sentinel's for an out-of-range value).
str csta_enum_name(int table, int value);
// The largest value of a table (its sentinel); -1 for an invalid table.
int csta_enum_sentinel(int table);

// The event's name as event documents spell it: from legacy level 3 on
// (the default) the Transferred event is written "Transfered".
str csta_event_name(int type, int legacy_level);

// Values of the tables that the services write.
struct CstaCategory {
  enum : int {
    Operation = 0,
    Security = 1,
    StateIncompatibility = 2,
    SystemResourceAvailability = 3,
    SubscribedResourceAvailability = 4,
    PerformanceManagement = 5,
    PrivateData = 6,
    PrivateErrorCode = 7,
    None = 8,  // unspecified: no error
  };
};
struct CstaOperationError {
  enum : int {
    Generic = 0,
    InvalidParameterValue = 4,
    InvalidMonitorObject = 41,
    NotSameDevice = 68,
    InvalidCallID = 70,
    InvalidCallingDeviceID = 79,
    ParameterNotSupported = 86,
    RequestIncompatibleWithObject = 136,
    ServiceNotSupported = 152,
    SecurityViolation = 153,
    DigitModeOutOfRange = 167,
  };
};
struct CstaStateError {
  enum : int { InvalidConnectionState = 12 };
};
struct CstaSystemError {
  enum : int { ResourceBusy = 1, NetworkOutOfService = 21, OverallMonitorLimitExceeded = 24 };
};
struct CstaCause {
  enum : int { Busy = 14, DestNotObtainable = 32, Normal = 74, NormalClearing = 75, None = 114 };
};
struct CstaState {
  enum : int { Null = 0, Initiated = 1, Alerting = 2, Connected = 3, Hold = 4, Queued = 5, Fail = 6, None = 7 };
};

// The local connection state (CstaState) of a CallControl connection
// state: Initiated 0, Alerting 1, Connected 2, Hold 3, Fail 4; null for
// Null 5 and any other value.
int csta_local_state(int connection_state);

// The compatibility level of the documents, the setting
// csta_legacy_control (default "3"): "1" exactly selects the flat local
// call state of SnapshotDevice and the longer conference answer; as a
// number, below 2 the older conference member list, 3 or more the
// "Transfered" spelling and the transferring device L.
struct csta_legacy {
  str text = str("3");
  bool is_one() const { return text.equals("1", 1, true); }
  int level() const { return text.to_int(0); }
};

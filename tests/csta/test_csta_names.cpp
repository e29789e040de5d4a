// The ECMA-323 name tables, both directions.

#include "csta_fixture.h"
#include "csta/csta_names.h"

namespace {

struct name_case {
  int table;
  int value;
  const char* name;
};

// First names, names the phone writes, and each table's sentinel.
const name_case kNames[] = {
    {CstaEnumTable::LocalConnectionState, 0, "null"},
    {CstaEnumTable::LocalConnectionState, 6, "fail"},
    {CstaEnumTable::LocalConnectionState, 7, "maxLocalConnectionState"},
    {CstaEnumTable::ErrorCategory, 3, "systemResourceAvailibility"},
    {CstaEnumTable::ErrorCategory, 8, "unspecified"},
    {CstaEnumTable::EventCause, 0, "aCDBusy"},
    {CstaEnumTable::EventCause, 14, "busy"},
    {CstaEnumTable::EventCause, 32, "destNotObtainable"},
    {CstaEnumTable::EventCause, 74, "normal"},
    {CstaEnumTable::EventCause, 75, "normalClearing"},
    {CstaEnumTable::EventCause, 113, "unknownOverflow"},
    {CstaEnumTable::EventCause, 114, "maxEventCause"},
    {CstaEnumTable::EventType, 0, "ServiceInitiated"},
    {CstaEnumTable::EventType, 9, "Transferred"},
    {CstaEnumTable::EventType, 11, "MaxEventType"},
    {CstaEnumTable::OperationError, 0, "generic"},
    {CstaEnumTable::OperationError, 4, "invalidParameterValue"},
    {CstaEnumTable::OperationError, 68, "notSameDevice"},
    {CstaEnumTable::OperationError, 70, "invalidCallID"},
    {CstaEnumTable::OperationError, 79, "invalidCallingDeviceID"},
    {CstaEnumTable::OperationError, 86, "parameterNotSupported"},
    {CstaEnumTable::OperationError, 136, "requestIncompatibleWithObject"},
    {CstaEnumTable::OperationError, 152, "serviceNotSupported"},
    {CstaEnumTable::OperationError, 153, "securityViolation"},
    {CstaEnumTable::OperationError, 167, "digitModeOutOfRange"},
    {CstaEnumTable::OperationError, 193, "maxOperationError"},
    {CstaEnumTable::PerformanceError, 2, "MaxPerforrmanceError"},
    {CstaEnumTable::SecurityError, 3, "SecurityInfoViolated"},
    {CstaEnumTable::ServiceType, 0, "RequestSystemStatus"},
    {CstaEnumTable::ServiceType, 11, "GetSwitchingFunctionDevices"},
    {CstaEnumTable::ServiceType, 12, "ServiceUnknown"},
    {CstaEnumTable::StateError, 12, "InvalidConnectionState"},
    {CstaEnumTable::StateError, 28, "MaxStateError"},
    {CstaEnumTable::SubscribeError, 1, "ObjectMonitorLimitExceeded"},
    {CstaEnumTable::SystemError, 1, "ResourceBusy"},
    {CstaEnumTable::SystemError, 21, "NetworkOutOfService"},
    {CstaEnumTable::SystemError, 24, "OverallMonitorLimitExceeded"},
    {CstaEnumTable::SystemError, 31, "MaxSystemError"},
    {CstaEnumTable::SystemStatus, 5, "normal"},
    {CstaEnumTable::SystemStatus, 9, "MaxSystemStatus"},
};

}  // namespace

TEST(csta_names, ValuesAndNamesByTable) {
  log_set_stderr(false);
  for (const name_case& c : kNames) {
    SCOPED_TRACE(c.name);
    str text;
    EXPECT_EQ(EnumStringConverter(c.value, text, c.table), 0);
    EXPECT_EQ(text, c.name);
    const bool sentinel = c.value == csta_enum_sentinel(c.table);
    if (!sentinel) {
      EXPECT_EQ(EnumStringConverter(str(c.name).to_upper(), c.table), c.value);
    }
  }
}

TEST(csta_names, SentinelsUnknownNamesAndBadTables) {
  log_set_stderr(false);
  // The sentinel is never matched; unknown names give it, with a log line.
  log_clear();
  EXPECT_EQ(EnumStringConverter(str("unspecified"), CstaEnumTable::ErrorCategory), 8);
  EXPECT_EQ(EnumStringConverter(str("ServiceUnknown"), CstaEnumTable::ServiceType), 12);
  EXPECT_EQ(EnumStringConverter(str("nonsense"), CstaEnumTable::EventCause), 114);
  EXPECT_TRUE(logged("found unrecognizable keyword 'nonsense' in xml"));
  // A value past the sentinel is named as the sentinel.
  str text;
  EXPECT_EQ(EnumStringConverter(200, text, CstaEnumTable::EventCause), 0);
  EXPECT_EQ(text, "maxEventCause");
  EXPECT_EQ(EnumStringConverter(0, text, 12), -1);
  EXPECT_EQ(text, "unknown");
  EXPECT_EQ(EnumStringConverter(str("null"), -1), -1);
}

TEST(csta_names, TransferredEventSpellingFollowsTheLegacyLevel) {
  EXPECT_EQ(csta_event_name(9, 3), "Transfered");
  EXPECT_EQ(csta_event_name(9, 2), "Transferred");
  EXPECT_EQ(csta_event_name(2, 3), "Delivered");
  // Read back, only the standard spelling is known.
  EXPECT_EQ(EnumStringConverter(str("Transferred"), CstaEnumTable::EventType), 9);
  EXPECT_EQ(EnumStringConverter(str("Transfered"), CstaEnumTable::EventType), 11);
}

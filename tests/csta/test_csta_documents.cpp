// The answer and event documents, element by element, against the
// ECMA-323 names; the layout engine's consumption rules.

#include "csta_fixture.h"
#include "csta/csta_answers.h"
#include "csta/csta_layout.h"

namespace {

CstaConnectionId conn(const char* device, const char* call) { return CstaConnectionId{str(device), str(call)}; }

// Writes the answer out as text and parses it again before flattening, so a row checks the
// document as a reader would get it. The XML declaration and the attributes are lost on the way;
// DefaultNamespaceDeclarationAndFragments checks those.
str answer(int service, const CstaServiceData& result, const char* legacy = "3") {
  return flatten_xml(GenerateServiceAnswer(service, result, csta_legacy{str(legacy)}).ToString(true));
}

// One row of the answer table. The expected lines stand in document order, so a change in the
// order of elements fails a row just as a wrong name does.
struct answer_case {
  const char* what;
  int service;
  CstaServiceData result;
  // Text of the csta_legacy value. In the snapshot rows "3" nests the state in
  // compoundCallState/localConnectionState, while "1" writes it straight into localCallState.
  const char* legacy;
  const char* expected;
};

// What a list means depends on the service. The one device is the monitorCrossRefID "43" for
// service 1 but the serviceCrossRefID for service 11; states supplies the call state of a
// snapshot.
CstaServiceData data(list<CstaConnectionId> connections, list<str> devices = {}, list<int> states = {}) {
  CstaServiceData d;
  d.connections = connections;
  d.devices = devices;
  d.states = states;
  return d;
}

// 5 has a name of its own, "normal". 9 has none and falls back to "Normal", whose capital letter
// tells the two cases apart.
CstaServiceData status(int system_status) {
  CstaServiceData d;
  d.system_status = system_status;
  return d;
}

// A failed result replaces the service's own answer: service 3 with error(2, 12) gives a
// CSTAErrorCode document and no MakeCallResponse.
CstaServiceData error(int category, int value) {
  CstaServiceData d;
  d.fail(category, value);
  return d;
}

}  // namespace

TEST(csta_documents, AnswersByService) {
  // Connections are used up in order. In the conference row L becomes conferenceCall, and the rest
  // are taken in pairs of new and old connection: a with 9|7 and 9, then b with 9|7 and nothing
  // left, which leaves its oldConnection empty. In the error rows the category picks the child
  // element and the value its text, so (0, 70) gives operation=invalidCallID, while (3, -1) and
  // (6, 5) leave the element empty. Service 12 without a failure, and the out-of-range 40, both
  // end in "unspecified".
  const answer_case cases[] = {
      {"status", 0, status(5), "3", "RequestSystemStatusResponse/systemStatus=normal\n"},
      {"no status", 0, status(9), "3", "RequestSystemStatusResponse/systemStatus=Normal\n"},
      {"monitor", 1, data({}, {"43"}), "3",
       "MonitorStartResponse/monitorCrossRefID=43\nMonitorStartResponse/monitorExistingCalls=\n"},
      {"snapshot nested", 2, data({conn("sip:100@pbx", "7")}, {}, {3}), "3",
       "SnapshotDeviceResponse/crossRefIDorSnapshotData/snapshotData/snapshotDeviceResponseInfo/"
       "connectionIdentifier/callID=7\n"
       "SnapshotDeviceResponse/crossRefIDorSnapshotData/snapshotData/snapshotDeviceResponseInfo/"
       "connectionIdentifier/deviceID=sip:100@pbx\n"
       "SnapshotDeviceResponse/crossRefIDorSnapshotData/snapshotData/snapshotDeviceResponseInfo/"
       "localCallState/compoundCallState/localConnectionState=connected\n"},
      {"snapshot flat", 2, data({conn("d", "7")}, {}, {2}), "1",
       "SnapshotDeviceResponse/crossRefIDorSnapshotData/snapshotData/snapshotDeviceResponseInfo/"
       "connectionIdentifier/callID=7\n"
       "SnapshotDeviceResponse/crossRefIDorSnapshotData/snapshotData/snapshotDeviceResponseInfo/"
       "connectionIdentifier/deviceID=d\n"
       "SnapshotDeviceResponse/crossRefIDorSnapshotData/snapshotData/snapshotDeviceResponseInfo/"
       "localCallState=alerting\n"},
      {"snapshot empty", 2, data({}), "3", "SnapshotDeviceResponse/crossRefIDorSnapshotData/snapshotData=\n"},
      {"make call", 3, data({conn("sip:100@pbx", "20")}), "3",
       "MakeCallResponse/callingDevice/callID=20\nMakeCallResponse/callingDevice/deviceID=sip:100@pbx\n"},
      {"answer", 4, data({}), "3", "AnswerCallResponse=\n"},
      {"clear", 5, data({}), "3", "ClearConnectionResponse=\n"},
      {"hold", 6, data({}), "3", "HoldCallResponse=\n"},
      {"retrieve", 7, data({}), "3", "RetrieveCallResponse=\n"},
      {"digits", 10, data({}), "3", "GenerateDigitsResponse=\n"},
      {"conference", 8, data({conn("L", "9|7"), conn("a", "9|7"), conn("a", "9"), conn("b", "9|7")}), "3",
       "ConferenceCallResponse/conferenceCall/callID=9|7\nConferenceCallResponse/conferenceCall/deviceID=L\n"
       "ConferenceCallResponse/connections/connectionListItem/newConnection/callID=9|7\n"
       "ConferenceCallResponse/connections/connectionListItem/newConnection/deviceID=a\n"
       "ConferenceCallResponse/connections/connectionListItem/oldConnection/callID=9\n"
       "ConferenceCallResponse/connections/connectionListItem/oldConnection/deviceID=a\n"
       "ConferenceCallResponse/connections/connectionListItem/newConnection/callID=9|7\n"
       "ConferenceCallResponse/connections/connectionListItem/newConnection/deviceID=b\n"
       "ConferenceCallResponse/connections/connectionListItem/oldConnection=\n"},
      {"transfer", 9, data({conn("sip:300@far", "9")}), "3",
       "TransferCallResponse/transferredCall/callID=9\nTransferCallResponse/transferredCall/deviceID=sip:300@far\n"},
      {"devices", 11, data({}, {"GSFD4711"}), "3",
       "GetSwitchingFunctionDevicesResponse/serviceCrossRefID=GSFD4711\n"},
      {"error", 12, error(0, 70), "3", "CSTAErrorCode/operation=invalidCallID\n"},
      {"failed service", 3, error(2, 12), "3", "CSTAErrorCode/stateIncompatibility=InvalidConnectionState\n"},
      {"category without value", 12, error(3, -1), "3", "CSTAErrorCode/systemResourceAvailibility=\n"},
      {"private data", 12, error(6, 5), "3", "CSTAErrorCode/privateData=\n"},
      {"no error", 12, data({}), "3", "CSTAErrorCode/unspecified=\n"},
      {"out of range", 40, data({}), "3", "CSTAErrorCode/unspecified=\n"},
  };
  for (const answer_case& c : cases) {
    // Names the row in a failure message; a failed EXPECT does not stop the loop, so the other
    // rows still run.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(answer(c.service, c.result, c.legacy), c.expected);
  }
}

TEST(csta_documents, DefaultNamespaceDeclarationAndFragments) {
  // Compares the exact text, because flatten_xml drops the declaration and the xmlns attribute. It
  // also fixes the line break after the declaration and the self-closing form of an empty answer.
  EXPECT_EQ(GenerateServiceAnswer(4, CstaServiceData(), csta_legacy()).ToString(true),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<AnswerCallResponse xmlns=\"http://www.ecma-international.org/standards/ecma-323/csta/ed5\"/>");
  CstaServiceData result = data({}, {"GSFD1"});
  // extra_xml becomes a second top-level element beside the answer, not a child of it. With two
  // elements there is no single root, hence the empty tag name of the returned tree.
  result.extra_xml = "<SwitchingFunctionDevices><lastSegment>true</lastSegment></SwitchingFunctionDevices>";
  const xml_tree fragment = GenerateServiceAnswer(11, result, csta_legacy());
  EXPECT_TRUE(fragment.GetTagName().empty());
  // Flattening shows both elements because flatten_xml walks every top-level item, the answer
  // first and the extra one after it.
  EXPECT_EQ(flatten_xml(fragment.ToString(false)),
            "GetSwitchingFunctionDevicesResponse/serviceCrossRefID=GSFD1\n"
            "SwitchingFunctionDevices/lastSegment=true\n");
  // Texts are escaped on the way in.
  EXPECT_TRUE(GenerateServiceAnswer(3, data({conn("a<b&c", "1")}), csta_legacy())
                  .ToString(false)
                  .contains(str("<deviceID>a&lt;b&amp;c</deviceID>"), true));
}

namespace {

// One row of the event table; the fields are copied one to one into a CstaEventData.
struct event_case {
  int type;
  // Written as localConnectionInfo: 0 null, 1 initiated, 2 alerting, 3 connected, 6 fail, 7 hold.
  int state;
  // Written by name: 14 gives busy and 75 normalClearing, while both 74 and 114 come out as
  // normal.
  int cause;
  // Taken by position, and the event type decides what each place means. For type 2, {"L", "R"}
  // fills alertingDevice and callingDevice, and the two devices left over become notKnown. An
  // empty string holds a place: in type 3 the third entry "" makes calledDevice notKnown and lets
  // "N" reach lastRedirectionDevice.
  list<str> devices;
  // Also taken by position. Types 8 and 9 use the first two as primaryOldCall and
  // secondaryOldCall; what follows fills the list items in pairs of new and old connection.
  list<CstaConnectionId> connections;
  const char* legacy;
  const char* expected;  // after "<root>/monitorCrossRefID=43"
};

}  // namespace

TEST(csta_documents, EventsByType) {
  // The type 9 row passes just the two old calls, so nothing is left for transferredConnections
  // and its connectionListItem stays empty. The type 10 row carries the digits "12#" in the device
  // list and, with legacy "0", expects neither localConnectionInfo nor a cause, although both are
  // set in the event.
  const event_case cases[] = {
      {0, 1, 74, {"L"}, {conn("L", "7")}, "3",
       "ServiceInitiatedEvent/initiatedConnection/callID=7\nServiceInitiatedEvent/initiatedConnection/deviceID=L\n"
       "ServiceInitiatedEvent/initiatingDevice/deviceIdentifier=L\nServiceInitiatedEvent/localConnectionInfo=initiated\n"
       "ServiceInitiatedEvent/cause=normal\n"},
      {1, 3, 74, {"L", "R"}, {conn("L", "7")}, "3",
       "OriginatedEvent/originatedConnection/callID=7\nOriginatedEvent/originatedConnection/deviceID=L\n"
       "OriginatedEvent/callingDevice/deviceIdentifier=L\nOriginatedEvent/calledDevice/deviceIdentifier=R\n"
       "OriginatedEvent/localConnectionInfo=connected\nOriginatedEvent/cause=normal\n"},
      {2, 2, 74, {"L", "R"}, {conn("L", "7")}, "3",
       "DeliveredEvent/connection/callID=7\nDeliveredEvent/connection/deviceID=L\n"
       "DeliveredEvent/alertingDevice/deviceIdentifier=L\nDeliveredEvent/callingDevice/deviceIdentifier=R\n"
       "DeliveredEvent/calledDevice/notKnown=\nDeliveredEvent/lastRedirectionDevice/notKnown=\n"
       "DeliveredEvent/localConnectionInfo=alerting\nDeliveredEvent/cause=normal\n"},
      {3, 3, 114, {"R", "L", "", "N"}, {conn("L", "7")}, "3",
       "EstablishedEvent/establishedConnection/callID=7\nEstablishedEvent/establishedConnection/deviceID=L\n"
       "EstablishedEvent/answeringDevice/deviceIdentifier=R\nEstablishedEvent/callingDevice/deviceIdentifier=L\n"
       "EstablishedEvent/calledDevice/notKnown=\nEstablishedEvent/lastRedirectionDevice/numberDialed=N\n"
       "EstablishedEvent/localConnectionInfo=connected\nEstablishedEvent/cause=normal\n"},
      {4, 6, 14, {"R", "L", "R"}, {conn("L", "7")}, "3",
       "FailedEvent/failedConnection/callID=7\nFailedEvent/failedConnection/deviceID=L\n"
       "FailedEvent/failingDevice/deviceIdentifier=R\nFailedEvent/callingDevice/deviceIdentifier=L\n"
       "FailedEvent/calledDevice/deviceIdentifier=R\nFailedEvent/localConnectionInfo=fail\nFailedEvent/cause=busy\n"},
      {5, 0, 75, {"L"}, {conn("L", "7")}, "3",
       "ConnectionClearedEvent/droppedConnection/callID=7\nConnectionClearedEvent/droppedConnection/deviceID=L\n"
       "ConnectionClearedEvent/releasingDevice/deviceIdentifier=L\nConnectionClearedEvent/localConnectionInfo=null\n"
       "ConnectionClearedEvent/cause=normalClearing\n"},
      {6, 7, 74, {"L"}, {conn("L", "7")}, "3",
       "HeldEvent/heldConnection/callID=7\nHeldEvent/heldConnection/deviceID=L\n"
       "HeldEvent/holdingDevice/deviceIdentifier=L\nHeldEvent/localConnectionInfo=hold\nHeldEvent/cause=normal\n"},
      {7, 3, 74, {"R"}, {conn("R", "7")}, "3",
       "RetrievedEvent/retrievedConnection/callID=7\nRetrievedEvent/retrievedConnection/deviceID=R\n"
       "RetrievedEvent/retrievingDevice/deviceIdentifier=R\nRetrievedEvent/localConnectionInfo=connected\n"
       "RetrievedEvent/cause=normal\n"},
      {8, 3, 74, {"L"}, {conn("L", "9"), conn("L", "7"), conn("a", "7|9"), conn("a", "9")}, "3",
       "ConferencedEvent/primaryOldCall/callID=9\nConferencedEvent/primaryOldCall/deviceID=L\n"
       "ConferencedEvent/secondaryOldCall/callID=7\nConferencedEvent/secondaryOldCall/deviceID=L\n"
       "ConferencedEvent/conferencingDevice/deviceIdentifier=L\n"
       "ConferencedEvent/conferenceConnections/connectionListItem/newConnection/callID=7|9\n"
       "ConferencedEvent/conferenceConnections/connectionListItem/newConnection/deviceID=a\n"
       "ConferencedEvent/conferenceConnections/connectionListItem/oldConnection/callID=9\n"
       "ConferencedEvent/conferenceConnections/connectionListItem/oldConnection/deviceID=a\n"
       "ConferencedEvent/localConnectionInfo=connected\nConferencedEvent/cause=normal\n"},
      {9, 0, 74, {"L", "T"}, {conn("L", "14"), conn("L", "12")}, "3",
       "TransferedEvent/primaryOldCall/callID=14\nTransferedEvent/primaryOldCall/deviceID=L\n"
       "TransferedEvent/secondaryOldCall/callID=12\nTransferedEvent/secondaryOldCall/deviceID=L\n"
       "TransferedEvent/transferringDevice/deviceIdentifier=L\nTransferedEvent/transferredToDevice/deviceIdentifier=T\n"
       "TransferedEvent/transferredConnections/connectionListItem=\nTransferedEvent/localConnectionInfo=null\n"
       "TransferedEvent/cause=normal\n"},
      {10, 3, 74, {"12#"}, {conn("L", "7")}, "0",
       "DigitsGeneratedEvent/connection/callID=7\nDigitsGeneratedEvent/connection/deviceID=L\n"
       "DigitsGeneratedEvent/digitGeneratedList=12#\n"},
  };
  for (const event_case& c : cases) {
    SCOPED_TRACE(c.type);
    // Built anew for each row, so no field carries over from the row before.
    CstaEventData event;
    event.type = c.type;
    event.monitor_cross_ref_id = "43";
    event.state = c.state;
    event.cause = c.cause;
    event.devices = c.devices;
    event.connections = c.connections;
    const str text = GenerateEvent(event, csta_legacy{str(c.legacy)});
    // The root name depends on the type and on the legacy value, here turned from text into a
    // number. Looking it up keeps it out of the rows, but the paths inside a row still spell it
    // out and must agree with it.
    const str root = csta_event_name(c.type, str(c.legacy).to_int(0)) + str("Event");
    EXPECT_EQ(flatten_xml(text), root + str("/monitorCrossRefID=43\n") + str(c.expected));
  }
  // Neither the type of a default event nor -1 has a document: the result is an empty string,
  // without even a declaration, so a caller can test for that before sending.
  CstaEventData nothing;
  EXPECT_EQ(GenerateEvent(nothing, csta_legacy()), "");
  nothing.type = -1;
  EXPECT_EQ(GenerateEvent(nothing, csta_legacy()), "");
}

TEST(csta_documents, LayoutConsumesEachSourceInOrder) {
  using Type = CstaXmlParamType;
  // Makes a parameter with a single element name, so each one lands directly under the root.
  const auto p = [](const char* name, Type type, const char* def = "") {
    return CstaXmlParameter{list<str>{str(name)}, type, str(def)};
  };
  CstaXmlGroup plain;
  // Five parameters compete for two devices and one cause. Text takes the first device, "", and
  // keeps "none"; DeviceId takes "x" and wraps it in deviceIdentifier. The first Cause uses up the
  // cause and the second is left with its own default. Type 9 uses nothing.
  plain.parameters = {p("a", Type::Text, "none"), p("b", Type::DeviceId), p("c", Type::Cause, "first"),
                      p("d", Type::Cause, "second"), p("e", static_cast<Type>(9))};
  const CstaXmlLayout layout{plain};
  const list<str> devices{str(""), str("x")};
  const list<CstaConnectionId> connections;
  CstaXmlValues values(list<int>(), connections, devices);
  // 14 is written as busy, as in the failed event above, and so replaces the default "first".
  values.cause = 14;
  // The caller supplies the root; ApplyLayout adds the elements below it, in the order of the
  // group's parameters.
  xml_tree root(str("r"), str());
  ApplyLayout(layout, values, root);
  // The empty device string is consumed and leaves the default; a cause is
  // written once; an unknown parameter type writes nothing into its element.
  EXPECT_EQ(flatten_xml(root.ToString(false)), "r/a=none\nr/b/deviceIdentifier=x\nr/c/cause=busy\nr/d/cause=second\nr/e=\n");
}

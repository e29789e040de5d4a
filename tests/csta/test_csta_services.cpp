// The CSTA services through the request entry, on the recording host.

#include "csta_fixture.h"

namespace {

// Builds one connection argument. The texts go in without escaping, so callers must pass values
// free of XML markup. For example, ("heldCall", "12") gives a heldCall element that holds only
// callID 12.
str connection_element(const char* name, const char* call, const char* device = nullptr) {
  str out = str("<") + str(name) + str("><callID>") + str(call) + str("</callID>");
  // A null device leaves the deviceID element out altogether, so the service has just the call id
  // to find the connection by.
  if (device != nullptr) out += str("<deviceID>") + str(device) + str("</deviceID>");
  return out + str("</") + str(name) + str(">");
}

}  // namespace

TEST_F(csta_test, MakeCallOptions) {
  // The three slots take the calling device, the number to call and any optional elements. The
  // optional elements are passed as ready XML, and an empty string leaves them out.
  const char* make = "<MakeCall><callingDevice>%S</callingDevice><calledDirectoryNumber>%S</calledDirectoryNumber>"
                     "%S</MakeCall>";
  // A reason is accepted; autoOriginate "prompt" takes the handset.
  EXPECT_EQ(flatten_xml(request(str::format(make, "sip:100@pbx.example.com", "300",
                                            "<autoOriginate>PROMPT</autoOriginate><reason>busy</reason>"))),
            "MakeCallResponse/callingDevice/callID=20\nMakeCallResponse/callingDevice/deviceID=sip:100@pbx.example.com\n");
  // The log has the number first and then the device, the reverse of the request's order. The
  // capitals in PROMPT do not stop the option from being recognised.
  EXPECT_EQ(host.take_log(), "start_call 300 sip:100@pbx.example.com 2\n");
  // The answered call id must also be registered, or later requests could not name the new call.
  // Here id 20 stands for a single connection, 20.
  EXPECT_EQ(connection_numbers_of(csta.connection_ids, str("20")), (list<unsigned>{20}));

  const struct {
    const char* calling;
    const char* number;
    bool refuse;
    const char* answer;
  } failures[] = {
      {"sip:999@pbx.example.com", "300", false, "CSTAErrorCode/operation=invalidCallingDeviceID\n"},
      {"sip:100@pbx.example.com", "", false, "CSTAErrorCode/operation=invalidParameterValue\n"},
      {"", "300", true, "CSTAErrorCode/systemResourceAvailibility=ResourceBusy\n"},
  };
  // The flag is set from the row on each pass, so no row depends on the one before it. The last
  // row also shows that an empty calling device is not rejected as an unknown one: the request
  // gets as far as the host, whose refusal becomes ResourceBusy.
  for (const auto& f : failures) {
    host.refuse_calls = f.refuse;
    EXPECT_EQ(flatten_xml(request(str::format(make, f.calling, f.number, ""))), f.answer);
  }
}

TEST_F(csta_test, AnswerClearHoldRetrieve) {
  host.add(7, kRinging);
  host.add(8, kConnected);
  // The requests below name calls by id, so both calls need registered ids first. Each call's id
  // is simply its number as text.
  connection_id_for(csta.connection_ids, 7, true);
  connection_id_for(csta.connection_ids, 8, true);
  // Id 99 was never registered, so the lookup fails and the answer concerns the id, not the call's
  // state.
  const str unknown = str("<AnswerCall>") + connection_element("callToBeAnswered", "99") + str("</AnswerCall>");
  EXPECT_EQ(flatten_xml(request(unknown)), "CSTAErrorCode/operation=invalidCallID\n");
  // Call 8 is found, but it is connected and not ringing. That gives a state error, which a client
  // can tell apart from the unknown id above.
  const str not_ringing = str("<AnswerCall>") + connection_element("callToBeAnswered", "8") + str("</AnswerCall>");
  EXPECT_EQ(flatten_xml(request(not_ringing)), "CSTAErrorCode/stateIncompatibility=InvalidConnectionState\n");
  const str ringing = str("<AnswerCall>") + connection_element("callToBeAnswered", "7") + str("</AnswerCall>");
  EXPECT_EQ(flatten_xml(request(ringing)), "AnswerCallResponse=\n");
  // Discards what answering call 7 recorded, so that the comparison further down sees only the
  // hold requests.
  host.take_log();

  // The GUI refusing a hold is an error, not a success.
  host.gui_result = 4;
  // The same request is sent twice, with only the host's result changed in between, so the
  // different answers can come from nothing else.
  const str hold = str("<HoldCall>") + connection_element("callToBeHeld", "8", "sip:300@far.example.com") +
                   str("</HoldCall>");
  EXPECT_EQ(flatten_xml(request(hold)), "CSTAErrorCode/operation=requestIncompatibleWithObject\n");
  host.gui_result = 0;
  EXPECT_EQ(flatten_xml(request(hold)), "HoldCallResponse=\n");
  // The call id is valid here, but no party of call 8 has this device. A device that is given must
  // match as well, and a mismatch is answered like an unknown call.
  const str other_device = str("<RetrieveCall>") + connection_element("callToBeRetrieved", "8", "sip:555@x") +
                           str("</RetrieveCall>");
  EXPECT_EQ(flatten_xml(request(other_device)), "CSTAErrorCode/operation=invalidCallID\n");
  // Both holds reached the host, the refused one included, since the refusal is the host's own
  // result. The retrieve left no entry because it failed during the lookup.
  EXPECT_EQ(host.take_log(), "hold 8 0\nhold 8 0\n");

  // Empties the program log, so that the line looked for below can only come from the clear
  // request.
  log_clear();
  const str clear = str("<ClearConnection>") + connection_element("connectionToBeCleared", "8") +
                    str("<reason>busy</reason></ClearConnection>");
  EXPECT_EQ(flatten_xml(request(clear)), "ClearConnectionResponse=\n");
  // A reason does not make the request fail: it is logged as ignored and the call is ended all the
  // same.
  EXPECT_TRUE(logged("ignoring event-cause (14) at in clear connection service"));
  EXPECT_EQ(host.take_log(), "end 8\n");
}

TEST_F(csta_test, TransferAnswersTheTransferredCall) {
  host.add(12, kHolding, true, "sip:301@far.example.com");
  host.add(14, kConnected, true, "sip:302@far.example.com");
  connection_id_for(csta.connection_ids, 12, true);
  connection_id_for(csta.connection_ids, 14, true);
  const str transfer = str("<TransferCall>") + connection_element("heldCall", "12") +
                       connection_element("activeCall", "14") + str("</TransferCall>");
  // The answer carries the active call's id and its far party, not those of the held call: 14 and
  // 302 rather than 12 and 301.
  EXPECT_EQ(flatten_xml(request(transfer)),
            "TransferCallResponse/transferredCall/callID=14\n"
            "TransferCallResponse/transferredCall/deviceID=sip:302@far.example.com\n");
  EXPECT_EQ(host.take_log(), "transfer 12 14\n");
  // The host's result code decides the error. Result 1 becomes a state error here, while result 4
  // in the hold test became requestIncompatibleWithObject.
  host.gui_result = 1;
  EXPECT_EQ(flatten_xml(request(transfer)), "CSTAErrorCode/stateIncompatibility=InvalidConnectionState\n");
  host.take_log();

  // A held call id of two channels: narrowed by its device to none, or to both.
  host.gui_result = 0;
  // Call 15 has the same far party as call 12, so that device alone cannot tell the two apart.
  host.add(15, kHolding, true, "sip:301@far.example.com");
  // Registers one id for both channels. Its text joins the numbers in list order, which is why the
  // requests below use "12|15".
  make_connection_id(csta.connection_ids, list<unsigned>{12, 15});
  // The device matches neither 12 nor 15, so no channel is left and the call counts as unknown.
  const str neither = str("<TransferCall>") + connection_element("heldCall", "12|15", "sip:777@x") +
                      connection_element("activeCall", "14") + str("</TransferCall>");
  EXPECT_EQ(flatten_xml(request(neither)), "CSTAErrorCode/operation=invalidCallID\n");
  // The device matches both channels, so two candidates remain. The service answers with an error
  // and does not pick one of them.
  const str both = str("<TransferCall>") + connection_element("heldCall", "12|15", "sip:301@far.example.com") +
                   connection_element("activeCall", "14") + str("</TransferCall>");
  EXPECT_EQ(flatten_xml(request(both)), "CSTAErrorCode/stateIncompatibility=InvalidConnectionState\n");
  // Neither ambiguous request may reach the host, as a transfer of the wrong channel could not be
  // taken back by the error answer.
  EXPECT_EQ(host.take_log(), "");
}

TEST_F(csta_test, ConferenceJoinsHeldAndActive) {
  host.add(7, kHolding, true, "sip:301@far.example.com");
  host.add(9, kConnected, true, "sip:302@far.example.com");
  connection_id_for(csta.connection_ids, 7, true);
  connection_id_for(csta.connection_ids, 9, true);
  const str conference = str("<ConferenceCall>") + connection_element("heldCall", "7") +
                         connection_element("activeCall", "9") + str("</ConferenceCall>");
  // Path shared by the list lines below. The flattened text has one line for each leaf, so the
  // three list items appear one after another without an index.
  const str pre = "ConferenceCallResponse/connections/connectionListItem/";
  // The items are the own device, then the active call's far party, then the held call's. Each has
  // the joined id as its new connection, while the old id shows where the party came from: 9 for
  // the first two and 7 for the last.
  EXPECT_EQ(flatten_xml(request(conference)),
            str("ConferenceCallResponse/conferenceCall/callID=9|7\n"
                "ConferenceCallResponse/conferenceCall/deviceID=sip:100@pbx.example.com\n") +
                pre + "newConnection/callID=9|7\n" + pre + "newConnection/deviceID=sip:100@pbx.example.com\n" + pre +
                "oldConnection/callID=9\n" + pre + "oldConnection/deviceID=sip:100@pbx.example.com\n" + pre +
                "newConnection/callID=9|7\n" + pre + "newConnection/deviceID=sip:302@far.example.com\n" + pre +
                "oldConnection/callID=9\n" + pre + "oldConnection/deviceID=sip:302@far.example.com\n" + pre +
                "newConnection/callID=9|7\n" + pre + "newConnection/deviceID=sip:301@far.example.com\n" + pre +
                "oldConnection/callID=7\n" + pre + "oldConnection/deviceID=sip:301@far.example.com\n");
  EXPECT_EQ(host.take_log(), "conference 9,7\n");
  // The joined id is registered too and leads back to both channels, active one first, so a later
  // request can address the conference by it.
  EXPECT_EQ(connection_numbers_of(csta.connection_ids, str("9|7")), (list<unsigned>{9, 7}));
}

TEST_F(csta_test, GenerateDigitsModes) {
  host.add(7, kConnected);
  connection_id_for(csta.connection_ids, 7, true);
  // The slot takes the optional digitMode element, so the three requests differ in nothing else.
  const char* digits = "<GenerateDigits><connectionToSendDigits><callID>7</callID></connectionToSendDigits>"
                       "<charactersToSend>12#</charactersToSend>%S</GenerateDigits>";
  EXPECT_EQ(flatten_xml(request(str::format(digits, "<digitMode>rotary</digitMode>"))),
            "CSTAErrorCode/operation=digitModeOutOfRange\n");
  // An unsupported mode is refused before any digit is sent.
  EXPECT_EQ(host.take_log(), "");
  EXPECT_EQ(flatten_xml(request(str::format(digits, "<digitMode>dtmf</digitMode>"))), "GenerateDigitsResponse=\n");
  // Without a digitMode the digits go out just as with dtmf, as the two equal log entries show.
  EXPECT_EQ(flatten_xml(request(str::format(digits, ""))), "GenerateDigitsResponse=\n");
  EXPECT_EQ(host.take_log(), "dtmf 12#\ndtmf 12#\n");
}

TEST_F(csta_test, SnapshotAndSystemStatus) {
  EXPECT_EQ(flatten_xml(request(str("<RequestSystemStatus/>"))), "RequestSystemStatusResponse/systemStatus=normal\n");
  const str snapshot = "<SnapshotDevice><snapshotObject>sip:100@pbx.example.com</snapshotObject></SnapshotDevice>";
  // A known device without calls is not an error: the answer still has its snapshotData element,
  // only empty.
  EXPECT_EQ(flatten_xml(request(snapshot)), "SnapshotDeviceResponse/crossRefIDorSnapshotData/snapshotData=\n");

  // Two connected calls without ids become one call; a ringing one is alerting.
  host.add(7, kConnected);
  host.add(8, kOnHold);
  host.add(9, kRinging);
  const str info = "SnapshotDeviceResponse/crossRefIDorSnapshotData/snapshotData/snapshotDeviceResponseInfo/";
  const str state = "localCallState/compoundCallState/localConnectionState=";
  const str device = "connectionIdentifier/deviceID=sip:100@pbx.example.com\n";
  // Calls 7 and 8 share the entry "8|7", which is reported as connected although 8 is on hold. The
  // ringing call 9 keeps an entry of its own.
  EXPECT_EQ(flatten_xml(request(snapshot)), info + "connectionIdentifier/callID=8|7\n" + info + device + info +
                                                state + "connected\n" + info + "connectionIdentifier/callID=9\n" +
                                                info + device + info + state + "alerting\n");
  // With this setting the state stands directly inside localCallState, without the
  // compoundCallState and localConnectionState levels expected above.
  store.set_value(sid::csta_legacy_control, str("1"), true);
  EXPECT_TRUE(request(snapshot).contains(str("<localCallState>alerting</localCallState>"), true));
}

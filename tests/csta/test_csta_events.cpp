// CSTA events from call changes, as the event monitor announces them, to
// the monitors of the call's device.

#include "csta_fixture.h"

namespace {

class csta_events_test : public csta_test {
 protected:
  // The events sent since the last look: "monitor:Root" each, in order.
  str sent() {
    str out;
    for (const str& text : sink.sent) {
      const xml_tree doc(text.substr(text.find(str(": "), true) + 2), true);
      out += doc.GetChild(str("monitorCrossRefID")).GetText() + str(":") + doc.GetTagName() + str(" ");
    }
    return out.trim();
  }
  // The flattened documents since the last look, and forgets them.
  str documents() {
    str out;
    for (const str& text : sink.sent) out += flatten_xml(text.substr(text.find(str(": "), true) + 2));
    sink.sent.clear();
    return out;
  }
  void action(int value, const char* argument) { events.Notify(EventMonitor::CallAction, value, str(argument)); }
};

const char kL[] = "sip:100@pbx.example.com";
const char kR[] = "sip:300@far.example.com";

str line(const char* path, const char* value) { return str(path) + str("=") + str(value) + str("\n"); }

}  // namespace

TEST_F(csta_events_test, IncomingCallAnsweredAndHungUp) {
  const str m = start_monitor();
  host.add(7, kOffered);
  set_state(7, kRinging);
  set_state(7, kRinging);  // the same state again reports nothing
  set_state(7, kConnected);
  host.channel(7)->end_reason = 3;
  set_state(7, kClosed);
  EXPECT_EQ(sent(), m + ":DeliveredEvent " + m + ":EstablishedEvent " + m + ":ConnectionClearedEvent " + m +
                        ":ConnectionClearedEvent");
  const str docs = documents();
  EXPECT_TRUE(docs.contains(line("DeliveredEvent/alertingDevice/deviceIdentifier", kL) +
                                line("DeliveredEvent/callingDevice/deviceIdentifier", kR) +
                                line("DeliveredEvent/calledDevice/deviceIdentifier", kL),
                            true));
  EXPECT_TRUE(docs.contains(line("DeliveredEvent/localConnectionInfo", "alerting"), true));
  EXPECT_TRUE(docs.contains(line("EstablishedEvent/answeringDevice/deviceIdentifier", kL), true));
  // Released by this phone, then by the far end.
  const int by_local = docs.find(line("ConnectionClearedEvent/releasingDevice/deviceIdentifier", kL), true);
  const int by_remote = docs.find(line("ConnectionClearedEvent/releasingDevice/deviceIdentifier", kR), true);
  ASSERT_GE(by_local, 0);
  EXPECT_GT(by_remote, 0);
  EXPECT_EQ(csta.event_reporting().details_count(), 0);
  EXPECT_TRUE(csta.connection_ids.empty());
}

TEST_F(csta_events_test, OutgoingCallThatFailsBusy) {
  const str m = start_monitor();
  host.add(7, kOffhook, false);
  set_state(7, kCalling);
  host.channel(7)->end_reason = 0;
  set_state(7, kClosed);
  EXPECT_EQ(sent(), m + ":OriginatedEvent " + m + ":FailedEvent " + m + ":ConnectionClearedEvent " + m +
                        ":ConnectionClearedEvent");
  const str docs = documents();
  EXPECT_TRUE(docs.contains(line("OriginatedEvent/callingDevice/deviceIdentifier", kL) +
                                line("OriginatedEvent/calledDevice/deviceIdentifier", kR),
                            true));
  EXPECT_TRUE(docs.contains(line("FailedEvent/failedConnection/callID", "7"), true));
  EXPECT_TRUE(docs.contains(line("FailedEvent/cause", "busy"), true));
  // Nothing of the call is kept.
  EXPECT_TRUE(csta.connection_ids.empty());
  EXPECT_EQ(csta.event_reporting().details_count(), 0);
}

TEST_F(csta_events_test, HoldsAndRetrieves) {
  const str m = start_monitor();
  host.add(7, kConnected);
  set_state(7, kConnected);
  documents();
  // Held here: holding device L; retrieved: Retrieved and no Established.
  set_state(7, kHolding);
  action(EventMonitor::HeldLocally, "7");
  set_state(7, kConnected);
  action(EventMonitor::RetrievedLocally, "7");
  EXPECT_EQ(sent(), m + ":HeldEvent " + m + ":RetrievedEvent");
  str docs = documents();
  EXPECT_TRUE(docs.contains(line("HeldEvent/holdingDevice/deviceIdentifier", kL) +
                                line("HeldEvent/localConnectionInfo", "hold"),
                            true));
  // Held by the far end, announced twice: two Held events by R.
  host.channel(7)->call_state = kOnHold;
  action(EventMonitor::HeldByRemote, "7");
  action(EventMonitor::HeldByRemote, "7");
  EXPECT_EQ(sent(), m + ":HeldEvent " + m + ":HeldEvent");
  docs = documents();
  EXPECT_TRUE(docs.contains(line("HeldEvent/holdingDevice/deviceIdentifier", kR), true));
  EXPECT_FALSE(docs.contains(line("HeldEvent/holdingDevice/deviceIdentifier", kL), true));
}

TEST_F(csta_events_test, RetrieveBesideAnotherCallIsAConference) {
  const str m = start_monitor();
  host.add(7, kConnected, true, "sip:301@far.example.com");
  host.add(9, kHolding, true, "sip:302@far.example.com");
  set_state(7, kConnected);
  set_state(9, kHolding);
  documents();
  set_state(9, kConnected);
  action(EventMonitor::RetrievedLocally, "9");
  EXPECT_EQ(sent(), m + ":ConferencedEvent " + m + ":RetrievedEvent");
  const str docs = documents();
  EXPECT_TRUE(docs.contains(line("ConferencedEvent/primaryOldCall/callID", "7") +
                                line("ConferencedEvent/primaryOldCall/deviceID", kL) +
                                line("ConferencedEvent/secondaryOldCall/callID", "9"),
                            true));
  EXPECT_TRUE(docs.contains(line("ConferencedEvent/conferenceConnections/connectionListItem/newConnection/callID",
                                 "7|9"),
                            true));
  EXPECT_TRUE(docs.contains(line("RetrievedEvent/retrievedConnection/callID", "7|9"), true));
  EXPECT_EQ(connection_numbers_of(csta.connection_ids, str("7|9")), (list<unsigned>{7, 9}));
}

TEST_F(csta_events_test, AttendedTransfer) {
  const str m = start_monitor();
  host.add(12, kConnected, true, "sip:301@far.example.com");
  host.add(14, kConnected, true, "sip:302@far.example.com");
  set_state(12, kConnected);
  set_state(14, kConnected);
  documents();
  action(EventMonitor::TransferStarted, "12 14");
  set_state(12, kClosed);
  EXPECT_EQ(sent(), "");
  set_state(14, kClosed);
  EXPECT_EQ(sent(), m + ":TransferedEvent");
  const str docs = documents();
  EXPECT_TRUE(docs.contains(line("TransferedEvent/primaryOldCall/callID", "14"), true));
  EXPECT_TRUE(docs.contains(line("TransferedEvent/secondaryOldCall/callID", "12"), true));
  EXPECT_TRUE(docs.contains(line("TransferedEvent/transferredToDevice/deviceIdentifier", "sip:301@far.example.com"),
                            true));
  EXPECT_EQ(csta.event_reporting().details_count(), 0);
  EXPECT_TRUE(csta.connection_ids.empty());

  // A transfer that completes after one call closed keeps nothing of it.
  host.add(16, kConnected);
  host.add(18, kConnected);
  set_state(16, kConnected);
  set_state(18, kConnected);
  action(EventMonitor::TransferStarted, "16 18");
  set_state(16, kClosed);
  action(EventMonitor::TransferCompleted, "16");
  EXPECT_EQ(csta.event_reporting().details(str("16")), nullptr);
  ASSERT_NE(csta.event_reporting().details(str("18")), nullptr);
  EXPECT_TRUE(csta.event_reporting().details(str("18"))->transfer_partner.empty());
}

TEST_F(csta_events_test, UnmonitoredCallsAreRememberedUntilTheyClose) {
  host.add(7, kOffered);
  set_state(7, kRinging);
  EXPECT_NE(csta.event_reporting().details(str("7")), nullptr);
  const str m = start_monitor();
  set_state(7, kConnected);
  EXPECT_EQ(sent(), m + ":EstablishedEvent");
  events.Notify(EventMonitor::DialogStateChanged, 5, str("7"));  // the monitor's dialog ends
  sink.sent.clear();
  set_state(7, kClosed);
  EXPECT_TRUE(sink.sent.empty());
  EXPECT_EQ(csta.event_reporting().details_count(), 0);
  EXPECT_TRUE(csta.connection_ids.empty());
}

// Calls that changed while nothing monitored: once a monitor starts, their
// memory holds their devices, and a transfer between them reports them.
// At the phone's usual log level, as the debug level takes the full path.
TEST_F(csta_events_test, CallsSeenBeforeTheFirstMonitorKeepTheirDevices) {
  struct quiet_log {
    int was = log_get_level();
    quiet_log() { log_set_level(3); }
    ~quiet_log() { log_set_level(was); }
  } quiet;
  host.add(12, kConnected, true, "sip:301@far.example.com");
  host.add(14, kConnected, true, "sip:302@far.example.com");
  set_state(12, kConnected);
  set_state(14, kConnected);
  const str m = start_monitor();
  const auto* kept = csta.event_reporting().details(str("12"));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->device, kL);
  EXPECT_EQ(kept->remote_device, "sip:301@far.example.com");
  action(EventMonitor::TransferStarted, "12 14");
  set_state(12, kClosed);
  set_state(14, kClosed);
  EXPECT_EQ(sent(), m + ":TransferedEvent");
  const str docs = documents();
  EXPECT_TRUE(docs.contains(line("TransferedEvent/secondaryOldCall/deviceID", kL), true)) << docs.c_str();
  EXPECT_TRUE(docs.contains(line("TransferedEvent/transferredToDevice/deviceIdentifier", "sip:301@far.example.com"),
                            true))
      << docs.c_str();
  EXPECT_EQ(csta.event_reporting().details_count(), 0);
}

TEST_F(csta_events_test, EveryMonitorOfTheDeviceInKeyOrder) {
  str a = start_monitor("7");
  str b = start_monitor("8");
  if (str::less_nocase(b, a)) std::swap(a, b);  // key order: "100" comes before "99"
  host.add(7, kOffhook);
  set_state(7, kOffhook);
  events.Notify(EventMonitor::NumberEntryStarted, 0, str());
  action(EventMonitor::DigitSent, "7 5");
  EXPECT_EQ(sent(), a + ":ServiceInitiatedEvent " + b + ":ServiceInitiatedEvent " + a + ":DigitsGeneratedEvent " + b +
                        ":DigitsGeneratedEvent");
  EXPECT_TRUE(documents().contains(line("DigitsGeneratedEvent/digitGeneratedList", "5"), true));
  // Calls of another identity reach none of them.
  host.add(8, kRinging, true, "sip:300@far.example.com", 2);
  set_state(8, kRinging);
  EXPECT_EQ(sent(), "");
}

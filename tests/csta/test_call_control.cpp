// CallControl against the recording host: connection states, call lists by
// device, and the result codes of each operation.

#include "csta_fixture.h"

namespace {

// googletest builds a new fixture for each test, so every test starts with no channels, an empty
// log and next_id at 20.
class call_control_test : public ::testing::Test {
 protected:
  // Must stay above control, which is bound to it while the members are built in order of
  // declaration.
  fake_call_host host;
  CallControl control{host};
};

}  // namespace

TEST_F(call_control_test, ConnectionStatesOfEachCallState) {
  // far_end_holds goes into the channel's on_hold flag and decides the remote side of a kHolding
  // call: false gives Connected, true gives Hold. In kOnHold the local side stays Connected and
  // the remote side is on Hold. 42 matches none of the states listed and must give Null on both
  // sides.
  const struct {
    int call_state;
    bool far_end_holds;
    int local;
    int remote;
  } cases[] = {
      {kConnected, false, CallControl::Connected, CallControl::Connected},
      {kHolding, false, CallControl::Hold, CallControl::Connected},
      {kHolding, true, CallControl::Hold, CallControl::Hold},
      {kOnHold, true, CallControl::Connected, CallControl::Hold},
      {kOffered, false, CallControl::Initiated, CallControl::Connected},
      {kRinging, false, CallControl::Alerting, CallControl::Connected},
      {kClosed, false, CallControl::Null, CallControl::Null},
      {kOffhook, false, CallControl::Initiated, CallControl::Null},
      {kCalling, false, CallControl::Connected, CallControl::Null},
      {kRingback, false, CallControl::Connected, CallControl::Alerting},
      {kAutoRedial, false, CallControl::Initiated, CallControl::Null},
      {42, false, CallControl::Null, CallControl::Null},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call_state);
    call_channel call;
    call.call_state = c.call_state;
    call.on_hold = c.far_end_holds;
    EXPECT_EQ(CallControl::connection_state(call), c.local);
    EXPECT_EQ(CallControl::remote_connection_state(call), c.remote);
  }
}

TEST_F(call_control_test, CallsAndDevices) {
  // Calls 1 to 3 belong to identity 1 and call 4 to identity 2; calls 1 and 3 keep the default far
  // end, 300.
  host.add(1, kRinging);
  host.add(2, kConnected, false, "sip:400@far.example.com");
  host.add(3, kOnHold);
  host.add(4, kConnected, true, "sip:500@far.example.com", 2);

  CallControl::CallInfo info;
  // call_id is the input of get_call_info, which fills in the other fields from the matching
  // channel.
  info.call_id = 2;
  ASSERT_EQ(control.get_call_info(info, false), CallControl::Ok);
  EXPECT_EQ(info.device, "sip:100@pbx.example.com");
  EXPECT_EQ(info.remote_device, "sip:400@far.example.com");
  EXPECT_FALSE(info.incoming);
  info.call_id = 9;
  EXPECT_EQ(control.get_call_info(info, false), CallControl::NoSuchCall);

  // Connected and on-hold calls first, in reverse order; identity 2's call
  // is not identity 1's.
  list<unsigned> ids;
  control.calls_of_device(str("<sip:100@pbx.example.com;user=phone>"), ids);
  EXPECT_EQ(ids, (list<unsigned>{3, 2, 1}));
  list<unsigned> none;
  control.calls_of_device(str("sip:999@pbx.example.com"), none);
  EXPECT_TRUE(none.empty());

  // An empty device filters nothing, so even the unknown id 9 stays. A far-end address keeps just
  // the calls with that party: 400 leaves call 2 and drops 9.
  list<unsigned> kept{1, 2, 9};
  control.keep_calls_of_device(str(), kept);
  EXPECT_EQ(kept, (list<unsigned>{1, 2, 9}));
  control.keep_calls_of_device(str("sip:400@far.example.com"), kept);
  EXPECT_EQ(kept, (list<unsigned>{2}));
  kept = {1, 2, 3};
  control.keep_calls_of_device(str("100@pbx.example.com"), kept);  // the local device matches all
  EXPECT_EQ(kept, (list<unsigned>{1, 2, 3}));

  // The filter goes by the local connection state. Call 2 is Connected, and so is call 3, since
  // being held by the far end leaves the local side Connected; call 1 is Alerting and 9 does not
  // exist. With 5 in both places nothing is dropped, not even 9.
  list<unsigned> states{1, 2, 3, 9};
  control.keep_calls_in_states(CallControl::Connected, 5, states);
  EXPECT_EQ(states, (list<unsigned>{2, 3}));
  states = {1, 9};
  control.keep_calls_in_states(5, 5, states);
  EXPECT_EQ(states, (list<unsigned>{1, 9}));
}

TEST_F(call_control_test, MakeAndAnswerCalls) {
  int id = -1;
  // The device is checked before the number: this call lacks a number too, yet gives
  // UnknownDevice. Both refusals come before the host is asked, so its log stays empty.
  EXPECT_EQ(control.make_call(str("sip:999@pbx.example.com"), str(), false, id), CallControl::UnknownDevice);
  EXPECT_EQ(control.make_call(str("sip:100@pbx.example.com"), str(), false, id), CallControl::EmptyNumber);
  EXPECT_EQ(host.take_log(), "");
  // The bool selects the audio mode passed on, 2 for true and 3 for false. The empty device shows
  // in the log as two spaces in a row.
  ASSERT_EQ(control.make_call(str(), str("300"), true, id), CallControl::Ok);
  EXPECT_EQ(id, 20);
  EXPECT_EQ(host.take_log(), "start_call 300  2\n");
  host.refuse_calls = true;
  // One start_call in the log: with no talking call to put on hold, the refusal is not tried
  // again.
  EXPECT_EQ(control.make_call(str("sip:100@pbx.example.com"), str("300"), false, id), CallControl::NoChannel);
  EXPECT_EQ(host.take_log(), "start_call 300 sip:100@pbx.example.com 3\n");
  host.refuse_calls = false;

  // During a talking call the GUI holds it first: the call is made after
  // the hold, never a failure after the hold.
  host.add(1, kConnected);
  // The first start_call holds call 1 and returns -1; the second finds no talking call and adds
  // channel 21.
  ASSERT_EQ(control.make_call(str(), str("400"), false, id), CallControl::Ok);
  EXPECT_EQ(host.take_log(), "start_call 400  3\nheld 1\nstart_call 400  3\n");
  EXPECT_EQ(host.channel(1)->call_state, kHolding);
  EXPECT_EQ(host.channel(id)->call_state, kCalling);
  // The held call 1 has to go before id 1 is added again, because the host's lookups return the
  // first channel with a matching id.
  host.channels.clear();

  host.add(1, kConnected);
  host.add(2, kRinging);
  EXPECT_EQ(control.answer_call(1), CallControl::WrongState);
  EXPECT_EQ(control.answer_call(9), CallControl::NoSuchCall);
  EXPECT_EQ(control.answer_call(2), CallControl::Ok);
  EXPECT_EQ(host.channel(2)->call_state, kConnected);
}

TEST_F(call_control_test, ChangingCallsAndTheirResults) {
  host.add(1, kConnected);
  host.add(2, kHolding);
  // One unknown id refuses the whole list before the host is called, so call 1 is not ended
  // either.
  EXPECT_EQ(control.clear_connections(list<unsigned>{1, 9}), CallControl::NoSuchCall);
  EXPECT_EQ(host.take_log(), "");  // nothing ended
  // Calls are ended in list order. The fake end_call leaves the channels in place, so calls 1 and
  // 2 still exist for the steps below.
  EXPECT_EQ(control.clear_connections(list<unsigned>{1, 2}), CallControl::Ok);
  EXPECT_EQ(host.take_log(), "end 1\nend 2\n");

  EXPECT_EQ(control.transfer_calls(1, 9), CallControl::NoSuchCall);
  EXPECT_EQ(host.take_log(), "");
  // Host results 1 and 3 both become WrongState; 2 becomes NoSuchCall, and so does 9, which lies
  // outside 0 to 4.
  const struct {
    int gui;
    CallControl::Result result;
  } translations[] = {{0, CallControl::Ok},         {1, CallControl::WrongState}, {2, CallControl::NoSuchCall},
                      {3, CallControl::WrongState}, {4, CallControl::Refused},    {9, CallControl::NoSuchCall}};
  // The fake operations change no call state, so calls 1 and 2 serve for every row.
  for (const auto& t : translations) {
    host.gui_result = t.gui;
    EXPECT_EQ(control.hold_call(list<unsigned>{1}, 0), t.result);
    EXPECT_EQ(control.retrieve_call(list<unsigned>{2}), t.result);
    EXPECT_EQ(control.conference_calls(list<unsigned>{1, 2}), t.result);
    EXPECT_EQ(control.transfer_calls(2, 1), t.result);
  }

  // Digits need every listed call connected and no other.
  host.gui_result = 0;
  // Throws away the lines logged by the loop, so that the last comparison sees just the digits.
  host.take_log();
  host.add(3, kConnected);
  EXPECT_EQ(control.send_digits(str("12"), list<unsigned>{1}), CallControl::WrongState);
  host.channel(3)->call_state = kHolding;
  EXPECT_EQ(control.send_digits(str("12"), list<unsigned>{1}), CallControl::Ok);
  // An empty list is accepted although call 1 is connected.
  EXPECT_EQ(control.send_digits(str("#"), list<unsigned>()), CallControl::Ok);
  EXPECT_EQ(host.take_log(), "dtmf 12\ndtmf #\n");
}

TEST_F(call_control_test, TheIdentityDevices) {
  IdentityDevices devices(host);
  host.active[3] = true;  // active but without an address
  // Identity 3 is left out here for want of an address, while registered_device_list keeps it as
  // an empty string.
  EXPECT_EQ(devices.identity_device_list(), (list<str>{"100@pbx.example.com", "200@pbx.example.com"}));
  EXPECT_EQ(devices.registered_device_list(), (list<str>{"100@pbx.example.com", "200@pbx.example.com", ""}));
  // The host's normalize_uri removes brackets and parameters but keeps letter case, so PBX and pbx
  // have to match in the comparison itself.
  EXPECT_TRUE(devices.same_device_address(str("<sip:100@pbx.example.com;user=phone>"), str("100@PBX.example.com")));
  // The lists follow the host's present state: the same devices object, asked again, now gives
  // nothing.
  host.active[1] = host.active[2] = host.active[3] = false;
  EXPECT_TRUE(devices.identity_device_list().empty());
}

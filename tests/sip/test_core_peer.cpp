// An incoming call from a real sipp UAC on 127.0.0.1 through the stack's
// own UDP port: the INVITE with an offer gets 100 and, once the GUI rings,
// 180; a retransmitted INVITE is answered from memory.

#include <functional>
#include <set>

#include "Common/eventloop/eventloop.h"
#include "core/clock.h"
#include "peer_stack_fixture.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "sip_peers.h"
#include "support/recorded_call_events.h"

namespace {

// Runs the stack against a sipp child process, once as the called phone and once as the caller.
// Two XML scenarios script the far end; a test writes one of them to a file, starts sipp on it and
// lets spin() alternate the event loop with the GUI's ringing step until sipp exits or the time is
// up. Sipp's statistics and message log are then compared with the stack's connection state, and
// the first test also passes the stack's own trace through text2pcap and tshark.
const char kCaller[] = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="caller">
  <send retrans="500"><![CDATA[
INVITE sip:100@127.0.0.1:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch];rport
From: "sipp" <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:100@127.0.0.1:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:sipp@[local_ip]:[local_port]>
Max-Forwards: 70
Supported: timer
Session-Expires: 1800
Content-Type: application/sdp
Content-Length: [len]

v=0
o=user1 53655765 2353687637 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0 8
a=rtpmap:0 PCMU/8000
a=rtpmap:8 PCMA/8000
]]></send>
  <recv response="100" optional="true" />
  <recv response="180" />
  <pause milliseconds="200" />
</scenario>
)";

// The packets as text2pcap reads them: each one hex-dumped from offset 0.
std::string hex_dump(const std::vector<std::string>& packets) {
  std::string out;
  char buf[32];
  for (const std::string& p : packets) {
    // The offset starts again at 000000 for each packet, which is how text2pcap sees that a new
    // one begins. A packet of 20 bytes gives a row 000000 with 16 bytes and a row 000010 with 4.
    for (size_t i = 0; i < p.size(); i += 16) {
      snprintf(buf, sizeof buf, "%06zx", i);
      out += buf;
      for (size_t j = i; j < i + 16 && j < p.size(); ++j) {
        // Without the cast a signed char of 0xe9 would be promoted to a negative int and print as
        // ffffffe9 instead of e9.
        snprintf(buf, sizeof buf, " %02x", static_cast<unsigned char>(p[j]));
        out += buf;
      }
      out += "\n";
    }
  }
  return out;
}

// The 180 and the 200 follow each other at once and carry the same To tag, so both belong to one
// dialog. The scenario can only complete once an ACK has arrived, which makes sipp's success count
// the proof of it.
const char kCallee[] = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="callee">
  <recv request="INVITE" />
  <send><![CDATA[
SIP/2.0 180 Ringing
[last_Via:]
[last_From:]
[last_To:];tag=[pid]callee
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:200@[local_ip]:[local_port]>
Content-Length: 0
]]></send>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]callee
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:200@[local_ip]:[local_port]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=user1 53655765 2353687637 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
a=rtpmap:0 PCMU/8000
]]></send>
  <recv request="ACK" />
  <pause milliseconds="200" />
</scenario>
)";

class CorePeer : public PeerStackTest {
 protected:
  // Runs the loop until done; the GUI's part: a call offered to the user
  // rings.
  bool spin(const std::function<bool()>& done, int ms = 8000) {
    int64_t end = clock_now_ms() + ms;
    // The condition is asked before the deadline, so one that became true in the last pass still
    // counts even if the time has run out.
    while (!done()) {
      if (clock_now_ms() > end) return false;
      EventLoop::pass(10);
      for (connection& leg : stack->connections.legs)
        if (rung.find(leg.id) == rung.end() && gui_events.calls.count() > 0) {
          // The id is noted so that each leg rings once, however many passes follow.
          rung.insert(leg.id);
          leg.set_call_id(leg.call_id, true);
        }
    }
    return true;
  }

  // Kept in the fixture and not in spin(), so a leg rung during one spin() is not rung again by
  // the next one in the same test.
  std::set<int> rung;
};

TEST_F(CorePeer, SippCallerGetsTryingAndRinging) {
  if (system("command -v sipp > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sipp";
  peer_process sipp;
  sipp.write("scenario.xml", kCaller);
  int port = spare_udp_port();
  // With -m 1 sipp exits after a single call, which is what the wait below looks for. That wait
  // ends after 12 s, before sipp's own timeout of 15 s.
  ASSERT_TRUE(sipp.start({"sipp", "127.0.0.1:" + std::to_string(sip_port), "-sf", sipp.file("scenario.xml"), "-i",
                          "127.0.0.1", "-p", std::to_string(port), "-m", "1", "-nostdin", "-trace_msg",
                          "-message_file", sipp.file("messages.log"), "-timeout", "15s"}));
  ASSERT_TRUE(spin([&] { return sipp.wait_exit(10); }, 12000)) << sipp.read("stdout");
  std::string seen = sipp.read("messages.log");
  // The scenario marks the 100 as optional, so sipp would succeed without it; only the message log
  // shows that it came.
  EXPECT_NE(seen.find("SIP/2.0 100 Trying"), std::string::npos) << seen;
  EXPECT_NE(seen.find("SIP/2.0 180 Ringing"), std::string::npos) << seen;
  EXPECT_EQ(sipp_total(sipp.read("stdout"), "Successful call"), 1) << sipp.read("messages.log");
  // The scenario stops after the 180 without a CANCEL, so the leg is still there to be examined.
  ASSERT_EQ(stack->connections.legs.count(), 1);
  EXPECT_EQ(S(stack->connections.legs.front().call_id), "-1");
  EXPECT_EQ(S(stack->connections.legs.front().session_expires_text), "1800;refresher=uac");

  // Every message the phone sent reads in tshark without a malformed field.
  if (system("command -v tshark > /dev/null 2>&1 && command -v text2pcap > /dev/null 2>&1") != 0) return;
  std::vector<std::string> sent;
  for (int i = 0; i < stack->trace.count; ++i)
    if (stack->trace.entries[i].direction == 0) sent.push_back(S(stack->trace.entries[i].packet));
  // At least the 100 and the 180.
  ASSERT_GE(sent.size(), 2u);
  sipp.write("sent.txt", hex_dump(sent));
  // The trace holds bare SIP text; -u puts dummy UDP headers before it, with the phone's port as
  // source and sipp's as destination.
  std::string convert = "text2pcap -q -u " + std::to_string(sip_port) + "," + std::to_string(port) + " '" +
                        sipp.file("sent.txt") + "' '" + sipp.file("sent.pcap") + "'";
  ASSERT_EQ(system(convert.c_str()), 0);
  std::string read = "tshark -n -r '" + sipp.file("sent.pcap") + "' -d udp.port==" + std::to_string(sip_port) +
                     ",sip -T fields -e sip.Status-Line -e _ws.malformed > '" + sipp.file("tshark.txt") + "' 2>&1";
  ASSERT_EQ(system(read.c_str()), 0);
  std::string fields = sipp.read("tshark.txt");
  // The phone only answers in this test, so each packet it sent must yield one status line.
  EXPECT_EQ(count_of(fields, "SIP/2.0 "), static_cast<int>(sent.size())) << fields;
  // Leaving out the first letter matches both "Malformed" and "malformed".
  EXPECT_EQ(fields.find("alformed"), std::string::npos) << fields;
}

TEST_F(CorePeer, CallToASippCalleeIsAcknowledged) {
  if (system("command -v sipp > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sipp";
  peer_process sipp;
  sipp.write("scenario.xml", kCallee);
  int port = spare_udp_port();
  ASSERT_TRUE(sipp.start({"sipp", "-sf", sipp.file("scenario.xml"), "-i", "127.0.0.1", "-p", std::to_string(port),
                          "-m", "1", "-nostdin", "-trace_msg", "-message_file", sipp.file("messages.log"),
                          "-timeout", "15s"}));
  // An INVITE sent before sipp has bound its port would find no listener.
  ASSERT_TRUE(spin([&] { return udp_port_taken(port); }, 20000));
  const str target(("<sip:200@127.0.0.1:" + std::to_string(port) + ">").c_str());
  stack->make_call(str("1"), target, str(), str(), str(), 0, false);
  connection& leg = *stack->connections.find_by_call_id(str("1"));
  // lid's answer to the port's open request.
  stack->on_media_port_reply(str(leg.rtp->udp_cseq, 0), str("40000 40001"));
  ASSERT_TRUE(spin([&] { return sipp.wait_exit(10); }, 12000)) << sipp.read("stdout");
  EXPECT_EQ(sipp_total(sipp.read("stdout"), "Successful call"), 1) << sipp.read("messages.log");
  // Looked up again because the loop has run since leg was taken and the call could have been
  // removed.
  connection* after = stack->connections.find_by_call_id(str("1"));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->dialog_state, dialog_phase::confirmed);
  EXPECT_EQ(after->received_definitive_response, 1);
  EXPECT_EQ(after->post_dial_delay >= 0, true);
  EXPECT_EQ(S(after->sva), "RG");
}

}  // namespace

// Calls to real sipp peers on 127.0.0.1 through the stack's own UDP port:
// held and retrieved by re-INVITEs whose offers sipp checks, then the
// callee's REFER starts the call to the transfer target; and a hold with
// music from a sipp music server.

#include <cstdlib>
#include <functional>

#include "Common/eventloop/eventloop.h"
#include "core/clock.h"
#include "peer_stack_fixture.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "sip_peers.h"
#include "support/recorded_call_events.h"

namespace {

// Runs the stack against separate sipp processes and lets their scenarios judge its messages: an
// expression that doesn't match fails the sipp call, and the tests read that back from sipp's
// totals. Each test starts its peers, waits until their ports are bound, places call 1, supplies
// the media ports by hand, then holds and retrieves while spin() keeps the event loop turning. The
// scenario texts and the tests share values, such as port 40000, so they have to change together.
// Where tshark is installed, the stack's own trace is turned into a capture and read back.
const char kCallee[] = R"SCEN(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="callee held and transferring">
  <recv request="INVITE" />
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
  <recv request="INVITE">
    <action>
      <ereg regexp="CSeq: 2 INVITE" search_in="msg" check_it="true" assign_to="hold" />
      <ereg regexp="tag=[0-9]*callee" search_in="hdr" header="To:" check_it="true" assign_to="totag" />
      <ereg regexp="Content-Type: application/sdp" search_in="msg" check_it="true" assign_to="holdtype" />
      <ereg regexp="o=[^ ]+ [0-9]+ 2 IN IP4" search_in="body" check_it="true" assign_to="holdversion" />
      <ereg regexp="\r\na=sendonly\r\n" search_in="body" check_it="true" assign_to="sendonly" />
      <ereg regexp="m=audio 40000 RTP/AVP" search_in="body" check_it="true" assign_to="holdmedia" />
    </action>
  </recv>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:200@[local_ip]:[local_port]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=user1 53655765 2353687638 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
a=rtpmap:0 PCMU/8000
a=recvonly
]]></send>
  <recv request="ACK" />
  <recv request="INVITE">
    <action>
      <ereg regexp="CSeq: 3 INVITE" search_in="msg" check_it="true" assign_to="retrieve" />
      <ereg regexp="o=[^ ]+ [0-9]+ 3 IN IP4" search_in="body" check_it="true" assign_to="retrieveversion" />
      <ereg regexp="\r\na=sendrecv\r\n" search_in="body" check_it="true" assign_to="sendrecv" />
    </action>
  </recv>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:200@[local_ip]:[local_port]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=user1 53655765 2353687639 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
a=rtpmap:0 PCMU/8000
]]></send>
  <recv request="ACK">
    <action>
      <ereg regexp="tag=([^;> \r\n]*)" search_in="hdr" header="From:" check_it="true" assign_to="x,phonetag" />
    </action>
  </recv>
  <send retrans="500"><![CDATA[
REFER sip:100@127.0.0.1:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:200@[local_ip]:[local_port]>;tag=[pid]callee
To: <sip:100@127.0.0.1>;tag=[$phonetag]
[last_Call-ID:]
CSeq: 1 REFER
Contact: <sip:200@[local_ip]:[local_port]>
Refer-To: <sip:300@127.0.0.1:[local_port]>
Referred-By: <sip:200@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Length: 0
]]></send>
  <recv response="202" />
  <pause milliseconds="200" />
  <Reference variables="hold,totag,holdtype,holdversion,sendonly,holdmedia,retrieve,retrieveversion,sendrecv,x" />
</scenario>
)SCEN";

// The held callee and the music server of a hold with music on hold.
const char kHeldCallee[] = R"SCEN(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="callee held with music">
  <recv request="INVITE" />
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
o=callee 1 1 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
a=rtpmap:0 PCMU/8000
]]></send>
  <recv request="ACK" />
  <recv request="INVITE">
    <action>
      <ereg regexp="CSeq: 2 INVITE" search_in="msg" check_it="true" assign_to="moh" />
      <ereg regexp="o=music 9 1 " search_in="body" check_it="true" assign_to="origin" />
      <ereg regexp="m=audio 31990 RTP/AVP" search_in="body" check_it="true" assign_to="media" />
      <ereg regexp="\r\na=sendonly\r\n" search_in="body" check_it="true" assign_to="sendonly" />
    </action>
  </recv>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:200@[local_ip]:[local_port]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=callee 1 2 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
a=rtpmap:0 PCMU/8000
a=recvonly
]]></send>
  <recv request="ACK" />
  <recv request="INVITE">
    <action>
      <ereg regexp="CSeq: 3 INVITE" search_in="msg" check_it="true" assign_to="retrieve" />
      <ereg regexp="m=audio 40000 RTP/AVP" search_in="body" check_it="true" assign_to="own" />
      <ereg regexp="\r\na=sendrecv\r\n" search_in="body" check_it="true" assign_to="sendrecv" />
    </action>
  </recv>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:200@[local_ip]:[local_port]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=callee 1 3 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
a=rtpmap:0 PCMU/8000
]]></send>
  <recv request="ACK" />
  <recv request="BYE" />
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0
]]></send>
  <Reference variables="moh,origin,media,sendonly,retrieve,own,sendrecv" />
</scenario>
)SCEN";

// The INVITE must carry no body, so this server makes the offer in its 200 and gets the answer in
// the ACK. Its o=music 9 1 and port 31990 are what the held callee looks for in the re-INVITE, and
// the callee's reply, o=callee 1 2 with recvonly, is what this ACK must bring back. The Reference
// line is there because sipp refuses a scenario whose variables are set and never used.
const char kMusicServer[] = R"SCEN(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="music server">
  <recv request="INVITE">
    <action>
      <ereg regexp="Content-Length: *0" search_in="msg" check_it="true" assign_to="nooffer" />
    </action>
  </recv>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]music
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:music@[local_ip]:[local_port]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=music 9 1 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio 31990 RTP/AVP 0
a=rtpmap:0 PCMU/8000
a=sendrecv
]]></send>
  <recv request="ACK">
    <action>
      <ereg regexp="CSeq: 1 ACK" search_in="msg" check_it="true" assign_to="cseq" />
      <ereg regexp="o=callee 1 2 " search_in="body" check_it="true" assign_to="answer" />
      <ereg regexp="\r\na=recvonly\r\n" search_in="body" check_it="true" assign_to="recvonly" />
    </action>
  </recv>
  <recv request="BYE" />
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0
]]></send>
  <Reference variables="nooffer,cseq,answer,recvonly" />
</scenario>
)SCEN";

// The packets as text2pcap reads them: each one hex-dumped from offset 0.
std::string hex_dump(const std::vector<std::string>& packets) {
  // An empty packet adds nothing; a 20-byte packet becomes a row 000000 with 16 bytes and a row
  // 000010 with 4. No separator is needed between packets, since text2pcap starts a new one when
  // the offset is back at zero.
  std::string out;
  char buf[16];
  for (const std::string& p : packets) {
    for (size_t i = 0; i < p.size(); i += 16) {
      snprintf(buf, sizeof buf, "%06zx", i % 0x1000000);
      out += buf;
      for (size_t j = i; j < i + 16 && j < p.size(); ++j) {
        // Without the cast a byte from 0x80 up could be sign-extended, and 0xc3 would print as
        // ffffffc3 instead of c3.
        snprintf(buf, sizeof buf, " %02x", static_cast<unsigned char>(p[j]));
        out += buf;
      }
      out += "\n";
    }
  }
  return out;
}

class HoldTransferPeer : public PeerStackTest {
 protected:
  // Alternates between asking done() and running one pass of the event loop, so the stack can work
  // while the test waits. A timeout gives false and reports nothing, so callers wrap the call in
  // ASSERT_TRUE and add their own logs.
  bool spin(const std::function<bool()>& done, int ms = 8000) {
    int64_t end = clock_now_ms() + ms;
    while (!done()) {
      // The clock is looked at after done() said no, so a condition met in the last pass still
      // counts even when the time has run out by then.
      if (clock_now_ms() > end) return false;
      EventLoop::pass(10);
    }
    return true;
  }
  // The method, status line and malformed mark of each message the phone
  // sent, as tshark reads them from a capture made of the stack's trace.
  std::string tshark_fields(peer_process& dir, int peer_port) {
    std::vector<std::string> sent;
    for (int i = 0; i < stack->trace.count; ++i)
      if (stack->trace.entries[i].direction == 0) sent.push_back(S(stack->trace.entries[i].packet));
    dir.write("sent.txt", hex_dump(sent));
    // text2pcap puts a made-up UDP header on each dump, from sip_port to peer_port. With two
    // peers, the messages to both of them therefore carry the one port given here.
    std::string convert = "text2pcap -q -u " + std::to_string(sip_port) + "," + std::to_string(peer_port) + " '" +
                          dir.file("sent.txt") + "' '" + dir.file("sent.pcap") + "'";
    if (system(convert.c_str()) != 0) return "text2pcap failed";
    // The -d option makes tshark decode the test's port as SIP whatever its number. Each packet
    // gives one line of tab-separated fields, and an absent field leaves its column empty.
    std::string read = "tshark -n -r '" + dir.file("sent.pcap") + "' -d udp.port==" + std::to_string(sip_port) +
                       ",sip -T fields -e sip.Method -e sip.Status-Line -e sdp.media -e _ws.malformed > '" +
                       dir.file("tshark.txt") + "' 2>&1";
    if (system(read.c_str()) != 0) return "tshark failed";
    return dir.read("tshark.txt");
  }
  // Both tools are needed. Callers return when one is missing instead of marking the test skipped,
  // so the checks made up to then still decide its result.
  static bool have_tshark() {
    return system("command -v tshark > /dev/null 2>&1 && command -v text2pcap > /dev/null 2>&1") == 0;
  }
  // The requests the phone sent, as text.
  std::vector<std::string> sent_requests(const char* method) {
    std::vector<std::string> out;
    for (int i = 0; i < stack->trace.count; ++i) {
      std::string p = S(stack->trace.entries[i].packet);
      // rfind with position 0 is a prefix test. The space after the method keeps a longer word
      // from matching, and responses fall out because they begin with SIP/2.0.
      if (stack->trace.entries[i].direction == 0 && p.rfind(std::string(method) + " ", 0) == 0) out.push_back(p);
    }
    return out;
  }

};

// The scenario expects CSeq 2 and session version 2 on the hold, then 3 and 3 on the retrieve.
// After the last ACK sipp sends its REFER unprompted, so the test triggers nothing for the
// transfer and waits for the new leg to appear.
TEST_F(HoldTransferPeer, HeldRetrievedAndTransferredBySippCallee) {
  if (system("command -v sipp > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sipp";
  peer_process sipp;
  sipp.write("scenario.xml", kCallee);
  int port = spare_udp_port();
  // The -m 1 option ends sipp after one call, which the later wait for its exit relies on, and
  // -timeout stops it if the stack goes silent. The port is fixed with -p because the call target
  // has to name it.
  ASSERT_TRUE(sipp.start({"sipp", "127.0.0.1:" + std::to_string(sip_port), "-sf", sipp.file("scenario.xml"), "-i",
                          "127.0.0.1", "-p", std::to_string(port), "-m", "1", "-nostdin", "-trace_msg",
                          "-message_file", sipp.file("messages.log"), "-timeout", "20s"}));
  // An INVITE sent before sipp has bound its port would find nobody there, so the call waits for
  // the port to be taken.
  ASSERT_TRUE(spin([&] { return udp_port_taken(port); }, 20000)) << sipp.read("stdout") << sipp.read("stderr");
  const str target(("<sip:200@127.0.0.1:" + std::to_string(port) + ">").c_str());
  stack->make_call(str("1"), target, str(), str(), str(), 0, false);
  connection& leg = *stack->connections.find_by_call_id(str("1"));
  // Plays the media port reply for the request numbered udp_cseq. The 40000 here is the port the
  // scenario looks for in the m= line of the hold offer.
  stack->on_media_port_reply(str(leg.rtp->udp_cseq, 0), str("40000 40001"));
  ASSERT_TRUE(spin([&] { return leg.dialog_state == dialog_phase::confirmed && leg.invite_completed; }, 5000));

  ASSERT_TRUE(stack->process_hold(str("1"), str(), 0));
  // Retrieving needs another re-INVITE, and SIP allows no second one while the first is in
  // progress, so the hold has to settle first.
  ASSERT_TRUE(spin([&] { return leg.service_state == 0 && !stack->is_hold_blocked(str("1")); }, 5000))
      << sipp.read("messages.log");
  EXPECT_EQ(leg.hold_state, 2);
  ASSERT_TRUE(stack->unhold_call(str("1")));
  // The transfer leg is found under the first call's id with "transfer:" in front. This wait
  // covers both the retrieve and the REFER that follows it.
  ASSERT_TRUE(spin([&] { return stack->connections.find_by_call_id(str("transfer:1")) != nullptr; }, 8000))
      << sipp.read("messages.log");
  ASSERT_TRUE(spin([&] { return sipp.wait_exit(10); }, 12000)) << sipp.read("stdout") << sipp.read("messages.log");
  // Every check of the scenario held: the one call counts as successful.
  EXPECT_EQ(sipp_total(sipp.read("stdout"), "Successful call"), 1) << sipp.read("stdout") << sipp.read("messages.log");
  EXPECT_EQ(sipp_total(sipp.read("stdout"), "Failed call"), 0);

  // The call to the transfer target leaves once its media ports are open.
  connection* t = stack->connections.find_by_call_id(str("transfer:1"));
  ASSERT_NE(t, nullptr);
  // The Refer-To names sipp's own local port, so the target differs from the callee in its user
  // part alone, 300 instead of 200.
  EXPECT_EQ(S(t->remote_target.uri), "sip:300@127.0.0.1:" + std::to_string(port));
  // (Without lid every open request has CSeq 0; give this one its own.)
  t->rtp->udp_cseq = 4242;
  stack->on_media_port_reply(str("4242"), str("40002 40003"));
  // sipp has exited by now and nobody answers this INVITE; the test asks no more than that it
  // leaves.
  ASSERT_TRUE(spin([&] { return sent_requests("INVITE").size() >= 4; }, 3000))
      << sent_requests("INVITE").size() << " rtp_wait " << t->rtp_wait << " deferred " << t->invite_deferred;
  // call, hold, retrieve, transfer target
  EXPECT_EQ(sent_requests("INVITE").back().rfind("INVITE sip:300@127.0.0.1:" + std::to_string(port) + " ", 0), 0u);

  // Every message the phone sent reads in tshark without a malformed field.
  if (!have_tshark()) return;
  std::string fields = tshark_fields(sipp, port);
  // Finding the 202 that answered the REFER shows that the capture holds the phone's messages; the
  // next check alone would also pass on an empty result.
  EXPECT_NE(fields.find("SIP/2.0 202 Accepted"), std::string::npos) << fields;
  // Leaving out the first letter matches the word with a capital as well as without.
  EXPECT_EQ(fields.find("alformed"), std::string::npos) << fields;
}

// With a music URI the stack joins two dialogs: an INVITE without offer goes to the server, the
// server's offer goes to the callee in a re-INVITE, and the callee's answer returns to the server
// in the ACK. That ACK can't be sent until the callee has answered.
TEST_F(HoldTransferPeer, MusicOnHoldBetweenTwoSippPeers) {
  if (system("command -v sipp > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sipp";
  peer_process callee, music;
  callee.write("scenario.xml", kHeldCallee);
  music.write("scenario.xml", kMusicServer);
  const int callee_port = spare_udp_port();
  auto start = [&](peer_process& p, int port) {
    return p.start({"sipp", "127.0.0.1:" + std::to_string(sip_port), "-sf", p.file("scenario.xml"), "-i", "127.0.0.1",
                    "-p", std::to_string(port), "-m", "1", "-nostdin", "-trace_msg", "-message_file",
                    p.file("messages.log"), "-timeout", "20s"});
  };
  ASSERT_TRUE(start(callee, callee_port));
  ASSERT_TRUE(spin([&] { return udp_port_taken(callee_port); }, 20000)) << callee.read("stdout");
  // Chosen after the callee holds its port, so that the two peers can't be given the same one.
  const int music_port = spare_udp_port();
  ASSERT_TRUE(start(music, music_port));
  ASSERT_TRUE(spin([&] { return udp_port_taken(music_port); }, 20000)) << music.read("stdout");

  stack->make_call(str("1"), str(("<sip:200@127.0.0.1:" + std::to_string(callee_port) + ">").c_str()), str(), str(),
                   str(), 0, false);
  connection& leg = *stack->connections.find_by_call_id(str("1"));
  stack->on_media_port_reply(str(leg.rtp->udp_cseq, 0), str("40000 40001"));
  ASSERT_TRUE(spin([&] { return leg.dialog_state == dialog_phase::confirmed && leg.invite_completed; }, 5000))
      << callee.read("messages.log");

  const str music_uri(("sip:music@127.0.0.1:" + std::to_string(music_port)).c_str());
  ASSERT_TRUE(stack->process_hold(str("1"), music_uri, 0));
  // The music leg is looked up before the event loop runs again, so process_hold() has to create
  // it and store its Call-ID in held_call_id before it returns.
  connection* moh = stack->connections.find_by_sip_call_id(leg.held_call_id);
  ASSERT_NE(moh, nullptr);
  ASSERT_TRUE(spin([&] { return moh->service_state == 6; }, 5000))
      << callee.read("messages.log") << music.read("messages.log");
  EXPECT_EQ(leg.service_state, 0);

  ASSERT_TRUE(stack->unhold_call(str("1")));
  // The music server leaves after a BYE. Waiting for its exit before hangup_call() shows that the
  // retrieve itself ended the music call.
  ASSERT_TRUE(spin([&] { return music.wait_exit(10); }, 8000)) << music.read("messages.log");
  // The callee's scenario wants the third INVITE answered and acknowledged before the BYE; hanging
  // up earlier would break that order.
  ASSERT_TRUE(spin([&] { return leg.service_state == 0 && !stack->is_hold_blocked(str("1")); }, 5000))
      << callee.read("messages.log");
  stack->hangup_call(str("1"));
  ASSERT_TRUE(spin([&] { return callee.wait_exit(10); }, 8000)) << callee.read("messages.log");
  EXPECT_EQ(sipp_total(music.read("stdout"), "Successful call"), 1) << music.read("stdout") << music.read("messages.log");
  EXPECT_EQ(sipp_total(callee.read("stdout"), "Successful call"), 1)
      << callee.read("stdout") << callee.read("messages.log");

  // tshark reads every message, the ACK with the callee's answer among them.
  if (!have_tshark()) return;
  const std::string fields = tshark_fields(music, music_port);
  // Method, empty status line and media are the first three columns, so this is an ACK with a
  // session description. An ACK without one would have an empty third column and not match.
  EXPECT_NE(fields.find("ACK\t\taudio "), std::string::npos) << fields;
  EXPECT_EQ(fields.find("alformed"), std::string::npos) << fields;
}

}  // namespace

// Media requests and stream descriptions, byte for byte.

#include "device/media_interface.h"
#include "phone_fixture.h"
#include "provisioning/provisioning.h"

namespace {

// Runs media_ over a real link to the fake lid. It has a settings object of its own, apart from
// the running phone's, and starts every test with an empty record and the phone's CSeq noted.
class media_requests : public phone_link {
 protected:
  void SetUp() override {
    phone_link::SetUp();
    connect_and_start();
    lid_.clear();
    // Read after the start-up, whose requests have used up the numbers before it. The counter
    // holds the next number to be given out, so cseq(0) belongs to the first request of the test.
    base_ = the_phone->cseq;
  }
  // The CSeq the n-th request after SetUp carries.
  str cseq(int n) const { return str(base_ + n, 0); }
  // Returns the oldest message since the last clear(), so a test that looks at several requests in
  // turn has to clear in between.
  str wait_one() {
    EXPECT_TRUE(until([&] { return lid_.count() >= 1; }));
    return lid_.message(0);
  }
  int base_ = 0;
  current_phone_link link_;
  settings store_;
  // Built from link_ and store_, so it has to be declared after them: members are initialised in
  // the order of their declaration.
  MediaLpcp11 media_{link_, store_};
};

}  // namespace

TEST_F(media_requests, SimpleRequestsAreByteExact) {
  // Binary values appear as hex digits, two per byte: the four SSRC bytes 01 ab 00 ff become
  // 01ab00ff, zero byte included. RtpSetup, MulticastSetup and GetCallStats take their CSeq from
  // the caller, so their texts have no %s.
  struct {
    std::function<void(MediaLpcp11&)> call;
    const char* text;  // %s: the CSeq
  } cases[] = {
      {[](MediaLpcp11& m) { m.AllowRtpOnMute(true); }, "ALLOW_RTP_ON_MUTE LPCP/1.1\r\nCSeq: %s\r\nValue: on\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetSpeakerVolume(5, ""); }, "SPEAKER VOLUME LPCP/1.1\r\nValue: 5\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetSpeakerVolume(-2, "RING"); },
       "SPEAKER VOLUME LPCP/1.1\r\nValue: -2\r\nName: RING\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetSpeakerDestination(2, 9); },
       "SPEAKER DESTINATION LPCP/1.1\r\nValue: HEADSET SPEAKER\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.PlayOnSpeakerMixer("tone"); },
       "SPEAKER MIXER LPCP/1.1\r\nValue: KNOCKING\r\nPlay: tone\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.GenerateKeys("12,#"); },
       "KEYS GENERATE LPCP/1.1\r\nValue: 12^^^^^^^^^^#\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.PlayLocalDtmf(3, 40, false); },
       "PLAY_LOCAL_DTMF LPCP/1.1\r\nValue: off\r\nVolume: 3\r\nMicroDelay: 40\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.RingOrEarlyMedia(str("\x01\xab\x00\xff", 4), "3000", "t1"); },
       "SPEAKER RING_OR_EARLY_MEDIA LPCP/1.1\r\nSSRC: 01ab00ff\r\nTimeout: 3000\r\nContent-Length: 2\r\nCSeq: "
       "%s\r\n\r\nt1"},
      {[](MediaLpcp11& m) { m.SendUdpPdu("STUNRTP", "10.0.0.1:3478", "abc"); },
       "TUNNEL UDP PDU LPCP/1.1\r\nName: STUNRTP\r\nRemote: 10.0.0.1:3478\r\nContent-Length: 3\r\nCSeq: %s\r\n\r\nabc"},
      {[](MediaLpcp11& m) { m.RtpSetup("UDP", "77", 5004, 5005, "RP9", "184", ""); },
       "TUNNEL UDP RTP_SETUP LPCP/1.1\r\nName: RP9\r\nPort: 5004 5005\r\nTos: 184\r\nCSeq: 77\r\n\r\n"},
      {[](MediaLpcp11& m) { m.RtpSetup("TCP", "78", 5004, 5005, "RP9", "", "RC9"); },
       "TUNNEL TCP RTP_SETUP LPCP/1.1\r\nName: RP9 RC9\r\nPort: 5004 5005\r\nTos: \r\nCSeq: 78\r\n\r\n"},
      {[](MediaLpcp11& m) { m.MulticastSetup("12", "MC1", "239.1.2.3", "5000"); },
       "TUNNEL UDP MULTICAST_SETUP LPCP/1.1\r\nMC_Local_Port: 5000\r\nMC_IP: 239.1.2.3\r\nName: MC1\r\nCSeq: 12\r\n\r\n"},
      {[](MediaLpcp11& m) { m.HoldStream("UDP", 3, "RP9", "RC9", 0); },
       "TUNNEL UDP STREAM LPCP/1.1\r\nName: RP9\r\nStream: 3\r\nRTCP-Name: RC9\r\nOn-hold: true\r\nHold-state: "
       "0\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) {
         int hold = 2;
         // The hold state is passed by address and the variable ends with the lambda, so its value
         // has to be in the text before the call returns.
         m.CloseStream(str("\x0a\x0b", 2), &hold);
       },
       "TUNNEL STREAM CLOSE LPCP/1.1\r\nSSRC: 0a0b\r\nCSeq: %s\r\nHold: 2\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetSymmetricRtp("RP9", true); },
       "TUNNEL UDP SYMRTP LPCP/1.1\r\nName: RP9\r\nState: on\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.GetCallStats("UDP", "90", "RP9", 3, "", ""); },
       "TUNNEL UDP GET_CALL_STATS LPCP/1.1\r\nName: RP9\r\nStream: 3\r\nCSeq: 90\r\n\r\n"},
  };
  int i = 0;
  for (auto& c : cases) {
    lid_.clear();
    // Taken before the call, because the request uses up this number and moves the counter on.
    int before = the_phone->cseq;
    c.call(media_);
    str got = wait_one();
    EXPECT_EQ(got, str::format(c.text, str(before, 0))) << i;
    ++i;
  }
}

// A port opened and closed again before the link wrote anything of it
// never reaches lid; once lid may have seen it (its setup written, a
// request naming it, a tunnel left open) every request goes as asked.
TEST_F(media_requests, PortClosedBeforeItsSetupLeftIsTakenBack) {
  // Joins the start lines in order, each followed by a bar, so that one comparison covers which
  // requests came, how many and in what order.
  auto heads = [&] {
    str all;
    for (int i = 0; i < lid_.count(); ++i) all.append(lid_.message(i).pop_line()).append("|");
    return all;
  };
  // A request that is not subject to withdrawal, sent last. Since requests arrive in order, its
  // arrival means that whatever was going to be sent before it is already there.
  auto marker = [&] { media_.SetSpeakerVolume(7, ""); };
  auto done = [&] { return until([&] { return lid_.count() > 0 && heads().ends_with("SPEAKER VOLUME LPCP/1.1|"); }); };
  struct {
    const char* name;
    std::function<void(MediaLpcp11&)> calls;
    const char* seen;
  } cases[] = {
      {"closed in the same pass",
       [](MediaLpcp11& m) {
         // The mixer requests around the set-up must survive. Just the set-up and its two closes
         // vanish, so two requests remain of the five.
         m.SetSpeakerMixer(2);
         m.RtpSetup("UDP", "70", 5004, 5005, "RP9", "184", "RC9");
         m.SetSpeakerMixer(0);
         m.CloseTunnel("UDP", "RP9");
         m.CloseTunnel("UDP", "RC9");
       },
       "SPEAKER MIXER LPCP/1.1|SPEAKER MIXER LPCP/1.1|"},
      {"two ports, the first closed",
       [](MediaLpcp11& m) {
         // RC1 is closed before RP1 here, the reverse of the case above: the order of the two
         // closes does not matter, and the set-up of the other port stays queued.
         m.RtpSetup("UDP", "71", 5004, 5005, "RP1", "184", "RC1");
         m.RtpSetup("UDP", "72", 5006, 5007, "RP2", "184", "RC2");
         m.CloseTunnel("UDP", "RC1");
         m.CloseTunnel("UDP", "RP1");
       },
       "TUNNEL UDP RTP_SETUP LPCP/1.1|"},
      {"one of the pair closed",
       [](MediaLpcp11& m) {
         m.RtpSetup("UDP", "73", 5004, 5005, "RP9", "184", "RC9");
         // The set-up opened RP9 and RC9 together. With RC9 still wanted it cannot be taken back,
         // so both the set-up and this close are sent.
         m.CloseTunnel("UDP", "RP9");
       },
       "TUNNEL UDP RTP_SETUP LPCP/1.1|TUNNEL UDP CLOSE LPCP/1.1|"},
      {"a request named the tunnel",
       [](MediaLpcp11& m) {
         m.RtpSetup("UDP", "74", 5004, 5005, "RP9", "184", "RC9");
         // This request names RP9 and needs the tunnel to exist, so it holds the set-up in place,
         // and both closes then have to go out as well.
         m.SetSymmetricRtp("RP9", true);
         m.CloseTunnel("UDP", "RP9");
         m.CloseTunnel("UDP", "RC9");
       },
       "TUNNEL UDP RTP_SETUP LPCP/1.1|TUNNEL UDP SYMRTP LPCP/1.1|TUNNEL UDP CLOSE LPCP/1.1|"
       "TUNNEL UDP CLOSE LPCP/1.1|"},
      {"over TCP",
       [](MediaLpcp11& m) {
         // Over TCP nothing is taken back, even though the port is closed at once and no other
         // request names it.
         m.RtpSetup("TCP", "75", 5004, 5005, "RP9", "184", "");
         m.CloseTunnel("TCP", "RP9");
       },
       "TUNNEL TCP RTP_SETUP LPCP/1.1|TUNNEL TCP CLOSE LPCP/1.1|"},
  };
  for (auto& c : cases) {
    lid_.clear();
    c.calls(media_);
    // Nothing runs the link between the calls and this marker, so they all fall into one pass. The
    // waiting in done() is what lets the link write.
    marker();
    ASSERT_TRUE(done()) << c.name << ": " << heads().c_str();
    EXPECT_EQ(heads(), str(c.seen) + "SPEAKER VOLUME LPCP/1.1|") << c.name;
  }
  // The second port of the two-port case is still open: its closes go.
  lid_.clear();
  media_.CloseTunnel("UDP", "RP2");
  media_.CloseTunnel("UDP", "RC2");
  marker();
  ASSERT_TRUE(done());
  EXPECT_EQ(heads(), str("TUNNEL UDP CLOSE LPCP/1.1|TUNNEL UDP CLOSE LPCP/1.1|SPEAKER VOLUME LPCP/1.1|"));

  // The setup written in an earlier pass: lid holds the tunnels.
  lid_.clear();
  media_.RtpSetup("UDP", "76", 5004, 5005, "RP9", "184", "RC9");
  // Waiting for the set-up to arrive is the point of this part: once it has been written, the
  // closes can no longer cancel it.
  ASSERT_TRUE(until([&] { return lid_.count() == 1; }));
  media_.CloseTunnel("UDP", "RP9");
  media_.CloseTunnel("UDP", "RC9");
  marker();
  ASSERT_TRUE(done());
  EXPECT_EQ(heads(),
            str("TUNNEL UDP RTP_SETUP LPCP/1.1|TUNNEL UDP CLOSE LPCP/1.1|TUNNEL UDP CLOSE LPCP/1.1|"
                "SPEAKER VOLUME LPCP/1.1|"));
}

TEST_F(media_requests, RingerIsDeletedBeforeItIsStored) {
  // One call sends two requests and uses two numbers, cseq(0) for the delete and cseq(1) for the
  // store.
  media_.StoreRinger("RIFF");
  ASSERT_TRUE(until([&] { return lid_.count() >= 2; }));
  EXPECT_EQ(lid_.message(0), str::format("FILE DELETE LPCP/1.1\r\nName: RINGER\r\nContent-Length: 0\r\nCSeq: %s\r\n\r\n",
                                         cseq(0)));
  EXPECT_EQ(lid_.message(1),
            str::format("FILE STORE LPCP/1.1\r\nName: RINGER\r\nContent-Length: 4\r\nCSeq: %s\r\n\r\nRIFF", cseq(1)));
}

TEST_F(media_requests, SameRingerIsStoredOnceOverOneLink) {
  auto stores = [&] {
    int n = 0;
    for (int i = 0; i < lid_.count(); ++i) n += lid_.message(i).starts_with("FILE STORE ", true) ? 1 : 0;
    return n;
  };
  media_.StoreRinger("RIFF");
  media_.StoreRinger("RIFF");  // lid holds it already
  media_.StoreRinger("WAVE");
  media_.DeleteFile("RINGER");
  media_.StoreRinger("WAVE");  // deleted in between
  media_.StoreRinger("WAVE");
  // The first RIFF gives a delete and a store, the first WAVE two more, DeleteFile one, and the
  // WAVE after it two again: 2 + 2 + 1 + 2 = 7. The two repeated calls add nothing.
  ASSERT_TRUE(until([&] { return lid_.count() >= 7; }));
  EXPECT_EQ(stores(), 3);
  // Message 6 is the last of the seven, the store that became necessary again after the delete.
  EXPECT_TRUE(lid_.message(6).ends_with("WAVE", true));
}

// The requests that repeat for every call, sent again with other values in
// between and after a change of their settings: each text is the one its
// own values give, with the CSeq of its turn.
TEST_F(media_requests, RepeatedRequestsFollowTheirValues) {
  // Neighbouring rows often differ in a single value, such as volume 4 with and without RING, or
  // the same DTMF settings with on and off. A text reused from the row before would show up at
  // once.
  struct {
    std::function<void(MediaLpcp11&)> call;
    const char* text;  // %s: the CSeq
  } rounds[] = {
      {[](MediaLpcp11& m) { m.SetSpeakerDestination(7, 0); },
       "SPEAKER DESTINATION LPCP/1.1\r\nValue: RINGER\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetSpeakerDestination(0, 0); },
       "SPEAKER DESTINATION LPCP/1.1\r\nValue: NONE\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetSpeakerMixer(2); }, "SPEAKER MIXER LPCP/1.1\r\nValue: SYNTH\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetSpeakerMixer(0); }, "SPEAKER MIXER LPCP/1.1\r\nValue: IDLE\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetMicSource(0); }, "MIC SOURCE LPCP/1.1\r\nValue: NONE\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetSpeakerVolume(4, ""); }, "SPEAKER VOLUME LPCP/1.1\r\nValue: 4\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetSpeakerVolume(4, "RING"); },
       "SPEAKER VOLUME LPCP/1.1\r\nValue: 4\r\nName: RING\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetSpeakerVolume(40, ""); }, "SPEAKER VOLUME LPCP/1.1\r\nValue: 40\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetMicGain(0, 1, ""); }, "MIC GAIN LPCP/1.1\r\nValue: 0\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SetMicGain(-1, 1, ""); }, "MIC GAIN LPCP/1.1\r\nValue: -1\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.PlayLocalDtmf(3, 40, true); },
       "PLAY_LOCAL_DTMF LPCP/1.1\r\nValue: on\r\nVolume: 3\r\nMicroDelay: 40\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.PlayLocalDtmf(3, 40, false); },
       "PLAY_LOCAL_DTMF LPCP/1.1\r\nValue: off\r\nVolume: 3\r\nMicroDelay: 40\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.PlayLocalDtmf(5, 40, true); },
       "PLAY_LOCAL_DTMF LPCP/1.1\r\nValue: on\r\nVolume: 5\r\nMicroDelay: 40\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.PlayLocalDtmf(5, 0, true); },
       "PLAY_LOCAL_DTMF LPCP/1.1\r\nValue: on\r\nVolume: 5\r\nMicroDelay: 0\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.SpeakerSynth("PLAY 1 2 3\n"); },
       "SPEAKER SYNTH LPCP/1.1\r\nContent-Length: 11\r\nCSeq: %s\r\n\r\nPLAY 1 2 3\n"},
      {[](MediaLpcp11& m) { m.SpeakerSynth("STOP\n"); },
       "SPEAKER SYNTH LPCP/1.1\r\nContent-Length: 5\r\nCSeq: %s\r\n\r\nSTOP\n"},
      {[](MediaLpcp11& m) { m.SpeakerSynth("PLAY 9 9 9\n"); },
       "SPEAKER SYNTH LPCP/1.1\r\nContent-Length: 11\r\nCSeq: %s\r\n\r\nPLAY 9 9 9\n"},
      {[](MediaLpcp11& m) { m.SpeakerSynth(""); }, "SPEAKER SYNTH LPCP/1.1\r\nContent-Length: 0\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.CloseTunnel("UDP", "RP1"); },
       "TUNNEL UDP CLOSE LPCP/1.1\r\nName: RP1\r\nCSeq: %s\r\n\r\n"},
      {[](MediaLpcp11& m) { m.CloseTunnel("udp", "RC1"); },
       "TUNNEL udp CLOSE LPCP/1.1\r\nName: RC1\r\nCSeq: %s\r\n\r\n"},
  };
  const int count = static_cast<int>(sizeof rounds / sizeof rounds[0]);
  // The second pass sends every request again after all the others have gone out. The texts must
  // be the same as in the first pass, but with new CSeq values.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      lid_.clear();
      int before = the_phone->cseq;
      rounds[i].call(media_);
      EXPECT_EQ(wait_one(), str::format(rounds[i].text, str(before, 0))) << "pass " << pass << ", case " << i;
    }
  }
}

// lid keeps the default destination: the same one over the same link is
// not sent again, a different one or a new link sends it.
TEST_F(media_requests, DefaultDestinationIsSentWhenItChanges) {
  // Collects the destinations in the order they were sent and skips all other requests, so
  // unrelated traffic does not disturb the comparison.
  auto sent = [&] {
    list<str> values;
    for (int i = 0; i < lid_.count(); ++i)
      if (lid_.message(i).starts_with("AUDIO DEFAULT_DESTINATION ", true))
        values.push_back(fake_lid::header(lid_.message(i), "Value"));
    return values;
  };
  media_.SetDefaultDestination(6);
  media_.SetDefaultDestination(6);  // lid has it
  media_.SetDefaultDestination(3);
  media_.SetDefaultDestination(6);
  media_.SetDefaultDestination(6);
  settle_quiet();
  // Of five calls three are sent: 6 goes out as SPEAKER, its repeat is dropped, 3 goes out as
  // HANDSET, 6 is sent again because it differs from 3, and the last repeat is dropped.
  EXPECT_EQ(sent(), (list<str>{"SPEAKER", "HANDSET", "SPEAKER"}));

  lid_.close();
  // The old phone has to be gone before the fixture connects again, since a second connection is
  // refused while one is in use.
  ASSERT_TRUE(until([] { return the_phone == nullptr; }));
  lid_.clear();
  connect_and_start();
  // Removes the start-up messages of the new link, so that sent() sees only what media_ asks for.
  // The same media_ object is still in use, so what it remembers has to be tied to the link.
  lid_.clear();
  media_.SetDefaultDestination(6);  // a new lid knows nothing yet
  settle_quiet();
  EXPECT_EQ(sent(), (list<str>{"SPEAKER"}));
}

TEST_F(media_requests, OperationsWithoutRequestTakeNoCseq) {
  EXPECT_EQ(media_.Init("tcp:127.0.0.1:1299"), 1);
  media_.Shutdown(0);
  media_.SetLogLevel(9);
  media_.DtmfKey(true, '5');
  settle();
  EXPECT_EQ(lid_.count(), 0);
  // An empty record would not reveal a number that was taken and never sent. Such a number would
  // leave a gap in the sequence seen by lid.
  EXPECT_EQ(the_phone->cseq, base_);
}

TEST_F(media_requests, UnsafeValueNeverReachesTheWire) {
  // A value carrying a line end would start a second request.
  media_.PlayOnSpeakerMixer("x\r\n\r\nQUIT LPCP/1.1");
  // A valid request sent afterwards. That it arrives first and alone shows that the one before it
  // was dropped whole, not shortened or merely delayed.
  media_.SetSpeakerVolume(1, "");
  str got = wait_one();
  settle();
  EXPECT_EQ(lid_.count(), 1);
  EXPECT_EQ(fake_lid::start_line(got), "SPEAKER VOLUME LPCP/1.1");
  EXPECT_EQ(lid_.count_of("QUIT"), 0);
}

TEST_F(media_requests, StreamDescriptionWithoutSrtp) {
  stream_description d;
  d.protocol = "UDP";
  d.rtp_name = "RP5";
  d.stream = 2;
  d.remote = "10.0.0.2:4000";
  d.read = true;
  d.write = true;
  d.rtcp_name = "RC5";
  d.rtcp_remote = "10.0.0.2:4001";
  // Each format becomes four bytes of the body in the order of its fields: 0, 0, 14, 1 gives 00 00
  // 0e 01, and 101, 101, 14, 0 gives 65 65 0e 00. Two formats make the Content-Length of 8.
  d.formats.push_back(payload_format{0, 0, 14, 1});
  d.formats.push_back(payload_format{101, 101, 14, 0});
  d.dtmf_inband = true;
  d.dtmf_outband = true;
  d.ssrc = str("\x12\x34\x56\x78", 4);
  d.payload_type = 0;
  d.tos = "184";
  // The caller supplies the CSeq of a stream request. It appears as given and is not drawn from
  // the phone's counter.
  d.cseq = "55";
  // Set although the expected text has no OCS-Relay line. The stream over TCP in the next test
  // does carry that header.
  d.relay = true;
  ASSERT_TRUE(media_.SetupStream(d));
  str got = wait_one();
  str expected =
      "TUNNEL UDP STREAM LPCP/1.1\r\nName: RP5\r\nStream: 2\r\nRemote: 10.0.0.2:4000\r\nRead: true\r\nWrite: "
      "true\r\nRTCP-Name: RC5\r\nRTCP-Remote: 10.0.0.2:4001\r\nDtmf-Type: 1\r\nDtmf-Outband-Codec: 101\r\n"
      "Tx-SRTP: false\r\nRx-SRTP: false\r\nSsrc: 12345678\r\nFrame-Length: 160\r\nType: 0\r\nG726-Type: AAL2\r\n"
      "Tos: 184\r\nInitial-Keep-Alives: 1\r\nCSeq: 55\r\nContent-Length: 8\r\n\r\n";
  // Appended with an explicit length because the body begins with a zero byte, where a C string
  // would already end.
  expected.append(str("\x00\x00\x0e\x01\x65\x65\x0e\x00", 8));
  EXPECT_EQ(got, expected);
}

TEST_F(media_requests, StreamDescriptionWithSrtpOverTcp) {
  stream_description d;
  d.protocol = "tcp";
  d.rtp_name = "RP6";
  d.remote = "10.0.0.3:4000";
  d.formats.push_back(payload_format{8, 8, 14, 1});
  d.srtp = true;
  // This switches on the receiving side only: the checks below expect Rx-SSRTP true and Tx-SSRTP
  // false.
  d.ssrtp = true;
  // Keys are sent as hex digits, so 30 bytes of 11 become 60 times the character 1. The different
  // filling of tx_key shows up a mix-up of the two directions.
  d.rx_key = str('\x11', 30);
  d.tx_key = str('\x22', 30);
  // Length and value share one header, giving "1 3". The sending side is left at its defaults and
  // still gets its header, as "0 0".
  d.mki_rx_length = 1;
  d.mki_rx_value = 3;
  d.cseq = "56";
  ASSERT_TRUE(media_.SetupStream(d));
  str got = wait_one();
  EXPECT_EQ(fake_lid::start_line(got), "TUNNEL tcp STREAM LPCP/1.1");
  EXPECT_EQ(fake_lid::header(got, "Tx-SSRTP"), "false");
  EXPECT_EQ(fake_lid::header(got, "Rx-SSRTP"), "true");
  EXPECT_EQ(fake_lid::header(got, "Rx-Key"), str('1', 60));
  EXPECT_EQ(fake_lid::header(got, "Tx-Key"), str('2', 60));
  EXPECT_EQ(fake_lid::header(got, "Auth-Tag"), "10");
  EXPECT_EQ(fake_lid::header(got, "MKI-Rx"), "1 3");
  EXPECT_EQ(fake_lid::header(got, "MKI-tx"), "0 0");
  EXPECT_EQ(fake_lid::header(got, "OCS-Relay"), "false");
  EXPECT_EQ(fake_lid::header(got, "Dtmf-Type"), "0");
  EXPECT_EQ(fake_lid::header(got, "Dtmf-Outband-Codec"), "0");
  // Looking up single headers says nothing about their order, so this run of lines is checked as
  // one piece.
  EXPECT_TRUE(got.contains("Rx-SRTP: true\r\nTx-SSRTP: false\r\nRx-SSRTP: true\r\nRx-Key: "));
}

TEST_F(media_requests, SrtpStreamWithShortKeysIsRefused) {
  stream_description d;
  d.protocol = "UDP";
  d.rtp_name = "RP7";
  d.srtp = true;
  d.rx_key = str('\x11', 16);  // key without its salt
  // The sending key has its full length, so one short key is enough for the whole stream to be
  // refused.
  d.tx_key = str('\x22', 30);
  d.cseq = "57";
  EXPECT_FALSE(media_.SetupStream(d));
  settle();
  EXPECT_EQ(lid_.count(), 0);
}

// The running phone's own media interface: a stored hold-music upload has
// lid read the file again.
TEST_F(media_requests, StoredHoldMusicIsReloadedByTheRunningPhone) {
  // Goes through the running phone's GUI and its own media interface, not through media_. The text
  // before the bar names the kind of upload, and the address after it is what ends up in the
  // upload_moh setting.
  OnFileUpload(the_phone->gui, WebUri(str("http://h/x/music.wav")), str("moh|http://h/x/music.wav"), 200,
               str(' ', 1000));
  ASSERT_TRUE(until([&] { return !lid_.find("MOH RELOAD_FILE").empty(); }));
  EXPECT_EQ(the_phone->set.get_value(sid::upload_moh), "http://h/x/music.wav");
}

TEST(codec_catalogue, RowsTheStreamBodyReads) {
  // Ends the test on any other size, because the rows are read up to index 16, the last of 17.
  ASSERT_EQ(codec_table_size(), 17);
  const codec_entry* t = codec_table();
  EXPECT_EQ(t[0].pt, 9);
  EXPECT_STREQ(t[1].key, "pcmu");
  EXPECT_EQ(t[7].variant, 12);
  EXPECT_STREQ(t[7].fmtp, "annexb=no");
  // A row without fmtp holds a null pointer and not an empty string, so code that reads the table
  // has to check before using it as text.
  EXPECT_EQ(t[10].fmtp, nullptr);
  EXPECT_EQ(t[11].variant, 10);
  EXPECT_EQ(t[15].variant, 13);
  EXPECT_STREQ(t[16].key, "telephone-event-no-fmtp");
  EXPECT_EQ(t[3].ptime[0], 0);
  EXPECT_EQ(t[3].kbps, 13);
}

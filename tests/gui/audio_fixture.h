#pragma once
// The GUI's audio watched as the media requests it makes: a GUI whose
// media and wireless headset (its link to lid) requests, and the key DTMF
// its SIP stack sends, are kept as short texts in order, and whose URL
// fetches are recorded.

#include "contacts/mwi.h"
#include "core/text_util.h"
#include "core/url_fetch.h"
#include "gui_fixture.h"
#include "sip_world.h"
#include "support/headset_link.h"
#include "support/unlinked_media.h"

// Every media request as a short text, in order.
class recording_media : public unlinked_media {
 public:
  void SetDefaultDestination(int d) override { add("DEFAULT " + audio_device_name(d)); }
  void SetSpeakerDestination(int d, int) override { add("DEST " + audio_device_name(d)); }
  void SetSpeakerVolume(int level, const str& name) override { add("VOLUME " + str(level, 0) + name); }
  void SetMicSource(int d) override { add("MICSRC " + audio_device_name(d)); }
  void SetMicGain(int level, int, const str& name) override { add("GAIN " + str(level, 0) + name); }
  void SetSpeakerMixer(int s) override { add("MIXER " + audio_source_name(s)); }
  void PlayOnSpeakerMixer(const str& text) override { add("KNOCK " + text); }
  void SpeakerSynth(const str& script) override { add("SYNTH " + script); }
  void StoreRinger(const str& data) override { add("STORE " + str(data.length(), 0)); }
  void DtmfKey(bool pressed, char key) override { add(str(pressed ? "DOWN " : "UP ") + str(key, 1)); }
  void add(const str& s) { log->push_back(s); }
  list<str>* log = nullptr;
};

// The URLs fetched since the fixture's set-up.
inline list<str> fetches;
inline void record_fetch(const WebUri& uri, fetch_callback, const str&, int) { fetches.push_back(uri.ToString()); }

class audio : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui.reset();
    world->media = &media;
    world->link = &lid;
    lid.log = &sent;
    gui = std::make_unique<recording_gui>(world->services(store.get()));
    media.log = &sent;
    fetches.clear();
    world->fetches.whole = &record_fetch;
  }
  // The requests since the last call, joined by " | ".
  str take() {
    str out = str::join(sent, " | ");
    sent.clear();
    return out;
  }
  gui_calls::channel_iterator call(int id, line_status::call_state_e s, int identity = 1) {
    gui_calls::channel_iterator c = gui->calls_component().allocate_channel(id, false, -1, "sip:200@pbx.example.com",
                                                           "sip:100@pbx.example.com", identity);
    c->remote = "sip:200@pbx.example.com";
    c->set_call_state(s);
    return c;
  }

  // The world's SIP stack holds calls 1 and 2 with a peer that takes DTMF
  // as INFO; from here on the INFO requests it sends (not their resends)
  // are kept in order as "INFO <call> <digit> <duration>".
  void calls_take_dtmf_info(sip_world& peer) {
    peer.outgoing_call("1");
    peer.outgoing_call("2");
    peer.store.set_array_value(aid::user_dtmf_info, 1, "on");
    world->sip.set_send_callback(&record_info, this);
    sent.clear();
  }
  static void record_info(void* self, void*, const str& data, const str&, const str&, int) {
    audio& t = *static_cast<audio*>(self);
    const sip_message m(data);
    if (!(m.method == "INFO") || t.infos_sent.contains(m.call_id + " " + m.cseq_number)) return;
    t.infos_sent.push_back(m.call_id + " " + m.cseq_number);
    str call = "?";
    for (const connection& c : t.world->sip.connections.legs)
      if (c.sip_call_id == m.call_id) call = c.call_id;
    const str digit = m.body.field(0, '\n').trim("\r").substr(8);  // "Signal= "
    const str duration = m.body.field(1, '\n').trim("\r").substr(10);  // "Duration= "
    t.sent.push_back("INFO " + call + " " + digit + " " + duration);
  }

  list<str> sent;
  list<str> infos_sent;  // Call-ID and CSeq of each INFO kept
  recording_media media;
  headset_link lid;
};

#pragma once
// The GUI's audio watched as the media requests it makes: a GUI whose
// media, wireless headset (its link to lid) and key DTMF requests are kept
// as short texts in order, and whose URL fetches are recorded.

#include "contacts/mwi.h"
#include "core/text_util.h"
#include "core/url_fetch.h"
#include "gui_fixture.h"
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

class audio_gui : public recording_gui {
 public:
  using recording_gui::recording_gui;
  void send_key_dtmf_info(const str& id, const str& digit, const str& ms) override {
    log->push_back("INFO " + id + " " + digit + " " + ms);
  }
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
    auto* g = new audio_gui(world->services(store.get()));
    g->log = &sent;
    gui.reset(g);
    media.log = &sent;
    fetches.clear();
    set_url_fetcher(&record_fetch);
  }
  void TearDown() override {
    set_url_fetcher(nullptr);
    gui_test::TearDown();
  }
  // The requests since the last call, joined by " | ".
  str take() {
    str out = str::join(sent, " | ");
    sent.clear();
    return out;
  }
  gui_object::channel_iterator call(int id, line_status::call_state_e s, int identity = 1) {
    gui_object::channel_iterator c = gui->allocate_channel(id, false, -1, "sip:200@pbx.example.com",
                                                           "sip:100@pbx.example.com", identity);
    c->remote = "sip:200@pbx.example.com";
    c->set_call_state(s);
    return c;
  }

  list<str> sent;
  recording_media media;
  headset_link lid;
};

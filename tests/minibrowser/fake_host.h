#pragma once
// A recording subscriber to the minibrowser's events: keys handed to the real state
// machine the fixture builds, the real selection list,
// settings in a map, fetches kept until a test answers them (file: URLs
// answered at once from the page folder), and every other call written to
// a log of lines.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/smap.h"
#include "device/canvas.h"
#include "gui/base/selection_list.h"
#include "contacts/mwi.h"
#include "gui/audio/audio.h"
#include "gui/base/services.h"
#include "gui/fetch/fetch.h"
#include "gui/minibrowser/browser.h"
#include "gui/state/state_machine.h"
#include "support/logged.h"
#include "support/unlinked_media.h"

struct pending_fetch {
  WebUri uri;
  int option = 0;
  minibrowser::fetch_done done;
};

class fake_host : public minibrowser::browser_events {
 public:
  fake_host();

  // The machine the keys of the current state go to.
  gui_state_machine* machine = nullptr;
  Canvas screen;
  int flushes = 0;
  std::vector<std::string> calls;  // "name arguments" of the recorded calls
  std::vector<pending_fetch> fetches;

  // Text entry.
  str edit;
  int mode = 2;
  bool multitap_back = false;
  minibrowser::edit_request last_edit;

  // The GUI's selection list, drawn on a canvas of its own under a bar of
  // soft keys; each drawing is recorded as "list_draw <items>".
  struct list_screen : selection_list_events {
    explicit list_screen(fake_host& host) : host_(host) {}
    void status_line_text(str&) override;
    void has_softkeys(bool& shown) override { shown = true; }
    fake_host& host_;
  };
  Canvas list_canvas;
  SelectionListCtx selection{&list_canvas};
  list_screen list_screen_{*this};
  event_subscription<selection_list_events> list_subscription_{selection.events, list_screen_};
  int labels_drawn = 0;

  // Soft keys.
  str document_labels[4];
  int row[4] = {0, 0, 0, 0};

  // Settings by name, which the settings view reads and records writing
  // here (names containing "pass" are passwords), and phone values.
  smap<str, str> settings;
  int ringback = -1;
  list<str> tbook_items;
  list<str> tbook_values;

  // The recorded calls that begin with `prefix`, joined by " | ".
  std::string calls_with(const std::string& prefix) const;
  bool called(const std::string& line) const;
  void forget_calls() { calls.clear(); }
  // Answers the oldest kept fetch.
  void answer(int status, const str& body);
  std::string fetched_url(size_t i) const { return i < fetches.size() ? fetches[i].uri.ToString().c_str() : ""; }

  // --- browser_events -----------------------------------------------------------
  void flush_display() override { ++flushes; }
  void draw_title(const str& text) override { record("draw_title", text); }
  void draw_text_page(const str& page_title, const str& text) override;
  void wrap_text(const str& text, int width, int font, str& wrapped) override;
  void set_document_label(int slot, const str& label) override {
    if (slot >= 0 && slot < 4) document_labels[slot] = label;
  }
  void document_label(int slot, str& label) override {
    if (slot >= 0 && slot < 4) label = document_labels[slot];
  }
  void softkey_for_key_action(const str& key, int& id) override;
  void softkey_label(int id, str& label) override { label = str("key") + str(id, 0); }
  void set_softkeys(const int ids[4]) override;
  void set_state_softkeys(int id) override { record("set_state_softkeys", str(id, 0)); }
  void set_softkey_row(int id) override { record("set_softkey_row", str(id, 0)); }
  void set_softkey(int id, int position) override;
  void draw_softkeys() override;
  void execute_key(const str& key) override { record("execute_key", key); }
  void edit_buffer(str& text) override { text = edit; }
  void set_edit_buffer(const str& text) override { edit = text; }
  void input_mode(int& m) override { m = mode; }
  void set_input_mode(int m) override { mode = m; }
  void insert_typed_key(const str& key, bool) override { edit += key; }
  void take_multitap_back(bool& was) override {
    was = multitap_back;
    multitap_back = false;
  }
  void open_edit(const minibrowser::edit_request& request) override;
  void fetch(const WebUri& uri, int option, minibrowser::fetch_done done) override;
  void count_channels(const str& name, int& count) override {
    if (name == "ringing") count = 2;
  }
  void make_dial_uri(const str& number, str& uri) override { uri = str("sip:") + number + "@pbx.example"; }
  void remove_cmd(str& definition) override;
  void dial(int audio_device, const str& number) override {
    record("dial", str(audio_device, 0) + " " + number);
  }
  void cmc_for_active_call(bool end) override { record("cmc", end ? "1" : "0"); }
  void ringback_state(int& state) override { state = ringback; }
  void set_led_by_name(int number, const str& led_mode, const str& colour) override {
    record("led", str(number, 0) + " " + led_mode + " " + colour);
  }
  void addressbook_list(list<str>& items, list<str>& values) override {
    items = tbook_items;
    values = tbook_values;
  }
  void run(minibrowser::effect what, const str& value) override;

  void record(const char* name, const str& args);
  // A key the document passed on, to the current state's own handling.
  bool on_key(const str& key);
};

// The real audio's media requests go nowhere; the local key tones are
// recorded on the host as "dtmf 1" or "dtmf 0".
class dtmf_media : public unlinked_media {
 public:
  explicit dtmf_media(fake_host& host) : host_(host) {}
  void PlayLocalDtmf(int, int, bool on) override { host_.record("dtmf", on ? "1" : "0"); }

 private:
  fake_host& host_;
};

// The state machine's steps: each state it enters recorded on the host
// as "enter <name>".
class recording_machine_host : public state_machine_events {
 public:
  explicit recording_machine_host(fake_host& host) : host_(host) {}
  void state_step(gui_state s, const char* method) override {
    if (str(method) == "enter") host_.record("enter", gui_state_machine::state_name(s));
  }

 private:
  fake_host& host_;
};

// The settings the browser reads: the third identity outgoing, each
// identity's display name "identity N", texts shown as their keys, and
// the host's settings by name.
class fake_settings_view : public gui_settings_view {
 public:
  explicit fake_settings_view(fake_host& host) : host_(host) {}
  str setting(sid::setting_name id) override;
  str setting(aid::array_setting_name id, int index) override;
  str text(int id) override;
  str text_by_key(const str& key) override { return str("<") + key + ">"; }
  str web_text_by_key(const str& key) override { return str("[") + key + "]"; }
  bool setting_by_name(const str& name, str& value, bool allow_passwords) override;
  bool set_setting_by_name(const str& name, const str& value) override;
  void toggle_setting_by_name(const str& name) override;

 private:
  fake_host& host_;
};

// A browser whose events the fake host answers and a real state machine (Idle first, the
// browser's screens registered), on the manual clock, with the phone's `$`
// functions registered and the repository as the page folder (so the
// built-in screens are xml/gui/... of the source tree).
class mb_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Steps the manual clock in 10 ms steps, running the timers that fall due.
  void advance(int ms);
  // A key as the GUI delivers it: the document first, then the state's own
  // handling when the document passes it on, then a redraw; 250 ms pass.
  bool press(const char* key);
  // A document given as text, shown in a new context (as a pushed one).
  void open(const char* xml, const char* url = "http://apps.example/doc.xml");
  minibrowser::mb_context& top() { return b->current(); }
  std::string items() const;

  fake_host host;
  fake_settings_view view{host};
  recording_machine_host machine_host{host};
  gui_screen_stack screens;
  gui_state_machine machine{screens};
  gui_fetch fetch{view};
  // The real audio on a media interface that records the local key tones,
  // and a headset link that goes nowhere.
  dtmf_media media{host};
  unlinked_media_parts::dropped_link lid;
  Mwi mwi;
  timeout ring_timer;
  gui_audio audio{view, media, lid, mwi, machine, ring_timer};
  // The screens' inactivity timer.
  timeout state_timer;
  state_machine_events_registration machine_subscription{machine.events, machine_host};
  std::unique_ptr<minibrowser::browser> b;
  std::optional<minibrowser::browser_events_registration> host_subscription;
  str old_base_;
};

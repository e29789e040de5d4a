#pragma once
// A recording subscriber to the minibrowser's events: keys handed to the real state
// machine the fixture builds, the real selection list,
// settings in a map, fetches kept until a test answers them (file: URLs
// answered at once from the page folder), and every other call written to
// a log of lines. The fixture hands the browser a real display, real
// calls (whose dials are recorded), real identities and real call-list
// and contact-list screens.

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
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/display/fkey_enum.h"
#include "gui/edit/edit.h"
#include "gui/fetch/fetch.h"
#include "gui/gui_world.h"
#include "gui/identities/identities.h"
#include "gui/lists/call_list_screens.h"
#include "gui/lists/contact_list_screens.h"
#include "models/presence.h"
#include "support/quiet_call_lists.h"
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
  // The display's canvas sent, and sent as a loading screen (the
  // document's address on the bottom line).
  int flushes = 0;
  int loading_frames = 0;
  std::vector<std::string> calls;  // "name arguments" of the recorded calls
  std::vector<pending_fetch> fetches;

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

  // Settings by name, which the settings view reads and records writing
  // here (names containing "pass" are passwords), and phone values.
  smap<str, str> settings;
  bool redundant_context_keys = false;
  list<str> tbook_items;
  list<str> tbook_values;

  // The recorded calls that begin with `prefix`, joined by " | ".
  std::string calls_with(const std::string& prefix) const;
  bool called(const std::string& line) const;
  void forget_calls() { calls.clear(); }
  // Answers the oldest kept fetch.
  void answer(int status, const str& body);
  std::string fetched_url(size_t i) const { return i < fetches.size() ? fetches[i].uri.ToString().c_str() : ""; }

  // What the browser fetches through: kept until a test answers it (file:
  // URLs answered at once from the page folder).
  void fetch(const WebUri& uri, int option, minibrowser::fetch_done done);
  url_fetch_fn fetcher();

  // --- browser_events -----------------------------------------------------------
  void execute_key(const str& key) override { record("execute_key", key); }
  void make_dial_uri(const str& number, str& uri) override { uri = str("sip:") + number + "@pbx.example"; }
  void remove_cmd(str& definition) override;
  void cmc_for_active_call(bool end) override { record("cmc", end ? "1" : "0"); }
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

// The calls the real calls place, recorded on the host as "dial <audio
// device> <number>".
class recorded_dials : public calls_events {
 public:
  recorded_dials(fake_host& host, gui_audio& audio) : host_(host), audio_(audio) {}
  void call_to_place(list<line_status>::iterator, const str& dial_text, const str&, const str&) override {
    host_.record("dial", str(audio_.audio_device, 0) + " " + dial_text);
  }

 private:
  fake_host& host_;
  gui_audio& audio_;
};

// What the real contact-list screens ask: the typed query answered from
// `typed`, and their messages recorded on the host as "contact_message
// <title>: <text>".
class contact_answers : public contact_list_events {
 public:
  explicit contact_answers(fake_host& host) : host_(host) {}
  void input_text(str& text) override { text = typed; }
  void show_message(const str& title, const str& text) override {
    host_.record("contact_message", title + ": " + text);
  }
  str typed;

 private:
  fake_host& host_;
};

// Where the display's canvas goes: nowhere, each flush of `canvas`
// counted on the host.
class counted_flushes : public canvas_owner {
 public:
  explicit counted_flushes(fake_host& host) : host_(host) {}
  bool display_disabled() override { return false; }
  void flush_overlay() override;
  audio_icon audio_device_icon() override { return audio_icon::none; }
  DisplayDevice* canvas_display() override { return nullptr; }
  const Canvas* canvas = nullptr;

 private:
  fake_host& host_;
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
// identity's display name "identity N", no limit on the calls at once,
// texts shown as their keys, and the host's settings by name.
class fake_settings_view : public gui_settings_view {
 public:
  explicit fake_settings_view(fake_host& host) : host_(host) {}
  str setting(sid::setting_name id) override;
  str setting(aid::array_setting_name id, int index) override;
  str text(int id) override;
  str text_by_key(const str& key) override { return str("<") + key + ">"; }
  str web_text_by_key(const str& key) override { return str("[") + key + "]"; }
  bool setting_bool(int id, int index) override;
  bool setting_by_name(const str& name, str& value, bool allow_passwords) override;
  bool set_setting_by_name(const str& name, const str& value) override;
  void toggle_setting_by_name(const str& name) override;

 private:
  fake_host& host_;
};

// A browser whose events the fake host answers, on a real state machine
// (Idle first, the browser's screens registered), a real display, real
// calls (no channel until a test adds one) and real call-list screens, on
// the manual clock, with the phone's `$`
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
  // The recorded calls and the texts last sent forgotten.
  void forget() {
    host.forget_calls();
    display.canvas.shown_texts.clear();
  }
  // The texts of the display's canvas as last sent, joined by "|".
  std::string shown() const;
  // Whether the display's canvas holds the text now.
  bool drawn(const char* text) const;
  // The last text page sent: its title and the lines of its text.
  bool page_shown(const char* title, const char* text) const;
  // The first four soft-key ids of the display's row, joined by blanks.
  std::string softkey_row() const;
  str document_label(int slot) const { return display.softkey_labels[minibrowser::kSoftkeyDocument + slot].label; }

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
  const url_fetcher no_fetches{};  // custom melodies are not fetched
  gui_audio audio{view, media, lid, mwi, machine, ring_timer, no_fetches};
  // The screens' inactivity timer.
  timeout state_timer;
  // The display, the identities, the text entry and the calls, on a world
  // of quiet services.
  gui_world world;
  gui_services services{world.services(nullptr)};
  counted_flushes flush_target{host};
  gui_display display{view, world.lpcp, world.host, machine, flush_target};
  gui_identities identities{view, machine, services};
  SelectionListCtx edit_list;
  gui_edit edit{view, services, identities.identities, machine, edit_list, display};
  gui_calls calls{view, services, identities, audio, display, edit, machine, nullptr};
  // Call-list screens on lists with nothing behind them.
  quiet_call_lists lists;
  CallListsUtils call_lists{view, lists.lists, lists.contacts, world.presence};
  ContactUtils contacts{view, lists.contacts, world.sip, world.presence, world.call_control, call_lists, machine};
  contact_answers contact_host{host};
  contact_list_events_registration contacts_heard{contacts.events, contact_host};
  recorded_dials dials{host, audio};
  calls_events_registration dials_heard{calls.events, dials};
  state_machine_events_registration machine_subscription{machine.events, machine_host};
  std::unique_ptr<minibrowser::browser> b;
  std::optional<minibrowser::browser_events_registration> host_subscription;
  str old_base_;
};

// The resting and setup screens on a host of their own, a world of the
// GUI's services and a real document browser, without a GUI: the
// idle screen's clock, reboot and log-off timers and its drawing, the
// inactivity timer of menu-like screens, the menu's keys, pages and page
// actions, the Info screen, and the wizard's keys, lists and timers with
// the moves they ask of the host.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Common/eventloop/timer.h"
#include "contacts/mwi.h"
#include "core/clock.h"
#include "core/log.h"
#include "device/display_device.h"
#include "emergency/emergency_calls.h"
#include "fkeys/fkey_definition.h"
#include "gui/audio/audio.h"
#include "gui/base/gui_records.h"
#include "gui/base/synth_modes.h"
#include "gui/base/status_message_id.h"
#include "gui/base/status_messages.h"
#include "gui/call_features/call_features.h"
#include "gui/calls_world.h"
#include "gui/dialing/dialing.h"
#include "gui/display/display.h"
#include "gui/fetch/fetch.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "gui/gui_world.h"
#include "gui/keys_world.h"
#include "gui/identities/identities.h"
#include "gui/lists/contact_list_screens.h"
#include "gui/phonebook/phonebook.h"
#include "gui/screens/screen_documents.h"
#include "gui/screens/screens.h"
#include "gui/screens/time_zones.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "settings/presence_lists.h"
#include "settings/settings.h"
#include "sip/call_events.h"
#include "sip/subscription.h"
#include "support/quiet_call_lists.h"
#include "minibrowser/fake_host.h"
#include "tests/fkeys/fake_fkey_host.h"

namespace {

// No mode the screens set (it prints as -1): what a step that keeps the
// mode leaves.
constexpr text_mode kNoMode = static_cast<text_mode>(-1);

// A host of one settings store and a few identity and screen flags; what
// the screens ask it to do, and the events they raise, are recorded.
class screens_host : public screens_events, public gui_settings_view {
 public:
  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }
  bool setting_bool(int id, int index) override { return db.get_bool(id, index < 0 ? -1 : index); }
  settings* store() override { return &db; }

  void setup_finished() override { log.push_back("SETUP FINISHED"); }

  void location_must_show(bool& must) override { must = location; }
  void location_seen() override { log.push_back("LOCATION SEEN"); }

  void software_update_postponed() override { log.push_back("POSTPONE"); }

  void message_requested(const str& title, const str& text, int ms, int) override {
    log.push_back("MESSAGE " + title + "|" + text + "|" + str(ms, 0));
  }

  str setting_or_empty(int id, int index) override {
    return index < 0 ? db.get_value(id) : db.get_array_value(id, index);
  }
  bool flag(const char* name) const { return flags.contains(str(name)); }

  settings db;
  bool location = false;
  list<str> log;
  SelectionListCtx shown_list;
  list<str> markers;
  list<str> flags;  // the status pass's conditions that hold
};

// The identities' questions answered as for a phone without calls; a
// settings check ("CHECK SYNC") and load ("LOAD SETTINGS") are recorded in
// the host's log. A registered identity's row asks whether it is DND
// ("ROWS", once per drawing while identity 1 is the only one registered);
// it is while the host has markers.
class screens_identity_answers : public identities_events {
 public:
  explicit screens_identity_answers(screens_host& host) : host_(host) {}
  void dnd_allowed(int, bool& allowed) override {
    host_.log.push_back("ROWS");
    allowed = !host_.markers.empty();
  }
  void ongoing_calls(list<std::pair<int, str>>&) override { host_.log.push_back("CHECK SYNC"); }
  void config_load_wanted(int&) override { host_.log.push_back("LOAD SETTINGS"); }

 private:
  screens_host& host_;
};

// A function key's action reached the key actions: a "url" key's fetch is
// recorded in the host's log as "FKEY <address>".
class recorded_key_fetches : public fkey_actions_events {
 public:
  explicit recorded_key_fetches(screens_host& host) : host_(host) {}
  void key_document_fetched(const WebUri& uri, const str&, int, const str&) override {
    host_.log.push_back("FKEY " + uri.ToString());
  }

 private:
  screens_host& host_;
};

class recording_phone : public quiet_gui_host, public DisplayDevice {
 public:
  explicit recording_phone(screens_host& host) : host_(host) {}
  void request_reboot(bool, bool reset) override { host_.log.push_back(reset ? "RESET" : "REBOOT"); }
  void send_clock_offset() override { host_.log.push_back("CLOCK OFFSET"); }
  DisplayDevice* display() override { return this; }
  bool update_failed() const override { return host_.flag("update failed"); }
  bool update_confirmation_pending() const override { return host_.flag("confirm update"); }
  bool reboot_pending() const override { return host_.flag("reboot"); }
  void DrawBitmap(const uint32_t*, uint32_t*) override {}
  void SetContrast(int value) override { host_.log.push_back("CONTRAST " + str(value, 0)); }
  void On() override { host_.log.push_back("LIGHT"); }
  void Off() override {}
  bool has_web_push_clients() override { return true; }
  void push_web_status(const str& fragment) override {
    // The view without a call: the call lists alone.
    if (fragment.starts_with("<body><br>")) host_.log.push_back("WEB CLOSED");
  }

 private:
  screens_host& host_;
};

// The calls placed, recorded as "DIAL <audio device> <number> <address>".
class recorded_dials : public calls_events {
 public:
  recorded_dials(screens_host& host, gui_audio& audio) : host_(host), audio_(audio) {}
  void call_to_place(list<line_status>::iterator, const str& dial_text, const str& local_address,
                     const str&) override {
    host_.log.push_back("DIAL " + str(audio_.audio_device, 0) + " " + dial_text + " " + local_address);
  }

 private:
  screens_host& host_;
  gui_audio& audio_;
};

// The live speaker volume, recorded.
class recording_media : public unlinked_media {
 public:
  explicit recording_media(screens_host& host) : host_(host) {}
  void SetSpeakerVolume(int level, const str&) override { host_.log.push_back("VOLUME " + str(level, 0)); }

 private:
  screens_host& host_;
};

// The stack's log-offs, recorded: one identity's reads "UNREGISTER <index>",
// the log-off of them all one "UNREGISTER".
class recorded_logoffs : public call_events {
 public:
  explicit recorded_logoffs(screens_host& host) : host_(host) {}
  void send_action_url(const str& event, const str& text1, const str&, int) override {
    if (event == "log_off") host_.log.push_back("UNREGISTER " + text1);
  }
  void reset_identity_states(bool) override {
    while (!host_.log.empty() && host_.log.back().starts_with("UNREGISTER ")) host_.log.pop_back();
    host_.log.push_back("UNREGISTER");
  }

 private:
  screens_host& host_;
};

// What the display flushes to, recorded: "FLUSH" with the audio device's
// icon, "FLUSH PART" without it.
class recording_flushes : public canvas_owner {
 public:
  explicit recording_flushes(screens_host& host) : host_(host) {}
  bool display_disabled() override { return false; }
  void flush_overlay() override { host_.log.push_back("FLUSH PART"); }
  audio_icon audio_device_icon() override {
    if (!host_.log.empty() && host_.log.back() == "FLUSH PART") host_.log.back() = "FLUSH";
    return audio_icon::none;
  }
  DisplayDevice* canvas_display() override { return nullptr; }

 private:
  screens_host& host_;
};

// The phone book without XCAP or presence; an entry it deletes
// is recorded in the host's log as "DELETE ENTRY <entry id>".
class recorded_book_deletions : public phonebook_events {
 public:
  explicit recorded_book_deletions(screens_host& host) : host_(host) {}
  void entry_deleted(const str& entry_id) override { host_.log.push_back("DELETE ENTRY " + entry_id); }

 private:
  screens_host& host_;
};

// The call features' new channels allocated on the keys' calls; the rest
// of what they tell and ask left quiet.
class screens_features_channels : public call_features_events {
 public:
  explicit screens_features_channels(keys_world& keys) : keys_(keys) {}
  void channel_allocation(int id, bool incoming, int line_key, const str& remote_uri, const str& local_uri,
                          int identity, channel_iterator& channel) override {
    channel = keys_.calls.allocate_channel(id, incoming, line_key, remote_uri, local_uri, identity);
  }

 private:
  keys_world& keys_;
};

// A page folder of the test's own, the browser's built-in screens read
// from it while it lives: the message screen of the phone's pages and a
// login page that stays in the state it is opened in.
class page_folder {
 public:
  page_folder() {
    namespace fs = std::filesystem;
    dir_ = fs::path(::testing::TempDir()) / ("screens_pages_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "xml/gui");
    fs::create_directories(dir_ / "xml/login_wizard");
    fs::copy_file(PHONE_TEST_SOURCE_ROOT "/xml/gui/message.xml", dir_ / "xml/gui/message.xml",
                  fs::copy_options::overwrite_existing);
    std::ofstream(dir_ / "xml/login_wizard/login_wizard.xml")
        << "<QeltIPPhoneText state=\"relevant\"><Text>login</Text></QeltIPPhoneText>";
    old_ = file_uri_base_dir();
    set_file_uri_base_dir(str((dir_.string() + "/").c_str()));
  }
  ~page_folder() {
    set_file_uri_base_dir(old_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  page_folder(const page_folder&) = delete;
  page_folder& operator=(const page_folder&) = delete;
  // A file address of the folder as its path inside it.
  static str local_part(const str& uri) {
    const str prefix("file:///");
    return uri.starts_with(prefix, true) ? uri.substr(prefix.length()) : uri;
  }

 private:
  std::filesystem::path dir_;
  str old_;
};

class screens_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.db.reset_to_defaults(str());
    host.db.set_finished(true);
    world.provisioning.state = -1;
    host.db.set_value(sid::with_flash, "on", true);
    // The redial key fetches an address.
    host.db.set_value(sid::dkey_redial, "url http://pbx.test/redial", true);
    // A prompt that keeps the input mode leaves it at kNoMode.
    edit.input_mode = kNoMode;
    // Identity 1 is configured and registered.
    host.db.set_array_value(aid::user_name, 1, "alice", true);
    host.db.set_array_value(aid::user_host, 1, "pbx.test", true);
    identities.identities[0].address = "id0";
    set_registered(1, true);
    // Every OCS identity's presence is available, with its own text.
    for (registration& reg : world.sip.registrations) reg.ocs_state = {1, "limited"};
    // The calls' identities, whose DND the status pass reads.
    keys.identities.identities[0].registration_state = reg_state::registered;
    FkeyDefinition* const idle[4] = {&idle_keys[0], &idle_keys[1], &idle_keys[2], &idle_keys[3]};
    display.init_softkey_labels();
    display.set_idle_keys(idle);
    machine.state = gui_state::change_volume;
    machine.previous_state = gui_state::idle;
    // The machine's moves, by the name of the state entered.
    screen_stack.watch_states({.entered = [this](gui_state s) { host.log.push_back(gui_state_machine::state_name(s)); }});
  }
  void TearDown() override {
    clock_set_manual(false);
  }
  void advance(int ms) {
    clock_advance_ms(ms);
    timeout::runDue();
  }
  // A document shown in the state the machine is in, which took the last
  // key or not; none open without `shown`.
  void show_document(bool shown, bool took_key = false) {
    browser.clear_contexts();
    if (!shown) return;
    browser.MbOpenUrl("<QeltIPPhoneText state=\"relevant\"><Text>doc</Text></QeltIPPhoneText>", true,
                      WebUri("http://apps.test/doc.xml", true, true));
    browser.current().key_taken = took_key ? 1 : 0;
  }
  // The recorded requests joined by " | "; emptied.
  str take() {
    str out = str::join(host.log, " | ");
    host.log.clear();
    return out;
  }
  // The recorded requests, and the calls the dialling placed end.
  str take_dialled() {
    keys.calls.channels.clear();
    return take();
  }
  // Identity n's registration is in place, or has failed.
  void set_registered(int n, bool registered) {
    identities.identities[n - 1].registration_state = registered ? reg_state::registered : reg_state::failed;
  }
  // Identity 1 has no account: no identity is configured.
  void forget_identity() {
    host.db.set_array_value(aid::user_name, 1, "", true);
    host.db.set_array_value(aid::user_host, 1, "", true);
    identities.identities[0].registration_state = reg_state::empty;
  }
  // The selection list holds one row of that value, selected; nothing for
  // an empty value.
  void select_row(const str& value) {
    host.shown_list.clear();
    if (value.empty()) return;
    host.shown_list.init(list<str>{value}, list<str>{value}, true, 0, false, true);
    host.shown_list.select(0);
  }
  // Three rows with the middle one selected; then where the selection went
  // ("UP", "DOWN"), logged.
  void select_middle_row() {
    host.shown_list.clear();
    host.shown_list.init(list<str>{str("a"), str("b"), str("c")}, list<str>{str("0"), str("1"), str("2")}, true, 0,
                         true, true);
    host.shown_list.select(1);
  }
  void log_selection_move(int before = 1) {
    const int index = host.shown_list.selected_index();
    if (index != before) host.log.push_back(index < before ? "UP" : "DOWN");
  }
  // As take(), then "REDRAW" when a redraw was asked of the machine since
  // the last call; the request is taken.
  str take_redrawn() {
    str out = take();
    const str typed = take_typed();
    if (!typed.empty()) out = out.empty() ? typed : out + " | " + typed;
    if (!machine.next_loop_timer.armed()) return out;
    machine.next_loop_timer.stop();
    return out.empty() ? str("REDRAW") : out + " | REDRAW";
  }
  // The ids on the display's first soft-key page, joined by ",", or
  // "unchanged" when the row was not set since the last call.
  str take_softkeys() {
    list<str> ids;
    for (int p = 0; p < 4; ++p) ids.push_back(str(display.softkey_row[p], 0));
    const bool unchanged = display.softkey_row[0] == kUnset;
    for (int& id : display.softkey_row) id = kUnset;
    return unchanged ? str("unchanged") : str::join(ids, ",");
  }
  static constexpr int kUnset = 999;
  // Pixels set on the display's canvas.
  bool canvas_drawn() const {
    for (int y = 0; y < Canvas::kHeight; ++y)
      for (int x = 0; x < Canvas::kWidth; ++x)
        if (display.canvas.GetPixel(x, y)) return true;
    return false;
  }
  // A call of the calls the screens are handed, in that state.
  void add_call(line_status::call_state_e state, const str& remote = str()) {
    gui_calls& calls = keys.calls;
    gui_calls::channel_iterator c = calls.allocate_channel(++calls.last_channel_id, false, -1, remote, str(), -1);
    c->remote = remote;
    c->set_call_state(state);
  }
  // The typed text and its cursor as "EDIT '<text>' <cursor>", or "" when
  // neither changed since the last call.
  str take_typed() {
    if (edit.edit_buffer == typed_seen && edit.edit_cursor == cursor_seen) return str();
    typed_seen = edit.edit_buffer;
    cursor_seen = edit.edit_cursor;
    return "EDIT '" + typed_seen + "' " + str(cursor_seen, 0);
  }
  str typed_seen;
  int cursor_seen = 0;
  // The Edit state's fields as "EDITOR <name> '<text>' <kind> <return
  // state> <input mode>".
  str editor() const {
    return "EDITOR " + edit.edit_name + " '" + edit.edit_buffer + "' " + str(edit.edit_choice, 0) + " " +
           str(gui_state_number(edit.edit_return_state), 0) + " " + str(text_mode_number(edit.input_mode), 0);
  }
  // The idle screen's soft keys: the key events of `actions`, the rest free.
  void set_idle_keys(const list<str>& actions) {
    int i = 0;
    for (const str& action : actions) idle_keys[i++].Load("keyevent " + action, 0, 0, false, fkey_host);
    for (; i < 4; ++i) idle_keys[i].Load(str(), 0, 0, false, fkey_host);
  }
  fake_fkey_host fkey_host;
  FkeyDefinition idle_keys[4];
  // A phone whose settings need no wizard page.
  void set_up_phone() {
    host.db.set_value(sid::language, "English", true);
    host.db.set_value(sid::ip_adr, "192.0.2.10", true);
    host.db.set_value(sid::netmask, "255.255.255.0", true);
    host.db.set_value(sid::timezone, "GER+1", true);
    host.db.set_value(sid::tone_scheme, "GER", true);
    host.db.set_value(sid::logon_wizard, "off", true);
  }

  // The status pass's conditions that hold, on the host and in the world.
  void set_flags(const list<str>& flags) {
    host.flags = flags;
    world.provisioning.software_update_url = host.flag("update") ? str("http://192.0.2.1/fw") : str();
    world.provisioning.failed = host.flag("prov failed");
    world.sip.stack_disabled = host.flag("sip off");
    dialing.ethernet_connected = host.flag("unplugged") ? 0 : 1;
    host.db.set_value(sid::redirect_on_busy, host.flag("busy") ? "on" : "off", true);
    keys.keys.fkey_remote_states[kDndRecord].c = host.flag("server dnd") ? "dnd" : "off";
    host.db.set_array_value(aid::dnd_mode, 1, host.flag("dnd") ? "on" : "off", true);
  }
  static constexpr int kDndRecord = 139;  // the remote key record of the server's DND state
  // The stack watches `party` for call completion as `name`.
  void watch(const char* name, const char* party) {
    world.sip.subscribe_dialog_state(str(name), str(party), str("call-completion"), 0, false, false, str(),
                                     SubscriptionKey());
  }
  // The stack's call-completion watches as "<name> <party>", joined by ", ".
  str watches() {
    list<str> out;
    for (const subscription& w : world.sip.subscriptions)
      if (w.event.ends_with("purpose=call-completion")) out.push_back(w.name + " " + w.remote.uri);
    return str::join(out, ", ");
  }
  // A monitored key (the first function key, a BLF key whose party has a
  // call) waits to be picked up, or none does.
  void set_monitored(bool monitored) {
    host.db.set_value(sid::goto_monitor_state_on_line_activity, monitored ? "on" : "off", true);
    host.db.set_array_value(aid::fkey, 0, "blf 100", true);
    key_dialog_state& dialog = keys.keys.key_dialog_states[0];
    dialog.state = monitored ? monitor_state::ringing : monitor_state::idle;
    dialog.texts[0] = "sip:100@pbx.test";
    dialog.texts[1] = "sip:200@pbx.test";
  }

  screens_host host;
  gui_world world{host.db};
  recording_phone phone{host};
  recording_media media{host};
  recorded_logoffs logoffs{host};
  event_subscription<call_events> logoffs_heard{world.sip.events(), logoffs};
  gui_services services{gui_settings_view{&host.db}, phone, world.lpcp, world.timers, media, world.sip,
                        world.emergency, world.presence, world.mwi, world.contacts, world.dns, world.ntp,
                        world.events, world.call_control, world.key_handler, world.replacement_plan,
                        world.sip_events, world.provisioning, world.xcap, world.web_services,
                        nullptr, nullptr, world.fetches};
  calls_machine_host machine_host;  // the features answer the conference flag after it
  gui_screen_stack screen_stack;
  gui_state_machine machine{screen_stack};
  state_machine_events_registration machine_subscription{machine.events, machine_host};
  gui_identities identities{services.settings, machine, services};
  screens_identity_answers identity_answers{host};
  identities_events_registration identity_answers_heard{identities.events, identity_answers};
  // The audio's own media requests (the tones' volumes) are dropped; the
  // log keeps the screens' own.
  timeout ring_timer;
  gui_audio audio{services.settings, world.quiet_media, world.lpcp, world.mwi, machine, ring_timer, services.fetches};
  quiet_call_lists call_lists;
  recording_flushes flushes{host};
  gui_display display{services.settings, world.lpcp, phone, machine, flushes};
  // The keys the screens read (the expansion modules, the remote keys'
  // states) and whose timers they run, in a world of their own.
  keys_world keys{services.settings};
  // The typed text and the Edit state's fields the screens set.
  gui_edit edit{services.settings, services, identities.identities, machine, host.shown_list, display};
  gui_web_push web_push{services.settings, phone, keys.calls, keys.call_lists.screens};
  // The dialling (the network cable's state) and the phone book (the shown
  // entry a Confirm deletes) on the keys' calls.
  ContactUtils contact_list{services.settings, world.contacts,       world.sip, world.presence,
                            world.call_control, keys.call_lists.screens, machine};
  gui_dialing dialing{services.settings, services, host.shown_list, identities,       machine,     display,
                      edit,              audio,    keys.calls,      call_lists.lists, contact_list};
  // The call features on the keys' calls and function keys.
  gui_call_features features{keys.calls, services, machine,   identities,     audio,
                             display,    edit,     keys.keys, host.shown_list};
  screens_features_channels features_channels{keys};
  call_features_events_registration features_channels_heard{features.events, features_channels};
  // The inactivity timer of the menu-like screens and the phone book's.
  timeout inactivity_timer;
  gui_phonebook book{services.settings, services,   machine,    display, host.shown_list, identities, edit, audio,
                     keys.calls,        contact_list, inactivity_timer, {}};
  recorded_book_deletions book_deletions{host};
  phonebook_events_registration book_deletions_heard{book.events, book_deletions};
  // The key actions on the keys' calls and function keys.
  fake_fkey_host key_definitions;
  gui_fetch fetch{services.settings};
  gui_fkey_actions fkey_actions{key_definitions, services.settings, services,   machine,   identities,
                                audio,           edit,              keys.calls, keys.keys, fetch};
  recorded_key_fetches key_fetches{host};
  event_subscription<fkey_actions_events> key_fetches_heard{fkey_actions.events, key_fetches};
  recorded_dials dials{host, keys.audio};
  calls_events_registration dials_heard{keys.calls.events, dials};
  // The documents on the real browser, on the browser's own recording
  // host, which reads its built-in screens from a page folder of the test.
  page_folder pages;
  fake_host browser_host;
  // The documents draw on a display of their own, whose flushes the
  // browser's host counts.
  counted_flushes browser_flushes{browser_host};
  gui_display browser_display{services.settings, world.lpcp, phone, machine, browser_flushes};
  minibrowser::browser browser{browser_display,       edit,       services.settings, machine,
                               host.shown_list,       fetch,      browser_host.fetcher(), audio,
                               keys.calls,            identities, keys.call_lists.screens, contact_list,
                               inactivity_timer};
  minibrowser::browser_events_registration browser_heard{browser.events, browser_host};
  screen_documents documents{[this] { return &browser; }, [this]() -> minibrowser::browser& { return browser; }};
  // The "$" query values of the keys' URLs.
  gui_action_urls action_urls{services.settings, world.sip, keys.calls, identities, services.fetches};
  gui_screens screens{services,
                      {display, host.shown_list, machine, identities, audio, keys.keys, call_lists.lists, ring_timer,
                       keys.calls, edit, web_push, dialing, book, features, fkey_actions, inactivity_timer,
                       documents, action_urls}};
  event_subscription<screens_events> screens_heard{screens.events, host};
};

// The idle clock redraws the screen each second while the idle screen is
// shown, and ends once another state or a document has the screen.
TEST_F(screens_component, ClockTicksOnlyWhileTheIdleScreenIsShown) {
  machine.state = gui_state::idle;
  screens.enter_idle();
  // The phone turning idle tells the web the call closed.
  EXPECT_EQ(take(), "WEB CLOSED");
  advance(1000);
  advance(1000);
  EXPECT_EQ(take(), "ROWS | ROWS");
  show_document(true);
  advance(1000);
  EXPECT_FALSE(screens.clock_timer.armed());
  show_document(false);
  advance(5000);
  EXPECT_EQ(take(), "");
}

// Without a configured identity the idle screen gives way to the logon page
// while the logon wizard is on; with it off the phone rests as usual.
TEST_F(screens_component, IdleWithoutIdentityOpensTheLogonPage) {
  forget_identity();
  screens.enter_idle();
  EXPECT_EQ(take(), "Wizard");
  EXPECT_EQ(screens.wizard_step, 10);
  EXPECT_FALSE(screens.clock_timer.armed());
  screens.logon_wizard_enabled = 0;
  screens.enter_idle();
  EXPECT_EQ(take(), "WEB CLOSED");
  EXPECT_TRUE(screens.clock_timer.armed());
}

// reboot_after_nr: armed by the idle screen once the settings are read and
// no identity is usable; a registration on the way stops it, and one in
// place when it runs out keeps the phone up.
TEST_F(screens_component, RebootAfterNoRegistration) {
  host.db.set_value(sid::reboot_after_nr, "2", true);
  set_registered(1, false);
  host.db.set_finished(false);
  screens.display_idle(false);
  EXPECT_FALSE(screens.reboot_nr_timer.armed());
  host.db.set_finished(true);
  screens.display_idle(false);
  ASSERT_TRUE(screens.reboot_nr_timer.armed());
  // A redraw does not push the reboot further out.
  advance(60000);
  screens.display_idle(false);
  advance(59000);
  take();
  advance(1000);
  EXPECT_EQ(take(), "REBOOT");

  screens.display_idle(false);
  set_registered(1, true);
  screens.display_idle(false);
  EXPECT_FALSE(screens.reboot_nr_timer.armed());

  set_registered(1, false);
  screens.display_idle(false);
  set_registered(1, true);
  take();
  advance(120000);
  EXPECT_EQ(take(), "");

  // Off, and texts that are no number of minutes, arm nothing.
  for (const char* off : {"0", "", "-3", "x"}) {
    host.db.set_value(sid::reboot_after_nr, off, true);
    set_registered(1, false);
    screens.display_idle(false);
    EXPECT_FALSE(screens.reboot_nr_timer.armed()) << off;
  }
}

TEST_F(screens_component, AutoLogoffUnregistersEveryIdentityAndLeavesTheIdleScreen) {
  host.db.set_value(sid::auto_logoff_time, "1", true);
  screens.arm_auto_logoff();
  advance(59000);
  EXPECT_EQ(take(), "");
  advance(1000);
  EXPECT_EQ(take(), "UNREGISTER | Idle");
  // Leaving the idle screen before it runs out keeps the identities.
  screens.arm_auto_logoff();
  screens.leave_idle();
  advance(120000);
  EXPECT_EQ(take(), "");
}

// Menu-like screens fall back to the best state after 60 s without input;
// input starts the minute again and leaving the menu stops it.
TEST_F(screens_component, InactivityOfTheMenu) {
  screens.menu_page = 2;
  screens.enter_menu();
  EXPECT_EQ(host.shown_list.size(), 1);  // the page lists identity 1
  add_call(line_status::closed);
  add_call(line_status::connected);
  advance(50000);
  screens.restart_inactivity();
  advance(50000);
  EXPECT_EQ(take(), "");
  advance(10000);
  // The closed call went; the talking one stays.
  EXPECT_EQ(take(), "Idle");
  ASSERT_EQ(keys.calls.channels.count(), 1);
  EXPECT_EQ(keys.calls.channels.front().call_state, line_status::connected);

  // Leaving the menu also ends a document's loading steps.
  host.shown_list.clear();
  screens.enter_menu();
  EXPECT_EQ(host.shown_list.size(), 1);
  int loading_steps = 0;
  screens.mb_loading_timer.start(__FILE__, __LINE__, __func__, 100,
                                 [](void* steps, void*) { ++*static_cast<int*>(steps); }, -1, &loading_steps, nullptr);
  advance(100);
  screens.leave_menu();
  advance(60000);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(loading_steps, 1);

  // A page the menu does not have leaves at once, with no timer.
  screens.menu_page = 9;
  machine.state = gui_state::menu;
  machine.previous_state = gui_state::info;
  screens.enter_menu();
  EXPECT_EQ(take(), "Info");
  EXPECT_FALSE(screens.inactivity_timer.armed());
}

// The automatic settings refresh: when its timer fires the refresh is due,
// the settings are checked (and, without calls, loaded), and the timer
// follows the setting again (stopped when it was cleared meanwhile).
TEST_F(screens_component, SettingsRefreshAsksTheServerAndFollowsTheSetting) {
  host.db.set_value(sid::settings_refresh_timer, "30", true);
  screens.set_settings_refresh("1");
  advance(1000);
  EXPECT_EQ(screens.settings_refresh_due, 1);
  EXPECT_EQ(take(), "CHECK SYNC | LOAD SETTINGS");
  EXPECT_EQ(screens.settings_refresh_timer.delay(), 30000);
  host.db.set_value(sid::settings_refresh_timer, "", true);
  advance(30000);
  EXPECT_EQ(take(), "CHECK SYNC | LOAD SETTINGS");
  EXPECT_FALSE(screens.settings_refresh_timer.armed());
}

// The first entry of the wizard reports the finished setup and, a second
// later, shows the page the settings still need; with nothing needed and
// no identity the logon page follows.
TEST_F(screens_component, WizardStartTimerShowsTheNeededPage) {
  set_up_phone();
  host.db.set_value(sid::tone_scheme, "", true);
  machine.state = gui_state::wizard;
  screens.enter_wizard();
  EXPECT_EQ(take(), "SETUP FINISHED");
  take_softkeys();
  advance(1000);
  EXPECT_EQ(screens.wizard_step, 7);
  // The tone schemes' list, drawn with the page's soft keys.
  EXPECT_GT(host.shown_list.size(), 1);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(take_softkeys(), "0,0,0,0");

  // A later start-up entry reports nothing again.
  screens.wizard_step = 0;
  screens.enter_wizard();
  EXPECT_FALSE(screens.wizard_timer.armed());

  host.db.set_value(sid::tone_scheme, "GER", true);
  forget_identity();
  screens.wizard_first = 1;
  screens.wizard_step = 0;
  take();
  screens.enter_wizard();
  display.canvas.Clear();
  advance(1000);
  EXPECT_EQ(screens.wizard_step, 10);
  // The logon page's text.
  EXPECT_EQ(take(), "SETUP FINISHED | FLUSH");
  EXPECT_TRUE(canvas_drawn());
}

// While a page is needed the checker looks every half second: a change of
// the needed page moves the wizard on; once nothing is needed it stops and
// the wizard gives way to the idle screen.
TEST_F(screens_component, WizardCheckerFollowsTheSettings) {
  set_up_phone();
  host.db.set_value(sid::timezone, "", true);
  host.db.set_value(sid::dst, "", true);
  screens.wizard_first = 0;
  screens.wizard_step = 8;
  machine.state = gui_state::wizard;
  screen_stack.register_state(gui_state::wizard, {.display = [this](bool) { host.log.push_back("DRAWN"); }});
  screens.enter_wizard();
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(screens.zone_list_reduced);
  EXPECT_GT(host.shown_list.size(), 1);  // the zones
  advance(1000);
  EXPECT_EQ(take(), "");

  host.db.set_value(sid::timezone, "GER+1", true);
  host.db.set_value(sid::tone_scheme, "", true);
  host.shown_list.clear();
  advance(500);
  EXPECT_EQ(screens.wizard_step, 7);
  EXPECT_GT(host.shown_list.size(), 1);  // the tone schemes
  EXPECT_EQ(take(), "DRAWN");

  host.db.set_value(sid::tone_scheme, "GER", true);
  advance(500);
  EXPECT_EQ(take(), "Idle");
  EXPECT_EQ(world.timers.GetTimerState("wizard_checker"), 2);
}

// Leaving the menu goes back to the state before it, except to the account,
// value-edit and ringer screens it opens itself; without one, to settings
// when the menu came from there, else to the best state.
TEST_F(screens_component, MenuExitReturnsToTheStateBeforeIt) {
  struct {
    gui_state previous;
    bool has_previous;
    gui_state returns_to;
    const char* moves;
  } cases[] = {
      {gui_state::info, true, gui_state::idle, "Info"},
      {gui_state::info, false, gui_state::idle, "Idle"},
      {gui_state::info, false, gui_state::settings, "Settings"},
      {gui_state::registrations, true, gui_state::idle, "Idle"},
      {gui_state::edit, true, gui_state::settings, "Settings"},
      {gui_state::ringtone, true, gui_state::idle, "Idle"},
  };
  for (const auto& c : cases) {
    // Without a state to go back to, the machine's state is the one before.
    machine.state = c.has_previous ? gui_state::menu : c.previous;
    machine.previous_state = c.previous;
    screens.menu_return_state = c.returns_to;
    screens.menu_exit();
    EXPECT_EQ(take(), c.moves) << gui_state_number(c.previous) << " " << c.has_previous;
  }
}

// OK on a menu page runs the selected row's action, then leaves the menu
// where the action does not open a screen of its own.
TEST_F(screens_component, MenuPageActionsByPage) {
  host.db.set_value(sid::active_line, "2", true);
  host.db.set_array_value(aid::user_server_type, 4, "ocs", true);
  struct {
    int page;
    const char* row;
    bool location;
    const char* requests;
    bool returns;
  } cases[] = {
      {1, "user_name2 user_host2", false, "UNREGISTER 1 | Idle", false},
      {1, "user_name3 user_host3", false, "UNREGISTER 2 | Idle", false},
      {2, "3", false, "Idle", false},
      {3, "5", false, "Registrations", false},
      {3, "4", false, "OPEN xml/login_wizard/login_wizard.xml?index=4&sub=*[@id=\"uri\"]", true},
      {4, "ctx", false, "Edit | LOGIN pwd:ctx", true},
      {5, "5", false, "Idle | REGISTERED 5-11", false},
      {5, "", false, "Idle", false},
      {6, "7", false, "Ringtone", false},
      {7, "REDIAL", false, "FKEY http://pbx.test:80/redial", true},
      {7, "", false, "", false},
      {8, "", true, "LOCATION SEEN | Idle", false},
      {8, "", false, "Idle", false},
      {0, "", false, "Idle", false},
  };
  for (const auto& c : cases) {
    for (registration& reg : world.sip.registrations) reg.status_text = "old";
    // The menu was entered without a state before it to go back to.
    machine.state = machine.previous_state = gui_state::menu;
    screens.menu_page = c.page;
    select_row(c.row);
    host.location = c.location;
    edit.challenges.clear();
    show_document(false);
    EXPECT_EQ(screens.menu_page_action(), c.returns) << c.page << " " << c.row;
    // The login prompt: the text entry asks for the context's user name,
    // then its password.
    str log = take();
    // A document the browser opened: "OPEN <its address in the page folder>".
    if (browser.has_context())
      log += (log.empty() ? "OPEN " : " | OPEN ") + pages.local_part(browser.current().get_uri().ToString());
    if (!edit.challenges.empty()) log += (log.empty() ? "LOGIN " : " | LOGIN ") + edit.challenges.front().tag;
    // The stack registers the identities from an index on again: their
    // status is set afresh, "REGISTERED <first>-<last>".
    int first = -1, last = -1;
    for (int i = 0; i < 12; ++i) {
      if (world.sip.registrations[i].status_text == "old") continue;
      if (first < 0) first = i;
      last = i;
    }
    if (first >= 0) log += str(log.empty() ? "" : " | ") + "REGISTERED " + str(first, 0) + "-" + str(last, 0);
    EXPECT_EQ(log, str(c.requests)) << c.page << " " << c.row;
  }
  EXPECT_EQ(host.db.get_value(sid::active_line), str("3"));
  EXPECT_EQ(host.db.get_value(sid::outgoing_identity), str("3"));
  EXPECT_EQ(screens.selected_identity, 6);
  EXPECT_EQ(screens.ringtone_mode, 1);

  // The last usable identity logged off: the logon page.
  set_registered(1, false);
  screens.menu_page = 1;
  select_row("user_name2 user_host2");
  screens.menu_page_action();
  EXPECT_EQ(take(), "UNREGISTER 1 | Wizard");
  EXPECT_EQ(screens.wizard_step, 10);
}

// The menu's keys: a function key ends the inactivity minute before its
// action; CANCEL on an unseen location page marks it seen.
TEST_F(screens_component, MenuKeysAndTheSettingsScreen) {
  screens.menu_page = 2;
  screens.enter_menu();
  take();
  for (const char* key : {"F_UP", "F_DOWN", "LEFT"}) {
    select_middle_row();
    EXPECT_TRUE(screens.key_on_menu(key));
    log_selection_move();
  }
  EXPECT_EQ(take(), "UP | DOWN");
  EXPECT_TRUE(screens.key_on_menu("REDIAL"));
  EXPECT_EQ(take(), "FKEY http://pbx.test:80/redial");
  EXPECT_FALSE(screens.inactivity_timer.armed());
  EXPECT_FALSE(screens.key_on_menu("5"));

  screens.menu_page = 8;
  host.location = true;
  EXPECT_FALSE(screens.key_on_menu("CANCEL"));
  EXPECT_EQ(take(), "LOCATION SEEN | Idle");
  host.location = false;
  machine.state = machine.previous_state = gui_state::menu;
  EXPECT_FALSE(screens.key_on_menu("F_CANCEL"));
  EXPECT_EQ(take(), "Idle");

  // The settings screen without its document gives way to the best state;
  // with it, keys go on to the key actions.
  EXPECT_FALSE(screens.key_on_settings("ENTER"));
  EXPECT_EQ(take(), "Idle");
  show_document(true);
  EXPECT_FALSE(screens.key_on_settings("ENTER"));
  EXPECT_EQ(take(), "");
}

// The address pages: OK stores a valid address and opens the next field
// with its stored value; an invalid one stays padded in the field. The
// last field (DNS) ends the pages and reboots.
TEST_F(screens_component, WizardAddressPagesStoreEachFieldThenReboot) {
  set_up_phone();
  host.db.set_value(sid::netmask, "", true);
  host.db.set_value(sid::gateway, "192.0.2.1", true);
  screens.wizard_step = 2;
  edit.edit_buffer = "0.1.2.3";
  EXPECT_FALSE(screens.key_on_wizard("ENTER"));
  EXPECT_EQ(edit.edit_buffer, str("0  .1  .2  .3  "));
  EXPECT_EQ(screens.wizard_step, 2);
  EXPECT_EQ(host.db.get_value(sid::ip_adr), str("192.0.2.10"));
  EXPECT_EQ(take(), "");

  edit.edit_buffer = " 10.0.0.7 ";
  EXPECT_TRUE(screens.key_on_wizard("F_OK"));
  EXPECT_EQ(host.db.get_value(sid::ip_adr), str("10.0.0.7"));
  EXPECT_EQ(screens.wizard_step, 3);
  // No netmask stored yet: the usual one is offered.
  EXPECT_EQ(take_redrawn(), "EDIT '255.255.255.0  ' 0 | REDRAW");

  edit.edit_buffer = "10.0.0.7";
  EXPECT_FALSE(screens.wizard_accept());
  EXPECT_EQ(screens.wizard_step, 3);
  edit.edit_buffer = "255.255.0.0";
  EXPECT_TRUE(screens.wizard_accept());
  EXPECT_EQ(take_redrawn(), "EDIT '192.0  .2  .1  ' 0 | REDRAW");
  edit.edit_buffer = "10.0.0.1";
  EXPECT_TRUE(screens.wizard_accept());
  take();
  edit.edit_buffer = "10.0.0.53";
  forget_identity();
  screens.logon_wizard_enabled = 0;
  EXPECT_FALSE(screens.wizard_accept());
  EXPECT_EQ(screens.wizard_step, 0);
  EXPECT_EQ(take(), "Idle | REBOOT");
  EXPECT_EQ(host.db.get_value(sid::netmask), str("255.255.0.0"));
  EXPECT_EQ(host.db.get_value(sid::gateway), str("10.0.0.1"));
  EXPECT_EQ(host.db.get_value(sid::dns_server1), str("10.0.0.53"));
}

// The wizard's keys by page: what each key asks of the host and where the
// wizard goes.
TEST_F(screens_component, WizardKeysByPage) {
  set_up_phone();
  struct {
    int page;
    const char* key;
    bool taken;
    const char* requests;
    int page_after;
  } cases[] = {
      // The DHCP question: off opens the address field, on reboots.
      {1, "F_OFF", true, "EDIT '192.0  .2  .10 ' 0 | REDRAW", 2},
      {14, "CANCEL", true, "EDIT '192.0  .2  .10 ' 0 | REDRAW", 15},
      {1, "F_OK", true, "REBOOT", 1},
      // CANCEL: the first-time lists stay, the settings' lists go back,
      // an address field is cleared, other pages give way to idle.
      {7, "CANCEL", true, "", 7},
      {12, "CANCEL", false, "Settings | REDRAW", 12},
      {3, "CANCEL", true, "EDIT '0  .0  .0  .0  ' 0 | REDRAW", 3},
      {0, "CANCEL", false, "Idle | REDRAW", 0},
      // Cursor keys: the country list moves its selection, the zone list
      // jumps by groups, an address field moves its cursor.
      {7, "RIGHT", true, "DOWN | REDRAW", 7},
      {12, "F_LEFT", true, "UP | REDRAW", 12},
      {8, "F_JUMP", true, "DOWN | REDRAW", 8},
      {13, "LEFT", true, "UP | REDRAW", 13},
      {4, "F_DRIGHT", true, "EDIT '10 .0  .0  .7  ' 8 | REDRAW", 4},
      {1, "RIGHT", false, "", 1},
      {16, "F_UP", true, "EDIT '10 .0  .0  .7  ' 2 | REDRAW", 16},
      {16, "F_DOWN", false, "", 16},
      {6, "F_DOWN", true, "DOWN | REDRAW", 6},
      // Digits go to an address field only.
      {5, "7", true, "EDIT '10 .7  .0  .7  ' 5 | REDRAW", 5},
      {6, "7", false, "", 6},
      {6, "X", false, "", 6},
      {6, "TKEY_IDLE_FAVORITES", true, "KEYS addressbook 1", 6},
      {6, "F_BACK", false, "", 6},
      // The reduced zone list, with fewer zones before the selected one.
      {8, "F_REDUCED", true, "UP | REDRAW", 8},
      {7, "F_ALL", false, "", 7},
      {3, "ONHOOK", false, "", 3},
      // Abort: back to the menu from a first-time page, else to settings.
      {4, "F_ABORT", false, "Menu | REDRAW", 4},
      {15, "F_ABORT", false, "Settings | REDRAW", 15},
      // The logon page's keys.
      // The settings key closes the documents.
      {10, "SETTINGS", true, "Settings | REDRAW | DOCUMENTS CLOSED", 10},
      // The phone's web address on the browser's message screen.
      {10, "HELP", true, "Minibrowser_Message | REDRAW", 10},
      {10, "F_ABORT", true, "Settings | REDRAW", 10},
  };
  screens.settings_screen_open = true;
  for (const auto& c : cases) {
    machine.state = gui_state::wizard;
    // A document the logon page's keys may close.
    show_document(true);
    // An address typed, the cursor on the first digit of its second part.
    edit.edit_buffer = "10 .0  .0  .7  ";
    edit.edit_cursor = 4;
    take_typed();
    screens.wizard_step = c.page;
    if (gui_screens::wizard_zone_page(c.page)) screens.build_wizard_list();
    else select_middle_row();
    const int before = host.shown_list.selected_index();
    EXPECT_EQ(screens.key_on_wizard(c.key), c.taken) << c.page << " " << c.key;
    log_selection_move(before);
    str log = take_redrawn();
    // The keys' handler acts on a key no page takes: "KEYS <action>".
    fake_key_host& handler = keys.key_actions;
    for (const std::string& action : handler.log)
      log += str(log.empty() ? "" : " | ") + "KEYS " + str(action.c_str());
    handler.log.clear();
    if (!browser.has_context()) log += str(log.empty() ? "" : " | ") + "DOCUMENTS CLOSED";
    EXPECT_EQ(log, str(c.requests)) << c.page << " " << c.key;
    EXPECT_EQ(screens.wizard_step, c.page_after) << c.page << " " << c.key;
  }
  EXPECT_FALSE(screens.settings_screen_open);
  EXPECT_EQ(host.db.get_value(sid::dhcp), str("on"));
  EXPECT_TRUE(screens.zone_list_reduced);

  // A function key ends the inactivity minute before its action.
  screens.wizard_step = 6;
  screens.restart_inactivity();
  EXPECT_TRUE(screens.key_on_wizard("REDIAL"));
  EXPECT_EQ(take(), "FKEY http://pbx.test:80/redial");
  EXPECT_FALSE(screens.inactivity_timer.armed());
}

// OK on a list page stores the selected row: first-time pages go on to the
// next needed page, the settings' pages back to settings.
TEST_F(screens_component, WizardListPagesStoreTheSelectedRow) {
  set_up_phone();
  host.db.set_value(sid::tone_scheme, "", true);
  host.db.set_value(sid::timezone, "", true);
  host.db.set_value(sid::dst, "", true);
  screens.wizard_step = 8;
  select_row(str(find_time_zone("GER+1"), 0));
  EXPECT_TRUE(screens.wizard_accept());
  EXPECT_EQ(host.db.get_value(sid::timezone), str("GER+1"));
  EXPECT_EQ(screens.wizard_step, 7);
  EXPECT_GT(host.shown_list.size(), 1);  // the tone schemes
  EXPECT_EQ(take_redrawn(), "REDRAW");
  select_row(str(gui_audio::tone_scheme_row("USA"), 0));
  EXPECT_FALSE(screens.wizard_accept());
  EXPECT_EQ(host.db.get_value(sid::tone_scheme), str("USA"));
  EXPECT_EQ(take(), "Idle");

  // A row beyond the zones stores nothing; the settings' page returns.
  screens.wizard_step = 13;
  select_row(str(kTimeZones, 0));
  EXPECT_FALSE(screens.wizard_accept());
  EXPECT_EQ(host.db.get_value(sid::timezone), str("GER+1"));
  EXPECT_EQ(take(), "Settings");
  screens.wizard_step = 12;
  select_row(str(gui_audio::tone_scheme_row("GER"), 0));
  EXPECT_FALSE(screens.wizard_accept());
  EXPECT_EQ(host.db.get_value(sid::tone_scheme), str("GER"));
  // No row chosen on the first-time language page: nothing happens.
  screens.wizard_step = 6;
  select_row("");
  take();
  EXPECT_FALSE(screens.wizard_accept());
  EXPECT_EQ(take(), "");
}

// The idle screen's keys: each one first reads the input mode again and
// puts off a pending software update; then by key and what waits. A
// monitored call's pickup opens a channel from the usable identity.
TEST_F(screens_component, IdleKeys) {
  struct {
    const char* key;
    bool monitored, completion;
    int missed;
    bool document, document_key;
    bool taken;
    const char* requests;
  } cases[] = {
      {"F_CANCEL", true, true, 0, false, false, true, "CLEAR MONITORED"},
      {"F_CANCEL", false, true, 0, false, false, true, "CC STOP 7"},
      {"F_CANCEL", false, true, 2, false, false, false, ""},
      {"F_CANCEL", false, false, 0, false, false, false, ""},
      {"F_OK", true, false, 0, false, false, false, "CHANNEL id0"},
      {"F_OK", false, false, 0, false, false, false, ""},
      // A new call's number entry starts with the key typed in the "abc" mode.
      {"5", false, false, 0, false, false, true, "Edit_number | EDIT 'j' 1 | REDRAW | CHANNEL -"},
      {"#", false, false, 0, true, false, true, "Edit_number | EDIT '#' 1 | REDRAW | CHANNEL -"},
      {"*", false, false, 0, true, true, false, ""},
      {"F_PREV_ID", false, false, 0, false, false, true, "REDRAW"},
      {"F_NEXT_ID", false, false, 0, false, false, true, "REDRAW"},
      {"REDIAL", false, false, 0, false, false, true, "FKEY http://pbx.test:80/redial"},
      {"OFFHOOK", false, false, 0, false, false, false, ""},
      {"ONHOOK", false, false, 0, false, false, false, ""},
  };
  host.db.set_value(sid::edit_alpha_mode, "abc", true);
  for (const auto& c : cases) {
    set_monitored(c.monitored);
    keys.calls.marks.cc_uri = c.completion ? str("sip:bob@x") : str();
    keys.calls.marks.cc_subscription_id = c.completion ? str("7") : str();
    world.sip.subscriptions.clear();
    if (c.completion) watch("7", "sip:bob@x");
    call_lists.lists.SetMissedCounter(c.missed);
    machine.state = gui_state::idle;
    show_document(c.document, c.document_key);
    edit.input_mode = text_mode::upper;
    // The calls type into a text entry of the keys' world: the mode the
    // screens load into theirs.
    keys.edit.input_mode = text_mode::lower;
    EXPECT_EQ(screens.key_on_idle(c.key), c.taken) << c.key;
    EXPECT_EQ(edit.input_mode, text_mode::lower) << c.key;
    str log = take_redrawn();
    // The stack's watch stopped: "CC STOP 7".
    if (c.completion && watches().empty()) log += " | CC STOP 7";
    // The monitored key's dialog texts cleared: "CLEAR MONITORED".
    if (c.monitored && keys.keys.key_dialog_states[0].texts[0].empty()) log += " | CLEAR MONITORED";
    // A channel opened: "CHANNEL <local address>" ("-" for none yet).
    gui_calls& calls = keys.calls;
    if (!calls.channels.empty()) {
      const str& local = calls.channels.front().local_address;
      log += " | CHANNEL " + (local.empty() ? str("-") : local);
      calls.delete_channel(calls.channels.begin(), 0);
    }
    const str expected = str("POSTPONE") + (*c.requests ? str(" | ") + c.requests : str());
    EXPECT_EQ(log, expected) << c.key;
  }
  // The function key is remembered for the phone turning idle to clear.
  EXPECT_EQ(screens.last_function_key, str("REDIAL"));

  // The identity keys step the active identity through the usable ones.
  host.db.set_value(sid::scroll_outgoing, "on", true);
  host.db.set_array_value(aid::user_name, 2, "bob", true);
  host.db.set_array_value(aid::user_host, 2, "pbx.test", true);
  set_registered(2, true);
  host.db.set_value(sid::active_line, "1", true);
  EXPECT_TRUE(screens.key_on_idle("F_NEXT_ID"));
  EXPECT_EQ(host.db.get_value(sid::active_line), str("2"));
  EXPECT_TRUE(screens.key_on_idle("F_PREV_ID"));
  EXPECT_EQ(host.db.get_value(sid::active_line), str("1"));
}

// The idle screen is drawn again only when what it shows changed: the
// active identity, the status line (a new one turns the light on), the
// markers, the rows or the soft keys; the XML idle screen takes its place.
TEST_F(screens_component, IdleScreenIsDrawnAgainOnlyWhenItChanges) {
  machine.state = gui_state::idle;
  call_list_channel missed_call;
  missed_call.valid = missed_call.has_contact = true;
  missed_call.identity = 1;
  missed_call.remote = "sip:bob@far.test";
  host.db.set_array_value(aid::user_idle_text, 1, "1: alice", true);
  set_idle_keys({str("F_SETTINGS"), str("F_CALL_LIST")});
  screens.draw_idle_screen(false);
  ASSERT_EQ(host.shown_list.items.count(), 1);
  EXPECT_EQ(take(), "ROWS");
  struct change_case {
    const char* what;
    std::function<void(screens_host&)> change;
    bool drawn;
    const char* log;
  };
  const change_case cases[] = {
      {"nothing", [](screens_host&) {}, false, "ROWS"},
      {"active line", [](screens_host& h) { h.db.set_value(sid::active_line, "2", true); }, true, "ROWS"},
      // The active identity's missed calls, with an entry in the Missed list.
      {"status",
       [&](screens_host&) {
         call_lists.lists.AddMissedCall(missed_call);
         identities.identities[1].missed_calls = 3;
       },
       true, "ROWS | LIGHT"},
      {"status gone", [this](screens_host&) { identities.identities[1].missed_calls = 0; }, true, "ROWS"},
      {"markers", [](screens_host& h) { h.markers = list<str>{str("*")}; }, true, "ROWS"},
      {"rows", [](screens_host& h) { h.db.set_array_value(aid::user_idle_text, 1, "1: alice, bob", true); }, true, "ROWS"},
      {"soft keys", [this](screens_host&) { set_idle_keys({str("F_SETTINGS")}); }, true, "ROWS"},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.what);
    host.shown_list.clear();
    c.change(host);
    screens.draw_idle_screen(false);
    EXPECT_EQ(host.shown_list.items.count() > 0, c.drawn);
    EXPECT_EQ(take(), c.log);
  }
  // The active identity's XML idle screen takes its place (identity 1:
  // the active line moved back to the only one configured).
  ASSERT_EQ(host.db.get_value(sid::active_line), "1");
  identity_state& id = identities.identities[0];
  id.display_text = "http://127.0.0.1:9/idle.xml";
  id.idle_screen_pending = true;  // no fetch leaves the test
  screens.idle_screen_fetched(WebUri(id.display_text), "0", 200, "<screen_description><Status/></screen_description>");
  take();
  host.shown_list.clear();
  screens.draw_idle_screen(false);
  EXPECT_EQ(host.shown_list.items.count(), 0);
  EXPECT_EQ(take(), "FLUSH PART");
  // Without it, a forced drawing draws an unchanged screen.
  id.fetched_text.clear();
  EXPECT_TRUE(screens.show_idle_xml_screen());
  host.shown_list.clear();
  screens.draw_idle_screen(true);
  EXPECT_GT(host.shown_list.items.count(), 0) << "force draws an unchanged screen";
}

// Each identity page of the menu lists the identities it can act on, with
// the value its action reads.
TEST_F(screens_component, MenuPagesListTheIdentitiesOfTheirPage) {
  host.db.set_array_value(aid::user_name, 2, "bob", true);
  host.db.set_array_value(aid::user_host, 2, "example.org", true);
  host.db.set_array_value(aid::user_name, 4, "dan", true);
  host.db.set_array_value(aid::user_host, 4, "example.org", true);
  host.db.set_value(sid::active_line, "4", true);
  // Only identities 2 and 4 have accounts; all but 4 are registered.
  host.db.set_array_value(aid::user_name, 1, "", true);
  host.db.set_array_value(aid::user_host, 1, "", true);
  for (int n = 1; n <= gui_identities::kIdentities; ++n) set_registered(n, n != 4);
  struct page_case {
    int page;
    const char* values;
    int selected;
  };
  const page_case cases[] = {
      {1, "user_name2 user_host2,user_name4 user_host4", 0},       // log off: named identities, their account settings
      {2, "2,4", 1},               // outgoing identity: named ones, the active one selected
      {4, "4", 0},                 // log on: the ones not usable
      {5, "1,3", 0},               // register again: named ones, counted from 0
      {3, "1,2,3,4,5,6,7,8,9,10,11,12", 0},
  };
  for (const page_case& c : cases) {
    SCOPED_TRACE(c.page);
    screens.menu_page = c.page;
    host.shown_list.clear();
    screens.build_menu_page();
    EXPECT_EQ(str::join(host.shown_list.values, ","), c.values);
    EXPECT_EQ(host.shown_list.selected_index(), c.selected);
  }
  host.shown_list.clear();
  screens.menu_page = 3;
  screens.build_menu_page();
  EXPECT_EQ(*host.shown_list.items.at(0), "1:");
  EXPECT_EQ(*host.shown_list.items.at(3), "dan@example.org");
}

// The zone list's jump moves the selection to the first zone of the next
// (or previous) whole-hour offset, skipping the zones of the same hours.
TEST_F(screens_component, WizardZoneJumpSkipsZonesOfTheSameHours) {
  host.db.set_value(sid::timezone, "USA-10", true);
  screens.wizard_step = 8;
  screens.zone_list_reduced = false;
  screens.build_wizard_list();
  str item, value;
  ASSERT_EQ(host.shown_list.get_selected(item, value), 0);
  EXPECT_EQ(value, "0");
  EXPECT_TRUE(screens.wizard_zone_jump(true));
  host.shown_list.get_selected(item, value);
  EXPECT_EQ(value, "2") << "the second -10 zone is skipped";
  EXPECT_TRUE(screens.wizard_zone_jump(false));
  host.shown_list.get_selected(item, value);
  EXPECT_EQ(value, "1");
  EXPECT_EQ(screens.zone_group_starts.count() > 2, true);
}

// The Info screen refreshes its counters each second until it is left;
// the confirming and cancelling keys return to Settings, others do nothing.
TEST_F(screens_component, InfoScreenRefreshesUntilLeft) {
  screens.enter_info();
  ASSERT_EQ(host.shown_list.items.count(), 3);
  host.shown_list.clear();
  advance(1000);
  EXPECT_EQ(host.shown_list.items.count(), 3);
  EXPECT_TRUE(screens.clock_timer.armed());
  take();
  for (const char* key : {"CANCEL", "F_CANCEL", "CLEAR", "ENTER", "F_OK"}) {
    machine.state = gui_state::info;
    EXPECT_FALSE(screens.key_on_info(key));
    EXPECT_EQ(take(), "Settings") << key;
  }
  EXPECT_FALSE(screens.key_on_info("5"));
  EXPECT_EQ(take(), "");
  screens.leave_info();
  EXPECT_FALSE(screens.clock_timer.armed());
}

// Change_presence preselects the identity's stored activity and stores and
// publishes the chosen one; digits start a call unless the identity's
// presence is the OCS server's, where they pick a row; leaving forgets the
// identity.
TEST_F(screens_component, ChangePresenceStoresAndPublishesTheChosenActivity) {
  for (const char* id : {"available", "away", "busy"}) world.sip.activities.push_back(presence_activity{id, "", "", ""});
  host.db.set_array_value(aid::presence_state, 2, "away", true);
  screens.presence_identity = 2;
  screens.enter_change_presence();
  EXPECT_EQ(host.shown_list.selected_index(), 1);
  take();
  EXPECT_TRUE(screens.key_on_change_presence("3"));
  EXPECT_EQ(take(), "Edit_number");
  EXPECT_EQ(take_typed(), "EDIT '3' 1");
  keys.calls.delete_channel(keys.calls.channels.begin(), 0);
  host.db.set_array_value(aid::user_server_type, 2, "ocs", true);
  // Identity 2 publishes its presence to its server.
  host.db.set_array_value(aid::publish_presence, 2, "on", true);
  host.db.set_array_value(aid::user_host, 2, "127.0.0.1", true);
  EXPECT_TRUE(screens.key_on_change_presence("3"));
  EXPECT_EQ(host.shown_list.selected_index(), 2);
  EXPECT_TRUE(screens.key_on_change_presence("ENTER"));
  EXPECT_EQ(host.db.get_array_value(aid::presence_state, 2), "busy");
  EXPECT_EQ(machine.home_state, gui_state::idle);
  EXPECT_EQ(take(), "Idle");
  // The stack published it for identity index 1, as a PUBLISH request.
  EXPECT_EQ(world.sip.registrations[1].publication.status, "busy");
  std::string methods;
  for (const pending_packet& p : world.sip.pending_packets) methods += "[" + std::string(p.method().view()) + "]";
  EXPECT_EQ(methods, "[PUBLISH]");
  EXPECT_EQ(world.sip.registrations[2].publication.status, "");
  EXPECT_FALSE(screens.key_on_change_presence("CANCEL"));
  EXPECT_EQ(machine.home_state, gui_state::idle);
  EXPECT_EQ(take(), "Idle");
  screens.leave_change_presence();
  EXPECT_EQ(screens.presence_identity, 0);
  // Without an identity of its own the screen takes the current one.
  screens.enter_change_presence();
  EXPECT_EQ(screens.presence_identity, 1);
}

// Change_volume starts at the stored level (the contrast at half of it),
// keeps the keys' level inside the row's bounds and applies it while it is
// shown.
TEST_F(screens_component, ChangeVolumeKeepsTheLevelInsideItsBounds) {
  struct volume_case {
    int target;
    sid::setting_name setting;
    const char* stored;
    list<str> keys;
    const char* shown;
  } cases[] = {
      {2, sid::vol_speaker, "14", {"RIGHT", "VOLUME_UP"}, "VOLUME 14"},
      {2, sid::vol_speaker, "14", {"LEFT", "F_LEFT"}, "VOLUME 10"},
      {0, sid::vol_handset, "1", {"LEFT"}, "VOLUME 1"},
      {0, sid::vol_handset, "1", {"RIGHT"}, "VOLUME 2"},
      {8, sid::vol_ringer, "15", {"RIGHT"}, "VOLUME 15"},
      {9, sid::contrast, "20", {"RIGHT"}, "CONTRAST 22"},
  };
  for (const volume_case& c : cases) {
    host.db.set_value(c.setting, c.stored);
    screens.volume_target = c.target;
    screens.enter_change_volume();
    for (const str& key : c.keys) EXPECT_TRUE(screens.key_on_change_volume(key));
    take();
    take_softkeys();
    screens.display_change_volume();
    EXPECT_EQ(take(), str(c.shown) + " | FLUSH") << c.target << " " << c.stored;
    EXPECT_EQ(take_softkeys(), "3,0,0,4") << c.target;
    screens.leave_change_volume();
  }
}

// Without input the shown level is taken after its time (the contrast's
// is longer, and it returns to Settings); input starts the time again.
TEST_F(screens_component, ChangeVolumeStoresTheLevelAfterItsTime) {
  host.db.set_value(sid::vol_speaker, "8");
  screens.volume_target = 2;
  screens.enter_change_volume();
  advance(2000);
  EXPECT_TRUE(screens.key_on_change_volume("RIGHT"));
  screens.restart_volume_timer();
  take();
  advance(2000);
  EXPECT_EQ(host.db.get_value(sid::vol_speaker), "8");
  advance(1000);
  EXPECT_EQ(host.db.get_value(sid::vol_speaker), "10");
  EXPECT_EQ(take(), "Idle");
  screens.leave_change_volume();

  host.db.set_value(sid::contrast, "20");
  screens.volume_target = 9;
  screens.enter_change_volume();
  EXPECT_TRUE(screens.key_on_change_volume("LEFT"));
  take();
  advance(3000);
  EXPECT_EQ(take(), "");
  advance(5000);
  EXPECT_EQ(host.db.get_value(sid::contrast), "18");
  EXPECT_EQ(take(), "Settings");
}

// Cancel puts the stored level back and stores nothing; a function key
// stops the time, so nothing is taken afterwards.
TEST_F(screens_component, ChangeVolumeCancelKeepsTheStoredLevel) {
  host.db.set_value(sid::vol_headset, "5");
  screens.volume_target = 1;
  screens.enter_change_volume();
  EXPECT_TRUE(screens.key_on_change_volume("RIGHT"));
  take();
  EXPECT_TRUE(screens.key_on_change_volume("CANCEL"));
  EXPECT_EQ(take(), "VOLUME 5 | Idle");
  EXPECT_EQ(host.db.get_value(sid::vol_headset), "5");

  host.db.set_value(sid::contrast, "20");
  screens.volume_target = 9;
  screens.enter_change_volume();
  EXPECT_FALSE(screens.key_on_change_volume("F_CANCEL"));
  EXPECT_EQ(host.db.get_value(sid::contrast), "20");

  screens.volume_target = 1;
  screens.enter_change_volume();
  EXPECT_TRUE(screens.key_on_change_volume("RIGHT"));
  take();
  EXPECT_FALSE(screens.key_on_change_volume("MENU"));
  advance(10000);
  EXPECT_EQ(host.db.get_value(sid::vol_headset), "5");
  EXPECT_EQ(take(), "");
}

// A message summary fills the identity's voice-message data and missed
// calls; an OCS identity's account is not kept; other identities' numbers
// are refused; the Mwi screen gives way to the next state.
TEST_F(screens_component, MessageSummaryFillsTheIdentitysData) {
  machine.state = gui_state::idle;
  screens.message_summary(0, "Messages-Waiting: yes\r\nMessage-Account: sip:vm@example.org\r\n"
                             "Voice-Message: 2/8 (0/1)\r\nMissed-Calls-Message: 3/0\r\n");
  EXPECT_EQ(world.mwi.GetAccount(0), "sip:vm@example.org");
  EXPECT_EQ(world.mwi.GetNewCount(0), 2);
  EXPECT_EQ(world.mwi.GetOldCount(0), 8);
  EXPECT_TRUE(screens.has_new_messages());
  EXPECT_EQ(identities.identities[0].missed_calls, 3);
  EXPECT_EQ(take(), "");

  host.db.set_array_value(aid::user_server_type, 2, "ocs", true);
  machine.state = gui_state::mwi;
  screens.message_summary(1, "Messages-Waiting: yes\r\nMessage-Account: sip:vm@example.org\r\n"
                             "Voice-Message: 1/0\r\n");
  EXPECT_EQ(world.mwi.GetAccount(1), "");
  EXPECT_EQ(world.mwi.GetNewCount(1), 1);
  EXPECT_EQ(take(), "Idle");

  for (int identity : {-1, 12})
    screens.message_summary(identity, "Voice-Message: 4/0\r\nMissed-Calls-Message: 1/0\r\n");
  EXPECT_EQ(take(), "");
  EXPECT_EQ(world.mwi.GetNewCount(0), 2);
}

// The message keys. With nothing waiting for the current identity the
// active line's mailbox is called. Its voice messages call its mailbox
// (show their summary while none is known) while the status line tells of
// them; else its oldest text message is shown for a minute, then removed.
// Another identity's messages count only with mailbox_active off. A
// RETRIEVE key with its own definition and other keys are not taken.
TEST_F(screens_component, MessageKeysCallTheMailboxOrShowTheTextMessage) {
  host.db.set_array_value(aid::user_mailbox, 1, "8000");
  EXPECT_TRUE(screens.message_key("F_MESSAGE"));
  EXPECT_EQ(take_dialled(), "DIAL 0 8000 id0");

  world.mwi.AddMessage(0, "sip:bob@example.org", "lunch?");
  world.mwi.AddMessage(0, "sip:carol@example.org", "later");
  world.mwi.ParseMessageSummary(0, "sip:vm@example.org", "yes", "2/0");
  EXPECT_TRUE(screens.message_key("F_RETRIEVE"));
  EXPECT_EQ(take(), "MESSAGE bob|lunch?|60000");
  EXPECT_EQ(world.mwi.GetMessageText(0), "later");
  status_msgs_reset();
  status_msgs_apply_show_directly(list<str>{str("CurrentIdentityHasVoiceMessages")});
  status_msgs_raise(*status_msgs_entry(StatusMessageId::CurrentIdentityHasVoiceMessages), str("2 new"));
  EXPECT_TRUE(screens.message_key("F_MESSAGE"));
  EXPECT_EQ(take_dialled(), "DIAL 0 sip:vm@example.org id0");
  status_msgs_reset();
  EXPECT_TRUE(screens.message_key("F_MESSAGE"));
  EXPECT_EQ(take(), "MESSAGE carol|later|60000");
  EXPECT_TRUE(screens.message_key("F_MESSAGE"));
  EXPECT_EQ(take_dialled(), "DIAL 0 sip:vm@example.org id0");

  // Voice messages for no known mailbox: their summary.
  world.mwi.RemoveAccount(0);
  world.mwi.ParseMessageSummary(0, "", "yes", "1/0");
  host.db.set_array_value(aid::user_mailbox, 1, "");
  EXPECT_TRUE(screens.message_key("F_MESSAGE"));
  EXPECT_EQ(take(), "Mwi");
  host.db.set_array_value(aid::user_mailbox, 1, "8000");
  world.mwi.RemoveAccount(0);
  world.mwi.AddMessage(4, "sip:dan@example.org", "for five");
  EXPECT_TRUE(screens.message_key("F_MESSAGE"));
  EXPECT_EQ(take_dialled(), "DIAL 0 8000 id0");
  host.db.set_value(sid::mailbox_active, "off");
  EXPECT_TRUE(screens.message_key("F_MESSAGE"));
  EXPECT_EQ(take(), "MESSAGE dan|for five|60000");
  EXPECT_FALSE(world.mwi.HasMessage(4));

  // The fixed key's own definition (its default) has run already.
  host.db.set_value(sid::dkey_retrieve, "keyevent F_RETRIEVE", true);
  EXPECT_FALSE(screens.message_key("RETRIEVE"));
  EXPECT_FALSE(screens.message_key("ENTER"));
  EXPECT_EQ(take(), "");
}

// The Mwi screen: OK and lifting the handset call the mailbox; a text
// message is never removed unread: OK shows it, CANCEL keeps it.
TEST_F(screens_component, MwiScreenShowsTextMessagesBeforeTheyGo) {
  world.mwi.ParseMessageSummary(0, "sip:vm@example.org", "yes", "2/0");
  screens.enter_mwi();
  EXPECT_GT(host.shown_list.size(), 4);
  EXPECT_TRUE(screens.key_on_mwi("OFFHOOK"));
  EXPECT_EQ(take(), "DIAL 2 sip:vm@example.org id0");
  world.mwi.AddMessage(0, "sip:a@example.org", "hello");
  EXPECT_FALSE(screens.key_on_mwi("CANCEL"));
  EXPECT_EQ(take(), "Idle");
  EXPECT_TRUE(world.mwi.HasMessage(0));
  EXPECT_TRUE(screens.key_on_mwi("ENTER"));
  EXPECT_EQ(take(), "Idle | MESSAGE a|hello|60000");
  EXPECT_FALSE(world.mwi.HasMessage(0));
}

// Each Confirm question's answer carries out its action: the
// call-completion offer is taken for the outgoing call's party, else the
// offer's own address, and nothing is subscribed without one.
TEST_F(screens_component, ConfirmAnswersCarryOutTheirAction) {
  struct {
    int action;
    const char* key;
    const char* outgoing;
    const char* offer;
    bool used;
    const char* log;
  } cases[] = {
      {1, "ENTER", "", "", true, "REBOOT | Idle"},
      {1, "CANCEL", "", "", false, "Settings"},
      {2, "F_OK", "", "", false, "UNREGISTER | Idle"},
      {3, "F_DELETE", "", "", true, "DELETE ENTRY e-1 | Addressbook"},
      {5, "ENTER", "", "", false, "Idle | CONFERENCE ENDED"},
      {6, "ENTER", "sip:bob@x", "sip:carol@x", false,
       "Idle | CC SUBSCRIBED | WATCHES 1001 sip:bob@x"},
      {6, "ENTER", "", "sip:carol@x", false, "Idle | CC SUBSCRIBED | WATCHES 1002 sip:carol@x"},
      {6, "ENTER", "", "", false, "Idle | WATCHES 8 sip:pending@x"},
      {6, "CANCEL", "", "sip:carol@x", false, "Idle | CC DROPPED | WATCHES 7 sip:old@x"},
      {7, "CANCEL", "", "", false, "Idle | WATCHES 8 sip:pending@x"},
      {8, "ENTER", "", "", false, "UNLOCK"},
      {8, "CANCEL", "", "", false, "PIN END"},
      {8, "ONHOOK", "", "", false, "PIN END"},
      {1, "REDIAL", "", "", true, "FKEY http://pbx.test:80/redial"},
  };
  for (const auto& c : cases) {
    screens.confirm_action = c.action;
    screens.settings_screen_open = true;
    if (*c.outgoing) add_call(line_status::calling, c.outgoing);
    host.db.set_value(sid::keyboard_lock, "on", true);
    keys.calls.pin_entry_active = true;
    keys.calls.marks.cc_uri = c.offer;
    // The features' subscription and the offer's pending one; an offer
    // stands; a conference runs.
    keys.calls.marks.cc_subscription_id = "7";
    keys.calls.marks.cc_pending_id = "8";
    world.sip.subscriptions.clear();
    watch("7", "sip:old@x");
    watch("8", "sip:pending@x");
    const str watched = watches();
    keys.calls.marks.cc_offered = keys.calls.marks.cc_available = 1;
    features.cc_subscribed = 0;
    features.conference_active = 1;
    // The phone book shows an entry of its own.
    book.tbook_cursor = book.tbook_make_record(str("555"));
    book.tbook_cursor->entry_id = "e-1";
    EXPECT_EQ(screens.key_on_confirm(c.key), c.used) << c.action << " " << c.key;
    // The keys unlock the keyboard (no PIN is asked for): "UNLOCK".
    str log = take();
    if (!host.db.get_bool(sid::keyboard_lock, -1)) log += str(log.empty() ? "" : " | ") + "UNLOCK";
    // The keys ended the PIN entry: "PIN END".
    if (!keys.calls.pin_entry_active) log += str(log.empty() ? "" : " | ") + "PIN END";
    // The features' marks: subscribed, the conference over, the offer
    // dropped while the subscription stays.
    if (features.cc_subscribed != 0) log += " | CC SUBSCRIBED";
    if (features.conference_active == 0) log += " | CONFERENCE ENDED";
    if (keys.calls.marks.cc_offered == 0 && keys.calls.marks.cc_subscription_id == "7") log += " | CC DROPPED";
    // The stack's call-completion watches, where they changed.
    if (watches() != watched) log += " | WATCHES " + (watches().empty() ? str("none") : watches());
    EXPECT_EQ(log, c.log) << c.action << " " << c.key;
    // Taking the offer ends the outgoing call.
    EXPECT_FALSE(keys.calls.find_channel(line_status::calling, line_status::ringback).valid())
        << c.action << " " << c.key;
  }
  // The questions of a conference and of an offer stand only while these do.
  screens.confirm_action = 5;
  features.conference_active = 0;
  EXPECT_FALSE(screens.confirm_still_valid());
  features.conference_active = 1;
  EXPECT_TRUE(screens.confirm_still_valid());
  screens.confirm_action = 6;
  keys.calls.marks.cc_uri = "";
  EXPECT_FALSE(screens.confirm_still_valid());
  add_call(line_status::ringback, "sip:bob@x");
  EXPECT_TRUE(screens.confirm_still_valid());
}

// Deleting a member of a contact with several numbers keeps the cursor on
// the contact (its master entry, changed by the deletion but not gone);
// deleting a single entry leaves the cursor on the list's end.
TEST_F(screens_component, ConfirmedDeletionKeepsTheCursorOnTheMaster) {
  auto entry = [&](const char* number, const char* type, const char* member_of) {
    auto e = book.tbook_make_record(str(number));
    e->name = "Bob";
    e->type = type;
    if (*member_of) {
      e->first_name = gui_phonebook::kMemberAlias;
      e->last_name = member_of;
    }
    return e->id;
  };
  const int anna = book.tbook_make_record(str("100"))->id;
  const int master = entry("200", "MASTER", "");
  entry("200", "", "200");
  const int second = entry("201", "", "200");
  screens.confirm_action = 3;
  book.tbook_cursor = book.tbook_find_by_id(second);
  EXPECT_TRUE(screens.key_on_confirm("ENTER"));
  EXPECT_EQ(take(), "Addressbook");
  ASSERT_TRUE(book.tbook_cursor.valid());
  EXPECT_EQ(book.tbook_cursor->id, master);
  EXPECT_FALSE(book.tbook_find_by_id(second).valid());
  book.tbook_cursor = book.tbook_find_by_id(anna);
  EXPECT_TRUE(screens.key_on_confirm("ENTER"));
  take();
  EXPECT_FALSE(book.tbook_cursor.valid());
  EXPECT_FALSE(book.tbook_find_by_id(anna).valid());
}

// The reset's password prompt opens masked and returns to Confirm; the
// right password resets, wrong ones are counted and the question is given
// up after the last; a fresh question counts again.
TEST_F(screens_component, ConfirmResetPasswordIsCountedAndGivenUp) {
  host.db.set_value(sid::admin_mode_password, "Secret", true);
  screens.confirm_action = 0;
  machine.previous_state = gui_state::settings;
  screens.enter_confirm();
  str prompt = "EDITOR reset_settings '' 11 " + str(gui_state_number(gui_state::confirm), 0) + " -1";
  for (int k = 0; k < gui_screens::kMaxPasswordTries; ++k) {
    machine.state = gui_state::confirm;
    machine.previous_state = gui_state::edit;
    edit.edit_buffer = "secret";
    screens.enter_confirm();
    screens.display_confirm();
    EXPECT_EQ(take(), "Edit") << k;
    EXPECT_EQ(editor(), prompt) << k;
  }
  machine.state = gui_state::confirm;
  machine.previous_state = gui_state::edit;
  edit.edit_buffer = "secret";
  screens.display_confirm();
  EXPECT_EQ(take(), "Settings");
  EXPECT_EQ(screens.confirm_password_tries, 0);
  machine.state = gui_state::confirm;
  machine.previous_state = gui_state::settings;
  screens.enter_confirm();
  edit.edit_buffer = "Secret";
  screens.display_confirm();
  EXPECT_EQ(take(), "RESET | Settings");
}

// The status pass raises what the host reports and clears it again; an
// identity that is not registered is the current one's message or its
// own; the call-completion wait turns into "can be completed" once the
// party is idle; the screen is redrawn only when the first direct text
// changes.
TEST_F(screens_component, StatusPassRaisesAndClearsWhatTheHostReports) {
  using SM = StatusMessageId;
  status_msgs_reset();
  screens.status_msgs_init();
  struct {
    const char* flag;
    int message;
  } cases[] = {
      {"update", SM::PhoneHasFirmwareUpdate}, {"update failed", SM::FirmwareUpdateFailed},
      {"unplugged", SM::EthernetUnplugged},   {"reboot", SM::PhoneWantsReboot},
      {"sip off", SM::PhoneHasDisabledSipStack}, {"busy", SM::CurrentIdentityForewardsWhenBusy},
      {"dnd", SM::CurrentIdentityIsDnd},      {"server dnd", SM::CurrentIdentityIsDnd},
      {"prov failed", SM::PhoneProvisioningFailed},
  };
  for (const auto& c : cases) {
    set_flags({str(c.flag)});
    screens.collect_status_pass();
    EXPECT_TRUE(status_msg_is_active(c.message)) << c.flag;
    set_flags({});
    screens.collect_status_pass();
    EXPECT_FALSE(status_msg_is_active(c.message)) << c.flag;
  }

  // Identity 1 is current, 2 is another; both active, neither usable.
  host.db.set_array_value(aid::user_name, 2, "bob", true);
  host.db.set_array_value(aid::user_host, 2, "pbx.test", true);
  set_registered(1, false);
  set_registered(2, false);
  screens.collect_status_pass();
  EXPECT_TRUE(status_msg_is_active(SM::CurrentIdentityIsNotRegistered));
  EXPECT_FALSE(status_msg_is_active(SM::Identity01IsNotRegistered));
  EXPECT_TRUE(status_msg_is_active(SM::Identity01IsNotRegistered + 1));
  EXPECT_FALSE(status_msg_is_active(SM::Identity01IsNotRegistered + 2));
  set_registered(1, true);
  set_registered(2, true);
  screens.collect_status_pass();
  EXPECT_FALSE(status_msg_is_active(SM::CurrentIdentityIsNotRegistered));
  EXPECT_FALSE(status_msg_is_active(SM::Identity01IsNotRegistered + 1));

  keys.calls.marks.cc_uri = "sip:bob@x";
  screens.collect_status_pass();
  EXPECT_FALSE(status_msg_is_active(SM::PhoneIsWaitingForCallCompletion));
  features.cc_subscribed = 1;
  screens.collect_status_pass();
  EXPECT_TRUE(status_msg_is_active(SM::PhoneIsWaitingForCallCompletion));
  features.cc_remote_idle = 1;
  screens.collect_status_pass();
  EXPECT_FALSE(status_msg_is_active(SM::PhoneIsWaitingForCallCompletion));
  EXPECT_TRUE(status_msg_is_active(SM::PhoneKnowsCallCanBeCompleted));

  // Provisioning: starting, then in progress, then over.
  world.provisioning.state = 0;
  screens.collect_status_pass();
  EXPECT_TRUE(status_msg_is_active(SM::PhoneProvisioningStarting));
  EXPECT_TRUE(status_msg_is_active(SM::PhoneProvisioningInProgress));
  world.provisioning.state = 2;
  screens.collect_status_pass();
  EXPECT_FALSE(status_msg_is_active(SM::PhoneProvisioningStarting));
  EXPECT_TRUE(status_msg_is_active(SM::PhoneProvisioningInProgress));
  world.provisioning.state = -1;
  screens.collect_status_pass();
  EXPECT_FALSE(status_msg_is_active(SM::PhoneProvisioningInProgress));

  // A plain-text desktop message of the current identity is shown directly;
  // the screen is drawn again once, when the first direct text changes.
  status_msgs_apply_show_directly({str("ServerMessageToBeShownDirectly")});
  take();
  identities.identities[0].desktop_type = "text/plain; charset=utf-8";
  identities.identities[0].desktop_text = "hello";
  screens.collect_status_pass();
  screens.collect_status_pass();
  EXPECT_EQ(status_msgs_current_text(), "hello");
  EXPECT_EQ(take_redrawn(), "REDRAW");
  identities.identities[0].desktop_type = "text/html";
  screens.collect_status_pass();
  EXPECT_EQ(status_msgs_current_text(), "");
  EXPECT_EQ(take_redrawn(), "REDRAW");
  status_msgs_reset();
}

// Registrations opens the user name's prompt, returning to itself, then
// the registrar's (the proxy, else the domain, when none is set),
// returning to idle; it gives up after a time without input.
TEST_F(screens_component, RegistrationsPromptsForTheAccountInTwoSteps) {
  machine.state = gui_state::registrations;
  host.db.set_array_value(aid::user_name, 2, "alice", true);
  host.db.set_value(sid::sip_proxy, "", true);
  host.db.set_value(sid::dns_domain, "example.org", true);
  screens.selected_identity = 1;
  screens.restart_inactivity();
  str regs = str(gui_state_number(gui_state::registrations), 0);
  str idle = str(gui_state_number(gui_state::idle), 0);
  // Each step opens the Edit state with its prompt.
  auto step = [&] {
    machine.state = gui_state::registrations;
    screens.display_registrations();
    return take() + " " + editor();
  };
  EXPECT_EQ(step(), "Edit EDITOR user_name2 'alice' 4 " + regs + " -1");
  EXPECT_EQ(step(), "Edit EDITOR user_host2 'example.org' 4 " + idle + " -1");
  host.db.set_value(sid::sip_proxy, "proxy.example.org", true);
  EXPECT_EQ(step(), "Edit EDITOR user_name2 'alice' 4 " + regs + " -1");
  EXPECT_EQ(step(), "Edit EDITOR user_host2 'proxy.example.org' 4 " + idle + " -1");
  add_call(line_status::closed);
  advance(60000);
  EXPECT_EQ(take(), "Idle");
  EXPECT_TRUE(keys.calls.channels.empty());
  screens.restart_inactivity();
  screens.leave_registrations();
  advance(60000);
  EXPECT_EQ(take(), "");
}

// The Ringtone list offers Custom only with a custom melody and starts on
// the stored ringer; moving plays the highlighted one, OK stores it, and
// Cancel brings the stored one's melody back; leaving stops the preview.
TEST_F(screens_component, RingtoneListPreviewsStoresAndRestores) {
  // The audio's built-in ringers: Ringer1..Ringer10, Silent, Custom.
  const int silent = 10;
  const int custom = 11;
  ASSERT_EQ(audio.ringer_name(silent), "Silent");
  ASSERT_EQ(audio.ringer_name(custom), "Custom");
  screens.ringtone_mode = 1;
  screens.selected_identity = 1;
  host.db.set_array_value(aid::user_ringer, 2, "Silent", true);
  host.db.set_array_value(aid::user_custom, 2, "", true);
  screens.setup_ringtone_list();
  EXPECT_EQ(host.shown_list.size(), 11);
  EXPECT_EQ(screens.ringtone_selected_ringer(), silent);
  EXPECT_EQ(audio.ringer_script, audio.ringer_melody(silent));
  EXPECT_TRUE(screens.key_on_ringtone("UP"));
  EXPECT_EQ(audio.ringer_script, audio.ringer_melody(silent - 1));
  take_softkeys();
  screens.display_ringtone();
  EXPECT_EQ(audio.current_synth_mode, synth_mode::ringer_replay);
  EXPECT_EQ(take(), "FLUSH");
  // The OK page: no soft key under the defaults.
  EXPECT_EQ(take_softkeys(), "0,0,0,0");
  screens.menu_return_state = gui_state::settings;
  EXPECT_FALSE(screens.key_on_ringtone("CANCEL"));
  EXPECT_EQ(audio.ringer_script, audio.ringer_melody(silent));
  EXPECT_EQ(take(), "Settings");
  EXPECT_EQ(host.db.get_array_value(aid::user_ringer, 2), "Silent");

  // With a custom melody it is offered and previewed from its address.
  host.db.set_array_value(aid::user_custom, 2, "http://127.0.0.1/m.wav", true);
  screens.setup_ringtone_list();
  EXPECT_EQ(host.shown_list.size(), 12);
  screens.key_on_ringtone("DOWN");
  EXPECT_EQ(screens.ringtone_selected_ringer(), custom);
  take_softkeys();
  screens.display_ringtone();
  EXPECT_EQ(audio.current_synth_mode, synth_mode::ringer);
  EXPECT_EQ(audio.custom_melody_uri.ToString(), WebUri("http://127.0.0.1/m.wav").ToString());
  EXPECT_EQ(take(), "FLUSH");
  EXPECT_EQ(take_softkeys(), "0,0,0,0");
  EXPECT_FALSE(screens.key_on_ringtone("F_OK"));
  EXPECT_EQ(host.db.get_array_value(aid::user_ringer, 2), "Custom");
  EXPECT_EQ(take(), "Menu");
  TIMEOUT_START(ring_timer, 1000, [](void*, void*) {}, 0, nullptr, nullptr);
  screens.leave_ringtone();
  EXPECT_EQ(audio.current_synth_mode, synth_mode::silence);
  EXPECT_FALSE(ring_timer.armed());
  EXPECT_EQ(take(), "");
  // Without the ringer mode there is no list and nothing plays.
  screens.ringtone_mode = 0;
  screens.setup_ringtone_list();
  EXPECT_EQ(host.shown_list.size(), 0);
  screens.display_ringtone();
  EXPECT_EQ(take(), "");
}

// The XML idle screen: a failed fetch is not asked again before its pause,
// which doubles up to five minutes; a good answer draws the screen in
// place of the idle screen (its soft keys only when asked for), and once
// the text is gone the normal idle screen comes back.
TEST_F(screens_component, IdleXmlScreenRetriesAfterAGrowingPauseAndDraws) {
  host.db.set_value(sid::active_line, "1", true);
  identity_state& id = identities.identities[0];
  id.display_text = "http://127.0.0.1:9/idle.xml";
  id.idle_screen_pending = true;  // no fetch leaves the test
  EXPECT_FALSE(screens.show_idle_xml_screen());
  EXPECT_EQ(id.idle_screen_requests, 0);
  int pauses[] = {5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000};
  for (int pause : pauses) {
    screens.idle_screen_fetched(WebUri(id.display_text), "0", 404, str());
    EXPECT_FALSE(id.idle_screen_pending);
    EXPECT_EQ(id.idle_screen_retry_at, clock_now_ms() + pause);
    id.idle_screen_pending = true;
  }
  id.idle_screen_pending = false;
  clock_advance_ms(299999);
  screens.fetch_idle_screen(0);
  EXPECT_EQ(id.idle_screen_requests, 0);
  // Tags outside the identities are dropped.
  screens.idle_screen_fetched(WebUri(id.display_text), "12", 200, "x");
  screens.idle_screen_fetched(WebUri(id.display_text), "a", 200, "x");
  EXPECT_EQ(id.fetched_text, "");
  take();

  screens.idle_screen_fetched(WebUri(id.display_text), "0", 200,
                              "<screen_description><Status/><SoftKeys>off</SoftKeys></screen_description>");
  EXPECT_EQ(id.idle_screen_failures, 0);
  EXPECT_EQ(id.idle_screen_retry_at, 0);
  EXPECT_EQ(take_redrawn(), "REDRAW");
  EXPECT_TRUE(screens.show_idle_xml_screen());
  EXPECT_TRUE(screens.xml_screen_shown);
  EXPECT_EQ(take(), "FLUSH PART");
  screens.idle_screen_fetched(WebUri(id.display_text), "0", 200,
                              "<screen_description><DigitalClock/><SoftKeys>on</SoftKeys></screen_description>");
  set_idle_keys({str("F_SETTINGS"), str("F_CALL_LIST")});
  set_monitored(true);
  take();
  take_softkeys();
  EXPECT_TRUE(screens.show_idle_xml_screen());
  EXPECT_EQ(take(), "FLUSH PART");
  // The idle soft keys' ids: F_SETTINGS and F_CALL_LIST.
  EXPECT_EQ(take_softkeys(), "45,21,0,0");
  // The text gone: the idle screen is drawn again, once.
  id.fetched_text.clear();
  id.idle_screen_pending = true;
  EXPECT_TRUE(screens.show_idle_xml_screen());
  EXPECT_FALSE(screens.xml_screen_shown);
  EXPECT_FALSE(screens.show_idle_xml_screen());
}

// The Settings actions open the editor as their value text says: a
// choice setting shows the text of its stored value, with the cursor at
// the stored value's end and the input mode reset; an indexed text setting
// of identity -1 edits the current identity's element; the other actions
// open their state with its request.
TEST_F(screens_component, SettingsActionsOpenTheirEditorOrState) {
  str here = str(gui_state_number(gui_state::settings), 0);
  machine.state = gui_state::settings;
  host.db.set_value(sid::call_waiting, "visual", true);
  screens.settings_edit_choice(str(static_cast<int>(sid::call_waiting), 0) + ":593:0:0:");
  EXPECT_EQ(take(), "Edit");
  EXPECT_EQ(edit.edit_choice_count, 4);
  EXPECT_EQ(editor(), "EDITOR call_waiting '" + get_text(703) + "' 5 " + here + " 0");

  host.db.set_array_value(aid::server_managed_fwd_all_nr, 1, "200", true);
  machine.state = gui_state::settings;
  edit.input_mode = kNoMode;
  screens.settings_edit_text(str(static_cast<int>(aid::server_managed_fwd_all_nr), 0) + ":819:4:2:-1");
  EXPECT_EQ(take(), "Edit");
  EXPECT_EQ(editor(), "EDITOR server_managed_fwd_all_nr1 '200' 4 " + here + " 2");
  machine.state = gui_state::settings;
  edit.input_mode = kNoMode;
  screens.settings_admin_mode(str());
  EXPECT_EQ(take(), "Edit");
  EXPECT_EQ(editor(), "EDITOR admin_mode_login '' 11 " + here + " -1");

  machine.state = gui_state::settings;
  screens.settings_open_contrast("9");
  EXPECT_EQ(screens.volume_target, 9);
  EXPECT_EQ(screens.menu_return_state, gui_state::settings);
  screens.settings_open_menu("5");
  EXPECT_EQ(screens.menu_page, 5);
  screens.settings_confirm("2");
  EXPECT_EQ(screens.confirm_action, 2);
  screens.settings_open_wizard("13");
  EXPECT_EQ(screens.wizard_step, 13);
  EXPECT_EQ(take(), "Change_volume | Menu | Confirm | Wizard");
  EXPECT_EQ(gui_screens::find_setting_choices(sid::guess_number).count, 0);
  EXPECT_EQ(gui_screens::find_setting_choices(sid::webserver_type).count, 4);
}

}  // namespace

// An identity's idle text falls back from the idle text to the real name
// to user@host; an identity that is only configured shows the language's
// text, and numbers outside 1..12 show nothing.
TEST_F(screens_component, IdentityDisplayTextFallsBackInOrder) {
  struct {
    const char *idle, *name, *user, *host;
    const char* expected;
  } cases[] = {
      {"Front desk", "Alice", "alice", "x.example", "Front desk"},
      {"", "Alice", "alice", "x.example", "Alice"},
      {"", "", "alice", "x.example", "alice@x.example"},
      {"", "", "alice", "", "alice"},
      {"", "", "", "x.example", "x.example"},
  };
  for (const auto& c : cases) {
    host.db.set_array_value(aid::user_idle_text, 2, c.idle);
    host.db.set_array_value(aid::user_realname, 2, c.name);
    host.db.set_array_value(aid::user_name, 2, c.user);
    host.db.set_array_value(aid::user_host, 2, c.host);
    EXPECT_EQ(screens.identity_display_text(2), c.expected) << c.expected;
  }
  identities.identities[1].registration_state = reg_state::configured;
  EXPECT_EQ(screens.identity_display_text(2), get_text(1251));
  EXPECT_EQ(screens.identity_display_text(0), "");
  EXPECT_EQ(screens.identity_display_text(13), "");
}

// The status line shows the message meant to be seen at once; without one
// it counts unseen missed calls, but only while the phone rests.
TEST_F(screens_component, StatusLineShowsTheDirectMessageElseMissedCallsOnIdle) {
  status_msgs_reset();
  screens.status_msgs_init();
  machine.state = gui_state::idle;
  EXPECT_EQ(screens.status_line_text(), "");
  call_lists.lists.SetMissedCounter(3);
  EXPECT_EQ(screens.status_line_text(), gui_screens::missed_calls_text(3));
  EXPECT_TRUE(screens.status_line_text().ends_with(" 3"));
  machine.state = gui_state::change_volume;
  EXPECT_EQ(screens.status_line_text(), "");
  machine.state = gui_state::idle;
  status_msgs_apply_show_directly({str("ServerMessageToBeShownDirectly")});
  identities.identities[0].desktop_type = "text/plain; charset=utf-8";
  identities.identities[0].desktop_text = "hello";
  screens.collect_status_pass();
  EXPECT_EQ(screens.status_line_text(), "hello");
  status_msgs_reset();
}

// The padlock sits where the state's screen leaves room for it.
TEST_F(screens_component, LockIconIsPlacedByTheState) {
  struct {
    gui_state state;
    bool animation;
    int x;
  } cases[] = {
      {gui_state::idle, false, 120},
      {gui_state::ringing, true, 0},
      {gui_state::ringing, false, 110},
      {gui_state::connected, false, 80},
  };
  for (const auto& c : cases) {
    display.canvas.Clear();
    machine.state = c.state;
    host.db.set_value(sid::ringer_animation, c.animation ? "on" : "off", true);
    screens.draw_lock_icon();
    // The shackle's top row starts three columns in.
    EXPECT_TRUE(display.canvas.GetPixel(c.x + 3, 40)) << c.x;
    EXPECT_FALSE(display.canvas.GetPixel(c.x + 3, 48)) << c.x;
  }
}

// Turning idle arms the keyboard lock only when it is enabled, not yet
// locked and timed; drops a call-completion request nobody took up while
// its party is busy; and runs a settings reload once no call is left.
TEST_F(screens_component, TurningIdleArmsTheLockDropsTheOfferAndReloads) {
  struct {
    const char *enabled, *locked, *secs;
    const char* expected;
  } locks[] = {
      {"on", "off", "30", "WEB CLOSED | LOCK 30000"},
      {"off", "off", "30", "WEB CLOSED"},
      {"on", "on", "30", "WEB CLOSED"},
      {"on", "off", "0", "WEB CLOSED"},
  };
  // The keys' lock timer, "LOCK <ms>" while armed.
  timeout& lock = keys.keys.keyboard_lock_timer;
  auto take_lock = [&] {
    str out = take();
    if (lock.armed()) out += " | LOCK " + str(static_cast<int>(lock.delay()), 0);
    return out;
  };
  for (const auto& c : locks) {
    lock.stop();
    host.db.set_value(sid::enable_keyboard_lock, c.enabled, true);
    host.db.set_value(sid::keyboard_lock, c.locked, true);
    host.db.set_value(sid::keyboard_lock_timeout, c.secs, true);
    screens.when_phone_turns_idle();
    EXPECT_EQ(take_lock(), c.expected) << c.enabled << c.locked << c.secs;
  }
  // An armed lock is not armed again.
  host.db.set_value(sid::keyboard_lock_timeout, "30", true);
  TIMEOUT_START(lock, 5, [](void*, void*) {}, 0, nullptr, nullptr);
  screens.when_phone_turns_idle();
  EXPECT_EQ(take_lock(), "WEB CLOSED | LOCK 5");
  lock.stop();

  // A subscription neither taken up nor with its party idle is stopped.
  for (int kept : {0, 1, 2}) {
    keys.calls.marks.cc_uri = "sip:bob@x";
    keys.calls.marks.cc_subscription_id = "7";
    features.cc_remote_idle = kept == 1 ? 1 : 0;
    features.cc_subscribed = kept == 2 ? 1 : 0;
    world.sip.subscriptions.clear();
    watch("7", "sip:bob@x");
    screens.when_phone_turns_idle();
    EXPECT_EQ(take(), "WEB CLOSED") << kept;
    EXPECT_EQ(watches(), kept == 0 ? "" : "7 sip:bob@x") << kept;
  }
  world.sip.subscriptions.clear();
  features.cc_remote_idle = features.cc_subscribed = 0;
  keys.calls.marks.cc_uri = "";
  keys.calls.marks.cc_subscription_id = "";

  screens.settings_sync_pending = 1;
  add_call(line_status::connected);
  screens.when_phone_turns_idle();
  EXPECT_EQ(take(), "WEB CLOSED");
  keys.calls.delete_channel(keys.calls.channels.begin(), 0);
  screens.when_phone_turns_idle();
  EXPECT_EQ(take(), "WEB CLOSED | LOAD SETTINGS");
}

// The missed counter sums every identity's count when it is global, else
// shows the active identity's; a reset clears the counts behind it only.
TEST_F(screens_component, MissedCounterSumsOrFollowsTheActiveIdentity) {
  identities.identities[0].missed_calls = 2;
  identities.identities[1].missed_calls = 3;
  host.db.set_value(sid::active_line, "2", true);
  host.db.set_value(sid::global_missed_counter, "on", true);
  screens.update_missed_calls_counter(0);
  EXPECT_EQ(call_lists.lists.GetMissedCounter(), 5);
  host.db.set_value(sid::global_missed_counter, "off", true);
  screens.update_missed_calls_counter(0);
  EXPECT_EQ(call_lists.lists.GetMissedCounter(), 3);
  screens.update_missed_calls_counter(1);
  EXPECT_EQ(call_lists.lists.GetMissedCounter(), 0);
  EXPECT_EQ(identities.identities[0].missed_calls, 2);
  EXPECT_EQ(identities.identities[1].missed_calls, 0);
  host.db.set_value(sid::global_missed_counter, "on", true);
  screens.update_missed_calls_counter(1);
  EXPECT_EQ(identities.identities[0].missed_calls, 0);
}

// Provisioning hands over to the wizard: the Idle screen is only drawn
// again (the wizard asks nothing yet), any other screen becomes the Wizard.
TEST_F(screens_component, ProvisioningOpensTheWizardExceptOverTheIdleScreen) {
  machine.state = gui_state::idle;
  screens.open_wizard();
  EXPECT_EQ(take_redrawn(), "REDRAW");
  for (gui_state shown : {gui_state::settings, gui_state::menu}) {
    machine.state = shown;
    screens.open_wizard();
    EXPECT_EQ(take(), "Wizard");
  }
}

// The keys' requests the screens answer on the calls, the identities and
// the documents: a number dialled from the usable identity, whether a
// document owns the screen and the key it is handed, the document closed
// for the idle screen and all of them for a Settings screen opened afresh.
TEST_F(screens_component, KeysRequestsReachTheCallsAndTheDocuments) {
  keys.keys.events.raise(&keys_events::dial_requested, 3, str("200"), str());
  EXPECT_EQ(take_dialled(), "DIAL 0 200 id0");

  show_document(false);
  EXPECT_FALSE(keys.keys.events.ask(&keys_events::document_shown, true));
  minibrowser::key_route route;
  keys.keys.events.raise(&keys_events::document_key, str("1"), route);
  EXPECT_FALSE(route.pass_on);
  show_document(true);
  EXPECT_TRUE(keys.keys.events.ask(&keys_events::document_shown, false));
  keys.keys.events.raise(&keys_events::document_key, str("1"), route);
  EXPECT_TRUE(route.pass_on);  // the relevant document saw the key and lets it on

  keys.keys.events.raise(&keys_events::idle_screen_coming);
  EXPECT_FALSE(browser.is_active());

  show_document(true);
  screens.settings_screen_open = true;
  keys.keys.events.raise(&keys_events::settings_screen_reset);
  EXPECT_FALSE(browser.has_context());
  EXPECT_FALSE(screens.settings_screen_open);
}

// The phone book's audio and hook keys reach the key actions through the
// keys the screens are handed: a headset key is taken, a key that is no
// audio key is left to the hook; lifting the hook picks the handset.
TEST_F(screens_component, PhoneBookAudioAndHookKeysReachTheKeyActions) {
  keys.key_actions.log.clear();
  EXPECT_EQ(book.events.ask(&phonebook_events::audio_key, -1, str("HEADSET")), 0);
  EXPECT_EQ(book.events.ask(&phonebook_events::audio_key, -1, str("F_OK")), 2);
  EXPECT_EQ(keys.key_actions.log, std::vector<std::string>{"toggle headset"});
  keys.key_actions.log.clear();
  book.events.raise(&phonebook_events::off_hook_key, str("OFFHOOK"));
  ASSERT_FALSE(keys.key_actions.log.empty());
  EXPECT_EQ(keys.key_actions.log.front(), "device " + std::to_string(key_host::handset));
}

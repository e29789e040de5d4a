// The calls component without a GUI, its events heard by a fake: the events a
// channel's state changes report, what ending a call in each state asks of
// the SIP side, the fall-back timer that clears a channel left behind, the
// remembered ringing call and the call-control services' refusals and
// steps, answering by the INVITE's hint, the ring time, the texts beside
// the call progress, the end-of-call screen's tone, message and time, and
// the call audio controller, channel allocation on a shared line and the
// call reports the component handles alone, with the hold reports, and
// the reports that drive the call screens (offered, ringing, busy,
// unreachable, connected and ended calls).

#include <gtest/gtest.h>

#include <span>

#include "Common/eventloop/timer.h"
#include "contacts/contact_manager_registry.h"
#include "core/clock.h"
#include "core/log.h"
#include "gui/base/synth_modes.h"
#include "gui/calls/calls.h"
#include "gui/calls_world.h"
#include "gui/sip_world.h"
#include "settings/language.h"
#include "support/monitored_events.h"
#include "support/quiet_call_lists.h"
#include "support/unlinked_media.h"

inline void PrintTo(const str& s, std::ostream* os) { *os << '"' << s.c_str() << '"'; }

namespace {

// The identities with the addresses sip:id<n>@pbx.example.com.
std::span<identity_state> with_addresses(gui_identities& identities) {
  for (int n = 1; n <= gui_identities::kIdentities; ++n)
    identities.identities[n - 1].address = str("sip:id") + str(n, 0) + "@pbx.example.com";
  return identities.identities;
}


using state = line_status::call_state_e;

// The call lists the calls write into. Identity n's address is
// sip:id<n>@pbx.example.com, as the fixture's identities have it; every
// missed call and refused caller is recorded (no reasons ignored, call
// waiting off).
class addressed_lists : public quiet_call_lists {
 public:
  addressed_lists() {
    store_.reset_to_defaults(str());
    store_.set_value(sid::call_waiting, str("off"));
    store_.set_value(sid::sip_cancel_reasons_to_ignore_missed_call, str());

    store = &store_;
  }
  int call_list_identity(const str& local) override {
    const str prefix("sip:id");
    if (!local.starts_with(prefix)) return -1;
    return local.substr(prefix.length()).field(0, '@').to_int(-1);
  }
  str call_list_identity_address(int index) override { return "sip:id" + str(index + 1, 0) + "@pbx.example.com"; }
  // The entries of list `type`, newest first, each as its remote party,
  // joined by " | ".
  str entries(int type) {
    list<str> out;
    for (const call_list_entry& e : lists.GetList(type)) out.push_back(e.GetRemote());
    return str::join(out, " | ");
  }

 private:
  settings store_;
};

// The services `s` with another call control.
gui_services with_call_control(const gui_services& s, CallControl& call_control) {
  return gui_services{s.settings, s.host, s.lpcp, s.timers, s.media, s.sip, s.emergency, s.presence, s.mwi,
                      s.contacts, s.dns, s.ntp, s.events, call_control, s.key_handler, s.replacement_plan,
                      s.sip_events, s.provisioning, s.xcap, s.web_services, s.web_client, s.tftp, s.fetches};
}

// A host that records what the calls tell and ask above them.
class fake_host : public calls_events, public gui_settings_view {
 public:
  using channel_iterator = gui_calls::channel_iterator;
  str setting(sid::setting_name id) override {
    if (id == sid::ringing_time) return ringing_time;
    if (id == sid::number_simultaneous_calls) return str("off");
    if (id == sid::call_waiting) return call_waiting_word;
    if (id == sid::ringer_headset_device) return ringer_device;
    if (id == sid::headset_active) return headset_active;
    if (id == sid::intercom_connect_type) return intercom_type;
    if (id == sid::preselection_nr) return preselection;
    if (id == sid::recording_mechanism) return recording;
    if (id == sid::ip_adr) return own_address;
    if (id == sid::call_states_when_knocking) return str("connected");
    if (id == sid::edit_alpha_mode) return alpha_mode;
    return id == sid::disconnected_title ? str("Ended") : str();
  }
  str setting(aid::array_setting_name id, int index) override {
    if (id == aid::user_failover_identity) return failover;
    if (id == aid::user_host) return user_host;
    return id == aid::user_name ? str("user") + str(index, 0) : str();
  }
  // The outgoing identity the calls pick is logged; the view has no store.
  void store_value(sid::setting_name id, const str& value) override {
    if (id == sid::outgoing_identity) add("OUTGOING " + value);
  }
  bool setting_bool(int id, int index) override {
    for (int on : settings_on)
      if (index < 0 && on == id) return true;
    if (index < 0) return (id == sid::release_sound && release_sound) || (id == sid::call_waiting && call_waiting);
    if (id == aid::user_auto_connect) return index == 1 && auto_connect;
    if (id == aid::dnd_mode) return dnd;
    return id == aid::reciprocal_hold && index == 1 && reciprocal;
  }
  void remote_party_named(const str& address, const str&, const ContactId&) override { add("STORE " + address); }

  void talking_call_left() override { add("RECALL"); }
  void call_action(const str& event, const str& call_id) override { add("URL " + event + " " + call_id); }
  void incoming_call_denied(const str& call_id, const str&, int, bool decline) override {
    add("DENY " + call_id + (decline ? " decline" : ""));
  }

  void conference_started() override { add("CONFERENCE"); }
  void ring_time_over() override { add("RING TIME OVER"); }
  void party_text(const str& party, str& text) override { text = "[" + party + "]"; }
  void message_to_show(const str& title, const str& text, int ms) override {
    add("MESSAGE " + title + "/" + text + " " + str(ms, 0));
  }
  void document_key_tone_mode(int& mode) override { mode = key_tone_mode; }
  void shared_line(int identity, bool& is_shared) override { is_shared = identity == shared; }
  void function_key_count(int& count) override { count = 6; }
  void fkey_type(int key, str& type) override { type = key_types[key]; }
  void fkey_identity_text(int key, str& text) override { text = key_identities[key]; }
  void line_key_dialog_state(int key, monitor_state& state) override {
    state = key == 4 ? static_cast<monitor_state>(appearance_state) : monitor_state::idle;
  }
  void find_line_key(const str&, const str&, int& key) override { key = free_line_key; }
  void line_key_call_allocated() override { add("LEDS"); }
  void call_changed() override { add("PARK DONE"); }
  void call_status(const str& event, const str& call_id, const str&, const str&, const str&) override {
    add("WEB " + event + " " + call_id);
  }
  void conference_left() override { add("CONFERENCE OFF"); }
  void conference_rejoined() override { add("CONFERENCE TALKS"); }
  void call_completion_request_dropped() override { add("CC CLEAR"); }
  void call_completion_watch_ended() override { add("CC UNSUBSCRIBE"); }
  void call_completion_offer_waits() override { add("CC WAIT"); }
  void caller_in_phone_book(const str&, const str&, str& caller_class, bool& found) override {
    caller_class = book_class;
    found = !book_class.empty();
  }
  void offered_call_refused(const str& call_id, const str& reason, const str&, int) override {
    add("REFUSE " + call_id + " " + reason);
  }
  void call_rings(channel_iterator channel) override { add("NO ANSWER TIMER " + str(channel->id, 0)); }
  void call_ended_over_document() override { add("CLOSE DOCUMENTS"); }
  void call_screen_due() override { add("REFRESH"); }
  void dial_text_cleared() override { add("DIAL CLEARED"); }
  void is_function_key(const str& key, bool& is_fkey) override { is_fkey = key.left(1) == "P"; }
  void agent_key(const str& name, bool& handled) override { handled = name == "available"; }
  void key_pressed(const str& key, bool down) override { add(str(down ? "PRESS " : "RELEASE ") + key); }
  void transfer_call(const str& a, const str& b, bool, bool, int& result) override {
    add("TRANSFER " + a + " " + b + (calls->conference_pending != 0 ? " joining" : ""));
    result = 0;
  }
  void transfer_partner_gone(unsigned id) override { add("NOT TAKEN BACK " + str(static_cast<int>(id), 0)); }
  void pending_conference_done() override { add("CONFERENCE FINISHED"); }
  void call_to_place(channel_iterator channel, const str& dial_text, const str&, const str&) override {
    add("INVITE " + str(channel->id, 0) + " " + dial_text);
    channel->set_call_state(line_status::calling);
  }
  void context_keys_due(const line_status& channel) override { add("CONTEXT KEYS " + str(channel.id, 0)); }
  void fixed_key_is_configured(const str& key, bool& configured) override { configured = key == "X1"; }
  void fixed_key_definition(const str&, str& type, str& value) override {
    type = "keyevent";
    value = "ONHOOK";
  }
  void number_entry_key(const str& key, bool& handled) override {
    add("NUMBER KEY " + key);
    handled = true;
  }
  void transfer_key(bool& handled) override {
    add("TRANSFER KEY");
    handled = true;
  }
  void function_key_pressed(const str& key, bool&) override { add("FKEY " + key); }
  void contact_texts(const ContactId&, bool, list<str>& texts) override { texts = contact_lines; }
  // One contact per address length; none for "sip:nobody@...".
  void contact_for_numbers(const list<str>& numbers, int, bool always_new, ContactId& id) override {
    if (!always_new || numbers.front().starts_with(str("sip:nobody"))) return;
    id = ContactId(str("256.") + str(numbers.front().length(), 0));
  }

  void add(const str& line) { log.push_back(line); }
  // The recorded requests joined by " | "; emptied.
  str take() {
    str out = str::join(log, " | ");
    log.clear();
    return out;
  }

  gui_calls* calls = nullptr;
  bool reciprocal = false;
  str ringing_time;
  bool release_sound = false;
  // The audio.
  bool call_waiting = false;
  int key_tone_mode = -1;
  // Channel allocation: the function keys, the identities.
  const char* key_types[6] = {"", "mult", "line", "mult", "mult", "mult"};
  const char* key_identities[6] = {"", "1", "1", "2", "1", "1"};
  int free_line_key = 4;
  int appearance_state = 0;
  int shared = 0;
  str failover;
  // Offered calls and call completion.
  list<int> settings_on;  // scalar settings that read true
  str call_waiting_word;
  str ringer_device;
  // The audio devices: the headset in use, the device of an intercom call.
  str headset_active;
  str intercom_type;
  str book_class;
  bool dnd = false;
  bool auto_connect = false;
  // Number entry: the text-entry mode ("abc", "ABC", else digits).
  str alpha_mode;
  str preselection;
  // The call screens: a contact's lines.
  list<str> contact_lines;
  // Recording, and the phone's own hosts.
  str recording;
  str own_address;
  str user_host;
  list<str> log;
};

// The keys the calls play into a stream go into the host's log, and the
// microphone's gain where a test asks for it (the audio sets it with each
// tone's route too).
class logged_media : public unlinked_media {
 public:
  explicit logged_media(fake_host& host) : host_(host) {}
  void GenerateKeys(const str& keys) override { host_.add("KEYS " + keys); }
  void SetMicGain(int gain, int, const str&) override {
    if (mic_logged) host_.add("MIC " + str(gain, 0));
  }
  bool mic_logged = false;

 private:
  fake_host& host_;
};

class calls_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.calls = &calls;
    machine_host.entered = &host.log;
    display.init_softkey_labels();
  }
  void TearDown() override {
    calls.channels.clear();
    clock_set_manual(false);
  }
  void advance(int ms) {
    clock_advance_ms(ms);
    timeout::runDue();
  }
  str take() { return host.take(); }
  // The ids of the channels left, in order.
  str channel_ids() {
    list<str> ids;
    for (const line_status& c : calls.channels) ids.push_back(str(c.id, 0));
    return str::join(ids, " ");
  }
  // The soft keys the display shows, by their key names ("0" for none).
  str shown_keys() {
    list<str> names;
    for (int id : display.shown_softkeys) names.push_back(id == 0 ? str("0") : display.softkey_label(id));
    return "[" + str::join(names, ",") + "]";
  }
  // The tone generator's mode the audio was last set to since the last
  // look, kNoTone when it was not set; the look forgets it.
  static constexpr int kNoTone = -1;
  int tone() {
    const int mode = audio.current_synth_mode;
    audio.current_synth_mode = kNoTone;
    return mode;
  }
  // take(), then "DRAW" when the state machine was asked for a redraw
  // since the last look (which forgets it).
  str take_drawn() {
    str out = take();
    if (!machine.next_loop_timer.armed()) return out;
    machine.next_loop_timer.stop();
    return out.empty() ? str("DRAW") : out + " | DRAW";
  }
  // "sip-<n>": the SIP Call-ID of the stack's call n; the text itself
  // where the stack has no call n.
  str sip_call_id(const char* text) {
    const str t(text);
    connection* leg = t.starts_with(str("sip-")) ? sip.leg(t.field(1, '-')) : nullptr;
    return leg != nullptr ? leg->sip_call_id : t;
  }
  // The media direction of the re-INVITEs the stack sent on a call, one
  // per re-INVITE; forgotten with the rest of what was sent.
  std::string held_by(const str& call_id) {
    std::string out;
    for (const wire_packet& p : sip.requests("INVITE")) {
      const sip_message m = p.parsed();
      if (sip.leg(call_id) == nullptr || !(m.call_id == sip.leg(call_id)->sip_call_id)) continue;
      for (const char* d : {"a=sendonly", "a=inactive", "a=sendrecv", "a=recvonly"})
        if (m.body.find(str(d)) >= 0) out += (out.empty() ? "" : " ") + std::string(d);
    }
    sip.sent.clear();
    return out;
  }
  // The digits of the DTMF INFOs the stack sent, in order.
  std::string dtmf_signals() {
    std::string out;
    for (const wire_packet& p : sip.requests("INFO")) {
      const str body = p.parsed().body;
      out += (out.empty() ? "" : " ") + std::string(body.field(0, '\r').field(1, ' ').view());
    }
    return out;
  }
  // The record events the stack sent, as "RECORD <call> <on|off>", joined
  // by " | "; forgotten with the rest of what was sent.
  str record_events() {
    list<str> out;
    for (const wire_packet& p : sip.requests("INFO")) {
      const sip_message m = p.parsed();
      for (const connection& c : world.sip.connections.legs)
        if (c.sip_call_id == m.call_id) out.push_back("RECORD " + c.call_id + " " + str(p.header("Record").c_str()));
    }
    sip.sent.clear();
    return str::join(out, " | ");
  }
  // A channel of the component with the call id, in `s`.
  gui_calls::channel_iterator add_channel(int id, state s) {
    gui_calls::channel_iterator c = calls.channels.push_back(line_status(&calls));
    c->id = id;
    c->set_call_state(s);
    take_drawn();
    return c;
  }

  fake_host host;
  logged_media media{host};
  // On a phone whose host drives the audio, with the logged media.
  calls_world below{host, &media, true};
  gui_world& world = below.world;
  // The stack holds the calls a test places or offers there.
  sip_world sip{world.sip};
  ContactManagerRegistry& contacts = world.contacts;
  calls_machine_host& machine_host = below.machine_host;
  gui_state_machine& machine = below.machine;
  gui_audio& audio = below.audio;
  gui_display& display = below.display;
  gui_edit& edit = below.edit;
  quiet_display_host& display_host = below.display_host;
  // Every identity registered unless a test says otherwise.
  std::span<identity_state> identities = with_addresses(below.identities);
  // The call control the calls send digits through: the digits it would
  // send go into the host's log.
  struct digits_host : no_calls_host {
    explicit digits_host(fake_host& h) : host(h) {}
    void send_dtmf_digits(const str& digits) override { host.add("DIGITS " + digits); }
    fake_host& host;
  } digits{host};
  CallControl call_control{digits};
  gui_services services = with_call_control(below.services, call_control);
  addressed_lists call_lists;
  gui_calls calls{host, services, below.identities, audio, display, edit, machine, &call_lists.lists};
  calls_events_registration host_events{calls.events, host};
  // The display offers the dialogs key: the phone has dialogs to show.
  struct with_dialogs : display_events {
    void has_dialogs(bool& has) override { has = true; }
  } dialogs;
  event_subscription<display_events> display_questions{display.events, dialogs};
  // The call events the event monitor hears go into the host's log.
  monitored_events monitor{world.events, [this](int event_class, int value, const str& call_id) {
                             host.add("EVENT " + str(event_class, 0) + "/" + str(value, 0) + " " + call_id);
                           }};
};

TEST_F(calls_component, ChannelBoundToItsIdentityTakesTheIdentitysNameAndPlaceholder) {
  line_status c(&calls);
  EXPECT_EQ(c.get_identity(), 1);
  EXPECT_EQ(c.remote_target_text, str("user1"));
  EXPECT_EQ(c.contacts.count(), 1);
  // No contact of the identity's own address: nothing stored.
  EXPECT_EQ(take(), "");
  c.set_identity(3);
  EXPECT_EQ(c.remote_target_text, str("user3"));
  EXPECT_EQ(c.contacts.count(), 1);
}

// The state events and the hold events of each change, in the order the
// event monitor sees them; leaving a talking call recalls the connection.
TEST_F(calls_component, StateChangesReportStateAndHoldEvents) {
  struct {
    state from;
    state to;
    const char* events;
    int remote_held;
  } cases[] = {
      {state::ringing, state::connected, "EVENT 0/0 7", 0},
      {state::connected, state::holding, "EVENT 0/1 7 | EVENT 1/5 7 | RECALL", 0},
      {state::on_hold, state::holding, "EVENT 0/1 7 | EVENT 1/5 7", 1},
      {state::holding, state::connected, "EVENT 0/0 7 | EVENT 1/6 7", 0},
      {state::connected, state::on_hold, "EVENT 0/2 7 | EVENT 1/3 7 | RECALL", 0},
      {state::on_hold, state::connected, "EVENT 0/0 7 | EVENT 1/4 7", 0},
      {state::holding, state::on_hold, "EVENT 0/2 7 | EVENT 1/6 7", 0},
      {state::calling, state::auto_redial, "EVENT 0/9 7", 0},
      {state::connected, state::connected, "", 0},
  };
  for (const auto& c : cases) {
    gui_calls::channel_iterator channel = add_channel(7, c.from);
    channel->set_call_state(c.to);
    EXPECT_EQ(take(), str(c.events)) << channel->call_state_name(c.from).c_str() << " -> "
                                     << channel->call_state_name(c.to).c_str();
    EXPECT_EQ(channel->remote_held, c.remote_held);
    calls.channels.clear();
  }
}

// The id text the events carry is made again when the channel's id changes.
TEST_F(calls_component, StateEventsCarryTheChannelsCurrentId) {
  gui_calls::channel_iterator channel = add_channel(7, state::ringing);
  EXPECT_EQ(channel->id_text(), str("7"));
  channel->id = -12;
  channel->set_call_state(state::connected);
  EXPECT_EQ(take(), str("EVENT 0/0 -12"));
  channel->id = 0;
  channel->set_held(true);
  EXPECT_EQ(take(), str("EVENT 0/2 0 | EVENT 1/3 0 | RECALL | EVENT 1/3 0"));
}

// Ending a call asks the SIP side for what its state needs: a BYE of a
// talking call (whose duration goes into its dialled entry), a refusal of a ringing one, a
// CANCEL of one being set up; the quiet and mark-only ends send nothing.
// The stack's dialog ends in every case.
TEST_F(calls_component, TerminateEndsTheCallAsItsStateNeeds) {
  struct {
    state s;
    int reason;
    const char* requests;
    const char* sent;
  } cases[] = {
      {state::connected, 3, "EVENT 0/5 4 | RECALL", "BYE 4"},
      {state::holding, 4, "EVENT 0/5 4", "BYE 4"},
      {state::ringing, 3, "DENY 4 decline | EVENT 0/5 4", ""},
      {state::ringing, 2, "DENY 4 | EVENT 0/5 4", ""},
      {state::ringing, 4, "EVENT 0/5 4", ""},
      {state::calling, 3, "URL disconnected 4 | EVENT 0/5 4", "CANCEL 4"},
      {state::ringback, 4, "URL disconnected 4 | EVENT 0/5 4", ""},
      {state::connected, 1, "EVENT 0/5 4 | RECALL", ""},
  };
  for (const auto& c : cases) {
    const bool talked = c.s == state::connected || c.s == state::holding;
    sip.outgoing_call(str("4"), talked ? sip_world::peer_answer::ok : sip_world::peer_answer::ringing);
    gui_calls::channel_iterator channel = add_channel(4, c.s);
    channel->direction = call_direction::outgoing;
    call_lists.lists.ClearAll();
    ASSERT_GE(call_lists.lists.AddChannel(kCallListDialed, calls.list_channel_of(&*channel)), 0);
    call_lists.lists.GetList(kCallListDialed).front().SetDuration(str("untimed"));
    channel->terminate(c.reason);
    EXPECT_EQ(take(), str(c.requests)) << channel->call_state_name(c.s).c_str() << " reason " << c.reason;
    EXPECT_EQ(call_lists.lists.GetList(kCallListDialed).front().GetDuration() != "untimed", talked)
        << channel->call_state_name(c.s).c_str() << " reason " << c.reason;
    EXPECT_EQ(sip.take_calls(), c.sent) << channel->call_state_name(c.s).c_str() << " reason " << c.reason;
    EXPECT_EQ(sip.leg(str("4"))->dialog_state, dialog_phase::terminated);
    EXPECT_EQ(channel->call_state, state::closed);
    EXPECT_EQ(channel->end_code, c.reason);
    calls.channels.clear();
    sip.forget();
  }
  // A call that showed its own context-key pictures takes them away.
  gui_calls::channel_iterator channel = add_channel(4, state::connected);
  channel->context_keys_active = 1;
  display.softkey_images_on = 1;
  channel->terminate(4);
  EXPECT_EQ(display.softkey_images_on, 0);
}

// A channel left offered or closed goes after the fall-back time through
// the GUI's own deletion; one that moved on in the meantime stays.
TEST_F(calls_component, FallbackTimerClearsOnlyAChannelStillLeftBehind) {
  add_channel(1, state::offered);
  gui_calls::channel_iterator moved_on = add_channel(2, state::offered);
  moved_on->set_call_state(state::ringing);
  take();
  advance(line_status::kFallbackMs - 100);
  EXPECT_EQ(take(), "");
  advance(200);
  // The offered call closes as it goes.
  EXPECT_EQ(take(), "EVENT 0/5 1 | GOTO Idle");
  ASSERT_EQ(calls.channels.count(), 1);
  EXPECT_EQ(calls.channels.front().id, 2);
  EXPECT_EQ(calls.find_channel_by_id(2), calls.channels.begin());

  // Closed channels too, and the timer starts again at each close.
  calls.channels.front().close(1);
  take();
  advance(line_status::kFallbackMs + 100);
  EXPECT_EQ(take(), "GOTO Idle");
  EXPECT_TRUE(calls.channels.empty());
}

// The screens keep showing the ringing call they picked while it rings,
// even when an older call rings too; once it is answered the first
// ringing call is picked and remembered.
TEST_F(calls_component, RingingChannelStaysThePickedCallWhileItRings) {
  EXPECT_FALSE(calls.ringing_channel().valid());
  EXPECT_EQ(calls.ringing_channel_id, 0);
  add_channel(1, state::connected);
  gui_calls::channel_iterator second = add_channel(2, state::ringing);
  EXPECT_EQ(calls.ringing_channel()->id, 2);
  add_channel(3, state::ringing);
  calls.ringing_channel_id = 3;
  EXPECT_EQ(calls.ringing_channel()->id, 3);
  calls.find_channel_by_id(1)->set_call_state(state::ringing);
  EXPECT_EQ(calls.ringing_channel()->id, 3);
  calls.find_channel_by_id(3)->set_call_state(state::connected);
  EXPECT_EQ(calls.ringing_channel()->id, 1);
  EXPECT_EQ(calls.ringing_channel_id, 1);
  calls.find_channel_by_id(1)->set_call_state(state::connected);
  second->set_call_state(state::closed);
  EXPECT_FALSE(calls.ringing_channel().valid());
  EXPECT_EQ(calls.ringing_channel_id, 0);
}

// A call the phone holds while the far end holds it too counts as held
// only with reciprocal hold on; a call only the far end holds never does.
TEST_F(calls_component, HeldCountFollowsReciprocalHold) {
  add_channel(1, state::holding);
  add_channel(2, state::on_hold)->set_call_state(state::holding);  // both ends hold
  add_channel(3, state::on_hold);
  EXPECT_EQ(calls.count_held_channels(), 1);
  host.reciprocal = true;
  EXPECT_EQ(calls.count_held_channels(), 2);
}

// The multi-call services check every listed call before they touch one:
// an unknown id, a call in a state they refuse or one whose re-INVITE
// cannot go now leaves every call as it was.
TEST_F(calls_component, CallServicesRefuseBeforeTheyTouchACall) {
  add_channel(1, state::connected);
  add_channel(2, state::holding);
  add_channel(3, state::ringing);
  add_channel(4, state::holding);
  add_channel(5, state::holding);
  using ids = list<unsigned>;
  struct {
    const char* what;
    int result;
    const char* blocked;
  } cases[] = {
      {"hold 1 9", 2, ""},  {"hold 1 3", 1, ""},   {"hold 1 2", 3, "1"},      {"retrieve 2 9", 2, ""},
      {"retrieve 3", 1, ""}, {"retrieve 2", 3, "1"}, {"conference 1 3", 1, ""}, {"conference 1 2 4 5", 1, ""},
      {"conference 1 2", 3, "2"},
  };
  for (const auto& c : cases) {
    // The blocked call's INVITE has no answer yet.
    for (int id = 1; id <= 5; ++id) {
      const bool blocked = str(id, 0) == c.blocked;
      sip.outgoing_call(str(id, 0), blocked ? sip_world::peer_answer::none : sip_world::peer_answer::ok);
    }
    const str what(c.what);
    ids listed;
    for (int i = 1; !what.field(i, ' ').empty(); ++i) listed.push_back(what.field(i, ' ').to_unsigned());
    int result = -1;
    if (what.starts_with("hold")) result = calls.hold_calls(listed, 0);
    else if (what.starts_with("retrieve")) result = calls.retrieve_calls(listed);
    else result = calls.conference_calls(listed);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(take(), "") << c.what;
    EXPECT_EQ(sip.take_calls(), "") << c.what;
    sip.forget();
  }
}

// Retrieving two held calls holds the talking one and joins them in a
// conference; a failed retrieve stops there and starts none.
TEST_F(calls_component, RetrievingSeveralCallsJoinsThemInAConference) {
  // The talking call 1 and the held calls 2 and 3, of which the stack
  // holds those `placed`.
  auto calls_up = [&](std::initializer_list<const char*> placed) {
    sip.forget();
    calls.channels.clear();
    for (const char* id : placed) sip.outgoing_call(str(id));
    add_channel(1, state::connected);
    add_channel(2, state::holding);
    add_channel(3, state::holding);
  };
  calls_up({"1", "2", "3"});
  EXPECT_EQ(calls.retrieve_calls(list<unsigned>{2u, 3u}), 0);
  EXPECT_EQ(take(), "EVENT 0/1 1 | EVENT 1/5 1 | RECALL | EVENT 0/0 2 | EVENT 1/6 2 | EVENT 0/0 3 | EVENT 1/6 3 | "
                    "CONFERENCE");
  EXPECT_EQ(sip.take_calls(), "INVITE 1 | INVITE 2 | INVITE 3");
  EXPECT_FALSE(calls.multi_call_operation);
  calls_up({"1", "2", "3"});
  EXPECT_EQ(calls.retrieve_calls(list<unsigned>{2u}), 0);
  EXPECT_EQ(take(), "EVENT 0/1 1 | EVENT 1/5 1 | RECALL | EVENT 0/0 2 | EVENT 1/6 2");
  EXPECT_EQ(sip.take_calls(), "INVITE 1 | INVITE 2");
  // Call 2 is none the stack knows: its retrieve fails, and no conference
  // starts.
  calls_up({"1", "3"});
  EXPECT_EQ(calls.retrieve_calls(list<unsigned>{2u, 3u}), 3);
  EXPECT_EQ(take(), "EVENT 0/1 1 | EVENT 1/5 1 | RECALL");
  EXPECT_EQ(sip.take_calls(), "INVITE 1");
  EXPECT_FALSE(calls.multi_call_operation);
}

// In a talking call's screen digits go into the stream; letters, and
// digits elsewhere, go as INFO on each talking call; anything else is
// dropped.
TEST_F(calls_component, DtmfDigitsGoIntoTheStreamOnlyInATalkingScreen) {
  sip.store.set_array_value(aid::user_dtmf_info, 1, str("on"));
  for (const char* id : {"1", "2", "3"}) sip.outgoing_call(str(id));
  add_channel(1, state::connected);
  add_channel(2, state::holding);
  add_channel(3, state::connected);
  machine.state = gui_state::connected;
  EXPECT_EQ(calls.send_dtmf_digits("1a#x"), 0);
  // The digits in the stream are announced as sent on each talking call,
  // and the screen collects them.
  EXPECT_EQ(take(), "KEYS 1# | EVENT 1/2 1 1# | EVENT 1/2 3 1#");
  EXPECT_EQ(edit.edit_buffer, "1#");
  EXPECT_EQ(dtmf_signals(), "a a");
  EXPECT_EQ(sip.take_calls(), "INFO 1 | INFO 3");
  machine.state = gui_state::idle;
  calls.send_dtmf_digits("5");
  EXPECT_EQ(take(), "");
  EXPECT_EQ(dtmf_signals(), "5 5");
  EXPECT_EQ(sip.take_calls(), "INFO 1 | INFO 3");
}

// The hint answers only the call it was given for, from a trusted caller
// and where the policy allows it, and only once; a delay arms the timer,
// which answers the call if it still rings.
TEST_F(calls_component, InviteHintAnswersItsOwnCallOnce) {
  gui_calls::channel_iterator ringing = add_channel(5, state::ringing);
  struct {
    bool policy;
    bool trusted;
    const char* hinted;
    int after;
    bool answered;
    const char* log;
    bool timer;
  } cases[] = {
      {true, true, "5", 0, true, "OUTGOING 1 | EVENT 0/0 5 | GOTO Connected", false},
      {true, true, "5", 4, false, "", true},
      {false, true, "5", 0, false, "", false},      {true, false, "5", 0, false, "", false},
      {true, true, "6", 0, false, "", false},       {true, true, "5", -1, false, "", false},
  };
  for (const auto& c : cases) {
    calls.auto_answer_timer.stop();
    calls.forced_answer_trusted = c.trusted;
    calls.call_info_id = c.hinted;
    calls.answer_after = c.after;
    EXPECT_EQ(calls.answer_by_hint(ringing, c.policy), c.answered) << c.hinted << " " << c.after;
    EXPECT_EQ(take(), str(c.log)) << c.hinted << " " << c.after;
    // An answered call is a received one.
    EXPECT_EQ(call_lists.lists.Size(kCallListReceived), c.answered ? 1 : 0) << c.hinted << " " << c.after;
    call_lists.lists.ClearAll();
    EXPECT_EQ(calls.auto_answer_timer.armed(), c.timer) << c.hinted << " " << c.after;
    // A hint that applied is used up.
    bool applied = c.policy && c.trusted && str(c.hinted) == "5";
    EXPECT_EQ(calls.call_info_id.empty(), applied);
    // The call answered rings again for the next case.
    EXPECT_EQ(ringing->call_state == state::connected, c.answered) << c.hinted << " " << c.after;
    ringing->call_state = state::ringing;
  }

  // The timer of a 4 s hint: the call still rings, so it is answered.
  calls.call_info_id = "5";
  calls.answer_after = 4;
  calls.forced_answer_trusted = true;
  calls.answer_by_hint(ringing, true);
  advance(3900);
  EXPECT_EQ(take(), "");
  advance(200);
  EXPECT_EQ(take(), "OUTGOING 1 | EVENT 0/0 5 | GOTO Idle");
  EXPECT_EQ(call_lists.lists.Size(kCallListReceived), 1);
  EXPECT_EQ(ringing->call_state, state::connected);
  ringing->call_state = state::ringing;
  // Answered by hand in the meantime: only the screen is chosen.
  calls.call_info_id = "5";
  calls.answer_by_hint(ringing, true);
  ringing->set_call_state(state::connected);
  take();
  advance(4100);
  EXPECT_EQ(take(), "GOTO Idle");
}

}  // namespace

TEST_F(calls_component, RingTimerRunsTheConfiguredSecondsThenRefusesOnce) {
  struct {
    const char* ringing_time;
    int secs;
  } cases[] = {{"5", 5}, {"86399", 86399}, {"", 60}, {"0", 60}, {"86400", 60}, {"12s", 60}, {"-5", 60}};
  for (const auto& c : cases) {
    host.ringing_time = c.ringing_time;
    calls.start_ring_timer();
    advance(c.secs * 1000 - 1);
    EXPECT_EQ(take(), "") << c.ringing_time;
    advance(1);
    EXPECT_EQ(take(), "RING TIME OVER") << c.ringing_time;
    advance(c.secs * 1000);
    EXPECT_EQ(take(), "") << c.ringing_time;
  }
}

TEST_F(calls_component, RingTimerStartsAgainFromTheFullTime) {
  host.ringing_time = "10";
  calls.start_ring_timer();
  advance(8000);
  calls.start_ring_timer();
  advance(8000);
  EXPECT_EQ(take(), "");
  advance(2000);
  EXPECT_EQ(take(), "RING TIME OVER");
  calls.start_ring_timer();
  calls.ring_timer.stop();
  advance(20000);
  EXPECT_EQ(take(), "");
}

TEST_F(calls_component, DesktopTextGoesToTheTalkingCallOnlyWhenItIsTheMessagesCall) {
  sip.outgoing_call(str("4"));
  gui_calls::channel_iterator talking = add_channel(4, line_status::connected);
  struct {
    const char* identity;
    const char* encoding;
    const char* body;
    const char* sip_call_id;
    const char* requests;
    int tone;  // the call-waiting tone (11) on the talking call's text
    const char* info_text;
    // The identities' idle-screen texts after it ("index type text sender"),
    // from identity 0's "old" text of Bob's and no other.
    const char* desktop;
  } cases[] = {
      {"1", "", "Queue 3", "sip-4", "DRAW", 11, "Queue 3", "0 text/plain old Bob"},
      {"1", "BASE64", "aGVsbG8=", "sip-4", "DRAW", 11, "hello", "0 text/plain old Bob"},
      {"1", "", "CLEAR", "sip-4", "DRAW", 11, "", "0 text/plain old Bob"},
      // Another call's text, or one without a Call-ID, is the identity's.
      {"1", "", "Queue 3", "sip-9", "DRAW", kNoTone, "", "0 text/plain old Bob | 1 text/plain Queue 3 Ops"},
      {"11", "base64", "aGVsbG8=", "", "DRAW", kNoTone, "", "0 text/plain old Bob | 11 text/plain hello Ops"},
      // Cleared, it keeps its sender.
      {"0", "", "clear", "sip-9", "DRAW", kNoTone, "", "0   Bob"},
      // Not an identity index: nothing at all.
      {"12", "", "Queue 3", "sip-4", "", kNoTone, "", "0 text/plain old Bob"},
      {"+1", "", "Queue 3", "sip-4", "", kNoTone, "", "0 text/plain old Bob"},
      {"", "", "Queue 3", "sip-4", "", kNoTone, "", "0 text/plain old Bob"},
  };
  auto desktop = [&] {
    list<str> texts;
    for (int i = 0; i < gui_identities::kIdentities; ++i) {
      const identity_state& s = identities[i];
      if (!s.desktop_type.empty() || !s.desktop_text.empty() || !s.desktop_from.empty())
        texts.push_back(str(i, 0) + " " + s.desktop_type + " " + s.desktop_text + " " + s.desktop_from);
    }
    return str::join(texts, " | ");
  };
  for (const auto& c : cases) {
    talking->info_text.clear();
    for (identity_state& s : identities) s.desktop_type = s.desktop_text = s.desktop_from = str();
    identities[0].desktop_type = "text/plain";
    identities[0].desktop_text = "old";
    identities[0].desktop_from = "Bob";
    tone();
    calls.if_desktop_message(c.identity, "text/plain", c.encoding, c.body, "Ops", sip_call_id(c.sip_call_id));
    EXPECT_EQ(take_drawn(), c.requests) << c.identity << " " << c.body << " " << c.sip_call_id;
    EXPECT_EQ(tone(), c.tone) << c.identity << " " << c.body << " " << c.sip_call_id;
    EXPECT_EQ(talking->info_text, c.info_text) << c.identity << " " << c.body << " " << c.sip_call_id;
    EXPECT_EQ(desktop(), c.desktop) << c.identity << " " << c.body << " " << c.sip_call_id;
  }
}

TEST_F(calls_component, CallWaitingAnnouncementShowsOnTheTalkingCallUntilStop) {
  sip.outgoing_call(str("3"));
  sip.outgoing_call(str("4"));
  gui_calls::channel_iterator held = add_channel(3, line_status::holding);
  gui_calls::channel_iterator talking = add_channel(4, line_status::connected);
  tone();
  calls.if_call_waiting_info("Alice 123", sip_call_id("sip-3"), "CallWaitingTone1");  // the held call's
  EXPECT_EQ(take(), "");
  EXPECT_EQ(tone(), kNoTone);
  calls.if_call_waiting_info("Alice 123", sip_call_id("sip-4"), "CallWaitingTone1");
  EXPECT_EQ(take_drawn(), "DRAW");
  EXPECT_EQ(tone(), 12);  // the long call-waiting tone
  EXPECT_EQ(talking->info_text, "[Alice 123]");
  calls.if_call_waiting_info("Alice 123", sip_call_id("sip-4"), "stop");
  EXPECT_EQ(take_drawn(), "DRAW");
  EXPECT_EQ(tone(), synth_mode::speech_path);  // the talking call's own audio again
  EXPECT_TRUE(talking->info_text.empty());
  EXPECT_TRUE(held->info_text.empty());
}

TEST_F(calls_component, EndScreenPicksToneAndTimeByHowTheCallEnded) {
  struct {
    const char* failure_detail;
    int failure_kind;
    int end_code;
    bool release_sound;
    const char* charge_text;
    int tone;
    const char* requests;
  } cases[] = {
      {"", 0, 1, false, "", 0, "MESSAGE Ended/[sip:party7@pbx] 2000 | DRAW"},
      {"", 0, 1, true, "", 13, "MESSAGE Ended/[sip:party7@pbx] 5000 | DRAW"},
      {"", 0, 0, false, "", 9, "MESSAGE Ended/[sip:party7@pbx] 5000 | DRAW"},
      {"", 2, 1, false, "", 10, "MESSAGE Ended/[sip:party7@pbx] 5000 | DRAW"},
      {"", 3, 1, false, "", 1, "MESSAGE Ended/[sip:party7@pbx] 5000 | DRAW"},
      // A detail of "none" asks for no tone, whatever the kind.
      {"none", 2, 0, true, "", 0, "MESSAGE Ended/[sip:party7@pbx] 2000 | DRAW"},
      // The charge shows longer, above the party.
      {"", 0, 1, false, "EUR 0.12", 0, "MESSAGE Ended/EUR 0.12\n[sip:party7@pbx] 5000 | DRAW"},
  };
  for (const auto& c : cases) {
    gui_calls::channel_iterator call = add_channel(7, line_status::closed);
    call->remote = "sip:party7@pbx";
    call->failure_detail = c.failure_detail;
    call->failure_kind = c.failure_kind;
    call->end_code = c.end_code;
    call->charge_text = c.charge_text;
    host.release_sound = c.release_sound;
    calls.last_end_screen_channel = 0;
    tone();
    calls.enter_on_terminated();
    EXPECT_EQ(take_drawn(), c.requests) << c.failure_kind << " " << c.end_code << " " << c.charge_text;
    EXPECT_EQ(tone(), c.tone) << c.failure_kind << " " << c.end_code << " " << c.charge_text;
    EXPECT_EQ(calls.last_end_screen_channel, 7);
    calls.leave_terminated();
    calls.channels.clear();
  }
}

TEST_F(calls_component, EndScreenClearsCallsWithoutMessageAndTheOneShownBefore) {
  gui_calls::channel_iterator shown = add_channel(2, line_status::closed);
  shown->end_code = 1;
  gui_calls::channel_iterator busy = add_channel(3, line_status::closed);
  busy->end_code = 3;  // call completion may be offered: no message
  gui_calls::channel_iterator emergency = add_channel(4, line_status::closed);
  emergency->end_code = 1;
  emergency->set_emergency(true);
  emergency->remote = "sip:party4@pbx";
  gui_calls::channel_iterator charged = add_channel(5, line_status::closed);
  charged->remote = "sip:party5@pbx";
  charged->end_code = 3;
  charged->charge_text = "EUR 1";  // the charge keeps it
  add_channel(6, line_status::connected);
  calls.last_end_screen_channel = 2;
  world.emergency.set_call_active(true);
  calls.marks.cc_offered = calls.marks.cc_available = 1;
  tone();
  calls.enter_on_terminated();
  // The newest closed call's message; the emergency call is over, and so
  // is the busy call's call-completion offer.
  EXPECT_EQ(take_drawn(), "MESSAGE Ended/EUR 1\n[sip:party5@pbx] 5000 | DRAW");
  EXPECT_EQ(tone(), synth_mode::silence);
  EXPECT_FALSE(world.emergency.is_call_active());
  EXPECT_EQ(calls.marks.cc_offered + calls.marks.cc_available, 0);
  EXPECT_EQ(calls.channels.count(), 3);
  EXPECT_EQ(channel_ids(), "4 5 6");
  // The next entry clears the call whose message showed, then shows the
  // other one's.
  EXPECT_EQ(calls.last_end_screen_channel, 5);
  world.emergency.set_call_active(true);
  calls.enter_on_terminated();
  EXPECT_EQ(take_drawn(), "MESSAGE Ended/[sip:party4@pbx] 2000 | DRAW");
  EXPECT_EQ(channel_ids(), "4 6");
  EXPECT_EQ(tone(), synth_mode::silence);
  EXPECT_FALSE(world.emergency.is_call_active());
  EXPECT_EQ(calls.last_end_screen_channel, 4);
}

TEST_F(calls_component, EndScreenWithoutAClosedCallGoesOnAtOnce) {
  struct {
    bool park_pending;
    bool talking;
    int tone;
    const char* requests;
  } cases[] = {
      {false, false, synth_mode::silence, "GOTO Idle | DRAW"},
      {false, true, kNoTone, "GOTO Idle | DRAW"},  // the talking call keeps its audio
      {true, true, synth_mode::silence, "MESSAGE /PARKED 5000 | DRAW"},
  };
  for (const auto& c : cases) {
    if (c.talking) add_channel(1, line_status::connected);
    calls.marks.park_pending = c.park_pending ? 1 : 0;
    tone();
    calls.enter_on_terminated();
    str parked = str("MESSAGE /") + get_text(148);
    str requests = take_drawn().replace_first(parked, str("MESSAGE /PARKED"));
    EXPECT_EQ(requests, c.requests) << c.park_pending << " " << c.talking;
    EXPECT_EQ(tone(), c.tone) << c.park_pending << " " << c.talking;
    EXPECT_EQ(calls.marks.park_pending, 0);
    calls.leave_terminated();
    calls.channels.clear();
  }
}

TEST_F(calls_component, EndMessageTimeClearsTheEndedCallsOnlyWhileItShows) {
  for (bool shown : {true, false}) {
    calls.last_end_screen_channel = 0;
    add_channel(7, line_status::closed)->end_code = 1;
    add_channel(8, line_status::connected);
    calls.enter_on_terminated();
    take();
    machine.state = shown ? gui_state::terminated : gui_state::idle;
    advance(1999);
    EXPECT_EQ(take(), "");
    advance(1);
    EXPECT_EQ(take(), shown ? "GOTO Idle" : "") << shown;
    EXPECT_EQ(calls.find_channel_by_id(7).valid(), !shown) << shown;
    calls.channels.clear();
  }
  // Leaving the screen stops the time.
  calls.last_end_screen_channel = 0;
  add_channel(7, line_status::closed)->end_code = 1;
  calls.enter_on_terminated();
  calls.leave_terminated();
  take();
  machine.state = gui_state::terminated;
  advance(10000);
  EXPECT_EQ(take(), "");
}

TEST_F(calls_component, RingingCallRingsOnlyWhenNothingElseHasThePhone) {
  struct {
    const char* name;
    state other;  // offhook for none
    bool muted;
    bool transfer_from_ringing;
    int tone;
    bool knocking_loaded;  // the knocking states were read from their setting
  } cases[] = {
      {"alone", line_status::offhook, false, false, synth_mode::ringer, true},
      {"muted", line_status::offhook, true, false, synth_mode::silence, true},
      // A talking call makes it knock: the call-waiting tone instead.
      {"knocking", line_status::connected, false, false, synth_mode::call_waiting, true},
      // An outgoing call being set up occupies the phone: no ringer.
      {"occupied", line_status::calling, false, false, synth_mode::silence, true},
      // The transfer's own partner ringing alone is no call to ring for.
      {"transfer partner", line_status::offhook, false, true, synth_mode::silence, false},
  };
  host.call_waiting = true;
  for (const auto& c : cases) {
    add_channel(5, line_status::ringing);
    if (c.other != line_status::offhook) add_channel(6, c.other);
    calls.knocking_call_states.clear();
    audio.ringer_muted = c.muted ? 1 : 0;
    calls.marks.transfer_source = c.transfer_from_ringing ? calls.find_channel_by_id(5) : gui_calls::channel_iterator();
    calls.marks.awaiting_transfer_target = c.transfer_from_ringing;
    calls.call_waiting_runs = 0;
    tone();
    calls.update_audio_state();
    EXPECT_EQ(take(), "") << c.name;
    EXPECT_EQ(tone(), c.tone) << c.name;
    EXPECT_EQ(calls.knocking_call_states, c.knocking_loaded ? list<int>{line_status::connected} : list<int>())
        << c.name;
    calls.channels.clear();
  }
}

// lid sends the keypad's digits into the talking calls itself: while the
// keypad is locked no call's stream may carry them.
TEST_F(calls_component, LockedKeypadHoldsTheDigitsOfEveryCall) {
  sip.outgoing_call(str("-1"));
  const rtp_port& stream = sip.leg(str("-1"))->rtp;
  add_channel(-1, line_status::connected);
  calls.update_audio_state();
  EXPECT_FALSE(stream->keypad_held);
  host.settings_on.push_back(sid::keyboard_lock);
  calls.update_audio_state();
  EXPECT_TRUE(stream->keypad_held);
  calls.update_audio_state();
  EXPECT_TRUE(stream->keypad_held);
  host.settings_on.clear();
  calls.update_audio_state();
  EXPECT_FALSE(stream->keypad_held);
}

TEST_F(calls_component, CallWaitingToneRepeatsEveryTenthRunWhileTheCallKnocks) {
  host.call_waiting = true;
  add_channel(6, line_status::connected);
  gui_calls::channel_iterator ringing = add_channel(5, line_status::ringing);
  list<int> tone_runs;
  for (int run = 1; run <= 21; ++run) {
    tone();
    calls.update_audio_state();
    if (tone() == synth_mode::call_waiting) tone_runs.push_back(run);
  }
  EXPECT_EQ(tone_runs, (list<int>{1, 11, 21}));
  // The next knocking call starts its tone at once.
  calls.channels.erase(ringing);
  calls.update_audio_state();
  add_channel(7, line_status::ringing);
  tone();
  calls.update_audio_state();
  EXPECT_EQ(tone(), synth_mode::call_waiting);
}

TEST_F(calls_component, SharedLineAllocationTakesAnAppearanceOrRefusesWithAMessage) {
  struct {
    const char* name;
    int free_line_key;
    int appearance_state;
    bool seize_subscribed;
    const char* refusal;  // null: allocated
    int seizes;           // the line-seize subscriptions sent
  } cases[] = {
      // The second shared key of identity 1 (key 1 is the first): seized
      // while the appearance is idle.
      {"idle appearance", 4, 0, false, nullptr, 1},
      {"busy appearance", 4, 1, false, nullptr, 0},
      {"seize still active", 4, 1, true, "shared_seize_active", 0},
      {"no shared key", -1, 0, false, "no_shared_key", 0},
      {"not a shared key", 2, 0, false, "not_a_shared_key", 0},
  };
  host.shared = 1;
  for (const auto& c : cases) {
    sip.forget();
    host.free_line_key = c.free_line_key;
    host.appearance_state = c.appearance_state;
    if (c.seize_subscribed) {  // an earlier call's seize still runs
      bool seize = true;
      world.sip.reject_no_channel(str("8"), seize, 2);
      sip.sent.clear();
    }
    gui_calls::channel_iterator channel = calls.allocate_channel(9, true, -1, "sip:bob@pbx.example.com", "", -1);
    str requests = take();
    if (c.refusal != nullptr) {
      EXPECT_FALSE(channel.valid()) << c.name;
      EXPECT_EQ(requests, "MESSAGE " + get_text_by_key(nullptr, "enum_disp_func_key_mult") + "/" +
                              get_text_by_key(nullptr, c.refusal) + " 3000")
          << c.name;
      EXPECT_TRUE(calls.channels.empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(channel.valid()) << c.name;
    // The stack keeps the channel's appearance; a seize goes as a SUBSCRIBE.
    ASSERT_NE(sip.leg(str("9")), nullptr) << c.name;
    EXPECT_EQ(sip.leg(str("9"))->appearance_index, 2) << c.name;
    const std::vector<wire_packet> seizes = sip.requests("SUBSCRIBE");
    ASSERT_EQ(static_cast<int>(seizes.size()), c.seizes) << c.name;
    if (c.seizes > 0) {
      EXPECT_EQ(seizes[0].header("Event"), "line-seize") << c.name;
    }
    EXPECT_EQ(channel->line_key, 4) << c.name;
    EXPECT_EQ(channel->identity, 1) << c.name;
    EXPECT_EQ(channel->appearance_index, 2) << c.name;
    EXPECT_EQ(channel->seize_pending, c.appearance_state == 0 ? 1 : 0) << c.name;
    EXPECT_EQ(calls.line_seize_pending, channel->seize_pending) << c.name;
    calls.channels.clear();
  }
}

TEST_F(calls_component, AllocationFallsOverFromAnUnregisteredIdentity) {
  struct {
    int identity;
    const char* failover;
    int expected;
    const char* requests;
  } cases[] = {
      {2, "5", 5, "OUTGOING 5"},
      {2, "none", 2, ""},
      {2, "13", 2, ""},  // no identity
      {3, "5", 3, ""},   // registered: its own
  };
  identities[1].registration_state = reg_state::failed;
  for (const auto& c : cases) {
    host.failover = c.failover;
    gui_calls::channel_iterator channel = calls.allocate_channel(9, true, -1, "", "", c.identity);
    ASSERT_TRUE(channel.valid());
    EXPECT_EQ(channel->identity, c.expected) << c.identity << " " << c.failover;
    EXPECT_EQ(take().find(str("OUTGOING")) >= 0, c.requests[0] != 0) << c.identity << " " << c.failover;
    calls.channels.clear();
  }
}

TEST_F(calls_component, InviteHintsAreTakenAsTheCallOffersThem) {
  struct {
    const char* call_id;
    const char* answer_after;
    const char* cwi;
    int expected_after;
    bool trusted;
    bool cwi_allowed;
  } cases[] = {
      {"4", "", "", -1, false, true},
      {"5", " 3 ", "false", 3, true, false},
      {"5", "0", "", 0, true, false},  // no cwi keeps the last answer
      {"4", "x", "true", 0, false, true},
  };
  // Call 5 comes from the registrar, call 4 from elsewhere.
  sip.incoming_call("call-5", str("5"));
  sip.incoming_call("call-4", str("4"), "127.0.0.2");
  for (const auto& c : cases) {
    calls.if_incoming_call_info(c.call_id, c.answer_after, c.cwi);
    EXPECT_EQ(calls.call_info_id, c.call_id);
    EXPECT_EQ(calls.answer_after, c.expected_after) << c.answer_after;
    EXPECT_EQ(calls.forced_answer_trusted, c.trusted) << c.call_id;
    EXPECT_EQ(calls.cwi_allowed, c.cwi_allowed) << c.cwi;
  }
  calls.if_alert_info("http://pbx.example.com/ring.wav", "info=alert-group");
  EXPECT_EQ(calls.alert_info_uri, "http://pbx.example.com/ring.wav");
  EXPECT_EQ(calls.alert_info_param, "info=alert-group");
  calls.if_alert_info("Bellcore-dr2", "");
  EXPECT_TRUE(calls.alert_info_uri.empty());
}

TEST_F(calls_component, FailedChangedAndFinishedCallsAskForTheBestScreen) {
  media.mic_logged = true;
  gui_calls::channel_iterator call = add_channel(3, line_status::calling);
  struct {
    const char* kind;
    int failure_kind;
  } cases[] = {{"RINGBACK", 1}, {"BUSY", 4}, {"UNREACH", 2}, {"OTHER", 0}};
  for (const auto& c : cases) {
    call->local_tone = 0;
    calls.if_call_failed("3", c.kind);
    EXPECT_EQ(call->failure_kind, c.failure_kind) << c.kind;
    EXPECT_EQ(call->local_tone, 1) << c.kind;
    EXPECT_EQ(take_drawn(), "GOTO Idle | DRAW") << c.kind;
  }
  calls.if_call_failed("9", "BUSY");
  EXPECT_EQ(take(), "");
  calls.if_call_finished("3");
  EXPECT_EQ(call->failure_kind, 0);
  EXPECT_EQ(take(), "WEB FINISHED 3 | GOTO Idle");
  calls.if_call_finished("9");
  EXPECT_EQ(take(), "WEB FINISHED 9");
  // While the services retrieve several calls the screen waits for them.
  calls.if_call_changed();
  EXPECT_EQ(take(), "PARK DONE | GOTO Idle");
  calls.multi_call_operation = true;
  calls.if_call_changed();
  EXPECT_EQ(take(), "PARK DONE");
}

TEST_F(calls_component, AConnectionIsMarkedOnlyTheFirstTime) {
  gui_calls::channel_iterator call = add_channel(3, line_status::connected);
  calls.mark_connected_once(*call);
  EXPECT_EQ(take(), "URL connected 3");
  EXPECT_EQ(call->start_secs, 1000);
  advance(5000);
  calls.mark_connected_once(*call);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(call->start_secs, 1000);
  sip.incoming_call("call-4", str("4"));
  calls.refuse_incoming_call("4");
  EXPECT_EQ(take(), "URL missed 4");
  ASSERT_EQ(sip.with_status(486).size(), 1u);
  EXPECT_EQ(sip.with_status(486)[0].first_line(), "SIP/2.0 486 Busy Here");
  EXPECT_EQ(sip.take_calls(), "486 4");
}

TEST_F(calls_component, FarEndHoldKeepsAConferenceMembersPlace) {
  // Two members and a third call talking in the conference.
  calls.conference_id = 7;
  machine_host.conference = 1;
  gui_calls::channel_iterator a = add_channel(1, line_status::connected);
  gui_calls::channel_iterator b = add_channel(2, line_status::connected);
  a->conference_id = b->conference_id = 7;
  calls.if_hold("1");
  EXPECT_EQ(a->call_state, line_status::on_hold);
  EXPECT_EQ(a->conference_id, 7);
  // The last one talking: the conference ends, the member keeps its place.
  EXPECT_TRUE(take().find(str("CONFERENCE OFF")) >= 0);
  EXPECT_EQ(b->conference_id, 7);
  // It talks again while b talks: it rejoins.
  calls.if_talkagain("1", 0);
  EXPECT_EQ(a->call_state, line_status::connected);
  EXPECT_TRUE(take().find(str("CONFERENCE TALKS | GOTO Idle")) >= 0);
  // A call of no conference that talks again while another talks is held
  // here (the stack places it, so that it can).
  sip.outgoing_call(str("2"));
  calls.conference_id = 0;
  machine_host.conference = 0;
  calls.if_hold("2");
  take();
  EXPECT_EQ(b->conference_id, 0);
  calls.if_talkagain("2", 0);
  EXPECT_EQ(take(), "URL connected 2 | EVENT 0/1 2 | EVENT 1/5 2 | GOTO Idle");
  EXPECT_EQ(held_by(str("2")), "a=sendonly");
  // A call the phone holds: the far end's hold and resume only mark it.
  gui_calls::channel_iterator held = add_channel(3, line_status::holding);
  calls.if_hold("3");
  EXPECT_EQ(held->remote_held, 1);
  EXPECT_EQ(take(), "GOTO Idle");
  calls.if_talkagain("3", 0);
  EXPECT_EQ(held->call_state, line_status::holding);
  EXPECT_EQ(held->remote_held, 0);
  calls.if_hold("9");
  calls.if_talkagain("9", 0);
  take();
  EXPECT_EQ(calls.channels.count(), 3);
}

TEST_F(calls_component, RemoteTalkAndHoldEventsAndRefusals) {
  gui_calls::channel_iterator ringing = add_channel(1, line_status::ringing);
  gui_calls::channel_iterator held = add_channel(2, line_status::holding);
  struct {
    const char* call_id;
    const char* event;
    bool trusted;
    bool placed;  // the stack placed the call (a held call it can retrieve)
    const char* requests;
    const char* media;  // the re-INVITEs' direction
  } cases[] = {
      {"1", "talk", false, false, "", ""},
      {"1", "talk", true, false, "OUTGOING 1 | EVENT 0/0 1 | GOTO Connected", ""},
      {"2", "talk", true, true, "EVENT 0/0 2 | EVENT 1/6 2 | GOTO Idle", "a=sendrecv"},
      {"2", "hold", true, true, "EVENT 0/1 2 | EVENT 1/5 2 | RECALL | GOTO Idle", "a=sendonly"},
      // A hold needs no trusted source (the call is held already).
      {"2", "hold", false, false, "GOTO Idle", ""},
      {"9", "hold", true, false, "", ""},
      {"1", "other", true, false, "", ""},
  };
  for (const auto& c : cases) {
    // A trusted event comes from the registrar.
    sip.forget();
    if (c.placed) sip.outgoing_call(str(c.call_id));
    else sip.incoming_call("call-" + std::to_string(&c - cases), str(c.call_id), c.trusted ? "127.0.0.1" : "127.0.0.2");
    calls.if_talk_hold_event(c.call_id, c.event);
    EXPECT_EQ(take(), c.requests) << c.call_id << " " << c.event << " " << c.trusted;
    EXPECT_EQ(held_by(str(c.call_id)), c.media) << c.call_id << " " << c.event << " " << c.trusted;
    // The ringing call answered rings again for the next case.
    ringing->call_state = line_status::ringing;
  }
  // The one call answered is a received one.
  EXPECT_EQ(call_lists.lists.Size(kCallListReceived), 1);
  calls.if_hold_reject("2", 491);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(held->hold_rejected, 1);
  calls.if_hold_reject("2", 500);
  EXPECT_EQ(take(), "MESSAGE " + get_text(976) + "/" + get_text(1270) + " 3000");
  // A refused retrieve: the call stays held and is the holding call.
  held->set_call_state(line_status::connected);
  take();
  calls.InterfaceRetrieveRejected("2", 500);
  EXPECT_EQ(held->call_state, line_status::holding);
  EXPECT_EQ(held->retrieve_rejected, 1);
  EXPECT_TRUE(calls.holding_call == held);
  EXPECT_TRUE(take().find(str("MESSAGE Error/Retrieve failure: 500 3000")) >= 0);
  EXPECT_EQ(ringing->call_state, line_status::ringing);
}

TEST_F(calls_component, RingingCallSelectionGoesRoundTheRingingCalls) {
  add_channel(1, line_status::ringing);
  add_channel(2, line_status::connected);
  add_channel(3, line_status::ringing);
  add_channel(4, line_status::ringing);
  EXPECT_EQ(calls.ringing_channel()->id, 1);
  struct {
    bool backwards;
    int shown;
  } steps[] = {{false, 3}, {false, 4}, {false, 1}, {true, 4}, {true, 3}, {true, 1}};
  for (const auto& step : steps) {
    EXPECT_TRUE(calls.select_ringing_channel(step.backwards));
    EXPECT_EQ(calls.ringing_channel_id, step.shown);
  }
  // One ringing call: nothing to change.
  calls.channels.clear();
  add_channel(5, line_status::ringing);
  EXPECT_FALSE(calls.select_ringing_channel(false));
  EXPECT_EQ(calls.ringing_channel_id, 5);
  calls.channels.clear();
  EXPECT_FALSE(calls.select_ringing_channel(true));
}

TEST_F(calls_component, OutgoingRingbackStateOfTheFirstCallBeingSetUp) {
  EXPECT_EQ(calls.outgoing_ringback_state(), -1);
  add_channel(1, line_status::connected);
  EXPECT_EQ(calls.outgoing_ringback_state(), -1);
  gui_calls::channel_iterator call = add_channel(2, line_status::calling);
  EXPECT_EQ(calls.outgoing_ringback_state(), 0);
  call->set_call_state(line_status::ringback);
  call->local_tone = 1;
  EXPECT_EQ(calls.outgoing_ringback_state(), 1);
  call->local_tone = 0;
  EXPECT_EQ(calls.outgoing_ringback_state(), 2);
}

namespace {

// An offered call from alice to identity 1 (index "0").
incoming_call offered_call(const char* call_id) {
  incoming_call call;
  call.call_id = call_id;
  call.caller = "sip:alice@pbx.example.com";
  call.other_party = "sip:id1@pbx.example.com";
  call.identity_text = "0";
  return call;
}

// True when `log` holds `part`.
bool has(const str& log, const char* part) { return log.find(str(part)) >= 0; }

}  // namespace

TEST_F(calls_component, OfferedCallIsRefusedOrRingsAsThePhoneStands) {
  struct {
    const char* book_class;
    bool dnd;
    list<int> on;
    const char* call_waiting;
    bool other_call;
    gui_state shown;
    const char* refusal;  // empty: the call rings
    bool missed;
  } cases[] = {
      {"deny", false, {}, "", false, gui_state::idle, "REFUSE 7 user-busy", false},
      {"", true, {}, "", false, gui_state::idle, "REFUSE 7 user-busy", true},
      {"vip", true, {}, "", false, gui_state::idle, "", false},  // a VIP passes DND
      {"", false, {}, "off", true, gui_state::connected, "REFUSE 7 user-busy", true},
      {"", false, {sid::ignore_missed_calls_on_busy}, "off", true, gui_state::connected, "REFUSE 7 user-busy", false},
      {"", false, {}, "", true, gui_state::connected, "", false},  // call waiting
      {"", false, {sid::redirect_on_busy}, "", false, gui_state::calling, "REFUSE 7 user-busy", true},
      {"", false, {sid::redirect_allways}, "", false, gui_state::idle, "REFUSE 7 unconditional", false},
  };
  for (const auto& c : cases) {
    host.book_class = c.book_class;
    host.dnd = c.dnd;
    host.settings_on = c.on;
    host.call_waiting_word = c.call_waiting;
    machine.state = c.shown;
    if (c.other_call) add_channel(2, line_status::connected);
    sip.forget();
    sip.incoming_call("call-7-" + std::to_string(&c - cases), str("7"));
    call_lists.lists.ClearAll();
    calls.if_ring(offered_call("7"));
    str log = take();
    gui_calls::channel_iterator channel = calls.find_channel_by_id(7);
    const str label = str(c.book_class) + "/" + str(static_cast<int>(c.shown), 0);
    if (*c.refusal != 0) {
      EXPECT_TRUE(has(log, c.refusal)) << label.c_str() << ": " << log.c_str();
      EXPECT_EQ(call_lists.entries(kCallListMissed), c.missed ? "sip:alice@pbx.example.com" : "") << label.c_str();
      EXPECT_FALSE(channel.valid()) << label.c_str();
      EXPECT_EQ(sip.take_calls(), "") << label.c_str();
    } else {
      ASSERT_TRUE(channel.valid()) << label.c_str() << ": " << log.c_str();
      EXPECT_EQ(channel->call_state, line_status::ringing) << label.c_str();
      EXPECT_EQ(channel->remote, "sip:alice@pbx.example.com");
      // The stack's call takes the channel's id and rings.
      EXPECT_EQ(sip.take_calls(), "180 7") << label.c_str();
      EXPECT_TRUE(has(log, "NO ANSWER TIMER 7")) << log.c_str();
      EXPECT_TRUE(has(log, "GOTO Idle | URL incoming_call 7")) << log.c_str();
      EXPECT_FALSE(has(log, "REFUSE")) << log.c_str();
    }
    calls.channels.clear();
  }
}

TEST_F(calls_component, OfferedCallUnderIceChecksRingsOnlyOnceTheyEnd) {
  incoming_call call = offered_call("7");
  call.remote_ice = 1;
  calls.if_ring(call);
  gui_calls::channel_iterator channel = calls.find_channel_by_id(7);
  ASSERT_TRUE(channel.valid());
  EXPECT_EQ(channel->call_state, line_status::offered);
  EXPECT_FALSE(has(take(), "GOTO Idle"));
  // The same call offered again is the known call.
  calls.if_ring(call);
  EXPECT_EQ(take(), "WEB RING 7 | URL incoming_call 7");
  calls.if_ring_ice_ok("7");
  EXPECT_EQ(channel->call_state, line_status::ringing);
  EXPECT_TRUE(has(take(), "NO ANSWER TIMER 7 | GOTO Idle | URL incoming_call 7"));
  calls.if_ring_ice_ok("8");
  EXPECT_EQ(take(), "");
}

TEST_F(calls_component, RingingCallTakesTheRingerDeviceOnlyWhenItIsTheOnlyCall) {
  struct {
    bool intercom;
    const char* device;
    int off_hook;
    bool other_call;
    int expected;  // the audio device; -1: it stays
  } cases[] = {
      {true, "speaker", 0, false, gui_audio::kAudioHandset},  // the intercom device
      {false, "headsetloud", 0, false, gui_audio::kAudioHeadset},  // the default device
      {false, "speaker", 0, false, gui_audio::kAudioSpeaker},
      {false, "speaker", 1, false, gui_audio::kAudioHandset},
      {false, "", 0, false, -1},
      {false, "speaker", 0, true, -1},
  };
  host.intercom_type = "intercom_connect_type_handset";
  host.headset_active = "on";
  for (const auto& c : cases) {
    audio.audio_device = -1;
    host.ringer_device = c.device;
    calls.handset_off_hook = c.off_hook;
    calls.forced_answer_trusted = true;
    if (c.other_call) add_channel(2, line_status::connected);
    incoming_call call = offered_call("7");
    call.intercom = c.intercom ? 1 : 0;
    calls.if_ring(call);
    EXPECT_EQ(audio.audio_device, c.expected) << c.device << " " << c.intercom << " " << c.off_hook;
    calls.channels.clear();
  }
}

TEST_F(calls_component, BusyCallWaitsForOneAutoRedial) {
  gui_calls::channel_iterator first = add_channel(3, line_status::calling);
  gui_calls::channel_iterator second = add_channel(4, line_status::calling);
  host.settings_on = {sid::auto_redial};
  calls.if_busy("3", "BUSY", "486");
  EXPECT_EQ(first->call_state, line_status::auto_redial);
  EXPECT_TRUE(has(take(), ("GOTO " + gui_state_machine::state_name(gui_state::auto_redial)).c_str()));
  // One call waits for its redial at a time; the next busy one ends.
  calls.if_busy("4", "BUSY", "486");
  EXPECT_EQ(second->call_state, line_status::closed);
  EXPECT_EQ(second->failure_detail, "486");
  EXPECT_TRUE(has(take(), "GOTO Idle"));
  calls.if_busy("9", "BUSY", "");
  EXPECT_EQ(take(), "WEB BUSY 9");
}

TEST_F(calls_component, UnreachableCallEndsOrGoesBackToTheNumber) {
  struct {
    const char* remote;
    const char* reason;
    state expected_state;
    int failure_kind;
  } cases[] = {
      {"*21", "INCOMPLETE", line_status::offhook, 0},
      {"*21", "NOT_FOUND", line_status::closed, 3},  // a service code
      {"*21", "FORBIDDEN", line_status::closed, 2},
      {"bob", "NOT_FOUND", line_status::closed, 2},
  };
  for (const auto& c : cases) {
    gui_calls::channel_iterator call = add_channel(3, line_status::calling);
    call->remote = c.remote;
    edit.edit_buffer.clear();
    calls.if_unreach("3", c.reason, "detail");
    str log = take();
    EXPECT_EQ(call->call_state, c.expected_state) << c.reason;
    EXPECT_EQ(call->failure_kind, c.failure_kind) << c.remote << " " << c.reason;
    EXPECT_EQ(edit.edit_buffer == "*21", c.expected_state == line_status::offhook) << c.reason;
    EXPECT_TRUE(has(log, "GOTO Idle")) << log.c_str();
    calls.channels.clear();
  }
}

TEST_F(calls_component, CallCompletionGivesWayWhenACallConnects) {
  struct {
    bool held_back;
    bool unwatched;
    const char* expected;
  } cases[] = {
      {true, true, "CC CLEAR"},
      {false, true, "CC UNSUBSCRIBE"},
      {false, false, ""},
  };
  for (const auto& c : cases) {
    calls.marks.cc_pending_id = c.held_back ? str("cc-1") : str();
    calls.marks.cc_subscription_id = c.unwatched ? str("cc-2") : str();
    gui_calls::channel_iterator call = add_channel(3, line_status::ringback);
    call->post_connect_keys = "12#";
    calls.if_connected("3", 0, 1);
    str log = take();
    EXPECT_EQ(call->call_state, line_status::connected);
    EXPECT_EQ(has(log, "CC CLEAR"), has(str(c.expected), "CC CLEAR")) << log.c_str();
    EXPECT_EQ(has(log, "CC UNSUBSCRIBE"), has(str(c.expected), "CC UNSUBSCRIBE")) << log.c_str();
    // The keys to send after the answer go once, after the screen changed.
    EXPECT_TRUE(has(log, "URL connected 3 | GOTO Idle | KEYS 12#")) << log.c_str();
    calls.if_connected("3", 0, 1);
    EXPECT_FALSE(has(take(), "KEYS")) << c.expected;
    calls.channels.clear();
  }
}

TEST_F(calls_component, EarlyMediaMutesTheCallingScreenOnce) {
  media.mic_logged = true;
  add_channel(3, line_status::ringback);
  host.settings_on = {sid::rtp_early_media_muted};
  machine.state = gui_state::ringing;
  calls.if_early_media("3");
  EXPECT_EQ(calls.muted, 0);
  machine.state = gui_state::calling;
  calls.if_early_media("3");
  EXPECT_EQ(calls.muted, 1);
  EXPECT_TRUE(calls.muted_by_early_media);
  EXPECT_EQ(take(), "MIC 0");
  calls.if_early_media("3");
  EXPECT_EQ(take(), "");
}

TEST_F(calls_component, FarEndEndingAnIncomingCallLeavesAMissedCallWhileItRang) {
  gui_calls::channel_iterator ringing = add_channel(3, line_status::ringing);
  calls.SipReportsEndOfIncomingCall("3", "487", "Call completed elsewhere", "bob", 0);
  str log = take_drawn();
  EXPECT_EQ(ringing->call_state, line_status::closed);
  EXPECT_TRUE(has(log, "URL missed 3 | URL disconnected 3")) << log.c_str();
  EXPECT_EQ(call_lists.lists.Size(kCallListMissed), 1);
  EXPECT_TRUE(ringing->end_text.find(str("[bob]")) >= 0) << ringing->end_text.c_str();
  EXPECT_TRUE(has(log, "GOTO Idle | DRAW")) << log.c_str();
  // A held call that ends leaves the next held call as the holding one.
  gui_calls::channel_iterator held = add_channel(4, line_status::holding);
  gui_calls::channel_iterator other = add_channel(5, line_status::holding);
  calls.holding_call = held;
  machine.state = gui_state::minibrowser;
  ASSERT_GE(call_lists.lists.AddChannel(kCallListDialed, calls.list_channel_of(&*held)), 0);
  call_lists.lists.GetList(kCallListDialed).front().SetDuration(str("untimed"));
  calls.SipReportsEndOfIncomingCall("4", "200", "", "", 0);
  log = take();
  EXPECT_EQ(call_lists.lists.Size(kCallListMissed), 1);
  // A call that talked keeps its duration, whichever side ended it.
  EXPECT_NE(call_lists.lists.GetList(kCallListDialed).front().GetDuration(), "untimed");
  EXPECT_TRUE(has(log, "CLOSE DOCUMENTS")) << log.c_str();
  EXPECT_FALSE(has(log, "GOTO Idle")) << log.c_str();
  EXPECT_TRUE(calls.holding_call == other);
}

TEST_F(calls_component, CallRefreshRedrawsEachSecondUntilTheScreenIsLeft) {
  add_channel(3, line_status::connected);
  tone();
  edit.edit_buffer = "12";
  calls.enter_on_connected();
  EXPECT_TRUE(calls.connected_call == calls.find_channel_by_id(3));
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(edit.edit_buffer.empty());
  EXPECT_EQ(tone(), synth_mode::speech_path);
  advance(999);
  EXPECT_EQ(take(), "");
  advance(1);
  advance(1000);
  EXPECT_EQ(take(), "REFRESH | REFRESH");
  edit.edit_buffer = "12";
  calls.leave_connected();
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(edit.edit_buffer.empty());
  advance(3000);
  EXPECT_EQ(take(), "");
  // Another screen's tick on the same timer replaces the call screens' one.
  calls.enter_on_holding();  // nothing held: the best screen
  EXPECT_EQ(take(), "GOTO Idle");
  add_channel(4, line_status::holding);
  edit.edit_buffer = "12";
  calls.enter_on_holding();
  EXPECT_TRUE(calls.holding_call == calls.find_channel_by_id(4));
  EXPECT_EQ(take(), "DIAL CLEARED");
  EXPECT_TRUE(edit.edit_buffer.empty());
  static int ticks = 0;
  calls.start_screen_refresh(250, [](void*, void*) { ++ticks; }, nullptr);
  advance(1000);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(take(), "");
}

TEST_F(calls_component, ConnectedScreenWithTwoTalkingCallsIsTheConference) {
  add_channel(3, line_status::connected);
  add_channel(4, line_status::connected);
  calls.enter_on_connected();
  EXPECT_EQ(take(), "CONFERENCE");
  advance(2000);
  EXPECT_EQ(take(), "");
}

TEST_F(calls_component, AnsweredWatchedPartyEndsItsCallCompletionWatch) {
  struct {
    bool subscribed;
    const char* watched;
    bool unsubscribed;
  } cases[] = {
      {true, "sip:bob@pbx.example.com", true},
      {true, "sip:carol@pbx.example.com", false},
      {false, "sip:bob@pbx.example.com", false},
  };
  for (const auto& c : cases) {
    gui_calls::channel_iterator call = add_channel(3, line_status::connected);
    call->remote = "sip:bob@pbx.example.com";
    calls.marks.cc_subscription_id = c.subscribed ? str("cc-2") : str();
    calls.marks.cc_remote = c.watched;
    calls.enter_on_connected();
    EXPECT_EQ(has(take(), "CC UNSUBSCRIBE"), c.unsubscribed) << c.watched;
    calls.leave_connected();
    calls.channels.clear();
  }
}

TEST_F(calls_component, CancellingOutgoingCallsLeavesTheOthersAndEndsCallCompletion) {
  add_channel(3, line_status::calling);
  add_channel(4, line_status::ringback);
  add_channel(5, line_status::connected);
  calls.marks.cc_uri = "sip:bob@pbx.example.com";
  calls.cancel_outgoing_calls(3);
  str log = take();
  // Each outgoing call ends as it goes.
  EXPECT_TRUE(has(log,
                  "URL disconnected 3 | EVENT 0/5 3 | URL disconnected 4 | EVENT 0/5 4 | CC UNSUBSCRIBE | CC CLEAR"))
      << log.c_str();
  EXPECT_EQ(calls.channels.count(), 1);
  EXPECT_EQ(channel_ids(), "5");
  // Without a call being set up nothing is asked.
  calls.cancel_outgoing_calls(3);
  EXPECT_EQ(take(), "");
}

TEST_F(calls_component, RingingScreenAnimatesUntilItIsLeft) {
  host.settings_on = {sid::ringer_animation};
  add_channel(5, line_status::ringing)->remote = "sip:party5@pbx";
  display.ringer_frame = 2;
  calls.enter_on_ringing();
  EXPECT_EQ(calls.call_ticker, "[sip:party5@pbx] ");
  EXPECT_TRUE(calls.ticker_restart);
  // The bell starts at its first frame and the display light blinks.
  EXPECT_EQ(display.ringer_frame, 0);
  EXPECT_EQ(display.display_light, gui_display::blinking);
  EXPECT_EQ(take(), "");
  advance(500);
  advance(500);
  EXPECT_EQ(display.ringer_frame, 2);
  EXPECT_EQ(display_host.flushes, 2);
  calls.leave_ringing();
  advance(60000);  // the ring time stopped with it
  EXPECT_EQ(take(), "");
  EXPECT_EQ(display_host.flushes, 2);
}

TEST_F(calls_component, LeavingCallingUnmutesOnlyAnEarlyMediaMute) {
  calls.muted = 1;
  calls.leave_calling();
  EXPECT_EQ(calls.muted, 1);
  EXPECT_EQ(take(), "");
  // Unmuted, the talking call's own audio plays again.
  gui_calls::channel_iterator talking = add_channel(2, line_status::connected);
  calls.muted_by_early_media = true;
  tone();
  calls.leave_calling();
  EXPECT_EQ(calls.muted, 0);
  EXPECT_FALSE(calls.muted_by_early_media);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(tone(), synth_mode::speech_path);
  calls.channels.erase(talking);
  calls.enter_on_calling();
  EXPECT_EQ(take(), "GOTO Idle");
}

TEST_F(calls_component, EndScreenDrawsItsTitleAndMessageUnderTheTitleBar) {
  calls.end_screen_title = "Ended";
  calls.end_screen_text = "Busy";
  display.canvas.DrawText(0, 30, 9, str("Before"), false, false, -1);
  display.shown_softkeys[1] = 7;
  calls.display_on_terminated();
  EXPECT_EQ(take(), "");
  // The earlier text is cleared, then the title, the message and the
  // soft-key bar (blank keys) are drawn; one flush.
  const list<str>& texts = display.canvas.shown_texts;
  ASSERT_EQ(texts.count(), 3);
  EXPECT_EQ(texts.front(), str("0 0 Ended"));
  EXPECT_EQ(*++texts.begin(), str("0 16 Busy"));
  EXPECT_TRUE(texts.back().starts_with(str("0 51 ")));
  for (int id : display.shown_softkeys) EXPECT_EQ(id, 0);
  EXPECT_EQ(display_host.flushes, 1);
}

TEST_F(calls_component, EndScreenKeysClearTheEndedCallsOrStartTheNextCall) {
  struct {
    const char* key;
    bool cc_offer_unwatched;
    const char* expected;
    bool used;
    bool clears;  // the ended call goes
  } cases[] = {
      {"CANCEL", true, "CC UNSUBSCRIBE | GOTO Idle", false, true},
      {"F_CLEAR", false, "GOTO Idle", false, true},
      {"ONHOOK", true, "GOTO Idle", false, true},  // only cancelling ends the offer
      {"5", false, "EVENT 0/6 1 | LEDS | GOTO Edit_number", false, true},
      {"P3", false, "", false, false},
      {"HOLD", false, "EVENT 0/1 4 | EVENT 1/5 4 | RECALL | GOTO Idle", true, false},
  };
  // The talking call is one the stack placed: the hold key's fallback holds it.
  sip.outgoing_call(str("4"));
  for (const auto& c : cases) {
    add_channel(3, line_status::closed);
    add_channel(4, line_status::connected);
    calls.marks.cc_offered = c.cc_offer_unwatched ? 1 : 0;
    calls.start_call_refresh();
    tone();
    EXPECT_EQ(calls.key_on_terminated(c.key), c.used) << c.key;
    const str log = take();
    EXPECT_EQ(log, str(c.expected)) << c.key << ": " << log.c_str();
    EXPECT_EQ(calls.find_channel_by_id(3).valid(), !c.clears) << c.key;
    // Holding the talking call silences the tone generator.
    EXPECT_EQ(tone(), str(c.key) == "HOLD" ? synth_mode::silence : kNoTone) << c.key;
    EXPECT_EQ(held_by(str("4")), str(c.key) == "HOLD" ? "a=sendonly" : "") << c.key;
    // A typed digit stops the refresh of the screens before.
    advance(1000);
    EXPECT_EQ(has(take(), "REFRESH"), !str(c.key).equals(str("5"))) << c.key;
    // The digit begins the next call's number.
    if (str(c.key).equals(str("5"))) {
      EXPECT_EQ(edit.edit_buffer, "5");
    }
    calls.stop_call_refresh();
    calls.channels.clear();
  }
}

TEST_F(calls_component, IdentityAnswersByItselfOnlyWhileNoOtherCallIsTaken) {
  struct {
    bool on;
    int identity;
    state other;  // offhook for none
    bool allowed;
  } cases[] = {
      {true, 1, line_status::offhook, true},
      {false, 1, line_status::offhook, false},
      {true, 2, line_status::offhook, false},  // the setting is the identity's own
      {true, 1, line_status::ringing, true},
      {true, 1, line_status::closed, true},
      {true, 1, line_status::auto_redial, true},
      {true, 1, line_status::connected, false},
      {true, 1, line_status::calling, false},
  };
  for (const auto& c : cases) {
    host.auto_connect = c.on;
    add_channel(5, line_status::ringing);
    if (c.other != line_status::offhook) add_channel(6, c.other);
    EXPECT_EQ(calls.auto_connect_allowed(c.identity), c.allowed) << c.on << " " << c.identity << " " << c.other;
    calls.channels.clear();
  }
  // A ringing call of such an identity is answered without a key.
  host.auto_connect = true;
  calls.if_ring(offered_call("7"));
  const str log = take();
  EXPECT_TRUE(has(log, "EVENT 0/0 7")) << log.c_str();
  ASSERT_TRUE(calls.find_channel_by_id(7).valid());
  EXPECT_EQ(calls.find_channel_by_id(7)->call_state, line_status::connected);
}

TEST_F(calls_component, RejectingTheRingingCallDeniesAndDeletesIt) {
  add_channel(5, line_status::ringing);
  add_channel(6, line_status::connected);
  calls.reject_ringing_call();
  str log = take();
  // It is a missed call first (CANCEL and the ring-time limit reject so).
  EXPECT_TRUE(has(log, "DENY 5")) << log.c_str();
  EXPECT_EQ(call_lists.lists.Size(kCallListMissed), 1);
  EXPECT_FALSE(calls.find_channel_by_id(5).valid());
  EXPECT_TRUE(calls.find_channel_by_id(6).valid());
  EXPECT_TRUE(has(log, "GOTO Idle")) << log.c_str();
  calls.reject_ringing_call();
  EXPECT_EQ(take(), "GOTO Idle");
  // Unless busy refusals are kept out of the list.
  add_channel(7, line_status::ringing);
  host.settings_on.push_back(sid::ignore_missed_calls_on_busy);
  calls.reject_ringing_call();
  log = take();
  EXPECT_TRUE(has(log, "DENY 7")) << log.c_str();
  EXPECT_EQ(call_lists.lists.Size(kCallListMissed), 1);
}

TEST_F(calls_component, NumberEntryBegunByAKeyOnAFreshChannel) {
  const str entry = "GOTO " + gui_state_machine::state_name(gui_state::edit_number);
  struct {
    bool multitap;
    const char* mode;
    text_mode input_mode;  // the mode loaded from it
    const char* preselection;
    const char* text;  // what the entry shows
  } cases[] = {
      {false, "ABC", text_mode::upper, "", "5"},  {true, "123", text_mode::digits, "", "5"},
      {true, "abc", text_mode::lower, "", "j"},   {true, "ABC", text_mode::upper, "", "J"},
      {false, "", text_mode::digits, "0", "05"}, {true, "abc", text_mode::lower, "00", "00j"},
  };
  for (const auto& c : cases) {
    host.alpha_mode = c.mode;
    host.preselection = c.preselection;
    calls.last_channel_id = 7;
    machine.state = gui_state::idle;  // each entry begins on the idle screen
    edit.input_mode = static_cast<text_mode>(-1);  // no mode loaded yet
    ASSERT_TRUE(calls.start_number_entry(str("5"), 1, c.multitap));
    EXPECT_EQ(edit.edit_buffer, str(c.text)) << c.multitap << " " << c.mode << " " << c.preselection;
    EXPECT_EQ(edit.edit_cursor, edit.edit_buffer.length()) << c.multitap << " " << c.mode << " " << c.preselection;
    EXPECT_EQ(edit.input_mode, c.input_mode) << c.mode;
    const str log = take();
    EXPECT_TRUE(log.ends_with(entry)) << log.c_str();
    ASSERT_EQ(calls.channels.count(), 1);
    EXPECT_EQ(calls.channels.begin()->id, 8);
    EXPECT_EQ(calls.channels.begin()->call_state, line_status::offhook);
    EXPECT_EQ(calls.last_channel_id, 8);
    calls.channels.clear();
  }
  // The dial prefix stands in front of what is typed so far.
  edit.edit_buffer = "123";
  host.preselection = "9";
  EXPECT_TRUE(calls.apply_preselection());
  EXPECT_EQ(edit.edit_buffer, "9123");
  host.preselection = "";
  EXPECT_FALSE(calls.apply_preselection());
  EXPECT_EQ(edit.edit_buffer, "9123");
}

TEST_F(calls_component, NumberTypedForAPendingTransferGoesToItsPartner) {
  // The first incoming call after start-up has the id -1.
  add_channel(-1, line_status::holding);
  calls.marks.transfer_source = calls.find_channel_by_id(-1);
  calls.dial(0, str("200"), str(), str(), false);
  EXPECT_EQ(take(), "TRANSFER -1 200 joining | NOT TAKEN BACK -1 | CONFERENCE FINISHED | GOTO Idle");
  EXPECT_EQ(calls.conference_pending, 0);
  EXPECT_EQ(calls.channels.count(), 1);

  // Without a partner a new call starts, marked when auto redial dials it.
  calls.marks.transfer_source = gui_calls::channel_iterator();
  calls.last_channel_id = 4;
  calls.dial(0, str("201"), str(), str(), true);
  EXPECT_TRUE(has(take(), "INVITE 5 201"));
  gui_calls::channel_iterator call = calls.find_channel_by_id(5);
  ASSERT_TRUE(call.valid());
  EXPECT_EQ(call->auto_redial_active, 1);
  // Only one call is set up at a time.
  calls.dial(0, str("202"), str(), str(), false);
  EXPECT_EQ(take(), "");
  EXPECT_FALSE(calls.start_call(str("202"), str(), 0, str(), str()).valid());
}

TEST_F(calls_component, StartingACallPicksTheDeviceAndWaitsForTheTalkingCallsHold) {
  struct {
    int kind;
    int device;
  } cases[] = {{0, gui_audio::kAudioSpeaker}, {2, gui_audio::kAudioHandset}, {3, gui_audio::kAudioHeadset}};
  // From the headset in use: the speaker key leaves it, the default keeps it.
  host.headset_active = "on";
  for (const auto& c : cases) {
    audio.audio_device = gui_audio::kAudioHeadset;
    calls.last_channel_id = 0;
    machine.state = gui_state::idle;
    gui_calls::channel_iterator call =
        calls.start_call(str("\"Carol\" <sip:200@pbx.example.com>;user=phone"), str(), c.kind, str(), str());
    ASSERT_TRUE(call.valid()) << c.kind;
    const str log = take();
    EXPECT_EQ(audio.audio_device, c.device) << c.kind;
    EXPECT_TRUE(has(log, "INVITE 1 sip:200@pbx.example.com;user=phone")) << log.c_str();
    EXPECT_TRUE(has(log, ("GOTO " + gui_state_machine::state_name(gui_state::calling)).c_str())) << log.c_str();
    calls.channels.clear();
  }
  // With "hold" the talking call is held first; the new call waits for it.
  sip.outgoing_call(str("4"));
  add_channel(4, line_status::connected);
  EXPECT_FALSE(calls.start_call(str("sip:201@pbx"), str(), 0, str(), str("hold")).valid());
  const str held = take();
  EXPECT_FALSE(has(held, "INVITE")) << held.c_str();
  EXPECT_EQ(held_by(str("4")), "a=sendonly");
  EXPECT_EQ(calls.holding_call, calls.find_channel_by_id(4));
  // Once it holds, the call starts.
  EXPECT_TRUE(calls.start_call(str("sip:201@pbx"), str(), 0, str(), str("hold")).valid());
}

TEST_F(calls_component, AnsweringDropsTheOwnAttemptsAndTalks) {
  sip.incoming_call("call-5", str("5"));
  add_channel(3, line_status::calling);
  gui_calls::channel_iterator ringing = add_channel(5, line_status::ringing);
  calls.answer_call(ringing);
  take();
  EXPECT_EQ(sip.take_calls(), "200 5");
  EXPECT_FALSE(calls.find_channel_by_id(3).valid());
  ASSERT_TRUE(calls.find_channel_by_id(5).valid());
  EXPECT_EQ(calls.find_channel_by_id(5)->call_state, line_status::connected);
  EXPECT_EQ(calls.connected_call, calls.find_channel_by_id(5));

  // Connecting holds the other talking call and lists the answered one.
  sip.incoming_call("call-6", str("6"));
  add_channel(6, line_status::ringing);
  calls.connect_channel(calls.find_channel_by_id(6));
  const str connected = take();
  EXPECT_EQ(held_by(str("5")), "a=sendonly");
  EXPECT_EQ(call_lists.lists.Size(kCallListReceived), 1);
  EXPECT_TRUE(has(connected, ("GOTO " + gui_state_machine::state_name(gui_state::connected)).c_str()));
  EXPECT_EQ(calls.find_channel_by_id(5)->call_state, line_status::holding);
}

// The stack refuses while the call's INVITE waits for its answer.
TEST_F(calls_component, HoldAndRetrieveChangeNothingWhenTheSipSideRefuses) {
  sip.outgoing_call(str("4"), sip_world::peer_answer::none);
  gui_calls::channel_iterator talking = add_channel(4, line_status::connected);
  EXPECT_FALSE(calls.hold_channel(talking, 0));
  EXPECT_EQ(talking->call_state, line_status::connected);
  sip.forget();
  sip.outgoing_call(str("4"));
  EXPECT_TRUE(calls.hold_channel(talking, 1));
  EXPECT_EQ(talking->call_state, line_status::holding);
  take();
  EXPECT_TRUE(calls.hold_channel(talking, 0));  // held already: nothing goes out
  EXPECT_EQ(take(), "");
  EXPECT_EQ(sip.requests("INVITE").size(), 1u);  // the first hold's alone

  // The hold's re-INVITE is not answered yet.
  EXPECT_FALSE(calls.retrieve_channel(talking, false));
  EXPECT_EQ(talking->call_state, line_status::holding);
  EXPECT_EQ(calls.holding_call, talking);
  // Retrieving drops a number being dialled; a call the far end holds too
  // goes back to on_hold.
  sip.answer_invite(str("4"));
  sip.sent.clear();
  add_channel(7, line_status::offhook);
  talking->remote_held = 1;
  EXPECT_TRUE(calls.retrieve_channel(talking, false));
  EXPECT_EQ(held_by(str("4")), "a=sendrecv");
  EXPECT_FALSE(calls.find_channel_by_id(7).valid());
  EXPECT_EQ(talking->call_state, line_status::on_hold);
  EXPECT_FALSE(calls.holding_call.valid());
  EXPECT_EQ(calls.connected_call, talking);
}

// The handset going down on a talking call is left to the hook key's
// action, which keeps a call on the loudspeaker or the headset (or one the
// loudspeaker plays along with) and ends, keeps or transfers one on the
// handset by the hang-up settings; a call set up, or one the far end
// holds, ends. An ONHOOK with the handset resting ends the call on any
// device.
TEST_F(calls_component, HookAndHoldKeysActOnTheCallTheyStandFor) {
  constexpr int handset = gui_audio::kAudioHandset;
  struct {
    gui_state screen;
    state call;  // offhook for none
    const char* key;
    bool used;
    const char* request;  // a request the key makes; empty for none
    bool call_left;
    const char* held = "";  // the media direction of a hold the stack sent
    int device = handset;
    bool dual_audio = false;
    bool going_down = true;  // the ONHOOK puts a lifted handset down
  } cases[] = {
      {gui_state::edit_number, line_status::offhook, "ONHOOK", true, "NUMBER KEY CANCEL", false},
      {gui_state::calling, line_status::calling, "ONHOOK", true, "GOTO Idle", false},
      {gui_state::connected, line_status::connected, "ONHOOK", false, "", true},
      {gui_state::connected, line_status::on_hold, "ONHOOK", true, "GOTO Idle", false},
      {gui_state::connected, line_status::connected, "ONHOOK", false, "", true, "", gui_audio::kAudioSpeaker},
      {gui_state::connected, line_status::connected, "ONHOOK", false, "", true, "", gui_audio::kAudioHeadset},
      {gui_state::connected, line_status::connected, "ONHOOK", false, "", true, "", handset, true},
      {gui_state::calling, line_status::calling, "ONHOOK", false, "", true, "", gui_audio::kAudioSpeaker},
      {gui_state::connected, line_status::connected, "ONHOOK", true, "GOTO Idle", false, "", gui_audio::kAudioSpeaker,
       false, false},
      {gui_state::connected, line_status::connected, "X1", true, "GOTO Idle", false},  // a fixed key for the hook
      {gui_state::connected, line_status::connected, "X1", true, "GOTO Idle", false, "", gui_audio::kAudioSpeaker},
      {gui_state::connected, line_status::ringing, "ONHOOK", false, "", true},
      {gui_state::connected, line_status::connected, "F_HOLD", true, "GOTO Idle", true, "a=sendonly"},
      {gui_state::calling, line_status::calling, "HOLD", false, "", true},
      {gui_state::connected, line_status::connected, "TRANSFER", true, "TRANSFER KEY", true},
      {gui_state::connected, line_status::connected, "F_UNKNOWN", false, "", true},
  };
  for (const auto& c : cases) {
    machine.state = c.screen;
    audio.audio_device = c.device;
    audio.speaker_forced = c.dual_audio ? 1 : 0;
    calls.handset_going_down = c.going_down;
    sip.forget();
    sip.outgoing_call(str("4"));
    if (c.call != line_status::offhook) add_channel(4, c.call);
    EXPECT_EQ(calls.call_key_fallback(str(c.key)), c.used) << c.key << " " << c.call;
    const str log = take();
    if (*c.request != 0) {
      EXPECT_TRUE(has(log, c.request)) << c.key << ": " << log.c_str();
    } else {
      EXPECT_EQ(log, "") << c.key;
    }
    EXPECT_EQ(held_by(str("4")), c.held) << c.key;
    if (c.call != line_status::offhook) {
      EXPECT_EQ(calls.find_channel_by_id(4).valid(), c.call_left) << c.key;
    }
    calls.channels.clear();
  }
}

TEST_F(calls_component, HoldingScreenGoesRoundTheHeldCallsAndCancelsAsSet) {
  add_channel(3, line_status::holding);
  add_channel(4, line_status::connected);
  add_channel(5, line_status::holding);
  add_channel(6, line_status::holding);
  calls.holding_call = calls.find_channel_by_id(3);
  calls.held_count_at_entry = 3;
  const struct {
    const char* key;
    int shown;
  } steps[] = {{"RIGHT", 6}, {"F_RIGHT", 5}, {"LEFT", 6}, {"F_LEFT", 3}, {"LEFT", 5}};
  for (const auto& step : steps) {
    EXPECT_TRUE(calls.key_on_holding(str(step.key)));
    EXPECT_EQ(calls.holding_call->id, step.shown) << step.key;
    EXPECT_EQ(take_drawn(), "DRAW");
  }
  // With one held call at entry the keys do not move.
  calls.held_count_at_entry = 1;
  EXPECT_TRUE(calls.key_on_holding(str("RIGHT")));
  EXPECT_EQ(calls.holding_call->id, 5);
  calls.channels.clear();

  struct {
    bool cancel_on_hold;
    int held_at_entry;
    bool retrieve_rejected;
    bool holding_left;
  } cancels[] = {
      {false, 1, false, true}, {true, 1, false, false}, {true, 2, false, true}, {false, 2, true, false},
  };
  for (const auto& c : cancels) {
    host.settings_on.clear();
    if (c.cancel_on_hold) host.settings_on.push_back(sid::cancel_on_hold);
    gui_calls::channel_iterator held = add_channel(3, line_status::holding);
    held->retrieve_rejected = c.retrieve_rejected ? 1 : 0;
    calls.holding_call = held;
    calls.held_count_at_entry = c.held_at_entry;
    EXPECT_TRUE(calls.key_on_holding(str("CANCEL")));
    gui_calls::channel_iterator after = calls.find_channel_by_id(3);
    EXPECT_EQ(after.valid() && after->call_state == line_status::holding, c.holding_left)
        << c.cancel_on_hold << " " << c.held_at_entry << " " << c.retrieve_rejected;
    calls.channels.clear();
    take();
  }
}

TEST_F(calls_component, ShortCancelSwapsWhichKeyRefusesTheRingingCall) {
  struct {
    bool short_cancel;
    const char* key;
    bool refuses;  // else the talking call ends
  } cases[] = {
      {false, "CANCEL", false},
      {false, "F_ABORT", true},
      {true, "CANCEL", true},
      {true, "F_ABORT", false},
  };
  for (const auto& c : cases) {
    host.settings_on.clear();
    if (c.short_cancel) host.settings_on.push_back(sid::short_cancel_denies_call);
    add_channel(4, line_status::connected);
    add_channel(5, line_status::ringing);
    EXPECT_EQ(calls.key_on_connected(str(c.key)), c.refuses) << c.short_cancel << " " << c.key;
    EXPECT_EQ(calls.find_channel_by_id(5).valid(), !c.refuses) << c.short_cancel << " " << c.key;
    EXPECT_EQ(calls.find_channel_by_id(4).valid(), c.refuses) << c.short_cancel << " " << c.key;
    calls.channels.clear();
    take();
  }
  // A digit goes into the typed text while talking.
  add_channel(4, line_status::connected);
  EXPECT_TRUE(calls.key_on_connected(str("5")));
  EXPECT_EQ(edit.edit_buffer, "5");
  EXPECT_EQ(take_drawn(), "DRAW");
}

TEST_F(calls_component, ConnectedScreenOffersTheKeysTheCallsAllow) {
  struct {
    state second;  // offhook for none
    bool conference;
    bool muted;
    const char* keys;
  } cases[] = {
      {line_status::offhook, false, false, "[0,0,F_DIALOG,F_TRANSFER]"},
      {line_status::offhook, false, true, "[0,F_UNMUTE,F_DIALOG,F_TRANSFER]"},
      {line_status::holding, false, false, "[F_CONF_ON,0,F_DIALOG,F_TRANSFER]"},
      {line_status::connected, true, false, "[F_HOLD,0,0,F_TRANSFER]"},
      {line_status::ringing, false, false, "[0,0,0,F_TRANSFER]"},
  };
  for (const auto& c : cases) {
    machine_host.conference = c.conference ? 1 : 0;
    calls.muted = c.muted ? 1 : 0;
    add_channel(4, line_status::connected);
    if (c.second != line_status::offhook) add_channel(5, c.second)->remote = "sip:carol@pbx";
    calls.display_on_connected();
    take();
    EXPECT_EQ(shown_keys(), c.keys) << c.second;
    // A ringing call is named on the left.
    EXPECT_EQ(display.canvas.shown_texts.contains(str("0 40 [sip:carol@pbx]")), c.second == line_status::ringing)
        << str::join(display.canvas.shown_texts, " | ").c_str();
    calls.channels.clear();
  }
}

TEST_F(calls_component, PartyTextAndTheRingingScreensTicker) {
  gui_calls::channel_iterator call = add_channel(5, line_status::ringing);
  call->remote = "sip:bob@pbx";
  EXPECT_EQ(calls.remote_contact_text(*call), "[sip:bob@pbx]");
  call->contacts.push_back(ContactId());
  host.contact_lines = list<str>{str("Carol"), str("Smith")};
  EXPECT_EQ(calls.remote_contact_text(*call), "Carol Smith");
  host.contact_lines = list<str>{str("unknown")};
  EXPECT_EQ(calls.remote_contact_text(*call), "[sip:bob@pbx]");

  // A name wider than the screen runs as a ticker, one step a redraw.
  host.settings_on.push_back(sid::ringer_animation);
  host.contact_lines = list<str>{str("Bartholomew Longname-Fitzgerald")};
  const int frame = display.ringer_frame;
  calls.display_on_ringing();
  EXPECT_EQ(calls.call_ticker, "Bartholomew Longname-Fitzgerald ");
  EXPECT_NE(display.ringer_frame, frame);  // the bell moved on
  calls.display_on_ringing();
  EXPECT_EQ(calls.call_ticker, "artholomew Longname-Fitzgerald B");
  host.contact_lines = list<str>{str("Carol")};
  calls.display_on_ringing();
  EXPECT_EQ(calls.call_ticker, "Carol");
}

// REC turns the talking call's recording on and off the way
// recording_mechanism says; without a talking call nothing happens. A
// recorder that cannot be called leaves the call unrecorded; turned off,
// the recorder's call (the last talking one) ends.
TEST_F(calls_component, RecordingFollowsTheMechanism) {
  host.recording = "SIP";
  calls.toggle_recording();
  EXPECT_EQ(take(), "");
  sip.outgoing_call(str("5"));
  sip.sent.clear();
  gui_calls::channel_iterator talking = add_channel(5, state::connected);
  struct {
    const char *mechanism, *on, *off;
  } cases[] = {{"SIP", "RECORD 5 on", "RECORD 5 off"}, {"DTMF*1", "DIGITS *1", "DIGITS *1"}, {"", "", ""}};
  for (const auto& c : cases) {
    host.recording = c.mechanism;
    calls.toggle_recording();
    EXPECT_EQ(talking->recording, 1) << c.mechanism;
    EXPECT_EQ(take() + record_events(), c.on);
    calls.toggle_recording();
    EXPECT_EQ(talking->recording, 0) << c.mechanism;
    EXPECT_EQ(take() + record_events(), c.off);
  }

  host.recording = "SIP_CALL:sip:rec@pbx.example.com";
  gui_calls::channel_iterator setting_up = add_channel(6, state::calling);
  calls.toggle_recording();
  EXPECT_EQ(talking->recording, 0);
  EXPECT_EQ(take(), "");
  calls.channels.erase(setting_up);

  add_channel(7, state::connected)->recording = 1;
  talking->recording = 1;
  calls.toggle_recording();
  EXPECT_EQ(talking->recording, 0);
  take();
  EXPECT_EQ(record_events(), "RECORD 5 off");
  EXPECT_FALSE(calls.find_channel_by_id(7).valid());
  EXPECT_TRUE(calls.find_channel_by_id(5).valid());
}

// An incoming request's other parties: the called address unless it is on
// one of the phone's own hosts (its address, the identity's host, a server
// the registration trusts over the flow's transport), and the first
// History-Info entry; each becomes a contact of the call once and is
// stored as a remote party.
TEST_F(calls_component, TheOtherPartiesOfARequestAreThoseOffThePhonesOwnHosts) {
  host.own_address = "192.0.2.10";
  host.user_host = "pbx.example.com:5060";
  // The servers identity 1's registration over UDP trusts.
  registration& reg = world.sip.registrations[0];
  reg.flow_transport = "udp";
  reg.trusted.push_back("udp:198.51.100.7");
  reg.trusted.push_back("tcp:203.0.113.5");
  struct {
    const char* called;
    bool named;
  } cases[] = {{"sip:100@192.0.2.10", false},      {"sip:100@pbx.example.com", false},
               {"sip:100@198.51.100.7", false},    {"sip:100@203.0.113.5", true},
               {"sip:100@other.example", true},     {"sip:nobody@other.example", false},
               {"", false}};
  for (const auto& c : cases) {
    line_status channel(&calls);
    channel.identity = 1;
    calls.collect_related_contacts(channel, str(c.called), list<str>());
    EXPECT_EQ(channel.related_contacts.count(), c.named ? 1 : 0) << c.called;
    EXPECT_EQ(take(), c.named ? "STORE " + str(c.called) : str()) << c.called;
  }

  line_status channel(&calls);
  channel.identity = 1;
  list<str> history;
  history.push_back("\"Ann\" <sip:200@pbx.example.com>");
  history.push_back("<sip:300@pbx.example.com>");
  calls.collect_related_contacts(channel, str("sip:100@other.example"), history);
  EXPECT_EQ(take(), "STORE sip:100@other.example | STORE sip:200@pbx.example.com");
  list<str> same;
  same.push_back("<sip:100@other.example>");
  calls.collect_related_contacts(channel, str(), same);
  EXPECT_EQ(channel.related_contacts.count(), 2);
  EXPECT_EQ(take(), "");
}

// The knocking states come from their names in order, blanks between them
// skipped; an unknown name counts as the phone's own state.
TEST_F(calls_component, CallStatesComeFromTheirNamesInOrder) {
  auto numbers = [](const list<int>& states) {
    str out;
    for (int s : states) out += str(s, 0) + " ";
    return out;
  };
  EXPECT_EQ(numbers(gui_calls::call_states_from_names(str("connected  holding bogus"))),
            numbers(list<int>{line_status::connected, line_status::holding, line_status::own_state}));
  EXPECT_TRUE(gui_calls::call_states_from_names(str()).empty());
}

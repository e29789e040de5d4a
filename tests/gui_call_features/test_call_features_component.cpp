// The call features without a GUI, on real calls,
// keys and a SIP stack whose peer the test plays: the call-completion
// watch and the pending one it takes over, the offer made on the calling
// screen, the redial and Dialog timers, the conference numbering, pickup
// and park, the REFER's call and the multicast streams.

#include <gtest/gtest.h>

#include "Common/eventloop/timer.h"
#include "contacts/call_lists.h"
#include "contacts/contact_manager_registry.h"
#include "core/clock.h"
#include "core/log.h"
#include "gui/base/selection_list.h"
#include "gui/base/synth_modes.h"
#include "gui/call_features/call_features.h"
#include "gui/call_features/call_features_key_answers.h"
#include "gui/calls_world.h"
#include "gui/sip_world.h"
#include "gui/keys/key_records.h"
#include "gui/keys_world.h"
#include "gui/state/screen_stack.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"
#include "sip/dialog.h"
#include "sip/subscription.h"
#include "support/quiet_call_lists.h"
#include "support/unlinked_media.h"

inline void PrintTo(const str& s, std::ostream* os) { *os << '"' << s.c_str() << '"'; }

namespace {

str goto_text(gui_state state) { return "GOTO " + gui_state_machine::state_name(state); }

// A call action the features report, into the log `records` points at.
void record_call_action(void* records, int, const str& argument, const str&) {
  static_cast<list<str>*>(records)->push_back("EVENT " + argument);
}

// What the calls ask above them: no party has a text, a call's addresses
// give key 0.
class quiet_features_calls_answers : public calls_events {
 public:
  void party_text(const str&, str& text) override { text = str(); }
  void find_line_key(const str&, const str&, int& key) override { key = 0; }
};

// The features' own state machine: the states it enters and the screens it
// draws at once go into the host's log ("GOTO Idle", "DRAW"); a fresh
// number entry finds its channel; the features answer its conference
// flag themselves.
class recording_machine_host : public state_machine_events {
 public:
  void state_step(gui_state s, const char* method) override {
    if (str(method) == "enter") log->push_back(goto_text(s));
    else if (str(method) == "display") log->push_back("DRAW");
  }
  list<str>* log = nullptr;
};

// The call lists' side of the host: the twelve identities' addresses as
// the features' identities hold them, a fixed time, all else empty.
class parked_lists_host : public quiet_call_lists {
 public:
  int call_list_identity(const str& local) override {
    const int n = local.starts_with(str("sip:id")) ? local.substr(6).field(0, '@').to_int(-1) : -1;
    return n <= 12 ? n : -1;
  }
  void call_list_now(str& time_text, str& date_text) override {
    time_text = "10:00";
    date_text = "12/31/2026";
  }
};

// A settings store, a screen and the channels of `calls`; the calls the
// features start, hold, take back and dial and the media they restart
// (their events) are recorded.
class fake_host : public call_features_events {
 public:
  void channel_allocation(int id, bool, int, const str& remote, const str& local, int,
                          channel_iterator& channel) override {
    if (refuse_channels) {
      channel = calls->channels.end();
      return;
    }
    channel = calls->channels.push_back(line_status(calls));
    channel->id = id;
    channel->remote = remote;
    channel->local_address = local;
  }
  void other_calls_hold_due(channel_iterator keep) override {
    log.push_back("HOLD OTHERS " + str(keep.valid() ? keep->id : 0, 0));
  }

  void dial_due(int, const str& number, const str&, const str&) override { log.push_back("DIAL " + number); }

  void call_retrieve_due(channel_iterator channel, bool) override {
    log.push_back("RETRIEVE " + str(channel->id, 0) + (calls->conference_pending != 0 ? " pending" : ""));
  }
  void all_calls_hold_due() override { log.push_back("HOLD ALL"); }
  void media_restart_due(const str& call_id) override { log.push_back("MEDIA " + call_id); }

  void call_start(const str& number, const str&, int d, const str&, const str&, channel_iterator& channel) override {
    log.push_back("CALL " + number + " on " + str(d, 0));
    if (refuse_channels) {
      channel = calls->channels.end();
      return;
    }
    channel_allocation(++calls->last_channel_id, false, -1, number, str(), 1, channel);
  }

  settings db;
  gui_calls* calls = nullptr;
  bool refuse_channels = false;
  SelectionListCtx list_widget;
  list<str> log;
};

// The stack's multicast listening ports it opens and closes go into the
// log `log` points at ("SETUP mc_name2 239.0.0.2:6000", "CLOSE mc_name1").
class listening_media : public unlinked_media {
 public:
  void MulticastSetup(const str&, const str& name, const str& address, const str& port) override {
    if (name.starts_with(str("mc_name"))) log->push_back("SETUP " + name + " " + address + ":" + port);
  }
  void CloseTunnel(const str&, const str& name) override {
    if (name.starts_with(str("mc_name"))) log->push_back("CLOSE " + name);
  }
  list<str>* log = nullptr;
};

// The keys' host: the function keys pressed through the keys go into the
// features' host's log ("PRESS P3", "RELEASE P3"); the rest as a phone
// without screens.
class recording_keys_host : public quiet_keys_host {
 public:
  void screen_key(const str& key, bool& handled) override {
    log->push_back("PRESS " + key);
    handled = true;
  }
  void function_key(const str& key, bool pressed, bool& handled) override {
    log->push_back((pressed ? "PRESS " : "RELEASE ") + key);
    handled = true;
  }
  list<str>* log = nullptr;
};

// What the features tell the components above them, recorded into the
// host's log in the order they tell it; their questions answered as a
// phone without documents does: a function key handled ("FKEY"), a party
// named in angle brackets, "sip:<text>@id<index>" dialled, the speed dial
// 7 as 777, the dial text the test's.
class recorded_feature_events : public call_features_events {
 public:
  explicit recorded_feature_events(list<str>& log) : log_(log) {}
  void action_url(const str& event, const str& call_id) override { log_.push_back("URL " + event + " " + call_id); }
  void message_shown(const str&, const str& text, int, int) override { log_.push_back("MESSAGE " + text); }
  void multicast_page_opened() override { log_.push_back("PAGE"); }
  void multicast_page_closed() override { log_.push_back("NO PAGE"); }
  void multicast_streams_changed() override { log_.push_back("STREAMS"); }
  void function_key_pressed(const str& key, bool& handled) override {
    log_.push_back("FKEY " + key);
    handled = true;
  }
  void remote_identity_text(const str& party, str& text) override { text = "<" + party + ">"; }
  void dial_uri(const str& text, unsigned identity, bool, bool, bool, str& uri) override {
    uri = "sip:" + text + "@id" + str(static_cast<int>(identity), 0);
  }
  void speed_dial(str& number) override {
    if (number == "7") number = "777";
  }
  void dial_text(str& text) override { text = typed; }
  str typed;

 private:
  list<str>& log_;
};

class call_features_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.db.reset_to_defaults(str());
    host.db.set_value(sid::call_completion, "on", true);
    host.db.set_value(sid::outgoing_identity, "3", true);  // calls go out on the third identity
    host.calls = &calls;
    stack_media.log = &host.log;
    machine_host.log = &host.log;
    keys_host.log = &host.log;
    // A fresh number entry always gets its channel.
    machine_screens.set_call_answers({.allocate_fresh_channel = [] { return true; }});
    // The identities' addresses; only the first is registered.
    for (int n = 1; n <= 12; ++n) {
      identities.identities[n - 1].address = "sip:id" + str(n, 0) + "@pbx.example.com";
      below.identities.identities[n - 1].address = identities.identities[n - 1].address;  // the calls' list entries
    }
    identities.identities[0].registration_state = reg_state::registered;
    world.events.Subscribe(EventMonitor::CallAction, -1, record_call_action, &host.log, str("test"));
  }
  void TearDown() override {
    calls.channels.clear();
    clock_set_manual(false);
  }
  void advance(int ms) {
    clock_advance_ms(ms);
    timeout::runDue();
  }
  // The texts on the screen as last shown, "|" between them, without their
  // places and without the soft-key row.
  str page() {
    list<str> texts;
    for (const str& t : below.display.canvas.shown_texts) {
      if (t.field(1, ' ') == "51") continue;
      texts.push_back(t.substr(t.field(0, ' ').length() + t.field(1, ' ').length() + 2));
    }
    return str::join(texts, "|");
  }
  // Whether a redraw was asked for since the last look (the machine draws
  // it on the next loop); forgotten.
  bool redraw_asked() {
    const bool asked = machine.next_loop_timer.armed();
    machine.next_loop_timer.stop();
    return asked;
  }
  // The peer offers the stack a call (a fresh Call-ID each time) that
  // the channel `id` stands for.
  void offer_call(const char* id) { sip.incoming_call("offered-" + std::to_string(++offered), str(id)); }
  // The Refer-To of each REFER the stack sent, joined by " | "; those
  // REFERs are forgotten.
  std::string referred_to() {
    std::string out;
    for (const wire_packet& p : sip.requests("REFER")) out += (out.empty() ? "" : " | ") + p.header("Refer-To");
    std::erase_if(sip.sent, [](const wire_packet& p) { return p.text.starts_with("REFER "); });
    return out;
  }
  // The call-completion watches the stack holds, each as its name, the
  // party and the identity, joined by " | ".
  std::string watches() {
    std::string out;
    for (const subscription& s : world.sip.subscriptions) {
      if (!s.event.ends_with("purpose=call-completion")) continue;
      out += (out.empty() ? "" : " | ") + std::string(s.name.view()) + " " + std::string(s.remote.uri.view()) + " " +
             std::to_string(s.identity);
    }
    return out;
  }
  // The stack watches `uri` for a call being set up, as the watch named `id`.
  void watch_pending(const char* id, const char* uri) {
    world.sip.subscribe_dialog_state(str(id), str(uri), str("call-completion"), 2, false, false, str(),
                                     SubscriptionKey());
  }
  // The party of the call the stack places as `id` (empty: none).
  std::string placed(const char* id) {
    const connection* leg = sip.leg(str(id));
    return leg == nullptr ? std::string() : std::string(leg->remote_party.uri.view());
  }
  // The peer's REFER from outside a dialog, as the stack takes it once
  // its sender is authorized; the stack's leg of it is named `id`, and
  // what the stack answered at once is forgotten.
  void referred_from_outside(const char* id) {
    std::string t = "REFER sip:100@127.0.0.1:5060 SIP/2.0\r\n";
    t += "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-refer-" + std::string(id) + ";rport\r\n";
    t += "From: <sip:boss@127.0.0.1:5062>;tag=boss-tag\r\nTo: <sip:100@127.0.0.1>\r\n";
    t += "Call-ID: refer-" + std::string(id) + "\r\nCSeq: 1 REFER\r\nContact: <sip:boss@127.0.0.1:5062>\r\n";
    t += "Refer-To: <sip:200@127.0.0.1>\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    world.sip.process_refer_outside_dialog(sip_message(str(t.c_str())));
    connection* leg = world.sip.connections.find_by_sip_call_id(str(("refer-" + std::string(id)).c_str()));
    ASSERT_NE(leg, nullptr);
    world.sip.change_call_id(leg->call_id, str(id), false);
    sip.sent.clear();
  }
  // The refer NOTIFYs the stack sent, each as its body's status line and
  // its Subscription-State, joined by " | "; forgotten.
  std::string refer_notifies() {
    std::string out;
    for (const wire_packet& p : sip.requests("NOTIFY")) {
      const std::string body(p.parsed().body.trim().view());
      out += (out.empty() ? "" : " | ") + body + " " + p.header("Subscription-State");
    }
    std::erase_if(sip.sent, [](const wire_packet& p) { return p.text.starts_with("NOTIFY "); });
    return out;
  }
  // The client matter codes of the INFOs the stack sent, joined by " ";
  // those INFOs are forgotten.
  std::string client_codes() {
    std::string out;
    for (const wire_packet& p : sip.requests("INFO")) out += (out.empty() ? "" : " ") + p.header("X-ClientCode");
    std::erase_if(sip.sent, [](const wire_packet& p) { return p.text.starts_with("INFO "); });
    return out;
  }
  // Whether the keypad's DTMF goes on the stack's call `id`.
  bool dtmf_on(const char* id) { return sip.leg(str(id))->rtp->dtmf_enabled; }
  // The final answers the stack sent, each as its status line (a redirect
  // with its Contact and its Diversion's reason), joined by " | "; those
  // answers are forgotten.
  std::string answers() {
    std::string out;
    for (const wire_packet& p : sip.sent) {
      if (p.status() < 200) continue;
      std::string line = p.first_line().substr(std::string("SIP/2.0 ").size());
      const sip_message m = p.parsed();
      if (p.status() / 100 == 3 && !m.contact.empty()) {
        const std::string diversion = p.header("Diversion");
        line += " " + std::string(m.contact.front().uri.view());
        if (const size_t at = diversion.find("reason=\""); at != std::string::npos)
          line += " " + diversion.substr(at + 8, diversion.find('"', at + 8) - (at + 8));
      }
      out += (out.empty() ? "" : " | ") + line;
    }
    std::erase_if(sip.sent, [](const wire_packet& p) { return p.status() >= 200; });
    return out;
  }
  // The entries of the call list `type` the real lists hold, each as its
  // local and remote party, joined by " | "; emptied.
  std::string list_entries(int type) {
    std::string out;
    for (const call_list_entry& e : lists_host.lists.GetList(type))
      out += (out.empty() ? "" : " | ") + std::string(e.GetLocal().view()) + " " + std::string(e.GetRemote().view());
    lists_host.lists.Clear(type);
    return out;
  }
  // The recorded requests joined by " | "; emptied.
  str take() {
    str out = str::join(host.log, " | ");
    host.log.clear();
    return out;
  }

  // A channel of the calls with the id, in `s`.
  gui_calls::channel_iterator add_channel(int id, line_status::call_state_e s) {
    gui_calls::channel_iterator c = calls.channels.push_back(line_status(&calls));
    c->id = id;
    c->set_call_state(s);
    return c;
  }

  gui_settings_view calls_settings;  // no store: every setting reads empty
  calls_world below{calls_settings, nullptr, false};
  // The call lists the calls hold (the features' parked calls among them).
  parked_lists_host lists_host;
  gui_calls calls{calls_settings, below.services, below.identities,
                  below.audio, below.display, below.edit, below.machine, &lists_host.lists};
  quiet_features_calls_answers calls_answers;
  calls_events_registration calls_answered{calls.events, calls_answers};
  fake_host host;
  // The features' machine stands apart from the calls' (whose host asks
  // nothing of it here).
  recording_machine_host machine_host;
  gui_screen_stack machine_screens;
  gui_state_machine machine{machine_screens};
  state_machine_events_registration machine_subscription{machine.events, machine_host};
  listening_media stack_media;
  gui_world world{&stack_media};
  // The stack holds the calls a test places there.
  sip_world sip{world.sip};
  int offered = 0;  // the calls the peer offered
  gui_services services = world.services(&host.db);
  // The features' identities read the features' settings.
  gui_identities identities{services.settings, machine, services};
  // The function keys the features read and press, on the features'
  // settings.
  recording_keys_host keys_host;
  quiet_call_list_screens key_lists;
  fake_key_host key_actions;
  fake_fkey_host fkey_actions;
  gui_keys keys{services.settings, services, machine,           identities,  below.audio, below.display,
                below.edit,        calls,    key_lists.screens, key_actions, fkey_actions};
  event_subscription<keys_events> keys_heard{keys.events, keys_host};
  gui_call_features features{calls,      services, machine, identities, below.audio, below.display,
                             below.edit, keys,     host.list_widget};
  call_features_events_registration host_registration{features.events, host};
  recorded_feature_events feature_events{host.log};
  call_features_events_registration feature_events_registration{features.events, feature_events};
};

}  // namespace

// A watch made while a call was set up is pending; subscribing the same
// party then takes it over (state, free flag and all) instead of asking
// the stack again, and stops the watch it replaces.
TEST_F(call_features_component, SubscribingThePendingPartyTakesItsWatchOver) {
  features.call_completion_subscribe("sip:200@pbx.example.com");
  EXPECT_EQ(watches(), "1001 sip:200@pbx.example.com 2");
  features.cc_pending_remote = "sip:300@pbx.example.com";
  calls.marks.cc_pending_id = "7";
  watch_pending("7", "sip:300@pbx.example.com");
  features.if_dialog("7", "idle", str());
  EXPECT_EQ(features.cc_pending_remote_idle, 1);
  EXPECT_EQ(features.cc_pending_enabled, 1);

  features.call_completion_subscribe("sip:300@pbx.example.com");
  EXPECT_EQ(watches(), "7 sip:300@pbx.example.com 2");
  EXPECT_EQ(calls.marks.cc_subscription_id, "7");
  EXPECT_EQ(features.cc_remote_state, "idle");
  EXPECT_EQ(features.cc_remote_idle, 1);
  EXPECT_EQ(calls.marks.cc_offered, 1);
  EXPECT_EQ(calls.marks.cc_uri, "sip:300@pbx.example.com");
  EXPECT_EQ(calls.marks.cc_available, 1);
  EXPECT_EQ(features.cc_subscribed, 0);
  EXPECT_TRUE(calls.marks.cc_pending_id.empty());

  // Another party: a fresh watch with the next id, the one it replaces
  // stopped, and the view cleared.
  features.cc_pending_remote = "sip:400@pbx.example.com";
  calls.marks.cc_pending_id = "8";
  watch_pending("8", "sip:400@pbx.example.com");
  features.call_completion_subscribe("sip:500@pbx.example.com");
  EXPECT_EQ(watches(), "1002 sip:500@pbx.example.com 2");
  EXPECT_EQ(calls.marks.cc_available, 0);
  EXPECT_TRUE(features.cc_pending_remote.empty());
}

// Reports of the watched party: the offer comes once on the calling
// screen while the setting is on; the party turning free opens the
// Call_completion screen; a peer-to-peer ringing to idle is no hang-up.
TEST_F(call_features_component, WatchedPartyReportsOfferOnceAndOpenTheScreenWhenFree) {
  features.call_completion_subscribe("sip:200@pbx.example.com");
  take();
  machine.state = gui_state::calling;
  features.if_dialog("1001", "ringing", str());
  features.if_dialog("1001", "ringing", str());
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(redraw_asked());
  EXPECT_EQ(calls.marks.cc_offered, 1);
  EXPECT_EQ(calls.marks.cc_available, 1);

  features.if_dialog("999", "idle", str());
  EXPECT_EQ(take(), "");
  features.if_dialog("1001", "talking", str());
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(redraw_asked());
  EXPECT_EQ(features.cc_remote_idle, 0);
  features.if_dialog("1001", "idle", str());
  EXPECT_EQ(take(), "GOTO Call_completion");
  EXPECT_EQ(features.cc_remote_idle, 1);

  host.db.set_value(sid::peer_to_peer_cc, "on", true);
  features.cc_remote_idle = 0;
  features.cc_remote_state = "ringing";
  features.if_dialog("1001", "idle", str());
  EXPECT_EQ(features.cc_remote_idle, 0);
  EXPECT_EQ(features.cc_remote_state, "idle");
  EXPECT_EQ(take(), "");
}

TEST_F(call_features_component, OfferIsKeptOnlyOnceTakenUp) {
  features.call_completion_subscribe("sip:200@pbx.example.com");
  features.end_unaccepted_call_completion();
  EXPECT_TRUE(calls.marks.cc_subscription_id.empty());
  EXPECT_TRUE(calls.marks.cc_uri.empty());

  features.call_completion_subscribe("sip:200@pbx.example.com");
  features.call_completion_wait();
  EXPECT_EQ(features.cc_subscribed, 1);
  features.end_unaccepted_call_completion();
  EXPECT_EQ(calls.marks.cc_subscription_id, "1002");
  EXPECT_EQ(watches(), "1002 sip:200@pbx.example.com 2");
  take();
  features.call_completion_unsubscribe();
  EXPECT_EQ(take(), "");
  EXPECT_EQ(watches(), "");
  EXPECT_EQ(calls.marks.cc_waiting, 0);
  EXPECT_EQ(features.cc_subscribed, 0);
}

// The Call_completion screen: a busy party is waited for, a free one is
// called back (the watch ends first); cancelling ends the watch.
TEST_F(call_features_component, CallCompletionScreenWaitsForABusyPartyAndCallsAFreeOne) {
  struct {
    bool free;
    const char* key;
    const char* requests;
    int waiting;
    bool watched;  // the stack still watches the party
  } cases[] = {
      {false, "ENTER", "GOTO Idle", 1, true},
      {true, "F_OK", "CALL sip:200@pbx on 3", 0, false},
      {false, "CANCEL", "GOTO Idle", 0, false},
      {true, "ONHOOK", "GOTO Idle", 0, false},
      {true, "5", "", 0, true},  // a free party is not dialled over
      {false, "LEFT", "", 0, true},
  };
  for (const auto& c : cases) {
    features.call_completion_unsubscribe();
    features.cc_counter = 1000;
    features.call_completion_subscribe("sip:200@pbx");
    features.cc_remote_idle = c.free ? 1 : 0;
    below.audio.current_synth_mode = -1;
    features.display_on_call_completion();
    EXPECT_TRUE(page().ends_with(c.free ? "<sip:200@pbx>?" : "<sip:200@pbx>")) << page().c_str();
    EXPECT_EQ(below.audio.current_synth_mode, c.free ? 17 : -1);
    EXPECT_EQ(below.display.display_light, c.free ? gui_display::blinking : gui_display::temporarily_on);
    take();
    EXPECT_FALSE(features.key_on_call_completion(c.key));
    EXPECT_EQ(take(), c.requests) << c.key << " free " << c.free;
    EXPECT_EQ(watches(), c.watched ? "1001 sip:200@pbx 2" : "") << c.key;
    EXPECT_EQ(calls.marks.cc_waiting, c.waiting) << c.key;
  }
}

TEST_F(call_features_component, RedialTimerDialsThroughTheHostWhenItRunsOut) {
  host.db.set_value(sid::auto_redial_value, "3", true);
  add_channel(1, line_status::auto_redial)->remote = "sip:200@pbx";
  features.start_redial_timer(features.auto_redial_wait());
  advance(2900);
  EXPECT_EQ(take(), "");
  advance(200);
  EXPECT_EQ(take(), "CALL sip:200@pbx on 3");
  // The waiting channel went for the new call.
  EXPECT_FALSE(calls.find_channel(line_status::auto_redial).valid());
  EXPECT_EQ(calls.channels.count(), 1);
  EXPECT_FALSE(features.auto_redial_timer.armed());
}

TEST_F(call_features_component, DialogScreenRefreshesEverySecondUntilStopped) {
  features.start_dialog_refresh();
  advance(1000);
  advance(1000);
  // No dialogs left to list: the idle screen, drawn on the next loop.
  EXPECT_EQ(take(), "GOTO Idle | DRAW | GOTO Idle");
  features.dialog_timer.stop();
  advance(3000);
  EXPECT_EQ(take(), "");
}

// A conference gets a number when it starts, not while it runs; the
// numbers skip 0 when the counter wraps.
TEST_F(call_features_component, ConferenceNumbersCountStartsAndSkipZero) {
  features.set_conference_flag(true);
  features.set_conference_flag(true);
  EXPECT_EQ(calls.conference_id, 1);
  EXPECT_FALSE(features.toggle_conference_flag());
  EXPECT_TRUE(features.toggle_conference_flag());
  EXPECT_EQ(calls.conference_id, 2);
  features.clear_conference_flag();
  features.set_conference_flag(false);
  EXPECT_EQ(calls.conference_id, 2);
  EXPECT_EQ(features.conference_active, 1);
  features.clear_conference_flag();
  features.conference_counter = -1;
  features.set_conference_flag(true);
  EXPECT_EQ(calls.conference_id, 1);
}

// The retrieve drops the key's monitored dialog and refuses the park key
// until it ends; a key outside the keys is left alone.
TEST_F(call_features_component, ParkRetrieveEndsOnce) {
  keys.key_dialog_states[4].state = monitor_state::talking;
  keys.key_dialog_states[5].state = monitor_state::talking;
  features.begin_park_retrieve(" 4 ");
  EXPECT_EQ(keys.key_dialog_states[4].state, monitor_state::idle);
  EXPECT_EQ(keys.key_dialog_states[5].state, monitor_state::talking);
  EXPECT_EQ(keys.ignore_park_key, 1);
  EXPECT_TRUE(keys.ignore_park_key_timer.armed());
  EXPECT_TRUE(features.end_park_retrieve());
  EXPECT_EQ(keys.ignore_park_key, 0);
  EXPECT_FALSE(keys.ignore_park_key_timer.armed());
  EXPECT_FALSE(features.end_park_retrieve());
  features.begin_park_retrieve(str(gui_keys::kFkeys, 0));
  EXPECT_TRUE(features.end_park_retrieve());
  EXPECT_EQ(take(), "");
}

// Streams are found by their page's name after others stopped; a name
// that runs no stream changes nothing; the last stream's end hands the
// screen back to the GUI.
TEST_F(call_features_component, MulticastStreamsStopByNameAndTheLastEndsThePage) {
  features.start_multicast("P1", "239.1.2.3:5004");
  features.start_multicast("P2", "239.1.2.4:5004");
  EXPECT_EQ(take(), "STREAMS | STREAMS");
  EXPECT_EQ(below.audio.current_synth_mode, synth_mode::speech_path);  // the synthesizer plays the streams
  EXPECT_EQ(features.find_multicast_port("P2"), 1);
  features.stop_multicast("P9");
  EXPECT_EQ(features.multicast_ports.count(), 2);
  features.stop_multicast("P1");
  EXPECT_EQ(features.find_multicast_port("P1"), -1);
  EXPECT_EQ(features.find_multicast_port("P2"), 0);
  EXPECT_EQ(features.multicast_active, 1);
  EXPECT_EQ(take(), "STREAMS | STREAMS");
  features.stop_multicast("P2");
  EXPECT_EQ(features.multicast_active, 0);
  EXPECT_EQ(take(), "GOTO Idle");
  features.start_multicast("P3", "239.1.2.5:5004");
  features.stop_multicast(str());
  EXPECT_TRUE(features.multicast_ports.empty());
  EXPECT_EQ(take(), "STREAMS | GOTO Idle");
}

// What the machine, the keys and the calls ask of the features' own state
// is answered by the features: a page plays, which stream a key's page
// is, the conference flag and view, the watched party's state.
TEST_F(call_features_component, MachineKeysAndCallsAreAnsweredFromTheFeaturesState) {
  EXPECT_FALSE(machine.events.ask(&state_machine_events::multicast_active, false));
  features.start_multicast("P1", "239.1.2.3:5004");
  features.start_multicast("P2", "239.1.2.4:5004");
  EXPECT_TRUE(machine.events.ask(&state_machine_events::multicast_active, false));
  EXPECT_TRUE(calls.events.ask(&calls_events::multicast_active, false));
  EXPECT_EQ(keys.events.ask(&keys_events::multicast_port, -1, str("P2")), 1);
  EXPECT_FALSE(machine.is_conference());
  features.set_conference_flag(true);
  EXPECT_TRUE(machine.is_conference());
  keys.events.raise(&keys_events::conference_mode_set, 1);
  EXPECT_EQ(features.conference_mode, 1);
  EXPECT_EQ(keys.events.ask(&keys_events::conference_mode, 0), 1);
  features.cc_remote_state = "talking";
  EXPECT_EQ(machine.events.ask(&state_machine_events::cc_remote_state, str()), "talking");
}

// The page lists the running streams, oldest first, and is empty once
// they stopped.
TEST_F(call_features_component, MulticastPageListsTheRunningStreams) {
  EXPECT_EQ(features.multicast_page_text(), "");
  features.start_multicast("P1", "239.1.2.3:5004");
  features.start_multicast("P2", "239.1.2.4:5006");
  EXPECT_EQ(features.multicast_page_text(), "239.1.2.3:5004<br>239.1.2.4:5006<br>");
  features.stop_multicast("P1");
  EXPECT_EQ(features.multicast_page_text(), "239.1.2.4:5006<br>");
  features.stop_multicast(str());
  EXPECT_EQ(features.multicast_page_text(), "");
}

// A parked call's entry is kept by its Call-ID under the parking
// identity's address and orbit; its end names who took it and how long it
// was parked, once: the Call-ID is forgotten then.
TEST_F(call_features_component, ParkedEntryIsFilledInOnceWhenTheParkedCallEnds) {
  add_channel(2, line_status::holding);
  features.add_parked_call(2, "park-1", "sip:orbit7@pbx");
  ASSERT_EQ(lists_host.lists.GetList(kCallListParked).count(), 1);
  const call_list_entry& entry = lists_host.lists.GetList(kCallListParked).front();
  EXPECT_EQ(entry.GetLocal(), "sip:id3@pbx.example.com");
  EXPECT_EQ(entry.on_behalf_of, "sip:orbit7@pbx");
  EXPECT_EQ(entry.call_id, "park-1");

  EXPECT_FALSE(features.update_parked_call("park-2", "sip:bob@pbx", "sip:200@pbx"));
  clock_advance_ms(75000);
  EXPECT_TRUE(features.update_parked_call("park-1", "sip:bob@pbx", "sip:200@pbx"));
  EXPECT_EQ(entry.GetRemote(), "sip:bob@pbx");
  EXPECT_EQ(entry.GetLocal(), "sip:200@pbx");
  EXPECT_EQ(entry.GetDuration(), " 1:15");
  EXPECT_EQ(entry.call_id, "");
  EXPECT_FALSE(features.update_parked_call("park-1", "sip:carol@pbx", "sip:300@pbx"));
  EXPECT_EQ(entry.GetRemote(), "sip:bob@pbx");

  // An identity the lists do not record adds nothing.
  features.add_parked_call(20, "park-3", "sip:orbit8@pbx");
  EXPECT_EQ(lists_host.lists.GetList(kCallListParked).count(), 1);
}

// The forwarding flags are written back in the store's words: a kind the
// identity's server manages as that server's state, the others as the
// phone's own flags, each kind on its own.
TEST_F(call_features_component, ForwardingStatesAreWrittenBackWhereEachKindIsKept) {
  // The outgoing identity is the third.
  host.db.set_array_value(aid::using_server_managed_fwd_all, 3, "true", true);
  host.db.set_array_value(aid::server_managed_fwd_all_state, 3, "true", true);
  host.db.set_value(sid::redirect_allways, "false", true);
  host.db.set_value(sid::redirect_on_busy, "true", true);
  host.db.set_array_value(aid::server_managed_fwd_busy_state, 3, "true", true);
  host.db.set_array_value(aid::using_server_managed_fwd_time, 3, "true", true);
  host.db.set_array_value(aid::server_managed_fwd_time_state, 3, "false", true);
  host.db.set_value(sid::redirect_on_timeout, "true", true);
  features.refresh_forwarding_states();
  EXPECT_EQ(host.db.get_array_value(aid::server_managed_fwd_all_state, 3), "on");
  EXPECT_EQ(host.db.get_value(sid::redirect_allways), "false");
  EXPECT_EQ(host.db.get_value(sid::redirect_on_busy), "on");
  EXPECT_EQ(host.db.get_array_value(aid::server_managed_fwd_busy_state, 3), "true");
  EXPECT_EQ(host.db.get_array_value(aid::server_managed_fwd_time_state, 3), "off");
  EXPECT_EQ(host.db.get_value(sid::redirect_on_timeout), "true");
}

// A pickup the stack could not send drops its channel; one it sent talks
// at once (from now, entered in the call lists) and ignores the park key
// while the picked-up call is retrieved.
TEST_F(call_features_component, PickupTalksAtOnceOrDropsTheChannel) {
  // The keys before the sixth dial: the sixth, a line of the identity in
  // use, is the first line key.
  for (int k = 0; k < 5; ++k) host.db.set_array_value(aid::fkey, k, "speed 7" + str(k, 0), true);
  struct {
    int sent;  // the stack knows a ringing dialog of key 3's party
    const char* requests;
  } cases[] = {
      {0, "HOLD OTHERS 7 | GOTO Idle"},
      {1, "HOLD OTHERS 7"},
  };
  for (const auto& c : cases) {
    world.sip.dialog_states.clear();
    if (c.sent == 1) {
      monitored_entity& watched = *world.sip.dialog_states.push_back(monitored_entity());
      watched.name = "3";
      monitored_dialog& d = *watched.dialogs.push_back(monitored_dialog());
      d.state = "early";
      d.direction = "recipient";
      d.call_id = "ringing-elsewhere";
      d.remote_name = "sip:bob@pbx";
      d.remote_uri = "sip:bob@127.0.0.1:5062";
    }
    gui_calls::channel_iterator channel = add_channel(7, line_status::offhook);
    channel->identity = 2;
    keys.key_dialog_states[3].state = monitor_state::ringing;
    take();
    features.pickup_call(channel, "3", "sip:bob@pbx");
    EXPECT_EQ(take(), str(c.requests) + (c.sent == 1 ? " | " + goto_text(gui_state::connected) : str())) << c.sent;
    EXPECT_EQ(placed("7"), c.sent == 1 ? "sip:bob@pbx" : "") << c.sent;
    // The picked-up call is a received one of its identity.
    EXPECT_EQ(list_entries(kCallListReceived), c.sent == 1 ? "sip:id2@pbx.example.com " : "") << c.sent;
    if (c.sent != 1) {
      EXPECT_TRUE(calls.channels.empty());
      continue;
    }
    EXPECT_EQ(channel->call_state, line_status::connected);
    EXPECT_EQ(channel->local_address, "sip:id2@pbx.example.com");
    EXPECT_EQ(channel->line_key, 5);
    // The key's dialog is done with, and the park key refused a while.
    EXPECT_EQ(keys.key_dialog_states[3].state, monitor_state::idle);
    EXPECT_EQ(keys.ignore_park_key, 1);
    EXPECT_EQ(channel->start_secs, 1000);
    EXPECT_EQ(features.park_retrieve_pending, 1);
  }
}

// Parking holds the call and refers it to the orbit; a hold the stack
// refuses parks nothing. The park then waits: the closed channels go once
// it finishes, and on the end-of-call screen every call ends.
TEST_F(call_features_component, ParkWaitsUntilFinishedAndEndsTheCallsOnTheEndScreen) {
  gui_calls::channel_iterator talking = add_channel(4, line_status::connected);
  // The stack has no call 4 yet: it refuses the hold.
  features.park_channel_to(talking, "700");
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(sip.sent.empty());
  EXPECT_EQ(calls.marks.park_pending, 0);
  features.finish_park();
  EXPECT_EQ(take(), "");

  sip.outgoing_call(str("4"));
  features.park_channel_to(talking, "700");
  EXPECT_EQ(take(), "GOTO Idle");
  EXPECT_EQ(keys.ignore_park_key, 1);
  const std::vector<wire_packet> holds = sip.requests("INVITE");
  ASSERT_EQ(holds.size(), 1u);
  EXPECT_GE(holds.front().parsed().body.find(str("a=sendonly")), 0);
  EXPECT_EQ(referred_to(), "sip:700@id2");
  EXPECT_EQ(calls.marks.park_pending, 1);
  talking->set_call_state(line_status::closed);
  add_channel(5, line_status::connected);
  machine.state = gui_state::terminated;
  features.finish_park();
  EXPECT_EQ(take(), "GOTO Idle");
  EXPECT_EQ(keys.ignore_park_key, 0);
  EXPECT_TRUE(calls.channels.empty());
}

// A REFER's call is taken only on an idle phone, once per REFER; the
// referrer hears how it goes: provisional answers keep the subscription,
// the final one ends it.
TEST_F(call_features_component, ReferredCallStartsOnlyWhenIdleAndTellsTheReferrer) {
  // The REFER's leg ends as the stack tells it.
  struct : call_events {
    void if_call_finished(const str& call_id) override { ended.push_back(call_id); }
    list<str> ended;
  } stack_calls;
  call_events_registration heard{world.sip.events(), stack_calls};
  referred_from_outside("r1");
  machine.state = gui_state::connected;
  features.if_refer("r1", "sip:id1@pbx", "sip:boss@pbx", "200");
  EXPECT_EQ(take(), "");
  EXPECT_EQ(answers(), "486 Busy Here");
  machine.state = gui_state::idle;
  host.refuse_channels = true;
  features.if_refer("r1", "sip:id1@pbx", "sip:boss@pbx", "200");
  EXPECT_EQ(answers(), "486 Busy Here");
  EXPECT_EQ(calls.last_channel_id, 0);

  host.refuse_channels = false;
  features.if_refer("r1", "sip:id1@pbx", "sip:boss@pbx", "200");
  EXPECT_EQ(answers(), "202 Accepted");
  EXPECT_EQ(take(), "HOLD OTHERS 1 | " + goto_text(gui_state::edit_number));
  ASSERT_EQ(calls.channels.count(), 1);
  EXPECT_EQ(calls.channels.begin()->call_state, line_status::offhook);
  EXPECT_EQ(below.edit.edit_buffer, "200");
  EXPECT_EQ(below.edit.edit_cursor, 3);
  EXPECT_EQ(calls.last_channel_id, 1);
  features.if_refer("r1", "sip:id1@pbx", "sip:boss@pbx", "200");
  EXPECT_EQ(take(), "");

  features.if_state("1", "SIP/2.0 180 Ringing");
  EXPECT_EQ(take(), "GOTO Idle");
  EXPECT_EQ(refer_notifies(), "SIP/2.0 180 Ringing active;expires=60");
  EXPECT_TRUE(stack_calls.ended.empty());
  features.if_state("1", "SIP/2.0 200 OK");
  EXPECT_EQ(take(), "GOTO Idle");
  EXPECT_EQ(refer_notifies(), "SIP/2.0 200 OK terminated;reason=noresource");
  // The final answer ends the REFER's leg.
  EXPECT_EQ(str::join(stack_calls.ended, " "), "r1");
  features.if_state("9", "SIP/2.0 200 OK");
  EXPECT_EQ(take(), "");
  EXPECT_EQ(refer_notifies(), "");
}

// OK arms the redial: the screen counts the seconds down once a second
// and the number is dialled when the wait is over; leaving the screen
// stops both timers.
TEST_F(call_features_component, ArmedRedialCountsDownAndDialsWhenTheWaitIsOver) {
  host.db.set_value(sid::auto_redial_value, "3", true);
  add_channel(1, line_status::auto_redial)->remote = "sip:200@pbx";
  machine.state = gui_state::auto_redial;
  features.enter_on_auto_redial();
  EXPECT_EQ(below.audio.current_synth_mode, 9);  // the busy tone while not armed
  EXPECT_FALSE(calls.call_refresh_timer.armed());

  EXPECT_FALSE(features.key_on_auto_redial("ENTER"));
  EXPECT_EQ(below.audio.current_synth_mode, 0);
  EXPECT_TRUE(page().ends_with("<sip:200@pbx> 3s")) << page().c_str();
  advance(1000);
  EXPECT_TRUE(page().ends_with("<sip:200@pbx> 2s")) << page().c_str();
  advance(1000);
  EXPECT_EQ(take(), "");
  advance(1000);
  EXPECT_EQ(take(), "CALL sip:200@pbx on 3");
  EXPECT_FALSE(calls.find_channel(line_status::auto_redial).valid());

  features.leave_auto_redial();
  EXPECT_FALSE(calls.call_refresh_timer.armed());
  EXPECT_FALSE(features.auto_redial_timer.armed());
  EXPECT_EQ(features.auto_redial_countdown, 0);
}

// The hook keys on the Auto_redial screen, by what waits and what else
// goes on.
TEST_F(call_features_component, HookKeysCancelRedialOrOpenAFreshEntry) {
  struct {
    const char* key;
    bool armed;
    int device;
    bool talking;
    bool drops;  // the waiting call goes (or gives way to the new one)
    const char* requests;
    int device_after;
  } cases[] = {
      // The loudspeaker key on the loudspeaker with the handset down: cancel.
      {"SPEAKER", false, 0, false, true, "GOTO Idle", 0},
      // A talking call takes the device change: nothing here.
      {"OFFHOOK", false, 2, true, false, "", 2},
      // Not armed: a fresh number entry on the key's device.
      {"OFFHOOK", false, 0, false, true, "GOTO Edit_number", 2},
      {"HEADSET_OFFHOOK", false, 0, false, true, "GOTO Edit_number", 1},
      // Armed: dialled again at once on the key's device.
      {"OFFHOOK", true, 0, false, true, "CALL sip:200@pbx on 2", 0},
  };
  for (const auto& c : cases) {
    calls.channels.clear();
    gui_calls::channel_iterator waiting = add_channel(1, line_status::auto_redial);
    waiting->remote = "sip:200@pbx";
    waiting->auto_redial_active = c.armed ? 1 : 0;
    if (c.talking) add_channel(2, line_status::connected);
    below.audio.audio_device = c.device;
    machine.state = gui_state::auto_redial;
    calls.last_channel_id = 10;
    host.db.set_value(sid::headset_active, "off", true);
    take();
    EXPECT_FALSE(features.key_on_auto_redial(c.key));
    EXPECT_EQ(take(), c.requests) << c.key << " armed " << c.armed;
    EXPECT_EQ(calls.find_channel_by_id(1).valid(), !c.drops) << c.key << " armed " << c.armed;
    EXPECT_EQ(below.audio.audio_device, c.device_after) << c.key << " armed " << c.armed;
    // Only the headset's fresh entry stores the headset as the one in use.
    EXPECT_EQ(host.db.get_value(sid::headset_active) == "on", c.device_after == 1) << c.key;
  }
  // The call dialled again is marked as a redial.
  ASSERT_EQ(calls.channels.count(), 1);
  EXPECT_EQ(calls.channels.begin()->auto_redial_active, 1);
}

// Dialling again needs a waiting number and a call that starts; a typed
// digit starts a number entry only on a channel of its own.
TEST_F(call_features_component, RedialAndTypedDigitRefusals) {
  features.redial_now(3);
  EXPECT_EQ(take(), "GOTO Idle");
  add_channel(1, line_status::auto_redial)->remote = "sip:200@pbx";
  host.refuse_channels = true;
  features.redial_now(3);
  EXPECT_EQ(take(), "CALL sip:200@pbx on 3 | GOTO Idle");
  EXPECT_TRUE(calls.channels.empty());

  EXPECT_FALSE(features.new_call_with_key("5"));
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(below.edit.edit_buffer.empty());
  host.refuse_channels = false;
  EXPECT_TRUE(features.new_call_with_key("5"));
  EXPECT_EQ(take(), goto_text(gui_state::edit_number));
  EXPECT_EQ(below.edit.edit_buffer, "5");
  EXPECT_EQ(calls.last_channel_id, 2);
}

// How a refused call goes: DND answers 480; forwarding redirects it
// (not a refusal); otherwise busy, or 603 for a declined call where the
// setting asks for it.
TEST_F(call_features_component, RefusedCallIsAnsweredByDndForwardingOrBusy) {
  calls_settings = gui_settings_view(&host.db);  // the calls read DND where the features store it
  struct {
    bool dnd;
    const char* forward_to;
    bool decline;
    bool refused;
    const char* answer;  // what the stack answered the call
  } cases[] = {
      {true, "", false, true, "480 Do Not Disturb"},
      {false, "300", false, false, "302 Moved Temporarily sip:300@id2 user-busy"},
      {false, "", false, true, "486 Busy Here"},
      {false, "", true, true, "603 Decline"},
  };
  host.db.set_value(sid::reject_calls_with_603, "on", true);
  for (const auto& c : cases) {
    calls.channels.clear();
    gui_calls::channel_iterator ringing = add_channel(3, line_status::ringing);
    sip.forget();
    offer_call("3");
    host.db.set_array_value(aid::dnd_mode, 3, c.dnd ? "on" : "off", true);  // the outgoing identity's
    host.db.set_value(sid::redirect_on_busy, *c.forward_to != 0 ? "on" : "off", true);
    host.db.set_value(sid::redirect_busy_number, c.forward_to, true);
    take();
    EXPECT_EQ(features.deny_call("3", "user-busy", "sip:id1@pbx", -1, c.decline), c.refused) << c.answer;
    EXPECT_EQ(take(), "URL missed 3");
    EXPECT_EQ(answers(), c.answer);
    EXPECT_EQ(ringing->call_status_text, c.refused ? "" : "Redirected to 300");
  }
}

// Forwarding is refused when deflection is off or the target is the
// called address itself.
TEST_F(call_features_component, RedirectRefusedWhenDisabledOrToTheCalledAddress) {
  host.db.set_value(sid::redirect_allways, "on", true);
  host.db.set_value(sid::redirect_number, "300", true);
  offer_call("3");
  EXPECT_FALSE(features.redirect_call("3", "unconditional", "sip:300@id2", -1));
  host.db.set_value(sid::disable_deflection, "on", true);
  EXPECT_FALSE(features.redirect_call("3", "unconditional", "sip:id1@pbx", -1));
  EXPECT_EQ(take(), "");
  EXPECT_EQ(answers(), "");
  host.db.set_value(sid::disable_deflection, "off", true);
  EXPECT_TRUE(features.redirect_call("3", "unconditional", "sip:id1@pbx", -1));
  EXPECT_EQ(take(), "");
  EXPECT_EQ(answers(), "302 Moved Temporarily sip:300@id2 unconditional");
}

// A call not answered in time is forwarded (the no-answer target), or
// refused once where it may not be, and leaves a missed call; one answered
// meanwhile stays. The timer is armed only for forwarding on time-out with
// a delay in seconds.
TEST_F(call_features_component, UnansweredCallIsForwardedOrRefusedOnceWhenItsRingTimeRunsOut) {
  host.db.set_value(sid::redirect_time, "5", true);
  host.db.set_value(sid::redirect_time_number, "400", true);
  gui_calls::channel_iterator ringing = add_channel(6, line_status::ringing);
  ringing->remote = "sip:alice@pbx";
  offer_call("6");
  features.start_ring_timeout(ringing);
  EXPECT_FALSE(ringing->timer.armed());
  host.db.set_value(sid::redirect_on_timeout, "on", true);
  host.db.set_value(sid::redirect_time, "soon", true);
  features.start_ring_timeout(ringing);
  EXPECT_FALSE(ringing->timer.armed());

  host.db.set_value(sid::redirect_time, "5", true);
  features.start_ring_timeout(ringing);
  ringing->set_call_state(line_status::connected);
  advance(5000);
  EXPECT_EQ(take(), "GOTO Idle");
  advance(0);
  EXPECT_EQ(take(), "DRAW");  // the idle screen on the next loop
  ringing->set_call_state(line_status::ringing);
  features.start_ring_timeout(ringing);
  advance(4900);
  EXPECT_EQ(take(), "");
  advance(100);
  EXPECT_EQ(take(), "URL missed 6 | GOTO Idle");
  EXPECT_EQ(list_entries(kCallListMissed), "sip:id1@pbx.example.com sip:alice@pbx");
  EXPECT_EQ(answers(), "302 Moved Temporarily sip:400@id2 no-answer");
  EXPECT_TRUE(calls.channels.empty());
  advance(0);
  take();

  // Where it may not be forwarded the call is refused, once.
  host.db.set_value(sid::disable_deflection, "on", true);
  ringing = add_channel(7, line_status::ringing);
  ringing->remote = "sip:carol@pbx";
  offer_call("7");
  features.start_ring_timeout(ringing);
  advance(5000);
  EXPECT_EQ(take(), "URL missed 7 | GOTO Idle");
  EXPECT_EQ(list_entries(kCallListMissed), "sip:id1@pbx.example.com sip:carol@pbx");
  EXPECT_EQ(answers(), "302 Moved Temporarily sip:400@id2 no-answer | 486 Busy Here");
  EXPECT_TRUE(calls.channels.empty());
}

// A change of DND is told once, by feature code and action URL, from the
// identity it concerns; the outgoing identity is put back afterwards.
TEST_F(call_features_component, DndChangeIsToldOnceFromItsIdentity) {
  calls_settings = gui_settings_view(&host.db);  // the calls read DND where the features store it
  host.db.set_value(sid::dnd_on_code, "*78", true);
  host.db.set_value(sid::dnd_off_code, "*79", true);
  host.db.set_value(sid::outgoing_identity, "3", true);
  features.update_dnd_state();
  features.update_dnd_state();
  take();
  host.db.set_array_value(aid::dnd_mode, 1, "on", true);
  features.update_dnd_state();
  EXPECT_EQ(take(), "URL dnd_on ");
  EXPECT_EQ(placed("1"), "sip:*78@id0");
  features.update_dnd_state();
  EXPECT_EQ(take(), "");
  EXPECT_EQ(host.db.get_value(sid::outgoing_identity), "3");
  host.db.set_array_value(aid::dnd_mode, 1, "off", true);
  features.update_dnd_state();
  EXPECT_EQ(take(), "URL dnd_off ");
  EXPECT_EQ(placed("2"), "sip:*79@id0");
}

// Starting a conference: refused during an emergency call, with fewer
// than two calls or a call the far end holds; a conference server is
// dialled instead; otherwise the held calls are retrieved into it, and
// the key pressed again holds them all.
TEST_F(call_features_component, ConferenceJoinsTheHeldCallsOrIsRefused) {
  world.emergency.set_call_active(true);
  EXPECT_FALSE(features.start_conference());
  EXPECT_EQ(take(), "MESSAGE forbidden");
  world.emergency.set_call_active(false);

  add_channel(1, line_status::connected);
  EXPECT_FALSE(features.start_conference());
  add_channel(2, line_status::on_hold);
  EXPECT_FALSE(features.start_conference());
  EXPECT_EQ(take(), "");

  calls.channels.clear();
  add_channel(1, line_status::connected);
  add_channel(2, line_status::holding);
  add_channel(3, line_status::holding);
  EXPECT_TRUE(features.start_conference());
  EXPECT_EQ(take(), "RETRIEVE 2 pending | RETRIEVE 3 pending");
  EXPECT_EQ(calls.conference_pending, 0);
  EXPECT_EQ(features.conference_active, 1);
  EXPECT_EQ(calls.conference_id, 1);
  EXPECT_TRUE(features.start_conference());
  EXPECT_EQ(take(), "HOLD ALL");
  EXPECT_EQ(features.conference_active, 0);

  host.db.set_value(sid::active_line, "1", true);
  host.db.set_array_value(aid::conferencing, 1, "sip:conf@pbx", true);
  EXPECT_TRUE(features.start_conference());
  EXPECT_EQ(take(), "DIAL sip:conf@pbx");
}

// The calls that still talk get their media again; two or more of them
// are a conference.
TEST_F(call_features_component, RecalledConnectionsMakeAConferenceOnlyWhenSeveralTalk) {
  add_channel(1, line_status::connected);
  add_channel(2, line_status::holding);
  features.recall_connection();
  EXPECT_EQ(take(), "MEDIA 1");
  EXPECT_EQ(features.conference_active, 0);
  add_channel(3, line_status::connected);
  features.recall_connection();
  EXPECT_EQ(take(), "MEDIA 1 | MEDIA 3");
  EXPECT_EQ(features.conference_active, 1);
}

// LEFT steps to the next channel and RIGHT to the one before; past either
// end they start again at a talking member. Ending the conference ends
// every member.
TEST_F(call_features_component, ConferenceKeysSelectMembersAndEndThemAll) {
  add_channel(1, line_status::connected);
  add_channel(2, line_status::holding);
  add_channel(3, line_status::connected);
  features.enter_on_conference();
  EXPECT_EQ(features.conference_members, 2);
  features.display_on_conference();
  ASSERT_TRUE(calls.connected_call.valid());
  EXPECT_EQ(calls.connected_call->id, 1);
  struct {
    const char* key;
    int selected;
  } steps[] = {{"LEFT", 2}, {"LEFT", 3}, {"LEFT", 1}, {"RIGHT", 3}, {"RIGHT", 2}};
  for (const auto& step : steps) {
    EXPECT_TRUE(features.key_on_conference(step.key));
    ASSERT_TRUE(calls.connected_call.valid());
    EXPECT_EQ(calls.connected_call->id, step.selected) << step.key;
  }
  take();
  host.db.set_value(sid::cancel_conference, "on", true);
  EXPECT_FALSE(features.key_on_conference("CANCEL"));
  EXPECT_EQ(calls.count_channels(line_status::connected, false), 0);
  EXPECT_EQ(features.conference_active, 0);
  // The first member's end leaves the other talking: its media restarts
  // before it ends too.
  EXPECT_EQ(take(), "MEDIA 3 | GOTO Idle");
}

// The handset put down in a conference is for the key actions, which end,
// hold or keep every member: the Conference screen ends none of them.
TEST_F(call_features_component, HookSwitchInAConferenceGoesToTheKeyActions) {
  add_channel(1, line_status::connected);
  add_channel(2, line_status::connected);
  features.enter_on_conference();
  take();
  EXPECT_FALSE(features.key_on_conference("ONHOOK"));
  EXPECT_EQ(calls.count_channels(line_status::connected, false), 2);
  EXPECT_EQ(take(), "");
}

// The Dialog list of the subscriptions' reports: a ringing call to the
// watched party comes first with its key's name; a talking call shows
// only where the setting asks for it; the phone's own calls, idle
// dialogs and the call-completion watch are left out.
TEST_F(call_features_component, DialogListShowsOtherPhonesCallsRingingFirst) {
  auto report = [](monitored_entity& e, const char* state, const char* direction, const char* local,
                   const char* remote) {
    monitored_dialog& d = *e.dialogs.push_back(monitored_dialog());
    d.state = state;
    d.direction = direction;
    d.local_name = local;
    d.remote_name = remote;
  };
  monitored_entity& watched = *world.sip.dialog_states.push_back(monitored_entity());
  watched.name = "2";
  watched.call_id = "sub-1";
  watched.identity = 1;
  report(watched, "confirmed", "initiator", "sip:200@pbx", "sip:300@pbx");
  report(watched, "early", "recipient", "sip:200@pbx", "sip:400@pbx");
  report(watched, "idle", "recipient", "sip:200@pbx", "sip:500@pbx");
  // A call of the phone itself: identity 1 talks to 200.
  report(watched, "early", "recipient", "sip:id1@pbx.example.com", "sip:200@pbx");
  add_channel(1, line_status::connected)->remote = "sip:200@pbx";
  monitored_entity& completion = *world.sip.dialog_states.push_back(monitored_entity());
  completion.name = "1001";
  report(completion, "early", "recipient", "sip:600@pbx", "sip:700@pbx");
  calls.marks.cc_subscription_id = "1001";
  host.db.set_value(sid::show_name_dialog, "off", true);
  host.db.set_value(sid::show_connected_call_in_monitor_view, "off", true);
  subscription& s = *world.sip.subscriptions.push_back(subscription());
  s.call_id = "sub-1";
  s.key.identity = 7;
  keys.fkeys[2].SetSubscriptionKey(s.key);  // the third key made it

  list<str> items, values;
  features.add_subscription_dialogs(items, values);
  ASSERT_EQ(items.count(), 1) << str::join(items, " / ").c_str();
  EXPECT_TRUE(items.front().starts_with("400 ")) << items.front().c_str();
  EXPECT_TRUE(items.front().ends_with(" 200"));
  EXPECT_EQ(str::header_value(values.front(), "monitor_pkey"), "P3");
  EXPECT_EQ(str::header_value(values.front(), "monitor_ring"), "true");
  EXPECT_EQ(str::header_value(values.front(), "monitor_remote"), "sip:400@pbx");

  host.db.set_value(sid::show_connected_call_in_monitor_view, "on", true);
  items.clear();
  values.clear();
  features.add_subscription_dialogs(items, values);
  ASSERT_EQ(items.count(), 2);
  EXPECT_TRUE(items.front().starts_with("400 "));
  EXPECT_TRUE(items.back().starts_with("200 ")) << items.back().c_str();
  EXPECT_FALSE(str::header_value(values.back(), "monitor_ring") == "true");
}

// A charge report: shown with the call on a call screen, kept in the call
// list, or told in a message once the call has ended. One that arrives
// while another screen shows waits, once, until a call screen is back; a
// later report stops the waiting one.
TEST_F(call_features_component, ChargeReportWaitsForAScreenThatCanShowIt) {
  auto report = [](const char* id, const char* charge) {
    var_set v;
    v.texts.insert(str("GuiId"), str(id));
    v.texts.insert(str("currency"), str("EUR"));
    v.texts.insert(str("charge"), str(charge));
    return v;
  };
  host.db.set_value(sid::aoc_amount_display, "on", true);
  gui_calls::channel_iterator call = add_channel(4, line_status::connected);
  call->identity = 2;
  // The call the phone placed has its entry in the dialled list.
  call->direction = call_direction::outgoing;
  CallLists& lists = lists_host.lists;
  const int dialled = lists.AddEntry(kCallListDialed, call->first_contact(), identities.identity_address(2), str(), str());
  auto costs = [&] { return lists.FindById(kCallListDialed, dialled)->GetCosts(); };
  machine.state = gui_state::connected;
  var_set now = report("4", "0.10");
  features.if_aoc(now);
  EXPECT_EQ(take(), "DRAW");
  EXPECT_EQ(costs(), "EUR 0.10");
  EXPECT_EQ(call->charge_text, " EUR 0.10");

  machine.state = gui_state::menu;
  var_set later = report("4", "0.20");
  features.if_aoc(later);
  EXPECT_EQ(world.timers.count(), 1);
  advance(1000);
  advance(1000);
  EXPECT_EQ(take(), "");  // still on the menu
  machine.state = gui_state::terminated;
  advance(1000);
  EXPECT_EQ(take(), "MESSAGE EUR 0.20");
  EXPECT_EQ(costs(), "EUR 0.20");
  EXPECT_EQ(world.timers.count(), 0);
  advance(1000);
  EXPECT_EQ(take(), "");

  // A report on a call screen ends the one still waiting.
  machine.state = gui_state::menu;
  var_set waiting = report("4", "0.30");
  features.if_aoc(waiting);
  machine.state = gui_state::idle;
  var_set blank = report("9", " ");
  features.if_aoc(blank);
  EXPECT_EQ(world.timers.count(), 0);
  EXPECT_EQ(take(), "MESSAGE EUR  ");

  // Hidden by the setting: nothing kept, nothing told.
  host.db.set_value(sid::aoc_amount_display, "off", true);
  var_set hidden = report("4", "0.40");
  features.if_aoc(hidden);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(call->charge_text, " EUR 0.20");
}

// The Multicast screen: a function key (programmable or fixed) pages on
// its key's address and stops its own page when pressed again; a key
// without an address does nothing; leaving ends every page and listens to
// other pages again.
TEST_F(call_features_component, MulticastKeysToggleTheirOwnPageAndLeavingEndsAll) {
  host.db.set_array_value(aid::fkey, 1, "multicast \" 224.0.1.1:4000 \"", true);
  host.db.set_value(sid::dkey_fkey1, "multicast 224.0.1.9:5000", true);
  sip.store.set_array_value(aid::mc_address, 2, str("239.0.0.2:6000"));
  sip.store.set_value(sid::multicast_listen, str("on"));
  features.enter_on_multicast();
  str closed;
  for (int n = 1; n <= 10; ++n) closed += "CLOSE mc_name" + str(n, 0) + " | ";
  EXPECT_EQ(take(), closed + "PAGE");
  EXPECT_TRUE(features.key_on_multicast("P2"));
  EXPECT_TRUE(features.key_on_multicast("P3"));  // no address
  EXPECT_TRUE(features.key_on_multicast("DKEY_F1"));
  EXPECT_EQ(take(), "STREAMS | STREAMS");
  EXPECT_EQ(below.audio.current_synth_mode, synth_mode::speech_path);
  features.display_on_multicast();
  EXPECT_EQ(page(), "224.0.1.1:4000|224.0.1.9:5000");  // a line each
  EXPECT_TRUE(features.key_on_multicast("P2"));
  EXPECT_EQ(features.find_multicast_port("1"), -1);
  EXPECT_EQ(features.find_multicast_port("DKEY_F1"), 0);
  take();
  features.leave_multicast();
  EXPECT_EQ(take(), "NO PAGE | SETUP mc_name2 239.0.0.2:6000");
  EXPECT_EQ(below.audio.current_synth_mode, 0);
  EXPECT_TRUE(features.multicast_ports.empty());
  EXPECT_EQ(features.multicast_active, 0);
}

// Client matter codes: the prompt opens only during a single call, framed
// by the start event; events go to the talking call (or the ringing one)
// and stay off when the stack asks so; the code goes to the talking call.
TEST_F(call_features_component, CmcPromptOnlyInASingleCallAndEventsFollowTheStack) {
  EXPECT_FALSE(features.cmc_key_action());
  add_channel(3, line_status::ringing);
  offer_call("3");
  features.send_cmc_event(true);
  features.send_cmc_code("77");
  EXPECT_EQ(take(), "");
  EXPECT_FALSE(dtmf_on("3"));
  EXPECT_EQ(client_codes(), "");
  add_channel(4, line_status::connected);
  sip.outgoing_call(str("4"));
  below.edit.edit_buffer = "12";
  EXPECT_TRUE(features.cmc_key_action());
  // The value editor asks for the code, and comes back to this screen.
  EXPECT_EQ(take(), goto_text(gui_state::edit));
  EXPECT_EQ(below.edit.edit_name, "cmc_code");
  EXPECT_TRUE(below.edit.edit_buffer.empty());
  EXPECT_EQ(below.edit.edit_return_state, gui_state::idle);
  EXPECT_FALSE(dtmf_on("4"));
  EXPECT_TRUE(calls.pin_entry_active);
  features.send_cmc_code("77");
  EXPECT_EQ(client_codes(), "77");
  features.cmc_for_active_call(true);
  EXPECT_TRUE(dtmf_on("4"));
  EXPECT_EQ(take(), "");
  add_channel(5, line_status::on_hold);
  EXPECT_FALSE(features.cmc_key_action());
  features.set_cmc_events(false);
  features.cmc_for_active_call(false);
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(dtmf_on("4"));
}

// Dialog reports of a key's subscription: the keys that made it take the
// state and the parties (a report without parties keeps them, the end
// clears them); a ringing dialog sounds the pickup tone while the phone
// has no call; a report about the phone's own identity is left alone.
TEST_F(call_features_component, DialogReportsFillTheWatchingKeysAndRingThePickupTone) {
  host.db.set_value(sid::pickup_indication, "on", true);
  host.db.set_value(sid::goto_monitor_state_on_line_activity, "on", true);
  SubscriptionKey watch;
  watch.identity = 7;
  keys.fkeys[2].SetSubscriptionKey(watch);  // the third key, a busy lamp, made the subscription
  host.db.set_array_value(aid::fkey, 2, "blf sip:200@pbx", true);
  const key_dialog_state& d = keys.key_dialog_states[2];
  features.if_dialog_key_state(watch, "ringing", str(), "sip:200@pbx", "Bob", "Replaces: x", "sip:300@pbx");
  EXPECT_EQ(d.state, monitor_state::ringing);
  EXPECT_EQ(d.texts[0], "sip:200@pbx");
  EXPECT_EQ(d.texts[1], "Bob");
  EXPECT_EQ(d.texts[2], "sip:300@pbx");
  EXPECT_EQ(d.texts[3], "Replaces: x");
  EXPECT_EQ(below.audio.current_synth_mode, 21);
  EXPECT_EQ(keys.key_dialog_states[0].state, monitor_state::idle);
  EXPECT_TRUE(features.should_goto_monitor_state());

  // Talking: kept, but no longer a call to pick up; with a call the
  // pickup tone stays off.
  below.audio.current_synth_mode = -1;
  add_channel(1, line_status::connected);
  features.if_dialog_key_state(watch, "talking", str(), str(), str(), str(), str());
  EXPECT_EQ(d.state, monitor_state::talking);
  EXPECT_EQ(d.texts[1], "Bob");
  EXPECT_FALSE(features.has_active_monitored_key());
  features.if_dialog_key_state(watch, "ringing", str(), str(), str(), str(), str());
  EXPECT_EQ(below.audio.current_synth_mode, -1);

  // The phone's own identity (as the GUI compares addresses) is skipped.
  SubscriptionKey own;
  own.identity = 7;
  features.if_dialog_key_state(own, "terminated", "SIP:ID7@PBX.EXAMPLE.COM", str(), str(), str(), str());
  EXPECT_EQ(d.state, monitor_state::ringing);
  features.begin_park_retrieve("3");
  take();
  EXPECT_EQ(keys.ignore_park_key, 1);
  features.if_dialog_key_state(watch, "terminated", str(), str(), str(), str(), str());
  EXPECT_EQ(d.state, monitor_state::idle);
  EXPECT_TRUE(d.texts[1].empty());
  EXPECT_EQ(take(), "");
  // The park key is taken again.
  EXPECT_EQ(keys.ignore_park_key, 0);
  EXPECT_FALSE(keys.ignore_park_key_timer.armed());

  keys.key_dialog_states[0].texts[0] = "sip:1@pbx";
  features.clear_monitored_key_dialogs();
  EXPECT_TRUE(keys.key_dialog_states[0].texts[0].empty());
}

// Picking up from the Dialog screen: a remote key's entry presses that
// key; another party is called with the allowed header fields of its
// address; a connected call is not picked up when that is refused, and
// nothing is dialled while another call is being set up.
TEST_F(call_features_component, DialogPickupPressesTheKeyOrCallsTheParty) {
  host.db.set_value(sid::active_line, "1", true);
  // The selected entry's block of these fields.
  auto select = [&](std::initializer_list<std::pair<const char*, const char*>> fields) {
    str block;
    for (const auto& f : fields) str::header_set(block, str(f.first), str(f.second));
    list<str> items{str("Bob")}, values{block};
    host.list_widget.init(items, values, true, 0, true, true);
  };
  select({{"monitor_pkey", "P3"}, {"monitor_ring", "true"}});
  features.pickup_selected_dialog(3);
  EXPECT_EQ(take(), "PRESS P3 | RELEASE P3");

  select({{"monitor_ring", "true"}, {"monitor_remote", "<sip:200@pbx?Call-Info=a&Evil=b>"}});
  features.pickup_selected_dialog(0);
  EXPECT_EQ(take(), "GOTO Idle");
  EXPECT_EQ(placed("1"), "sip:200@pbx");
  // Only the allowed header field goes with it.
  ASSERT_NE(sip.leg("1"), nullptr);
  EXPECT_EQ(sip.leg("1")->extra_headers, "Call-Info: a\r\n");
  ASSERT_EQ(calls.channels.count(), 1);
  EXPECT_EQ(calls.channels.begin()->call_state, line_status::calling);
  EXPECT_EQ(calls.channels.begin()->local_address, "sip:id1@pbx.example.com");
  EXPECT_EQ(host.db.get_value(sid::outgoing_identity), "1");

  // Another call is being set up: the new channel goes again.
  features.pickup_selected_dialog(2);
  EXPECT_EQ(take(), "GOTO Idle");
  EXPECT_EQ(calls.channels.count(), 1);

  host.db.set_value(sid::refuse_call_pickup_of_connected_calls, "on", true);
  select({{"monitor_remote", "<sip:300@pbx>"}});
  features.pickup_selected_dialog(2);
  EXPECT_EQ(take(), "");
}

// The Transfer screen: the other calls are held and the first other call
// that has not ended is the target; the arrows go round the others
// (never the call that goes, nor an ended one); OK joins the two.
TEST_F(call_features_component, TransferScreenGoesRoundTheOtherCallsAndJoinsTwo) {
  host.db.set_value(sid::preselection_nr, "0", true);  // the Transfer screen's entry starts with it
  gui_calls::channel_iterator source = add_channel(1, line_status::connected);
  add_channel(2, line_status::closed);
  add_channel(3, line_status::holding)->remote = "Carol";
  add_channel(4, line_status::holding)->remote = "Dave";
  sip.outgoing_call(str("1"));
  sip.outgoing_call(str("4"));
  features.set_transfer_partner(source);
  machine.state = gui_state::transfer;
  features.enter_on_transfer();
  EXPECT_EQ(take(), "HOLD OTHERS 0");
  EXPECT_EQ(below.edit.edit_buffer, "0");
  ASSERT_EQ(features.transfer_held_calls.count(), 1);
  EXPECT_EQ(*features.transfer_held_calls.begin(), 1u);
  features.display_on_transfer();
  EXPECT_TRUE(page().ends_with("|Carol")) << page().c_str();

  EXPECT_TRUE(features.key_on_transfer("RIGHT"));
  EXPECT_EQ(calls.marks.transfer_target->id, 4);
  EXPECT_TRUE(features.key_on_transfer("F_RIGHT"));
  EXPECT_EQ(calls.marks.transfer_target->id, 3);
  EXPECT_TRUE(features.key_on_transfer("LEFT"));
  EXPECT_EQ(calls.marks.transfer_target->id, 4);
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(redraw_asked());
  EXPECT_FALSE(features.key_on_transfer("ENTER"));
  EXPECT_EQ(take(), "GOTO Idle");
  // Call 4 is referred to call 1's party, replacing call 1.
  EXPECT_EQ(referred_to(), "<sip:200@127.0.0.1:5062?Replaces=" + std::string(sip.leg(str("1"))->sip_call_id.view()) +
                               "%3Bto-tag%3Dcallee%3Bfrom-tag%3D" +
                               std::string(sip.leg(str("1"))->local_party.tag.view()) + ">");

  // Without another call the user types the target.
  calls.channels.clear();
  sip.outgoing_call(str("5"));
  sip.leg(str("5"))->rtp.set_dtmf_off();
  features.set_transfer_partner(add_channel(5, line_status::connected));
  features.enter_on_transfer();
  EXPECT_TRUE(calls.marks.awaiting_transfer_target);
  EXPECT_TRUE(features.transfer_pending());
  EXPECT_EQ(take(), "HOLD OTHERS 0 | " + goto_text(gui_state::edit_number));
  // Given up: the code entry's end is told and the entry ends.
  features.finish_pending_conference();
  EXPECT_FALSE(features.transfer_pending());
  EXPECT_FALSE(calls.marks.awaiting_transfer_target);
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(dtmf_on("5"));
}

// The safe-transfer key's mark is the call's own and its transfer takes it
// once.
TEST_F(call_features_component, SafeTransferMarkIsTakenOnceByItsCall) {
  features_key_answers answers{features, calls};
  answers.set_safe_transfer(5);
  answers.set_safe_transfer(5);
  EXPECT_FALSE(features.take_safe_transfer(6));
  EXPECT_TRUE(features.take_safe_transfer(5));
  EXPECT_FALSE(features.take_safe_transfer(5));
}

// A call from an identity holds the talking calls first; while the stack
// may not hold one of them (its INVITE still unanswered) no call starts.
TEST_F(call_features_component, CallFromAnIdentityWaitsWhileATalkingCallCannotBeHeld) {
  add_channel(4, line_status::connected);
  sip.outgoing_call(str("4"), sip_world::peer_answer::none);
  features.call_on_identity("200", "sip:id1@pbx", str(), str(), 1);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(calls.channels.count(), 1);
  sip.forget();
  sip.outgoing_call(str("4"));
  features.call_on_identity("200", "sip:id1@pbx", str(), str(), 1);
  EXPECT_TRUE(take().starts_with("HOLD OTHERS 0"));
  EXPECT_EQ(calls.channels.count(), 2);
}

// The transfer service by ids and numbers: what each case asks of the
// stack and what it answers.
TEST_F(call_features_component, TransferServiceByIdsAndNumbers) {
  struct {
    line_status::call_state_e state;
    const char* a;
    bool a_is_channel;
    const char* b;
    bool b_is_channel;
    int refuse;  // the setting switched on, or -1
    int result;
    const char* requests;
    const char* referred_to = "";  // the Refer-To of the REFER sent
    const char* answer = "";       // what the stack answered the ringing call
    const char* missed = "";       // the party entered as a missed call
  } cases[] = {
      {line_status::connected, "9", true, "1", true, -1, 2, ""},
      {line_status::connected, "100", false, "200", false, -1, 1, ""},
      // A talking call goes to a number by a blind transfer, speed dials
      // resolved.
      {line_status::connected, "1", true, "7", false, -1, 0, "URL transfer 1 | URL blind_transfer 1",
       "sip:777@id0"},
      {line_status::connected, "1", true, "7", false, sid::disable_blind_transfer, 4, ""},
      // A ringing call is deflected to the number, and is a missed call.
      {line_status::ringing, "1", true, "300", false, -1, 0,
       "URL missed 1 | URL disconnected 1 | URL transfer 1 | URL blind_transfer 1 | URL missed 1", "",
       "302 Moved Temporarily sip:300@id2 user-busy", "sip:id1@pbx.example.com sip:alice@pbx"},
      {line_status::ringing, "1", true, "300", false, sid::disable_deflection, 4, ""},
  };
  for (const auto& c : cases) {
    calls.channels.clear();
    host.db.set_value(sid::disable_blind_transfer, "off", true);
    host.db.set_value(sid::disable_deflection, "off", true);
    if (c.refuse >= 0) host.db.set_value(c.refuse, "on", true);
    add_channel(1, c.state)->remote = "sip:alice@pbx";
    sip.forget();
    if (c.state == line_status::ringing) offer_call("1");
    else sip.outgoing_call(str("1"));
    take();
    EXPECT_EQ(features.InterfaceTransfer(c.a, c.b, c.a_is_channel, c.b_is_channel), c.result) << c.a << " " << c.b;
    EXPECT_STREQ(take().c_str(), c.requests) << c.a << " " << c.b;
    EXPECT_EQ(answers(), c.answer) << c.a << " " << c.b;
    EXPECT_EQ(referred_to(), c.referred_to) << c.a << " " << c.b;
    EXPECT_EQ(list_entries(kCallListMissed), c.missed) << c.a << " " << c.b;
  }
}

// A failed transfer tells the call's listeners, forgets the Refer-To and
// says so; the call is taken back only while no other call is active.
TEST_F(call_features_component, FailedTransferTakesTheCallBackOnlyWhenNothingElseIsActive) {
  add_channel(5, line_status::holding);
  sip.outgoing_call(str("5"));
  sip.leg(str("5"))->refer_to = str("<sip:700@id2>");
  features.if_transfer_failed("5", true);
  str told = take();
  EXPECT_TRUE(told.starts_with("EVENT 5 | RETRIEVE 5 | GOTO Idle | MESSAGE")) << told.c_str();
  EXPECT_TRUE(sip.leg(str("5"))->refer_to.empty());
  sip.leg(str("5"))->refer_to = str("<sip:700@id2>");
  add_channel(6, line_status::connected);
  features.if_transfer_failed("5", true);
  EXPECT_TRUE(take().starts_with("EVENT 5 | GOTO Idle | MESSAGE"));
  EXPECT_TRUE(sip.leg(str("5"))->refer_to.empty());
  features.if_transfer_failed("9", true);
  EXPECT_EQ(take(), "EVENT 9");
}

// The Transfer screen's auto dial: the typed target is taken when the
// wait runs out, nothing without one; leaving the screen stops it.
TEST_F(call_features_component, TransferAutoDialTakesOnlyATypedTarget) {
  host.db.set_value(sid::auto_dial, "2", true);
  features.user_input_on_transfer();
  advance(2100);
  EXPECT_EQ(take(), "");
  feature_events.typed = "123";
  features.user_input_on_transfer();
  advance(1900);
  EXPECT_EQ(take(), "");
  advance(200);
  EXPECT_EQ(take(), "GOTO Idle");  // no partner left: the screen closes
  advance(0);
  EXPECT_EQ(take(), "DRAW");
  features.user_input_on_transfer();
  features.leave_transfer();
  advance(3000);
  EXPECT_EQ(take(), "");
}

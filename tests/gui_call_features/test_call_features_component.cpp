// The call features on a host of their own, without a GUI: the
// call-completion watch and the pending one it takes over, the offer made
// on the calling screen, the redial and Dialog timers, the conference
// numbering, the park retrieve and the multicast streams.

#include <gtest/gtest.h>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "gui/call_features/call_features.h"
#include "settings/settings.h"
#include "support/unlinked_media.h"

namespace {

// A host of one settings store and a screen; what the features ask it to
// do is recorded.
class fake_host : public gui_call_features_host {
 public:
  str setting(sid::setting_name id) override { return db.get_value(id); }
  bool setting_bool(int id, int index) override { return db.get_bool(id, index < 0 ? -1 : index); }

  void select_default_identity() override {}
  int current_identity() override { return 2; }
  void subscribe_call_completion(const str& id, const str& uri, int identity) override {
    log.push_back("SUBSCRIBE " + id + " " + uri + " " + str(identity, 0));
  }
  void stop_call_completion(const str& id) override { log.push_back("STOP " + id); }
  void set_offer_uri(const str& uri) override { offer_uri = uri; }
  void set_offer_available(int available) override { offer_available = available; }
  void set_offer_subscribed(int subscribed) override { offer_subscribed = subscribed; }
  bool on_call_completion_screen() override { return screen == "cc"; }
  bool on_calling_or_ended_screen() override { return screen == "calling"; }
  void redraw() override { log.push_back("REDRAW"); }
  void open_call_completion_screen() override {
    screen = "cc";
    log.push_back("OPEN");
  }

  void redial_now() override { log.push_back("REDIAL"); }
  void set_conference_id(int id) override { conference_id = id; }
  void clear_key_dialog_state(int index) override { log.push_back("KEY " + str(index, 0)); }
  void start_ignoring_park_key() override { log.push_back("IGNORE"); }
  void stop_ignoring_park_key() override { log.push_back("HEED"); }
  void refresh_dialog_screen() override { log.push_back("DIALOGS"); }
  void multicast_tone() override { log.push_back("TONE"); }
  void multicast_streams_changed() override { log.push_back("STREAMS"); }
  void multicast_ended() override { log.push_back("ENDED"); }

  settings db;
  str screen = "idle";
  str offer_uri;
  int offer_available = -1;
  int offer_subscribed = -1;
  int conference_id = 0;
  list<str> log;
};

class call_features_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.db.reset_to_defaults(str());
    host.db.set_value(sid::call_completion, "on", true);
  }
  void TearDown() override { clock_set_manual(false); }
  void advance(int ms) {
    clock_advance_ms(ms);
    timeout::runDue();
  }
  // The recorded requests joined by " | "; emptied.
  str take() {
    str out = str::join(host.log, " | ");
    host.log.clear();
    return out;
  }

  fake_host host;
  gui_call_features features{host};
};

}  // namespace

// A watch made while a call was set up is pending; subscribing the same
// party then takes it over (state, free flag and all) instead of asking
// the stack again, and stops the watch it replaces.
TEST_F(call_features_component, SubscribingThePendingPartyTakesItsWatchOver) {
  features.call_completion_subscribe("sip:200@pbx.example.com");
  EXPECT_EQ(take(), "SUBSCRIBE 1001 sip:200@pbx.example.com 2");
  features.cc_pending_remote = "sip:300@pbx.example.com";
  features.cc_pending_id = "7";
  features.if_dialog("7", "idle", str());
  EXPECT_EQ(features.cc_pending_remote_idle, 1);
  EXPECT_EQ(features.cc_pending_enabled, 1);

  features.call_completion_subscribe("sip:300@pbx.example.com");
  EXPECT_EQ(take(), "STOP 1001");
  EXPECT_EQ(features.cc_subscription_id, "7");
  EXPECT_EQ(features.cc_remote_state, "idle");
  EXPECT_EQ(features.cc_remote_idle, 1);
  EXPECT_EQ(features.cc_offered, 1);
  EXPECT_EQ(host.offer_uri, "sip:300@pbx.example.com");
  EXPECT_EQ(host.offer_available, 1);
  EXPECT_EQ(host.offer_subscribed, 0);
  EXPECT_TRUE(features.cc_pending_id.empty());

  // Another party: a fresh watch with the next id, and the view cleared.
  features.cc_pending_remote = "sip:400@pbx.example.com";
  features.cc_pending_id = "8";
  features.call_completion_subscribe("sip:500@pbx.example.com");
  EXPECT_EQ(take(), "SUBSCRIBE 1002 sip:500@pbx.example.com 2 | STOP 8");
  EXPECT_EQ(host.offer_available, 0);
  EXPECT_TRUE(features.cc_pending_remote.empty());
}

// Reports of the watched party: the offer comes once on the calling
// screen while the setting is on; the party turning free opens the
// Call_completion screen; a peer-to-peer ringing to idle is no hang-up.
TEST_F(call_features_component, WatchedPartyReportsOfferOnceAndOpenTheScreenWhenFree) {
  features.call_completion_subscribe("sip:200@pbx.example.com");
  take();
  host.screen = "calling";
  features.if_dialog("1001", "ringing", str());
  features.if_dialog("1001", "ringing", str());
  EXPECT_EQ(take(), "REDRAW");
  EXPECT_EQ(features.cc_offered, 1);
  EXPECT_EQ(host.offer_available, 1);

  features.if_dialog("999", "idle", str());
  EXPECT_EQ(take(), "");
  features.if_dialog("1001", "talking", str());
  EXPECT_EQ(take(), "REDRAW");
  EXPECT_EQ(features.cc_remote_idle, 0);
  features.if_dialog("1001", "idle", str());
  EXPECT_EQ(take(), "OPEN");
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
  EXPECT_TRUE(features.cc_subscription_id.empty());
  EXPECT_TRUE(host.offer_uri.empty());

  features.call_completion_subscribe("sip:200@pbx.example.com");
  features.call_completion_wait();
  EXPECT_EQ(host.offer_subscribed, 1);
  features.end_unaccepted_call_completion();
  EXPECT_EQ(features.cc_subscription_id, "1002");
  take();
  features.call_completion_unsubscribe();
  EXPECT_EQ(take(), "STOP 1002");
  EXPECT_EQ(features.cc_waiting, 0);
  EXPECT_EQ(host.offer_subscribed, 0);
}

TEST_F(call_features_component, RedialTimerDialsThroughTheHostWhenItRunsOut) {
  host.db.set_value(sid::auto_redial_value, "3", true);
  features.start_redial_timer(features.auto_redial_wait());
  advance(2900);
  EXPECT_EQ(take(), "");
  advance(200);
  EXPECT_EQ(take(), "REDIAL");
  EXPECT_FALSE(features.auto_redial_timer.armed());
}

TEST_F(call_features_component, DialogScreenRefreshesEverySecondUntilStopped) {
  features.start_dialog_refresh();
  advance(1000);
  advance(1000);
  EXPECT_EQ(take(), "DIALOGS | DIALOGS");
  features.dialog_timer.stop();
  advance(3000);
  EXPECT_EQ(take(), "");
}

// A conference gets a number when it starts, not while it runs; the
// numbers skip 0 when the counter wraps.
TEST_F(call_features_component, ConferenceNumbersCountStartsAndSkipZero) {
  features.set_conference_flag(true);
  features.set_conference_flag(true);
  EXPECT_EQ(host.conference_id, 1);
  EXPECT_FALSE(features.toggle_conference_flag());
  EXPECT_TRUE(features.toggle_conference_flag());
  EXPECT_EQ(host.conference_id, 2);
  features.clear_conference_flag();
  features.set_conference_flag(false);
  EXPECT_EQ(host.conference_id, 2);
  EXPECT_EQ(features.conference_active, 1);
  features.clear_conference_flag();
  features.conference_counter = -1;
  features.set_conference_flag(true);
  EXPECT_EQ(host.conference_id, 1);
}

TEST_F(call_features_component, ParkRetrieveEndsOnce) {
  features.begin_park_retrieve(" 4 ");
  EXPECT_EQ(take(), "KEY 4 | IGNORE");
  EXPECT_TRUE(features.end_park_retrieve());
  EXPECT_EQ(take(), "HEED");
  EXPECT_FALSE(features.end_park_retrieve());
  EXPECT_EQ(take(), "");
}

// Streams are found by their page's name after others stopped; a name
// that runs no stream changes nothing; the last stream's end hands the
// screen back to the GUI.
TEST_F(call_features_component, MulticastStreamsStopByNameAndTheLastEndsThePage) {
  unlinked_media media;
  MediaInterface* saved = media_interface;
  media_interface = &media;
  features.start_multicast("P1", "239.1.2.3:5004");
  features.start_multicast("P2", "239.1.2.4:5004");
  EXPECT_EQ(take(), "TONE | STREAMS | TONE | STREAMS");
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
  EXPECT_EQ(take(), "ENDED");
  features.start_multicast("P3", "239.1.2.5:5004");
  features.stop_multicast(str());
  EXPECT_TRUE(features.multicast_ports.empty());
  EXPECT_EQ(take(), "TONE | STREAMS | ENDED");
  media_interface = saved;
}

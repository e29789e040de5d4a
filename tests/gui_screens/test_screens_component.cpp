// The resting and setup screens on a host of their own, without a GUI: the
// idle screen's clock, reboot and log-off timers, the inactivity timer of
// menu-like screens, and the wizard's start and checker timers with the
// moves they ask of the host.

#include <gtest/gtest.h>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "gui/screens/screens.h"
#include "settings/settings.h"

namespace {

// A host of one settings store and a few identity and screen flags; what
// the screens ask it to do is recorded.
class fake_host : public gui_screens_host {
 public:
  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }
  bool setting_bool(int id, int index) override { return db.get_bool(id, index < 0 ? -1 : index); }
  settings* store() override { return &db; }
  bool settings_loaded() override { return loaded; }
  int language_count() override { return 1; }

  bool any_identity_configured() override { return configured; }
  bool any_identity_usable() override { return usable; }
  bool identity_is_configured(int) override { return configured; }
  bool identity_is_usable(int) override { return usable; }

  bool idle_shown() override { return shown == "IDLE"; }
  bool wizard_shown() override { return shown == "WIZARD"; }
  bool editing_for_wizard() override { return false; }
  bool minibrowser_owns_screen() override { return document; }
  void goto_idle() override { move("IDLE"); }
  void goto_wizard() override { move("WIZARD"); }
  void goto_settings() override { move("SETTINGS"); }
  void goto_best_state() override { move("BEST"); }
  void goto_menu_returning() override { move("MENU"); }
  void goto_registrations_returning() override { move("ACCOUNTS"); }
  void display_state(bool, bool) override { log.push_back("REDRAW"); }
  Canvas& canvas() override { return drawn; }

  void phone_turns_idle() override { log.push_back("TURNS IDLE"); }
  void draw_idle_screen(bool) override { log.push_back("IDLE SCREEN"); }
  void stop_mwi_beep() override {}
  void request_reboot(bool) override { log.push_back("REBOOT"); }
  void unregister_all() override { log.push_back("UNREGISTER"); }

  void build_menu_page() override { log.push_back("MENU PAGE"); }
  void menu_exit() override { log.push_back("MENU EXIT"); }
  void stop_document_loading() override {}
  void close_idle_channels() override { log.push_back("CLOSE CALLS"); }
  void end_matter_code() override {}

  TimerManager& timers() override { return named; }
  void clear_softkeys() override {}
  void build_wizard_list() override { log.push_back("LIST"); }
  void refresh_forwarding_states() override {}
  void setup_finished() override { log.push_back("SETUP FINISHED"); }
  str edit_buffer() override { return typed; }
  void show_wizard_page() override { log.push_back("PAGE"); }

  void move(const char* to) {
    shown = to;
    log.push_back(to);
  }

  settings db;
  bool loaded = true;
  bool configured = true;
  bool usable = true;
  bool document = false;
  str shown = "IDLE";
  str typed;
  Canvas drawn;
  TimerManager named;
  list<str> log;
};

class screens_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.db.reset_to_defaults(str());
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
  // A phone whose settings need no wizard page.
  void set_up_phone() {
    host.db.set_value(sid::language, "English", true);
    host.db.set_value(sid::ip_adr, "192.0.2.10", true);
    host.db.set_value(sid::netmask, "255.255.255.0", true);
    host.db.set_value(sid::timezone, "GER+1", true);
    host.db.set_value(sid::tone_scheme, "GER", true);
    host.db.set_value(sid::logon_wizard, "off", true);
  }

  fake_host host;
  gui_screens screens{host};
};

// The idle clock redraws the screen each second while the idle screen is
// shown, and ends once another state or a document has the screen.
TEST_F(screens_component, ClockTicksOnlyWhileTheIdleScreenIsShown) {
  screens.enter_idle();
  EXPECT_EQ(take(), "TURNS IDLE");
  advance(1000);
  advance(1000);
  EXPECT_EQ(take(), "IDLE SCREEN | IDLE SCREEN");
  host.document = true;
  advance(1000);
  EXPECT_FALSE(screens.clock_timer.armed());
  host.document = false;
  advance(5000);
  EXPECT_EQ(take(), "");
}

// Without a configured identity the idle screen gives way to the logon page
// while the logon wizard is on; with it off the phone rests as usual.
TEST_F(screens_component, IdleWithoutIdentityOpensTheLogonPage) {
  host.configured = false;
  screens.enter_idle();
  EXPECT_EQ(take(), "WIZARD");
  EXPECT_EQ(screens.wizard_step, 10);
  EXPECT_FALSE(screens.clock_timer.armed());
  screens.logon_wizard_enabled = 0;
  screens.enter_idle();
  EXPECT_EQ(take(), "TURNS IDLE");
  EXPECT_TRUE(screens.clock_timer.armed());
}

// reboot_after_nr: armed by the idle screen once the settings are read and
// no identity is usable; a registration on the way stops it, and one in
// place when it runs out keeps the phone up.
TEST_F(screens_component, RebootAfterNoRegistration) {
  host.db.set_value(sid::reboot_after_nr, "2", true);
  host.usable = false;
  host.loaded = false;
  screens.display_idle(false);
  EXPECT_FALSE(screens.reboot_nr_timer.armed());
  host.loaded = true;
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
  host.usable = true;
  screens.display_idle(false);
  EXPECT_FALSE(screens.reboot_nr_timer.armed());

  host.usable = false;
  screens.display_idle(false);
  host.usable = true;
  take();
  advance(120000);
  EXPECT_EQ(take(), "");

  // Off, and texts that are no number of minutes, arm nothing.
  for (const char* off : {"0", "", "-3", "x"}) {
    host.db.set_value(sid::reboot_after_nr, off, true);
    host.usable = false;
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
  EXPECT_EQ(take(), "UNREGISTER | BEST");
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
  EXPECT_EQ(take(), "MENU PAGE");
  advance(50000);
  screens.restart_inactivity();
  advance(50000);
  EXPECT_EQ(take(), "");
  advance(10000);
  EXPECT_EQ(take(), "CLOSE CALLS | BEST");

  screens.enter_menu();
  screens.leave_menu();
  advance(60000);
  EXPECT_EQ(take(), "MENU PAGE");

  // A page the menu does not have leaves at once, with no timer.
  screens.menu_page = 9;
  screens.enter_menu();
  EXPECT_EQ(take(), "MENU EXIT");
  EXPECT_FALSE(screens.inactivity_timer.armed());
}

// The first entry of the wizard reports the finished setup and, a second
// later, shows the page the settings still need; with nothing needed and
// no identity the logon page follows.
TEST_F(screens_component, WizardStartTimerShowsTheNeededPage) {
  set_up_phone();
  host.db.set_value(sid::tone_scheme, "", true);
  host.shown = "WIZARD";
  screens.enter_wizard();
  EXPECT_EQ(take(), "SETUP FINISHED");
  advance(1000);
  EXPECT_EQ(screens.wizard_step, 7);
  EXPECT_EQ(take(), "LIST | PAGE");

  // A later start-up entry reports nothing again.
  screens.wizard_step = 0;
  screens.enter_wizard();
  EXPECT_FALSE(screens.wizard_timer.armed());

  host.db.set_value(sid::tone_scheme, "GER", true);
  host.configured = false;
  screens.wizard_first = 1;
  screens.wizard_step = 0;
  take();
  screens.enter_wizard();
  advance(1000);
  EXPECT_EQ(screens.wizard_step, 10);
  EXPECT_EQ(take(), "SETUP FINISHED | PAGE");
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
  host.shown = "WIZARD";
  screens.enter_wizard();
  EXPECT_EQ(take(), "LIST");
  EXPECT_TRUE(screens.zone_list_reduced);
  advance(1000);
  EXPECT_EQ(take(), "");

  host.db.set_value(sid::timezone, "GER+1", true);
  host.db.set_value(sid::tone_scheme, "", true);
  advance(500);
  EXPECT_EQ(screens.wizard_step, 7);
  EXPECT_EQ(take(), "LIST | REDRAW");

  host.db.set_value(sid::tone_scheme, "GER", true);
  advance(500);
  EXPECT_EQ(take(), "IDLE");
  EXPECT_EQ(host.named.GetTimerState("wizard_checker"), 2);
}

}  // namespace

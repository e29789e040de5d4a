#pragma once
// The GUI's resting and setup screens: the idle screen's timers (the clock,
// reboot and log-off after a time without registration), the menu and
// settings screens' inactivity timer and pages, the setup wizard's pages
// and timers, and the drawings these screens share (the digital and the
// analog clock, the welcome and start-up pictures). It owns that state,
// its flags and timers; what it needs of the rest of the GUI (settings,
// identities, the state machine, the canvas, lists drawn on the selection
// list) it asks of the host it is handed at construction.
//
// Its operations live in one file per screen:
//   idle.cpp    the idle screen's timers, date and title texts, the clocks
//   menu.cpp    the menu and settings screens' timers and counter texts
//   wizard.cpp  the wizard's pages and timers, the welcome pictures

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "phone/device/canvas.h"
#include "settings/setting_ids.h"

class settings;

// What the screens ask of the rest of the GUI. The GUI implements it;
// tests hand a fake.
class gui_screens_host {
 public:
  virtual ~gui_screens_host() = default;

  // Settings as the GUI reads them (empty without a store); the store
  // itself, null without one.
  virtual str setting(sid::setting_name id) = 0;
  virtual str setting(aid::array_setting_name id, int index) = 0;
  virtual bool setting_bool(int id, int index) = 0;
  virtual settings* store() = 0;
  // The stored settings are read to their end.
  virtual bool settings_loaded() = 0;
  // The GUI languages to choose from.
  virtual int language_count() = 0;

  // Identities 1..12.
  virtual bool any_identity_configured() = 0;
  virtual bool any_identity_usable() = 0;
  virtual bool identity_is_configured(int n) = 0;
  virtual bool identity_is_usable(int n) = 0;

  // The state machine: where the GUI is, and the moves the screens make.
  virtual bool idle_shown() = 0;
  virtual bool wizard_shown() = 0;
  // The Edit state is open for the wizard or a document.
  virtual bool editing_for_wizard() = 0;
  virtual bool minibrowser_owns_screen() = 0;
  virtual void goto_idle() = 0;
  virtual void goto_wizard() = 0;
  virtual void goto_settings() = 0;
  virtual void goto_best_state() = 0;
  // The Menu and the account pages, returning to the state shown now.
  virtual void goto_menu_returning() = 0;
  virtual void goto_registrations_returning() = 0;
  virtual void display_state(bool full, bool now) = 0;
  virtual Canvas& canvas() = 0;

  // The idle screen: the work of a phone turning idle and the screen's
  // drawing; the message-waiting beep; reboot and log off.
  virtual void phone_turns_idle() = 0;
  virtual void draw_idle_screen(bool force) = 0;
  virtual void stop_mwi_beep() = 0;
  virtual void request_reboot(bool force) = 0;
  virtual void unregister_all() = 0;

  // The menu and settings screens: the menu page on the selection list,
  // leaving the menu, the document loading timer, the calls closed after a
  // time without input, the end of a client matter code.
  virtual void build_menu_page() = 0;
  virtual void menu_exit() = 0;
  virtual void stop_document_loading() = 0;
  virtual void close_idle_channels() = 0;
  virtual void end_matter_code() = 0;

  // The wizard: its named timers, the soft keys cleared, its choice list
  // on the selection list, the forwarding states written back, the action
  // URL and firmware check of a finished setup, the typed text.
  virtual TimerManager& timers() = 0;
  virtual void clear_softkeys() = 0;
  virtual void build_wizard_list() = 0;
  virtual void refresh_forwarding_states() = 0;
  virtual void setup_finished() = 0;
  virtual str edit_buffer() = 0;
  virtual void show_wizard_page() = 0;
};

class gui_screens {
 public:
  static constexpr int kIdentities = 12;

  explicit gui_screens(gui_screens_host& host);
  gui_screens(const gui_screens&) = delete;
  gui_screens& operator=(const gui_screens&) = delete;

  // ---- Idle screen (idle.cpp) ----
  void enter_idle();
  void leave_idle();
  // The reboot timer armed or stopped as the identities stand, then the
  // screen drawn.
  void display_idle(bool force);
  static void toggle_seconds(void* screens, void*);
  static void reboot_after_nr_timeout(void* screens, void*);
  // The log-off timer of auto_logoff_time (minutes), when set.
  void arm_auto_logoff();
  static void unregister_all_identities(void* screens, void*);
  // The idle XML screen is asked for again after `ms`.
  void retry_idle_screen_in(int ms);
  static void idle_screen_retry_due(void* screens, void*);
  // A delay configured in minutes as milliseconds, limited to 14 days; 0
  // when the text is no number above 0.
  static int minutes_setting_ms(const str& text);
  // "month/day" or "day.month." as date_us_format says.
  str date_text(int day, int month);
  // phone_name, else phone_type.
  str phone_title_text();
  // The clock with its right edge at x and its top at y.
  void draw_clock_at(int x, int y, bool inverse, int hour, int minute, int second);
  // The analog clock with its right edge at x and its top at y.
  void draw_analog_clock_at(int x, int y, bool clear, int hour, int minute);

  // ---- Menu and settings screens (menu.cpp) ----
  void enter_menu();
  void leave_menu();
  void leave_settings();
  // Input on a menu-like screen: its inactivity timer starts again.
  void restart_inactivity();
  static void inactivity_timeout(void* screens, void*);
  static str packet_count_text(uint64_t count);
  static int nominal_memory_mb(uint64_t total_bytes);

  // ---- Wizard (wizard.cpp) ----
  void enter_wizard();
  void leave_wizard();
  int wizard_needed_page();
  int wizard_next_page();
  void start_logon_wizard();
  void wizard_abort();
  static void wizard_timer_expired(void* screens, void*);
  static void wizard_checker_tick(const str& name, TimerManager* manager);
  void draw_welcome_image();
  void draw_startup_image();

  gui_screens_host& host() { return host_; }
  str setting(sid::setting_name id) { return host_.setting(id); }
  str setting(aid::array_setting_name id, int index) { return host_.setting(id, index); }
  bool setting_bool(int id, int index = -1) { return host_.setting_bool(id, index); }

  // ---- State ----
  // What the idle screen drew last; it is drawn again only when one changed.
  struct idle_drawing {
    int active_line = -1;
    str status;
    list<str> texts;
    list<str> markers;
    list<int> softkeys;
  };
  idle_drawing idle_drawn;
  timeout clock_timer;
  timeout reboot_nr_timer;
  timeout auto_logoff_timer;
  timeout idle_screen_retry_timer;
  bool xml_screen_shown = false;
  bool logon_page_shown = false;
  str last_function_key;

  timeout inactivity_timer;
  int menu_page = 0;
  int ringtone_mode = 0;  // 1: the Ringtone state chooses selected_identity's ringer
  int selected_identity = 0;
  int account_edit_step = 0;
  int confirm_action = -1;
  bool settings_screen_open = false;
  int contrast = 0;

  int wizard_step = 0;
  timeout wizard_timer;
  int wizard_first = 1;
  int logon_wizard_enabled = 1;
  bool zone_list_reduced = false;
  bool zone_list_preselect = true;
  list<int> zone_group_starts;  // rows that begin an offset group

 private:
  gui_screens_host& host_;
};

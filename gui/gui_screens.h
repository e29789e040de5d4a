#pragma once
// The GUI's side of its resting and setup screens: the host through which
// gui_screens reads the settings and identities, moves the state machine,
// draws and reaches the calls, the menu's lists and the wizard's lists.
// gui_object owns one with the component on it
// (gui_object::screens_component) and its idle, menu, settings and wizard
// members forward to it.

#include "gui/screens/screens.h"

class gui_object;

class gui_screens_adapter : public gui_screens_host {
 public:
  explicit gui_screens_adapter(gui_object& gui) : gui_(gui) {}
  gui_screens_adapter(const gui_screens_adapter&) = delete;
  gui_screens_adapter& operator=(const gui_screens_adapter&) = delete;

  str setting(sid::setting_name id) override;
  str setting(aid::array_setting_name id, int index) override;
  bool setting_bool(int id, int index) override;
  settings* store() override;
  bool settings_loaded() override;
  int language_count() override;

  bool any_identity_configured() override;
  bool any_identity_usable() override;
  bool identity_is_configured(int n) override;
  bool identity_is_usable(int n) override;

  bool idle_shown() override;
  bool wizard_shown() override;
  bool editing_for_wizard() override;
  bool minibrowser_owns_screen() override;
  void goto_idle() override;
  void goto_wizard() override;
  void goto_settings() override;
  void goto_best_state() override;
  void goto_menu_returning() override;
  void goto_registrations_returning() override;
  void display_state(bool full, bool now) override;
  Canvas& canvas() override;

  void phone_turns_idle() override;
  void draw_idle_screen(bool force) override;
  void stop_mwi_beep() override;
  void request_reboot(bool force) override;
  void unregister_all() override;

  void build_menu_page() override;
  void menu_exit() override;
  void stop_document_loading() override;
  void close_idle_channels() override;
  void end_matter_code() override;

  TimerManager& timers() override;
  void clear_softkeys() override;
  void build_wizard_list() override;
  void refresh_forwarding_states() override;
  void setup_finished() override;
  str edit_buffer() override;
  void show_wizard_page() override;

 private:
  gui_object& gui_;
};

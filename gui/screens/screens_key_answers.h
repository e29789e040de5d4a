#pragma once
// The screens' answers to the key actions: the screen shown and the one
// to go to, the menus, the pop-ups and the keys' own screens.

#include "fkeys/key_host.h"

class gui_fkey_actions;
class gui_identities;
class gui_keys;
class gui_screens;
class gui_state_machine;

class screens_key_answers final : public key_screens_host {
 public:
  // All outlive the answers.
  screens_key_answers(gui_screens& screens, gui_state_machine& machine, gui_keys& keys, gui_identities& identities,
                      gui_fkey_actions& fkey_actions)
      : screens_(screens), machine_(machine), keys_(keys), identities_(identities), fkey_actions_(fkey_actions) {}
  screens_key_answers(const screens_key_answers&) = delete;
  screens_key_answers& operator=(const screens_key_answers&) = delete;

  screen current_screen() override;
  void goto_screen(screen s) override;
  void goto_best_state(bool force) override;
  bool is_conference() override;
  bool softkey_pressed() override;
  bool identity_is_ocs() override;
  void show_message(const str& title, const str& text, int ms) override;
  void message_key(const str& key) override;
  void redirect(bool off) override;
  void park_call() override;
  void open_menu_page(int page) override;

 private:
  gui_screens& screens_;
  gui_state_machine& machine_;
  gui_keys& keys_;
  gui_identities& identities_;
  gui_fkey_actions& fkey_actions_;
};

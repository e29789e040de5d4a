#pragma once
// The settings the key actions read and write by name, answered from the
// GUI's settings view.

#include "fkeys/key_host.h"

class gui_settings_view;

class key_setting_answers final : public key_settings_host {
 public:
  // The view outlives the answers.
  explicit key_setting_answers(gui_settings_view& settings) : settings_(settings) {}
  key_setting_answers(const key_setting_answers&) = delete;
  key_setting_answers& operator=(const key_setting_answers&) = delete;

  bool setting_on(const char* name) override;
  str setting(const char* name) override;
  str identity_setting(const char* name, int index) override;
  void set_setting(const char* name, const str& value) override;

 private:
  gui_settings_view& settings_;
};

#pragma once
// A whole phone under a fresh root, on the manual clock and on the idle
// screen, for the phone-book screens; the texts the screens show are given
// by key for each test and emptied afterwards.

#include <initializer_list>
#include <vector>

#include "gui_fixture.h"
#include "phone/phone_fixture.h"
#include "settings/language.h"

class tbook_phone_test : public phone_root {
 protected:
  // Pairs of key and text.
  explicit tbook_phone_test(std::initializer_list<const char*> texts) : texts_(texts) {}
  void SetUp() override {
    phone_root::SetUp();
    clock_set_manual(true);
    clock_set_ms(1000000);
    the_phone = new phone(nullptr);
    the_phone->set.reset_to_defaults(str());
    the_phone->set.set_value(sid::logon_wizard, "off", true);
    gui = &the_phone->gui;
    gui->screens_component().logon_wizard_enabled = 0;
    gui->state_machine().goto_state(gui_state::idle);
    install_texts(true);
  }
  void TearDown() override {
    install_texts(false);
    phone_root::TearDown();
    clock_set_manual(false);
  }
  void advance(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock_advance_ms(10);
      timeout::runDue();
    }
  }
  gui_object* gui = nullptr;

 private:
  void install_texts(bool on) {
    list<str> pairs;
    for (size_t i = 0; i + 1 < texts_.size(); i += 2) {
      pairs.push_back(str(texts_[i]));
      pairs.push_back(on ? str(texts_[i + 1]) : str());
    }
    set_text(pairs);
  }
  std::vector<const char*> texts_;
};

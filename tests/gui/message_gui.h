#pragma once
// A GUI that records its pop-up messages as "title|text|ms".

#include "gui_fixture.h"

class message_gui : public recording_gui {
 public:
  using recording_gui::recording_gui;
  void show_message(const str& title, const str& text, int ms, int) override {
    messages.push_back(title + "|" + text + "|" + str(ms, 0));
  }
  list<str> messages;
};

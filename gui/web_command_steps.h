#pragma once
// What the web call commands ask of the call features, the dial plan, the
// keys and the call lists, for the steps' lifetime.

#include "gui/web_push/web_commands.h"

class gui_object;

class web_command_steps : public web_commands_events {
 public:
  // Both outlive the steps.
  web_command_steps(gui_object& gui, event_list<web_commands_events>& events)
      : gui_(gui), registration_(events, *this) {}

  void channel_entry(int type, channel_iterator channel) override;
  void attended_transfer(channel_iterator held, channel_iterator active) override;
  void blind_transfer(channel_iterator* channel, const str& target) override;
  void deflect_call(channel_iterator ringing, const str& target) override;
  void end_unaccepted_call_completion() override;
  void make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite,
                     str& uri) override;
  void press_enter() override;

 private:
  gui_object& gui_;
  event_subscription<web_commands_events> registration_;
};

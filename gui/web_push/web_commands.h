#pragma once
// The call commands of CTI clients (by Call-ID, answered with a result
// text) and of the web page (dial, hang up, force idle, accept). It keeps
// no state: it works on the calls, the audio and the screens it is handed
// at construction; what the components beside it do are its events.

#include "core/event_list.h"
#include "core/str.h"
#include "gui/calls/calls.h"
#include "gui/state/gui_state.h"

class gui_audio;
class gui_host;
class gui_identities;
class gui_settings_view;
class gui_state_machine;

// What the web commands ask of the components beside them (the call
// features, the dial plan, the keys) and of the call lists: each
// subscribes to gui_web_commands::events for its own lifetime.
class web_commands_events {
 public:
  using channel_iterator = gui_calls::channel_iterator;
  virtual ~web_commands_events() = default;

  // A call-list entry of `type` for the channel.
  virtual void channel_entry(int type, channel_iterator channel);
  // The held call is handed to the active one's party.
  virtual void attended_transfer(channel_iterator held, channel_iterator active);
  virtual void blind_transfer(channel_iterator* channel, const str& target);
  virtual void deflect_call(channel_iterator ringing, const str& target);
  virtual void end_unaccepted_call_completion();
  // The dial URI of `text` for the identity; `uri` holds the text until a
  // subscriber sets it.
  virtual void make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite, str& uri);
  // The ENTER key, as if pressed on the phone.
  virtual void press_enter();
};

class gui_web_commands {
 public:
  using channel_iterator = gui_calls::channel_iterator;
  static constexpr int kIdentities = 12;

  // All outlive the component.
  gui_web_commands(gui_settings_view& settings, gui_host& host, gui_calls& calls, gui_audio& audio,
                   gui_identities& identities, gui_state_machine& machine)
      : settings_(settings), host_(host), calls_(calls), audio_(audio), identities_(identities), machine_(machine) {}
  gui_web_commands(const gui_web_commands&) = delete;
  gui_web_commands& operator=(const gui_web_commands&) = delete;

  // A CTI client's command `type` (0 answer, 1 hang up, 2 reject, 3 hold,
  // 4 retrieve, 5 attended transfer, 6 blind transfer or deflect, 7 dial)
  // on the call `call_id`; the result text.
  str remote_command(int type, const str& call_id, const str& second_call_id, const str& target,
                     const str& calling_device);
  // The web page's "DIAL", "CONFERENCE", "HANGUP", "FORCEIDLE" and "ACCEPT".
  void web_remote_command(const str& command, const str& number, const str& line, const str& extra);

  // The administrator mode that follows the setting; one way to the web's
  // administrator rights.
  bool admin_mode = false;

  event_list<web_commands_events> events;

 private:
  gui_settings_view& settings_;
  gui_host& host_;
  gui_calls& calls_;
  gui_audio& audio_;
  gui_identities& identities_;
  gui_state_machine& machine_;
};

#pragma once
// The call commands of CTI clients (by Call-ID, answered with a result
// text) and of the web page (dial, hang up, force idle, accept). It keeps
// no state: it finds the calls and works on them through the host it is
// handed at construction.

#include "core/str.h"
#include "gui/calls/calls.h"
#include "gui/state/gui_state.h"

class gui_web_commands_host {
 public:
  using channel_iterator = gui_calls::channel_iterator;
  using call_state_e = line_status::call_state_e;
  virtual ~gui_web_commands_host() = default;

  virtual bool setting_bool(int id, int index) = 0;
  // The call a Call-ID text names; invalid when none.
  virtual channel_iterator find_channel_by_id_text(const str& id) = 0;

  // ---- What the CTI commands do to a call ----
  virtual void set_intercom_audio_device() = 0;
  virtual bool hold_other_channels(channel_iterator keep) = 0;
  // A call-list entry of `type` for the channel.
  virtual void add_channel_entry(int type, channel_iterator channel) = 0;
  virtual void answer_call(channel_iterator channel) = 0;
  virtual void reject_ringing_call() = 0;
  virtual bool hold_channel(channel_iterator channel, int option) = 0;
  virtual bool retrieve_channel(channel_iterator channel, bool hold_others) = 0;
  // The held call is handed to the active one's party.
  virtual void attended_transfer(channel_iterator held, channel_iterator active) = 0;
  virtual bool blind_transfer_channel(channel_iterator* channel, const str& target) = 0;
  virtual void deflect_call(channel_iterator ringing, const str& target) = 0;

  // ---- Dialling ----
  virtual bool web_dialing_allowed() = 0;
  virtual int current_identity() = 0;
  virtual str usable_identity_address() = 0;
  virtual str stored_identity_address(int index) = 0;
  virtual str make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite) = 0;
  virtual void dial(int kind, const str& number, const str& local_address, const str& tag) = 0;

  // ---- Ending calls ----
  virtual void cancel_outgoing_calls(int reason) = 0;
  virtual void delete_channels(call_state_e a, call_state_e b, int reason) = 0;
  virtual void terminate_all_channels() = 0;
  virtual void end_unaccepted_call_completion() = 0;

  // ---- The screens ----
  virtual void goto_best_state(bool force) = 0;
  virtual void goto_state(gui_state state) = 0;
  // The ENTER key, as if pressed on the phone.
  virtual void press_enter() = 0;
};

class gui_web_commands {
 public:
  using channel_iterator = gui_web_commands_host::channel_iterator;
  static constexpr int kIdentities = 12;

  explicit gui_web_commands(gui_web_commands_host& host) : host_(host) {}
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

 private:
  gui_web_commands_host& host_;
};

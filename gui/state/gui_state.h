#pragma once
// The screen states of the GUI. Their numbers are what lid sees in the
// "STATE" reports and what the log lines show; the components register
// each state's screen on the screen stack (screen_stack.h).

enum class gui_state : int {
  menu = 0,
  registrations = 1,
  addressbook = 2,
  tbook_entry = 3,
  status_messages = 4,
  status_msg_details = 5,
  confirm = 6,
  wizard = 7,
  edit_number = 8,
  calling = 9,
  call_completion = 10,
  ringing = 11,
  connected = 12,
  transfer = 13,
  holding = 14,
  terminated = 15,
  edit = 16,
  change_volume = 17,
  ringtone = 18,
  settings = 19,
  mwi = 20,
  info = 21,
  auto_redial = 22,
  conference = 23,
  change_presence = 24,
  // 25 is not used.
  dialog = 26,
  multicast = 27,
  minibrowser_message = 28,
  idle = 29,
  none = 30,
  minibrowser = 31,
  // Not a state: "no state remembered".
  unset = 32,
};

// The state's number, for the reports to lid and the log lines.
constexpr int gui_state_number(gui_state s) { return static_cast<int>(s); }

// A state's value, not gui_state::unset (25, the number no state has,
// counts: it is a state without a screen).
constexpr bool is_gui_state(gui_state s) {
  int n = static_cast<int>(s);
  return n >= 0 && n < 32;
}

// The state of a number read from outside (a setting, a stored report);
// unset for a number outside 0..31. 25 gives the state without a screen.
constexpr gui_state gui_state_of_number(int n) {
  return n >= 0 && n < 32 ? static_cast<gui_state>(n) : gui_state::unset;
}

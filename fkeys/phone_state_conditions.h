#pragma once
// The phone-state conditions of the message LED. The setting
// led_message_usage lists condition names in order of precedence; the
// settings led_on, led_blink_slow, led_blink_medium, led_blink_fast and
// led_orange, led_green, led_blue, led_red say how the LED looks while each
// holds. The lists are parsed when an "led_" setting changes; the LED
// update asks for the mode and colour of the first condition that holds.
//
// Condition names: "PhoneHasMonitoringLineKeyInStateRinging",
// "PhoneHasCallInState" followed by a call-state name (the prefix is case
// sensitive), "PhoneHasCall", "PhoneCallIsMute", and the name of any
// status message.
//
// Mode codes: 0 on, 1 off, 2 slow, 3 medium, 4 fast blinking. Colour
// codes: 0 none, 1 orange, 2 green, 3 blue, 4 red.

#include "core/list.h"
#include "core/str.h"

class settings;

// What the conditions read of the phone: the name tables of the call
// states and status messages, and the phone's state now.
class phone_state_host {
 public:
  virtual ~phone_state_host() = default;

  // The call state (0 connected ... 9 auto_redial) a name gives, without
  // regard to case; 10 for no state.
  virtual int call_state_of_name(const str& name) = 0;
  // The status-message id a whole name gives (no case); -1 for none.
  virtual int status_message_of_name(const str& name) = 0;
  // A call is in one of the states.
  virtual bool has_call_in_states(const list<int>& states) = 0;
  virtual bool has_call() = 0;
  // The microphone is muted on a connected, held, calling or ringback
  // call, or the ringer on a ringing one.
  virtual bool call_is_mute() = 0;
  // The status message is active and not blocked.
  virtual bool status_message_shown(int id) = 0;
};

class PhoneStateCondition {
 public:
  enum class Kind : int {
    MonitoringLineKeyRinging = 0,
    CallInState = 1,
    HasCall = 2,
    CallIsMute = 3,
    StatusMessage = 4,
    Invalid = 5,
  };

  // Parses one name, with its mode and colour from the settings.
  PhoneStateCondition(const str& name, settings& set, phone_state_host& host);

  // Whether the condition holds now; the flag says a line or monitoring
  // key shows a ringing call.
  bool Test(int ringing_key_flag, phone_state_host& host) const;
  // Merges a neighbour of the same look into this one; false when the two
  // cannot merge.
  bool MergeWith(const PhoneStateCondition& other);

  Kind kind = Kind::Invalid;
  int status_message = -1;
  int colour = 0;
  int mode = 1;
  list<int> states;  // call states, first occurrence kept

 private:
  bool LookupColour(const str& name, settings& set);
  bool LookupMode(const str& name, settings& set);
};

class PhoneStateConditions {
 public:
  // Both lists empty; Reload fills them.
  PhoneStateConditions(settings& set, phone_state_host& host) : set_(set), host_(host) {}

  // Loads both lists from the settings.
  void Reload();
  // Index 1 from led_message_usage; index 0 has no setting and stays empty.
  void Load(int index);
  // Mode and colour of the first condition of the list that holds; mode 1
  // (off) and colour 0 when none does or the index is not 0 or 1.
  void Evaluate(int index, int ringing_key_flag, int& mode, int& colour);
  // The parsed list of an index; empty outside 0 and 1.
  const list<PhoneStateCondition>& Conditions(int index) const;

 private:
  // Joins runs of neighbouring call-state conditions of one look.
  static void Merge(list<PhoneStateCondition>& conditions);

  settings& set_;
  phone_state_host& host_;
  list<PhoneStateCondition> lists_[2];
};

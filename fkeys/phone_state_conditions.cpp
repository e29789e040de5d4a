// Parsing, merging and testing the phone-state conditions of the message
// LED.

#include "fkeys/phone_state_conditions.h"

#include "settings/settings.h"

namespace {

// Parses the words of the led_message_usage setting into conditions, gives each a colour and a
// blink mode from other settings, and answers which look applies now. Reload builds the lists and
// merges neighbouring call conditions that look alike; Evaluate then asks the host about each
// condition in order and takes the first that holds. The lists are parsed copies, so a changed
// setting shows only after another Reload.
constexpr int kCallStates = 10;

struct led_word_list {
  sid::setting_name setting;
  int code;
};

constexpr led_word_list kColourLists[] = {
    {sid::led_orange, 1}, {sid::led_green, 2}, {sid::led_blue, 3}, {sid::led_red, 4}};
// Mode 1 is absent here: Evaluate gives it out, with colour 0, when no condition holds.
constexpr led_word_list kModeLists[] = {
    {sid::led_on, 0}, {sid::led_blink_slow, 2}, {sid::led_blink_medium, 3}, {sid::led_blink_fast, 4}};

// The code of the first setting whose blank-separated words hold the name.
bool lookup(const led_word_list (&lists)[4], const str& name, settings& set, int& code) {
  // Table order settles duplicates: a name in both led_orange and led_green gets code 1. When no
  // setting holds the name, code keeps its earlier value.
  for (const led_word_list& l : lists) {
    if (!set.get_value(l.setting).contains_field(name, ' ')) continue;
    code = l.code;
    return true;
  }
  return false;
}

const str kHasCall("PhoneHasCall");

bool merges_by_kind(PhoneStateCondition::Kind kind) {
  return kind == PhoneStateCondition::Kind::CallInState || kind == PhoneStateCondition::Kind::HasCall;
}

}  // namespace

PhoneStateCondition::PhoneStateCondition(const str& name, settings& set, phone_state_host& host) {
  static const str kCallInState("PhoneHasCallInState");
  if (name == "PhoneHasMonitoringLineKeyInStateRinging") {
    kind = Kind::MonitoringLineKeyRinging;
  } else if (name == kHasCall) {
    kind = Kind::HasCall;
  } else if (name == "PhoneCallIsMute") {
    kind = Kind::CallIsMute;
  } else if (name.starts_with(kCallInState, true)) {
    // The rest of the name goes to the host: "PhoneHasCallInStateRinging" asks for "Ringing". A
    // result outside 0..9 leaves the condition invalid.
    const int state = host.call_state_of_name(name.substr(kCallInState.length()));
    if (state >= 0 && state < kCallStates) {
      kind = Kind::CallInState;
      states.push_back(state);
    }
  } else {
    status_message = host.status_message_of_name(name);
    if (status_message >= 0) kind = Kind::StatusMessage;
  }
  if (kind == Kind::Invalid) return;
  // A call-state condition no setting names looks like "PhoneHasCall".
  if (!LookupColour(name, set) && kind == Kind::CallInState) LookupColour(kHasCall, set);
  // Colour and mode fall back separately, so a condition may have its own colour and the mode of
  // "PhoneHasCall".
  if (!LookupMode(name, set) && kind == Kind::CallInState) LookupMode(kHasCall, set);
}

bool PhoneStateCondition::LookupColour(const str& name, settings& set) { return lookup(kColourLists, name, set, colour); }

bool PhoneStateCondition::LookupMode(const str& name, settings& set) { return lookup(kModeLists, name, set, mode); }

bool PhoneStateCondition::Test(int ringing_key_flag, phone_state_host& host) const {
  switch (kind) {
    case Kind::MonitoringLineKeyRinging: return ringing_key_flag != 0;
    case Kind::CallInState: return host.has_call_in_states(states);
    case Kind::HasCall: return host.has_call();
    case Kind::CallIsMute: return host.call_is_mute();
    case Kind::StatusMessage: return host.status_message_shown(status_message);
    default: return false;
  }
}

// True means that this condition now covers the other as well, so the caller may drop the other.
// Both must look the same, or the merge would change what the LED shows.
bool PhoneStateCondition::MergeWith(const PhoneStateCondition& other) {
  if (!merges_by_kind(kind) || !merges_by_kind(other.kind)) return false;
  if (colour != other.colour || mode != other.mode) return false;
  // The union is kept free of duplicates, {2} and {2, 5} giving {2, 5}, so a count of 10 proves
  // that all states are present.
  if (kind == Kind::CallInState && other.kind == Kind::CallInState) {
    for (int s : other.states)
      if (!states.contains(s)) states.push_back(s);
    // Every call state: the same as having a call.
    if (states.count() == kCallStates) kind = Kind::HasCall;
    return true;
  }
  // One side already holds for a call in any state, so the result does too; Test no longer reads
  // the state list.
  kind = Kind::HasCall;
  return true;
}

void PhoneStateConditions::Reload() {
  Load(0);
  Load(1);
}

void PhoneStateConditions::Load(int index) {
  if (index < 0 || index > 1) return;
  list<PhoneStateCondition>& conditions = lists_[index];
  conditions.clear();
  // Only index 1 has a setting behind it; list 0 is always left empty.
  const str text = index == 1 ? set_.get_value(sid::led_message_usage) : str();
  const int words = text.field_count(' ', true);
  for (int i = 0; i < words; ++i) {
    PhoneStateCondition c(text.field(i, ' ', false, true), set_, host_);
    if (c.kind != PhoneStateCondition::Kind::Invalid) conditions.push_back(c);
  }
  Merge(conditions);
}

void PhoneStateConditions::Merge(list<PhoneStateCondition>& conditions) {
  // Only neighbours are merged, because position is priority: two call conditions with a mute
  // condition between them stay apart. After a merge the same condition is tried against its new
  // neighbour, taken from erase since the old iterator is no longer usable.
  for (auto c = conditions.begin(); c.valid();) {
    auto next = c;
    ++next;
    while (next.valid() && c->MergeWith(*next)) next = conditions.erase(next);
    c = next;
  }
}

void PhoneStateConditions::Evaluate(int index, int ringing_key_flag, int& mode, int& colour) {
  // Set before the index check, so the caller gets defined values on every path.
  mode = 1;
  colour = 0;
  if (index < 0 || index > 1) return;
  for (const PhoneStateCondition& c : lists_[index]) {
    if (!c.Test(ringing_key_flag, host_)) continue;
    mode = c.mode;
    colour = c.colour;
    return;
  }
}

const list<PhoneStateCondition>& PhoneStateConditions::Conditions(int index) const {
  // Static, so the reference returned for an index out of range stays valid after the call.
  static const list<PhoneStateCondition> none{};
  return index >= 0 && index <= 1 ? lists_[index] : none;
}

#pragma once
// The presence and call-centre agent states with their name functions.

#include "core/str.h"

// The name functions every enumeration of this kind carries; `Names` gives
// the type name, the plain and qualified names and the last named value.
template <typename Names>
struct enum_names {
  static str Separator() { return str("::"); }
  static str TypeName() { return str(Names::kType); }
  static str Namespace() { return str(); }
  static str QualifiedTypeName() { return str(Names::kType); }
  static int End() { return Names::kLast + 1; }
  static str ToString(const int& value) { return named(value) ? str(Names::kPlain[value]) : str(); }
  static str ToQualifiedString(const int& value) {
    return named(value) ? str(Names::kQualified[value]) : str();
  }
  static int FromString(const str& text) { return lookup(text, Names::kPlain); }
  static int FromQualifiedString(const str& text) { return lookup(text, Names::kQualified); }
  static int Next(const int& value) {
    if (value >= 0 && value < Names::kLast) return value + 1;
    if (value == End()) return 0;
    return End();
  }
  static int Previous(const int& value) {
    if (value == 0) return End();
    if (value >= 1 && value <= Names::kLast) return value - 1;
    return Names::kLast;
  }
  static int First() { return Next(End()); }
  static int Last() { return Previous(End()); }
  static bool IsValid(int value) { return First() <= value && value <= Last(); }

 private:
  static bool named(int value) { return value >= 0 && value <= Names::kLast; }
  static int lookup(const str& text, const char* const* names) {
    if (text.empty()) return End();
    for (int i = 0; i <= Names::kLast; ++i)
      if (text == names[i]) return i;
    return End();
  }
};

struct presence_state_names {
  static constexpr const char* kType = "PresenceState";
  static constexpr int kLast = 14;
  static const char* const kPlain[15];
  static const char* const kQualified[15];
};

struct agent_state_names {
  static constexpr const char* kType = "AgentState";
  static constexpr int kLast = 5;
  static const char* const kPlain[6];
  static const char* const kQualified[6];
};

struct PresenceState : enum_names<presence_state_names> {
  enum Value {
    None, Unknown, Available, Inactive, Busy, UrgentInterruptionsOnly, InACall, InAMmeeting, Holding, Dnd,
    BeRightBack, Away, Offline, Group, MaxPresenceState
  };
};

struct AgentState : enum_names<agent_state_names> {
  enum Value { loggedOn, loggedOff, ready, notReady, workingAfterCall, maxAgendState };
};

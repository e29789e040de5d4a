#pragma once
// A function key's definition built from its XML text.

#include "core/str.h"

class CallControl;

class FkeyDefinition {
 public:
  bool Load(const str& text, int identity, int current_identity, bool event_list);
  // True when the definition came from an XML text (actions, conditions).
  bool IsXmlDefinition() const;
  // The definition's value text (the key action of a soft key).
  str GetValue() const;
  // The label an XML definition gives its soft key: the label variable,
  // else the definition's state text.
  str GetLabel() const;
  // The identity 1..12 the key acts for, 0 for the current one.
  int GetIdentity() const;
  // Runs the key's action for an event (0 press, 1 release).
  void RunAction(int event, CallControl* control, const str& identity_address);
};

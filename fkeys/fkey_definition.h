#pragma once
// A function key's definition: a plain text of a type word and a value
// word ("blf <sip:120>"), or an XML text. The record keeps the key's
// variable store (type, state, identity) and the subscription the key
// asks for.

#include "core/records.h"
#include "core/smap.h"
#include "core/str.h"
#include "fkeys/variable_store.h"

class CallControl;
class xml_tree;

class FkeyDefinition {
 public:
  // Loads the definition text for a key of `identity` (1..12, 0 for the
  // outgoing one) while `current_identity` is in use. Nothing is done for
  // the text already loaded with the same identities; false then.
  bool Load(const str& text, int identity, int current_identity, bool event_list);
  // True when the definition came from an XML text (actions, conditions).
  bool IsXmlDefinition() const;
  // The type word; empty for an XML definition or an empty text.
  str GetType() const;
  // The value word of a plain definition, quotes removed.
  str GetValue() const;
  // The text to store: the XML text, or type and value joined by a blank
  // (a value holding blanks in double quotes).
  str GetSettingText() const;
  // No XML definition and no type.
  bool IsIdle() const;
  str GetState() const { return store_.GetState(); }
  void SetState(const str& state) { store_.SetState(state); }
  // The label an XML definition gives its soft key: the label variable,
  // else the definition's state text.
  str GetLabel() const;
  // The identity 1..12 the key acts for, 0 for the current one.
  int GetIdentity() const;
  const VariableStore& Store() const { return store_; }
  // The subscription the key asks for; incomplete when none.
  const SubscriptionKey& GetSubscriptionKey() const { return subscription_; }
  void SetSubscriptionKey(const SubscriptionKey& key) { subscription_ = key; }
  // Applies the definition's notify rules to a NOTIFY body and the header
  // lines of its body part; true when the key's action is to run.
  bool ApplyNotify(const xml_tree& body, const smap<str, str>& headers);
  // Runs the key's action for an event (0 press, 1 release, 2 notify).
  void RunAction(int event, CallControl* control, const str& identity_address);

  // The monitored target of a plain value: the URI in angle brackets, else
  // the text before the first '|' or ';'.
  static str MonitoredTarget(const str& value);

 private:
  str text_;
  bool loaded_ = false;
  int loaded_identity_ = -1;
  int loaded_current_ = -1;
  bool xml_ = false;
  str value_;
  VariableStore store_;
  SubscriptionKey subscription_;
};

#pragma once
// FkeyDefinition: the loaded form of one function key's setting text.
//
// The text is plain, a type word followed by a value ("blf 120",
// "dest <sip:130@pbx>|*8"), or an XML definition whose top-level elements
// are "general" (type, identity, default_state), "initialization"
// (variables, identity, state), "subscription" (event package, target,
// contact, routes, and the notify rules when none stand at the top level),
// "NotifyParsingRules" and "action". The definition owns the key's
// variable store, its notify rules and its actions, and works out the
// subscription the key asks for.
//
// A definition made with the detached flag (the temporaries of key set-up,
// settings and web pages) has a store outside the registry: loading it
// changes no other key's assign actions.

#include "core/records.h"
#include "core/smap.h"
#include "core/str.h"
#include "fkeys/key_action.h"
#include "fkeys/notify_rules.h"
#include "fkeys/variable_store.h"
#include "xml/xml_tree.h"

class fkey_definition_host;
class fkey_host;

class FkeyDefinition {
 public:
  explicit FkeyDefinition(int detached = 0) : store_(detached) {}

  // Loads the setting text for a key of identity `key_identity` (0: none),
  // `fallback_identity` being the one used for outgoing calls;
  // `list_subscription` suppresses the dialog subscription of plain keys
  // (the identity subscribes to an event list). Nothing is done, and false
  // returned, for the text that GetSettingText last produced.
  bool Load(const str& text, int key_identity, int fallback_identity, bool list_subscription,
            fkey_definition_host& host);
  // Empties everything, the store included.
  void Reset();
  // The text to store: the rebuilt XML definition, or type and value joined
  // by a blank. Remembered, so that loading it again does nothing.
  str GetSettingText();
  // A nameless fragment of the definition's elements; an invalid tree for a
  // plain definition.
  xml_tree BuildXml() const;
  // Applies the notify rules to a NOTIFY body and the header fields of its
  // body part; 1 when the notification applies to the key (its actions for
  // notifications are then to run), else 0.
  int ApplyNotify(const xml_tree& body, const smap<str, str>& headers);
  // Runs the actions for the event in the key's state, the first dial
  // action only; 0 when none applies, else 1.
  int RunAction(KeyEvent event, fkey_host& host, const str& device);

  const SubscriptionKey& GetSubscriptionKey() const { return subscription_key_; }
  SubscriptionKey& GetSubscriptionKey() { return subscription_key_; }
  void SetSubscriptionKey(const SubscriptionKey& key) { subscription_key_ = key; }
  int GetIdentity() const { return store_.GetIdentity(); }
  const str& GetState() const { return store_.GetState(); }
  void SetState(const str& state) { store_.SetState(state); }
  const str& GetType() const { return store_.GetType(); }
  const str& GetValue() const { return value_; }
  bool IsXmlDefinition() const { return definition_.IsValid(); }
  bool IsIdle() const { return !IsXmlDefinition() && store_.GetType().empty(); }
  // The label a soft key shows: the variable "label", else the state.
  const str& GetLabel() const;
  const VariableStore& Store() const { return store_; }

 private:
  void LoadXml(int& identity, str& type, fkey_definition_host& host);
  void LoadInitialization(int& identity);
  void LoadSubscription(bool list_subscription);
  void MakeDialable(fkey_definition_host& host);
  void LoadInitialState();

  xml_tree definition_;
  str value_;
  NotifyParsingRules notify_rules_;
  KeyActionList actions_;
  SubscriptionKey subscription_key_;
  SubscriptionKey written_subscription_key_;
  str initial_state_;
  list<str> initialization_;
  str setting_text_;
  VariableStore store_;
};

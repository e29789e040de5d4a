#pragma once
// Key actions of an XML-defined function key: dial a number (optionally
// replacing an existing dialog), fetch an action URL, send DTMF on the
// connected call, or run an assignment. Each action runs on one event of
// the key (press, release, or a notification applied to it), optionally
// only in some of the key's states. Targets may hold $(...) references,
// expanded with the key's store when the action runs.
//
// XML form: <dial target="..." when="on press" states="idle,busy"
// replaces="..." request_uri="..."/>, <url target="..."/>,
// <ActionUrl>url</ActionUrl>, <dtmf target="..."/>, <assign> with a source
// and a destination element. Without "when" an action runs on
// notifications.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "fkeys/assign_action.h"

class VariableStore;
class fkey_host;
class xml_tree;

enum class KeyActionKind : int { Dial = 0, DialReplaces = 1, Url = 2, Assign = 3, Dtmf = 4, None = 5 };
enum class KeyEvent : int { OnPress = 0, OnRelease = 1, OnNotify = 2, Invalid = 3 };

class KeyAction {
 public:
  // Fills the action from its element; an element of another name gives an
  // invalid action.
  void Parse(const xml_tree& element);
  // The action as an element ("url", "assign", "dtmf" or "dial"); an
  // invalid tree for an invalid action.
  xml_tree ToXml() const;
  bool IsValid() const { return kind != KeyActionKind::None && when != KeyEvent::Invalid; }
  KeyActionKind GetKind() const { return kind; }
  // The event matches and the store's state is one of the action's states
  // (no states: every state).
  bool AppliesTo(const VariableStore& store, KeyEvent event) const;
  bool HasNoStates() const { return states.empty(); }
  // Performs the action for the device (an identity's address); true when
  // the call, the digits or the fetch were started, or the assignment ran.
  // A dial with Replaces whose header or request URI is not SIP syntax is
  // refused (logged, false).
  bool Run(fkey_host& host, const str& device, VariableStore& store);

 private:
  bool RunDialReplaces(fkey_host& host, const str& device, const str& number, const VariableStore& store) const;
  str Parameter(const str& name, const VariableStore& store) const;

  KeyActionKind kind = KeyActionKind::None;
  str target;
  smap<str, str> parameters;
  KeyEvent when = KeyEvent::Invalid;
  list<str> states;
  AssignAction assign;
};

class KeyActionList {
 public:
  // Reads the actions from a definition's top-level elements: an "action"
  // element's children replace the rest of the walk; invalid actions are
  // dropped.
  void Load(const list<xml_tree>& elements);
  void Clear() { actions.clear(); }
  bool empty() const { return actions.empty(); }
  // An "action" element holding every action; an invalid tree when empty.
  xml_tree ToXml() const;
  // The actions that apply to the store's state and the event, in order.
  list<KeyAction*> Select(const VariableStore& store, KeyEvent event);

 private:
  list<KeyAction> actions;
};

// Key actions: the XML form, selection by event and state, and running.

#include "fkeys/key_action.h"

#include "core/log.h"
#include "core/uri.h"
#include "fkeys/dial_checks.h"
#include "fkeys/fkey_host.h"
#include "fkeys/variable_store.h"
#include "xml/xml_tree.h"

namespace {

const str kReplaces("replaces");
const str kRequestUri("request_uri");

const char* const kWhenWords[] = {"on press", "on release", "on notify"};

KeyEvent event_of_word(const str& word) {
  for (int e = 0; e < 3; ++e)
    if (word == kWhenWords[e]) return static_cast<KeyEvent>(e);
  return KeyEvent::Invalid;
}

const char* element_name(KeyActionKind kind) {
  switch (kind) {
    case KeyActionKind::Url: return "url";
    case KeyActionKind::Assign: return "assign";
    case KeyActionKind::Dtmf: return "dtmf";
    default: return "dial";
  }
}

KeyActionKind kind_of_name(const str& name) {
  if (name == "dial") return KeyActionKind::Dial;
  if (name == "url" || name == "ActionUrl") return KeyActionKind::Url;
  if (name == "assign") return KeyActionKind::Assign;
  if (name == "dtmf") return KeyActionKind::Dtmf;
  return KeyActionKind::None;
}

}  // namespace

// --- one action ------------------------------------------------------------------

void KeyAction::Parse(const xml_tree& element) {
  kind = KeyActionKind::None;
  target.clear();
  parameters.clear();
  states.clear();
  assign.Clear();
  when = KeyEvent::OnNotify;
  const str name = element.GetName(false);
  kind = kind_of_name(name);
  if (kind == KeyActionKind::None) return;
  if (name == "ActionUrl") target = element.GetText();
  for (const name_value& a : element.GetAttributeList()) {
    const str value = xml_unquote_attribute(a.value);
    if (a.name == "target") {
      target = value;
    } else if (a.name == "when") {
      when = event_of_word(value);
    } else if (a.name == "state") {
      states.push_back(value);
    } else if (a.name == "states") {
      for (const str& s : value.tokenize(StrConst::kComma, StrConst::kWhiteSpace, true)) states.push_back(s);
    } else if (a.name == kReplaces) {
      parameters.insert(kReplaces, value);
      kind = KeyActionKind::DialReplaces;
    } else if (a.name == kRequestUri) {
      parameters.insert(kRequestUri, value);
    }
  }
  if (kind == KeyActionKind::Assign)
    for (const xml_tree& child : element.GetChildList()) assign.LoadElement(child);
  // The built-in presence screen gives way to the ACD agent-state chooser.
  if (kind == KeyActionKind::Url && target == "file:///xml/gui/presence.xml")
    target = str("file:///xml/gui/broadsoft_acd_state_chooser.xml");
}

xml_tree KeyAction::ToXml() const {
  if (!IsValid()) return xml_tree();
  xml_tree element(str(element_name(kind)), str());
  if (!target.empty()) element.SetAttribute(str("target"), target);
  const int w = static_cast<int>(when);
  element.SetAttribute(str("when"), str(kWhenWords[w < 2 ? w : 2]));
  if (!states.empty()) element.SetAttribute(str("states"), str::join(states, StrConst::kComma));
  for (auto it = parameters.begin(); it.valid(); ++it) element.SetAttribute(it->key, it->value);
  if (kind == KeyActionKind::Assign) element.AddChild(assign.ToXml());
  return element;
}

bool KeyAction::AppliesTo(const VariableStore& store, KeyEvent event) const {
  if (event != when) return false;
  if (states.empty()) return true;
  for (const str& s : states)
    if (s == store.GetState()) return true;
  return false;
}

str KeyAction::Parameter(const str& name, const VariableStore& store) const {
  const str* value = parameters.find(name);
  return value != nullptr ? store.Expand(*value) : str();
}

bool KeyAction::RunDialReplaces(fkey_host& host, const str& device, const str& number,
                                const VariableStore& store) const {
  // Both come from notification content: refuse what would not be a single
  // well-formed header line and request URI.
  const str replaces = Parameter(kReplaces, store);
  const str request_uri = Parameter(kRequestUri, store);
  if (!is_replaces_value(replaces) || (!request_uri.empty() && !is_request_uri(request_uri))) {
    log_printf(LOG_WARN, LOG_MOD_TOOLS, "KeyAction: refusing to dial %s: malformed Replaces or request URI\n",
               number.c_str());
    return false;
  }
  return host.make_call_with_options(device, number, request_uri, str("Replaces: ") + replaces) == 0;
}

bool KeyAction::Run(fkey_host& host, const str& device, VariableStore& store) {
  const str expanded = store.Expand(target);
  switch (kind) {
    case KeyActionKind::Dial: return host.make_call(device, expanded) == 0;
    case KeyActionKind::DialReplaces: return RunDialReplaces(host, device, expanded, store);
    case KeyActionKind::Url: {
      const WebUri uri(expanded, true, true);
      if (!uri.IsEmpty()) host.fetch_action_url(uri);
      return true;
    }
    case KeyActionKind::Assign: assign.Run(store); return true;
    case KeyActionKind::Dtmf: {
      int call_id = 0;
      if (!host.connected_call(call_id)) return false;
      return host.send_digits(expanded, list<int>(call_id)) == 0;
    }
    default: return false;
  }
}

// --- the list of a key --------------------------------------------------------------

void KeyActionList::Load(const list<xml_tree>& elements) {
  actions.clear();
  auto it = elements.begin();
  while (it.valid()) {
    if (it->GetName(false) == "action") {
      // The action element's children take the place of the rest; one
      // without children ends the walk.
      it = it->GetChildList().begin();
      continue;
    }
    KeyAction& action = *actions.emplace_back();
    action.Parse(*it);
    if (!action.IsValid()) actions.pop_back();
    ++it;
  }
}

xml_tree KeyActionList::ToXml() const {
  if (actions.empty()) return xml_tree();
  xml_tree element(str("action"), str());
  for (const KeyAction& action : actions) element.AddChild(action.ToXml());
  return element;
}

list<KeyAction*> KeyActionList::Select(const VariableStore& store, KeyEvent event) {
  list<KeyAction*> selected;
  for (KeyAction& action : actions)
    if (action.AppliesTo(store, event)) selected.push_back(&action);
  return selected;
}

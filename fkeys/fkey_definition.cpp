// Loading a function key's definition, its subscription and initial state,
// writing it back, and applying notifications and actions to it.

#include "fkeys/fkey_definition.h"

#include "core/log.h"
#include "fkeys/fkey_host.h"

namespace {

// Identities are numbered 1 to 12 and 0 stands for none; the host's indexes run one lower, 0 to
// 11.
constexpr int kIdentities = 12;

const str kLabel("label");

bool is_identity(int n) { return n >= 1 && n <= kIdentities; }

// Identity, target, contact and event package all set.
bool is_complete(const SubscriptionKey& k) {
  return k.identity != 0 && !k.target.empty() && !k.contact.empty() && !k.event.empty();
}

// One kept initialization line. The values are escaped, so that a value
// holding quotes or markup stays one attribute when the line is parsed.
str variable_line(const str& name, const str& value) {
  return str("<variable name='") + xml_escape(name) + "' value='" + xml_escape(value) + "'/>";
}

str identity_line(const str& value) { return str("<identity value='") + xml_escape(value) + "'/>"; }

// The named attribute of the element an expression selects; empty when
// nothing is selected.
str selected_attribute(const xml_tree& tree, const char* expression, const char* attribute) {
  // A result that is the searched tree itself counts as no match, as an invalid one does, hence
  // the address comparison. has_selected makes the same test, so that a caller can tell a missing
  // attribute from an empty one.
  const xml_tree& found = tree.Xpath(str(expression));
  return found.IsValid() && &found != &tree ? found.GetAttribute(str(attribute)) : str();
}

bool has_selected(const xml_tree& tree, const char* expression) {
  const xml_tree& found = tree.Xpath(str(expression));
  return found.IsValid() && &found != &tree;
}

}  // namespace

// --- loading ---------------------------------------------------------------------------

void FkeyDefinition::Reset() {
  definition_.Clear();
  value_.clear();
  notify_rules_.Clear();
  actions_.Clear();
  subscription_key_ = SubscriptionKey();
  written_subscription_key_ = SubscriptionKey();
  initial_state_.clear();
  initialization_.clear();
  store_.Clear();
  // With the remembered text gone, the next Load cannot take its early return, whatever text it
  // gets.
  setting_text_.clear();
}

bool FkeyDefinition::Load(const str& text, int key_identity, int fallback_identity, bool list_subscription,
                          fkey_definition_host& host) {
  // Only GetSettingText fills setting_text_, so loading one text twice without that call in
  // between loads it twice. An empty text is never skipped.
  if (!setting_text_.empty() && text.equals(setting_text_, true)) return false;
  Reset();
  if (!is_identity(key_identity)) key_identity = 0;
  int identity = key_identity;
  str type;
  // Leading blanks and line ends, as provisioning files put them in front of
  // a definition, do not make an XML text plain.
  if (text.trim().starts_with(StrConst::kLt, true)) definition_.SetInnerXml(text);
  // Validity of the tree decides the form from here on, through IsXmlDefinition. A text that
  // starts with "<" but gives no valid tree is read as type and value.
  if (definition_.IsValid()) {
    LoadXml(identity, type, host);
    // LoadXml starts again from 0, so the key's own identity returns only when the XML names no
    // usable one: identity="13" in "general" falls back to key_identity.
    if (!is_identity(identity)) identity = key_identity;
  } else {
    definition_.Clear();
    type = text.field(0, ' ', false, true, true);
    value_ = text.field(1, ' ', true, true, true);
  }
  // The store needs its type and identity before LoadSubscription, which reads both from it. The
  // fallback identity is provisional here and may be withdrawn below.
  store_.SetTypeAndIdentity(type, identity != 0 ? identity : fallback_identity);
  LoadSubscription(list_subscription);
  // A key without an identity of its own keeps the fallback one only for a
  // subscription that stands.
  if (identity == 0 && !is_complete(subscription_key_)) store_.SetTypeAndIdentity(type, 0);
  // Runs after the identity is settled, because the index given to the host is derived from the
  // store's identity.
  MakeDialable(host);
  LoadInitialState();
  return true;
}

void FkeyDefinition::LoadXml(int& identity, str& type, fkey_definition_host& host) {
  // Zero marks "not found yet": an identity from "initialization" wins, and "general" is asked
  // only while this is still 0.
  identity = 0;
  LoadInitialization(identity);
  const list<xml_tree>& top = definition_.GetChildList();
  auto subscription = definition_.FindChild(str("subscription"));
  // Rules at the top level take precedence over those inside "subscription". With neither, the
  // rules are still loaded, from an empty list.
  if (definition_.FindChild(str("NotifyParsingRules")).valid()) notify_rules_.Load(top, host);
  else if (subscription.valid()) notify_rules_.Load(subscription->GetChildList(), host);
  else notify_rules_.Load(list<xml_tree>(), host);
  actions_.Load(top);
  if (identity == 0 && has_selected(definition_, "/general[@identity]"))
    identity = selected_attribute(definition_, "/general[@identity]", "identity").to_int(0);
  if (has_selected(definition_, "/general[@type]")) type = selected_attribute(definition_, "/general[@type]", "type");
}

void FkeyDefinition::LoadInitialization(int& identity) {
  auto init = definition_.FindChild(str("initialization"));
  if (!init.valid()) return;
  auto child = init->FindChild(str("variable"));
  for (; child.valid(); ++child) {
    if (child->GetTagName() == "variable") {
      const str name = child->GetAttribute(str("name"));
      if (name.empty()) continue;
      const str value = child->GetAttribute(str("value"));
      // The store receives the expanded value while initialization_ keeps the raw one, so that
      // BuildXml writes placeholders back instead of what they stood for at load time.
      store_.SetVariable(name, store_.Expand(value));
      initialization_.push_back(variable_line(name, value));
    } else if (child->GetTagName() == "identity") {
      const str value = child->GetAttribute(str("value"));
      const int n = store_.Expand(value).to_int(0);
      // A number outside 1 to 12 leaves the earlier identity in place; among several valid ones
      // the last wins. The line is kept for writing in either case.
      if (is_identity(n)) identity = n;
      initialization_.push_back(identity_line(value));
    }
  }
}

void FkeyDefinition::LoadSubscription(bool list_subscription) {
  const int identity = store_.GetIdentity();
  SubscriptionKey& key = subscription_key_;
  if (IsXmlDefinition()) {
    auto element = definition_.FindChild(str("subscription"));
    if (element.valid()) {
      // Two forms are kept: the written key holds the texts as they stand in the XML, for
      // BuildXml, and subscription_key_ the expanded ones.
      SubscriptionKey& written = written_subscription_key_;
      written.identity = identity;
      written.event = element->GetAttribute(str("type"));
      written.contact = element->GetAttribute(str("for"));
      written.target = element->GetAttribute(str("to"));
      // Either address stands in for a missing other one. This happens before the copy, so both
      // forms get it.
      if (written.target.empty()) written.target = written.contact;
      else if (written.contact.empty()) written.contact = written.target;
      for (const xml_tree& child : element->GetChildList())
        if (child.GetTagName() == "route") written.routes.push_back(child.GetText());
      key = written;
      key.target = store_.Expand(written.target);
      key.contact = store_.Expand(written.contact);
      key.event = store_.Expand(written.event);
      key.routes.clear();
      for (const str& route : written.routes) key.routes.push_back(store_.Expand(route));
    }
  } else {
    const str& type = store_.GetType();
    const bool dialog = type == "dest" || type == "orbit" || type == "line" || type == "blf";
    // An event list replaces only the dialog subscriptions; a "presence" key subscribes by itself
    // even then.
    if ((dialog && !list_subscription) || type == "presence") {
      key.identity = identity;
      key.event = str(dialog ? "dialog" : "presence");
      // The part before the first "|" is the address: "dest <sip:130@pbx>|*8" gives
      // "<sip:130@pbx>" as both contact and target.
      key.contact = value_.field(0, '|').trim(StrConst::kWhiteSpace);
      key.target = key.contact;
    }
  }
  // No target means that no subscription is asked for, which is not an error and is not logged.
  if (key.target.empty()) return;
  if (is_identity(identity) && (key.event == "presence" || key.event == "dialog" || key.event == "dialog-list"))
    return;
  if (is_identity(identity))
    log_printf(LOG_ERROR, LOG_MOD_TOOLS, "Unable to setup subscription of unknown type '%s'\n", key.event.c_str());
  else
    log_printf(LOG_ERROR, LOG_MOD_TOOLS,
               "Refusing to setup subscription with indefinite associated local identity\n");
  key = SubscriptionKey();
}

void FkeyDefinition::MakeDialable(fkey_definition_host& host) {
  SubscriptionKey& key = subscription_key_;
  SubscriptionKey& written = written_subscription_key_;
  // Identity 1 becomes index 0 and identity 12 index 11.
  const int index = store_.GetIdentity() - 1;  // -1: the current identity
  static const str kBrackets("<>");
  if (!key.target.empty() && !key.target.contains(StrConst::kAt, true)) {
    const str trimmed = key.target.trim(kBrackets);
    const str uri = host.dial_uri(trimmed, index);
    // The written text follows only when it equals the number being converted. One with
    // placeholders differs from its expanded form and stays as written.
    if (written.target.equals(trimmed, true)) written.target = uri;
    key.target = uri;
  }
  // Only the target is put in angle brackets: "sip:130@pbx" becomes "<sip:130@pbx>". The test for
  // a leading "<" keeps a bracketed one from being wrapped twice.
  if (!key.target.empty() && key.target.find(StrConst::kAt, true, 1) >= 0 && !key.target.starts_with(StrConst::kLt))
    key.target = StrConst::kLt + key.target + StrConst::kGt;
  if (!key.contact.empty() && !key.contact.contains(StrConst::kAt, true)) {
    const str uri = host.dial_uri(key.contact.trim(kBrackets), index);
    if (written.contact.equals(key.contact, true)) written.contact = uri;
    key.contact = uri;
  }
}

void FkeyDefinition::LoadInitialState() {
  initial_state_.clear();
  if (!IsXmlDefinition()) return;
  // The first non-empty text of three places wins: the state in "initialization", the default
  // state in "general", then the default of the state rules under "subscription".
  initial_state_ = selected_attribute(definition_, "/initialization/state[@value]", "value");
  if (initial_state_.empty())
    initial_state_ = selected_attribute(definition_, "/general/default_state[@name]", "name");
  if (initial_state_.empty())
    initial_state_ = selected_attribute(
        definition_, "/subscription/NotifyParsingRules[@type='state']/default[@translates_to]", "translates_to");
  // The store gets the expanded state, initial_state_ stays raw for BuildXml. This also runs for
  // an empty text.
  store_.SetState(store_.Expand(initial_state_));
}

// --- writing -----------------------------------------------------------------------------

xml_tree FkeyDefinition::BuildXml() const {
  if (!IsXmlDefinition()) return xml_tree();
  xml_tree fragment{str(), str()};
  const list<str> general{str("general")};
  // Creates "general" on first use, so that a definition with neither type nor identity to write
  // gets no empty element.
  auto general_element = [&]() { return fragment.FindOrCreatePath(general, str(), true); };
  if (!store_.GetType().empty()) general_element()->SetAttribute(str("type"), store_.GetType());
  bool identity_line_kept = false;
  if (!initialization_.empty()) {
    auto init = fragment.FindOrCreatePath(list<str>{str("initialization")}, str(), true);
    for (const str& line : initialization_) {
      const xml_tree element(line, true);
      identity_line_kept = identity_line_kept || element.GetTagName() == "identity";
      init->AddChild(element);
    }
  }
  // A kept identity line already carries the identity, and LoadXml prefers it to the one in
  // "general", so it is not written twice.
  if (store_.GetIdentity() != 0 && !identity_line_kept)
    general_element()->SetAttribute(str("identity"), str(store_.GetIdentity(), 0));
  // The state is written under "initialization" whichever place it was read from, and joins the
  // variables already put there.
  if (!initial_state_.empty())
    fragment.FindOrCreatePath(list<str>{str("initialization"), str("state")}, str(), true)
        ->SetAttribute(str("value"), initial_state_);
  const SubscriptionKey& written = written_subscription_key_;
  if (is_complete(written)) {
    auto element = fragment.FindOrCreatePath(list<str>{str("subscription")}, str(), true);
    element->SetAttribute(str("type"), written.event);
    element->SetAttribute(str("to"), written.target);
    // "for" is left out when it equals "to"; LoadSubscription fills it in again from the target.
    if (written.contact != written.target) element->SetAttribute(str("for"), written.contact);
    for (const str& route : written.routes) element->AddChild(xml_tree(str("route"), route));
  }
  // The rules go to the top level even if they were read from inside "subscription"; LoadXml looks
  // there first.
  fragment.AddChild(notify_rules_.BuildXml());
  fragment.AddChild(actions_.ToXml());
  return fragment;
}

str FkeyDefinition::GetSettingText() {
  if (IsXmlDefinition()) {
    setting_text_ = BuildXml().ToString(false);
  } else {
    setting_text_ = store_.GetType();
    // Without a type the value stands alone, with no leading blank; without a value the type does.
    if (!value_.empty()) setting_text_ = setting_text_.empty() ? value_ : setting_text_ + " " + value_;
  }
  return setting_text_;
}

// --- running -------------------------------------------------------------------------------

int FkeyDefinition::ApplyNotify(const xml_tree& body, const smap<str, str>& headers) {
  // The store is given the addresses of the caller's objects, so they must be cleared before
  // returning; the result is held in a local for that reason.
  store_.SetNotification(&body, &headers);
  const int applied = notify_rules_.Apply(store_);
  store_.ClearNotification();
  return applied;
}

int FkeyDefinition::RunAction(KeyEvent event, fkey_host& host, const str& device) {
  // The selection is complete before the first action runs, so a state set by one action does not
  // change which others run for this event.
  const list<KeyAction*> selected = actions_.Select(store_, event);
  if (selected.empty()) return 0;
  bool dialled = false;
  for (KeyAction* action : selected) {
    if (action->GetKind() == KeyActionKind::Dial) {
      // Skips only further dial actions: of dial, assign, dial, the first two run.
      if (dialled) continue;
      dialled = true;
    }
    action->Run(host, device, store_);
  }
  // Tells that actions were selected, not that they succeeded.
  return 1;
}

const str& FkeyDefinition::GetLabel() const {
  // A label variable that exists wins even when its value is empty.
  return store_.HasVariable(kLabel) ? store_.GetVariable(kLabel) : store_.GetState();
}

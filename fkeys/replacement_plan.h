#pragma once
// The replacement plan: named function-key definition templates that a
// provisioning source installs.
//
// Key entries (by key id) are offered on the web interface as key types:
// a key of such a type gets the template as its definition, with the
// variables ui_argument (the value the user typed) and ui_label (the key's
// label) put first into its "initialization" element; a definition made so
// is recognised again when the key table is shown. Setting replacements
// (by setting name) turn a plain setting value into the template with the
// variables setting_value and setting_index put first.
//
// XML form:
//   <ReplacementPlan>
//     <key id="park" wui_translation_key="fkey_park">...template...</key>
//     <setting_replacement id="user_event_list_uri">...</setting_replacement>
//   </ReplacementPlan>
// Ids compare without regard to case; every walk is in ascending id order.
// Values put into templates are XML-escaped, so an argument or label
// cannot add markup of its own.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "xml/xml_tree.h"

class FkeyDefinition;
class fkey_definition_host;

class ReplacementPlan {
 public:
  struct KeyPlanStruct {
    xml_tree definition;      // nameless: the template's top-level elements
    str wui_translation_key;  // web-text key of the entry's label; may be empty
  };

  // Merges a ReplacementPlan element into the plan; the element's key and
  // setting_replacement children lose their children to the plan. An
  // element with an id and no child element removes that entry.
  void Parse(xml_tree& element);
  // The plan as a ReplacementPlan element: the key entries, then the
  // setting replacements, each in ascending id order.
  xml_tree ToXml() const;
  // (key id, translation key) of every key entry, in ascending id order.
  list<pair<str, str>> KeyIds() const;
  bool HasKey(const str& id) const { return keys_.contains(id); }
  // The definition text for a key of the type: the template with
  // ui_argument and ui_label first; empty for an unknown id.
  str InitializationXml(const str& id, const str& argument, const str& label) const;
  // True when the key's definition comes from a key entry: `id` is then
  // that entry's id. Argument and label are the key's ui_argument and
  // ui_label (empty when absent), also without a match.
  bool GetKeyTexts(const FkeyDefinition& key, fkey_definition_host& host, str& id, str& argument, str& label) const;
  // The definition text for a setting's plain value: the setting's
  // template with setting_value (and, for an index of 0 or more,
  // setting_index) first. An XML or blank value, or a setting without a
  // template, comes back unchanged. The template keeps the two variables
  // until the next application.
  str ApplyToKey(const str& name, const str& value, int index);

 private:
  smap<str, KeyPlanStruct> keys_;
  smap<str, xml_tree> setting_replacements_;
};

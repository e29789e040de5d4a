#pragma once
// Notification bodies from the fixture files, and a key's store with a
// notification in place.

#include "core/files.h"
#include "core/smap.h"
#include "fkeys/notify_rules.h"
#include "fkeys/variable_store.h"
#include "xml/xml_tree.h"

// The parsed body of tests/fkeys/fixtures/<name>.
inline xml_tree fixture_body(const char* name) {
  return xml_tree(file_read(str(PHONE_TEST_SOURCE_ROOT "/tests/fkeys/fixtures/") + name), true);
}

// The top-level elements of a definition text.
inline list<xml_tree> elements_of(const char* xml) {
  xml_tree t;
  t.SetInnerXml(str(xml));
  return t.GetChildList();
}

// Applies rules to a body and header map through the store, as the key
// definition does.
inline int apply_notification(const NotifyParsingRules& rules, VariableStore& store, const xml_tree& body,
                              const smap<str, str>& headers = smap<str, str>()) {
  store.SetNotification(&body, &headers);
  const int applied = rules.Apply(store);
  store.ClearNotification();
  return applied;
}

#pragma once
// A registry of named callbacks: functions with their parameter sets under
// three-part names. One component registers, another fills parameters and
// calls by name.

#include "core/records.h"
#include "core/smap.h"
#include "core/var_set.h"

class callback_map : public smap<ComposedId, CallbackHandler::CallbackObject> {
 public:
  using base = smap<ComposedId, CallbackHandler::CallbackObject>;
  using base::find;
  // Stores a copy of the object under the key (an existing entry takes the
  // new function and parameters), or with `remove` drops the key's entry.
  void insert(const ComposedId& key, const CallbackHandler::CallbackObject& object, bool remove = false);
  // The key's parameter set (found set), else one shared empty set that
  // callers must not write (found clear).
  var_set& find_vars(const ComposedId& key, bool& found);
  // Calls the key's function with its parameters; false when unregistered.
  bool call(const ComposedId& key);
};

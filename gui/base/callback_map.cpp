#include "gui/base/callback_map.h"

void callback_map::insert(const ComposedId& key, const CallbackHandler::CallbackObject& object, bool remove) {
  CallbackHandler::CallbackObject* existing = find(key);
  if (remove) {
    if (existing != nullptr) erase(key);
    return;
  }
  if (existing != nullptr) {
    if (existing == &object) return;
    existing->callback = object.callback;
    existing->params = object.params;
    return;
  }
  base::insert(key, object);
}

var_set& callback_map::find_vars(const ComposedId& key, bool& found) {
  static var_set* const empty = new var_set();
  CallbackHandler::CallbackObject* existing = find(key);
  found = existing != nullptr;
  if (!found) {
    *empty = var_set();
    return *empty;
  }
  return existing->params;
}

bool callback_map::call(const ComposedId& key) {
  CallbackHandler::CallbackObject* existing = find(key);
  if (existing == nullptr || !existing->callback) return false;
  existing->callback(existing->params);
  return true;
}

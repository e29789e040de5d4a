/*
 * Maps id texts to call ids in a registry that belongs to the caller, walking it from the front. A
 * new entry first takes its call ids away from the older ones; an older entry keeps its text, so
 * "7|9" may later stand for 7 alone.
 */
#include "csta/connection_ids.h"

str make_connection_id(connection_id_registry& registry, const list<unsigned int>& call_ids) {
  if (call_ids.empty()) return str();
  // Has to come before the new entry is appended, or it would strip that one too.
  remove_connection_numbers(registry, call_ids);
  str id;
  for (unsigned call_id : call_ids) {
    if (!id.empty()) id.append('|');
    id.append(str(static_cast<int>(call_id), 0));
  }
  registry.push_back(connection_id_entry{id, call_ids});
  return id;
}

str connection_id_for(connection_id_registry& registry, unsigned call_id, bool create) {
  for (const connection_id_entry& entry : registry)
    if (entry.call_ids.contains(call_id)) return entry.id;
  if (!create) return str();
  return make_connection_id(registry, list<unsigned int>{call_id});
}

list<str> connection_ids_for(connection_id_registry& registry, const list<unsigned int>& call_ids) {
  list<str> ids;
  for (unsigned call_id : call_ids) {
    str id = connection_id_for(registry, call_id, true);
    // Calls of one entry yield the same text: 7 and 9 under "7|9" give one id.
    if (!ids.contains(id)) ids.push_back(id);
  }
  return ids;
}

list<unsigned int> connection_numbers_of(const connection_id_registry& registry, const str& id) {
  for (const connection_id_entry& entry : registry)
    if (entry.id == id) return entry.call_ids;
  return list<unsigned int>();
}

void remove_connection_numbers(connection_id_registry& registry, const list<unsigned int>& call_ids) {
  for (auto it = registry.begin(); it.valid();) {
    for (unsigned call_id : call_ids) {
      auto found = it->call_ids.find(call_id);
      if (found.valid()) it->call_ids.erase(found);
    }
    // erase gives the entry that follows, so that branch moves on without a step of its own.
    if (it->call_ids.empty())
      it = registry.erase(it);
    else
      ++it;
  }
}

void forget_connection_number(connection_id_registry& registry, unsigned call_id) {
  remove_connection_numbers(registry, list<unsigned int>{call_id});
}

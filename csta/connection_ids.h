#pragma once
// CSTA connection ids: one id text ("7", "7|9") stands for one or more
// call ids. Each call id belongs to at most one entry; no entry is empty.

#include "core/list.h"
#include "core/str.h"

struct connection_id_entry {
  str id;
  list<unsigned int> call_ids;
};

using connection_id_registry = list<connection_id_entry>;

// Takes the call ids out of every entry, appends a new entry for them and
// returns its id; empty (and nothing changed) for an empty list.
str make_connection_id(connection_id_registry& registry, const list<unsigned int>& call_ids);
// The id of the first entry holding the call id; when none does, a new
// entry with create, else the empty text.
str connection_id_for(connection_id_registry& registry, unsigned call_id, bool create);
// connection_id_for with create for each call id, each id once.
list<str> connection_ids_for(connection_id_registry& registry, const list<unsigned int>& call_ids);
// The call ids of the entry with that id (case ignored); empty when none.
list<unsigned int> connection_numbers_of(const connection_id_registry& registry, const str& id);
// Removes the first occurrence of each call id from every entry and drops
// entries left empty.
void remove_connection_numbers(connection_id_registry& registry, const list<unsigned int>& call_ids);
void forget_connection_number(connection_id_registry& registry, unsigned call_id);

#pragma once
// var_set: the variable context of text templates and callbacks: six maps
// keyed by name (no case), in this order: texts, numbers, lists of text
// pairs, maps of texts, untyped pointers and flags. Copies are deep (the
// pointer map copies the pointers, not what they point at).

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

struct var_set {
  smap<str, str> texts;
  smap<str, int> numbers;
  smap<str, list<pair<str, str>>> lists;
  smap<str, smap<str, str>> maps;
  smap<str, void*> pointers;
  smap<str, bool> flags;

  var_set() = default;
  var_set(const var_set&) = default;
  // Each map emptied and refilled with a copy; nothing happens on
  // self-assignment.
  var_set& operator=(const var_set& o) {
    if (this == &o) return *this;
    texts = o.texts;
    numbers = o.numbers;
    lists = o.lists;
    maps = o.maps;
    pointers = o.pointers;
    flags = o.flags;
    return *this;
  }
  // Empties the maps, last map first.
  virtual ~var_set() {
    flags.clear();
    pointers.clear();
    maps.clear();
    lists.clear();
    numbers.clear();
    texts.clear();
  }

  bool empty() const {
    return texts.empty() && numbers.empty() && lists.empty() && maps.empty() &&
           pointers.empty() && flags.empty();
  }
};

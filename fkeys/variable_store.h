#pragma once
// The named variables and text arrays of a function key, and its state
// text.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class VariableStore {
 public:
  bool HasVariable(const str& name) const { return variables_.contains(name); }
  // The empty text when absent.
  str GetVariable(const str& name) const {
    const str* v = variables_.find(name);
    return v != nullptr ? *v : str();
  }
  void SetVariable(const str& name, const str& value) { variables_.insert(name, value); }
  bool HasArray(const str& name) const { return arrays_.contains(name); }
  // An empty list when absent.
  list<str> GetArray(const str& name) const {
    const list<str>* a = arrays_.find(name);
    return a != nullptr ? *a : list<str>();
  }
  void SetArray(const str& name, const list<str>& values) { arrays_.insert(name, values); }
  void SetState(const str& state) { state_ = state; }
  str GetState() const { return state_; }

 private:
  smap<str, str> variables_;
  smap<str, list<str>> arrays_;
  str state_;
};

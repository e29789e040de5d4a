#pragma once
// The named variables and text arrays of a function key, and its type,
// state and identity texts.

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
  void SetType(const str& type) { type_ = type; }
  str GetType() const { return type_; }
  // The identity number 1..12, 0 for the one used for outgoing calls.
  void SetIdentity(int identity) { identity_ = identity; }
  int GetIdentity() const { return identity_; }
  const smap<str, str>& Variables() const { return variables_; }
  const smap<str, list<str>>& Arrays() const { return arrays_; }
  void Clear() {
    variables_ = smap<str, str>();
    arrays_ = smap<str, list<str>>();
    state_.clear();
    type_.clear();
    identity_ = 0;
  }

 private:
  smap<str, str> variables_;
  smap<str, list<str>> arrays_;
  str state_;
  str type_;
  int identity_ = 0;
};

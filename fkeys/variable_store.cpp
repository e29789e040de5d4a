// The variable store, its class-wide registry and observer lists, and the
// expansion of $(...) references.

#include "fkeys/variable_store.h"

#include "core/text_util.h"

namespace {

// The class-wide lists, made together on first use (at the latest by the
// first store), so that they outlive every store and every registration,
// static ones included.
struct class_lists {
  list<VariableStore*> registry;
  list<VariableStoreObserver> state_observers;
  list<VariableStoreObserver> type_observers;
  list<VariableStoreObserver> removal_observers;
  const list<str> empty_list{};
  const str open_marker = StrConst::kDollar + StrConst::kLParen;
};

class_lists& lists() {
  static class_lists all;
  return all;
}

VariableStoreObserver& add_observer(list<VariableStoreObserver>& records, VariableStoreCallback callback) {
  VariableStoreObserver& record = *records.emplace_back();
  record.callback = callback;
  return record;
}

void remove_observer(list<VariableStoreObserver>& records, const VariableStoreObserver* record) {
  for (auto it = records.begin(); it.valid(); ++it) {
    if (&*it != record) continue;
    records.erase(it);
    return;
  }
}

// The pieces of an element reference: the text split at "[", each piece
// without its "]" at both ends, empty pieces dropped ("a[0][2]" gives a, 0
// and 2).
list<str> reference_pieces(const str& reference) { return reference.tokenize(str("["), str("]"), true); }

// The element of the array at an index text (signed decimal, no digit
// reads as 0), or null when the array lacks it.
const str* array_element(const list<str>& values, const str& index_text) {
  const int index = index_text.to_int(0);
  if (index < 0 || index >= values.count()) return nullptr;
  return values.at(index);
}

// The resolver of Expand: a variable by name, or with a trailing "]" an
// element of an array (exactly a name and an index). What does not resolve
// gives the reference's own text.
str resolve_reference(const str& reference, const var_set& context) {
  if (reference.empty()) return str();
  void* const* vars = context.pointers.find(str("vars"));
  void* const* arys = context.pointers.find(str("arys"));
  if (vars == nullptr || arys == nullptr) return reference;
  if (reference[reference.length() - 1] != ']') {
    const str* value = static_cast<const smap<str, str>*>(*vars)->find(reference);
    return value != nullptr ? *value : reference;
  }
  const list<str> pieces = reference_pieces(reference);
  if (pieces.count() != 2) return reference;
  const list<str>* values = static_cast<const smap<str, list<str>>*>(*arys)->find(pieces.front());
  const str* element = values != nullptr ? array_element(*values, pieces.back()) : nullptr;
  return element != nullptr ? *element : reference;
}

}  // namespace

VariableStore::VariableStore(int detached) : detached_(detached) {
  class_lists& all = lists();
  if (detached_ != 0) return;
  all.registry.push_back(this);
  registered_ = true;
}

VariableStore::VariableStore(const VariableStore& other) {
  lists();
  *this = other;
}

VariableStore& VariableStore::operator=(const VariableStore& other) {
  if (this == &other) return *this;
  detached_ = other.detached_;
  notify_body_ = other.notify_body_;
  notify_headers_ = other.notify_headers_;
  variables_ = other.variables_;
  arrays_ = other.arrays_;
  SetState(other.state_);
  SetType(other.type_);
  identity_ = other.identity_;
  return *this;
}

VariableStore::~VariableStore() {
  Clear();
  if (!registered_) return;
  list<VariableStore*>& stores = lists().registry;
  for (auto it = stores.begin(); it.valid(); ++it) {
    if (*it != this) continue;
    stores.erase(it);
    break;
  }
  registered_ = false;
  // Whoever cached this store drops it now: nothing may point at it later.
  for (VariableStoreObserver& record : lists().removal_observers) record.callback(this, &record);
}

void VariableStore::SetVariable(const str& name, const str& value) {
  if (value.empty()) variables_.erase(name);
  else variables_.insert(name, value);
}

const str& VariableStore::GetVariable(const str& name) const {
  if (const str* value = variables_.find(name)) return *value;
  if (name.empty() || name[name.length() - 1] != ']') return StrConst::kEmpty;
  const list<str> pieces = reference_pieces(name);
  if (pieces.empty()) return StrConst::kEmpty;
  const list<str>* values = arrays_.find(pieces.front());
  if (values == nullptr) return StrConst::kEmpty;
  const str* element = array_element(*values, pieces.back());
  return element != nullptr ? *element : StrConst::kEmpty;
}

void VariableStore::SetArray(const str& name, const list<str>& values) {
  arrays_.erase(name);
  if (!values.empty()) arrays_.insert(name, values);
}

const list<str>& VariableStore::GetArray(const str& name) const {
  const list<str>* values = arrays_.find(name);
  return values != nullptr ? *values : lists().empty_list;
}

void VariableStore::Clear() {
  ClearNotification();
  variables_.clear();
  arrays_.clear();
  SetState(StrConst::kEmpty);
  SetType(StrConst::kEmpty);
  identity_ = 0;
}

void VariableStore::Notify(list<VariableStoreObserver>& observers) {
  if (!registered_) return;
  for (VariableStoreObserver& record : observers) record.callback(this, &record);
}

void VariableStore::SetState(const str& state) {
  if (state == state_) return;
  state_ = state;
  Notify(lists().state_observers);
}

void VariableStore::SetType(const str& type) {
  if (type == type_) return;
  type_ = type;
  Notify(lists().type_observers);
}

void VariableStore::SetTypeAndIdentity(const str& type, int identity) {
  SetType(type);
  identity_ = identity;
}

str VariableStore::Expand(const str& text) const {
  var_set context;
  context.pointers.insert(str("vars"), const_cast<smap<str, str>*>(&variables_));
  context.pointers.insert(str("arys"), const_cast<smap<str, list<str>>*>(&arrays_));
  return apply_expansion(text, resolve_reference, lists().open_marker, StrConst::kRParen, context, false);
}

VariableStoreObserver& VariableStore::AddStateObserver(VariableStoreCallback callback) {
  return add_observer(lists().state_observers, callback);
}
VariableStoreObserver& VariableStore::AddTypeObserver(VariableStoreCallback callback) {
  return add_observer(lists().type_observers, callback);
}
VariableStoreObserver& VariableStore::AddRemovalObserver(VariableStoreCallback callback) {
  return add_observer(lists().removal_observers, callback);
}
void VariableStore::RemoveStateObserver(const VariableStoreObserver* record) {
  remove_observer(lists().state_observers, record);
}
void VariableStore::RemoveTypeObserver(const VariableStoreObserver* record) {
  remove_observer(lists().type_observers, record);
}
void VariableStore::RemoveRemovalObserver(const VariableStoreObserver* record) {
  remove_observer(lists().removal_observers, record);
}

list<VariableStore*> VariableStore::GetAll() { return lists().registry; }

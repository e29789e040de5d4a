#pragma once
// VariableStore: the run-time memory of one function key: named variables,
// named arrays (lists of texts addressed as name[index]), the key's state,
// type and identity number.
//
// Every store made without the detached flag joins a class-wide registry
// for its lifetime; assign actions search the registry for the stores of
// other keys. Registered stores report their state and type changes to the
// class-wide observer lists, and their destruction to the removal
// observers, so that whoever keeps a pointer to a store can drop it. A copy
// is never registered and reports nothing: only the stores in the registry
// are ever handed to observers.
//
// References inside texts: $(name) is the variable name, $(name[i]) the
// element i (from 0) of the array name. Names compare without regard to
// case. Single-threaded: observers run inside the setter that changed the
// store and must not remove records from the list being walked.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "core/var_set.h"

class VariableStore;
class xml_tree;
struct VariableStoreObserver;

// Called with the changed (or vanishing) store and the observer's record.
using VariableStoreCallback = void (*)(VariableStore* store, VariableStoreObserver* record);

// One registration; identified by its address. The registrant keeps its
// own data in `context`.
struct VariableStoreObserver {
  var_set context;
  VariableStoreCallback callback = nullptr;
};

class VariableStore {
 public:
  // detached non-zero: the store stays out of the registry and reports no
  // change to anyone.
  explicit VariableStore(int detached = 0);
  // Copies the contents and the detached flag; the copy is not registered.
  VariableStore(const VariableStore& other);
  // Copies the detached flag, the notification, variables, arrays, state,
  // type (through SetState and SetType) and identity; a registered target
  // stays registered and reports its changes.
  VariableStore& operator=(const VariableStore& other);
  // Clears the store (observers see state and type emptied), leaves the
  // registry and tells the removal observers.
  ~VariableStore();

  // --- variables and arrays ---------------------------------------------------
  // A non-empty value sets the variable; an empty value removes it.
  void SetVariable(const str& name, const str& value);
  bool HasVariable(const str& name) const { return variables_.contains(name); }
  // The variable, else (for a name ending in "]") the array element the
  // name refers to; the empty text when there is none.
  const str& GetVariable(const str& name) const;
  // Replaces the array; an empty list removes it.
  void SetArray(const str& name, const list<str>& values);
  void RemoveArray(const str& name) { arrays_.erase(name); }
  bool HasArray(const str& name) const { return arrays_.contains(name); }
  // The array, or a shared empty list.
  const list<str>& GetArray(const str& name) const;
  const smap<str, str>& Variables() const { return variables_; }
  const smap<str, list<str>>& Arrays() const { return arrays_; }
  // Drops the notification, the variables and arrays, empties state and
  // type (observers may run) and sets the identity to 0.
  void Clear();

  // --- state, type and identity -------------------------------------------------
  const str& GetState() const { return state_; }
  const str& GetType() const { return type_; }
  int GetIdentity() const { return identity_; }
  // A text equal to the current one (no case) changes nothing; otherwise
  // the text is stored and, for a registered store, the observers run.
  void SetState(const str& state);
  void SetType(const str& type);
  // The type first (its observers see the old identity), then the identity.
  void SetTypeAndIdentity(const str& type, int identity);

  // --- the notification being applied -------------------------------------------
  void SetNotification(const xml_tree* body, const smap<str, str>* headers) {
    notify_body_ = body;
    notify_headers_ = headers;
  }
  void ClearNotification() { SetNotification(nullptr, nullptr); }
  // Null outside a notification.
  const xml_tree* GetNotifyBody() const { return notify_body_; }
  const smap<str, str>* GetNotifyHeaders() const { return notify_headers_; }

  // Replaces every $(...) reference of the text, inner ones first, in up to
  // three passes. A variable that does not exist gives its bare name; an
  // element reference that does not resolve stays as written (without the
  // markers); an empty value removes the reference.
  str Expand(const str& text) const;

  // --- class-wide ------------------------------------------------------------------
  // Appends a record with an empty context; the reference stays valid until
  // the record is removed.
  static VariableStoreObserver& AddStateObserver(VariableStoreCallback callback);
  static VariableStoreObserver& AddTypeObserver(VariableStoreCallback callback);
  // Called while a registered store is destroyed, after it left the
  // registry; the store's members are still alive.
  static VariableStoreObserver& AddRemovalObserver(VariableStoreCallback callback);
  // Removes the record of that address; nothing when there is none.
  static void RemoveStateObserver(const VariableStoreObserver* record);
  static void RemoveTypeObserver(const VariableStoreObserver* record);
  static void RemoveRemovalObserver(const VariableStoreObserver* record);
  // A copy of the registry, in construction order.
  static list<VariableStore*> GetAll();

 private:
  void Notify(list<VariableStoreObserver>& observers);

  const xml_tree* notify_body_ = nullptr;
  const smap<str, str>* notify_headers_ = nullptr;
  smap<str, str> variables_;
  smap<str, list<str>> arrays_;
  str state_;
  int identity_ = 0;
  str type_;
  int detached_ = 0;
  // In the registry; only the constructor with detached 0 sets it.
  bool registered_ = false;
};

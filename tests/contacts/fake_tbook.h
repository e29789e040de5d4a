#pragma once
// An in-memory phone book with the master and member rules the exchange
// relies on: a contact with several numbers is a master whose members each
// hold one number; the modified mark is set by changes unless syncing.

#include <map>
#include <vector>

#include "contacts/tbook_records.h"

class fake_tbook : public tbook_records {
 public:
  struct entry {
    int id = 0;
    int master = -1;  // the master of a member
    bool is_master = false;
    bool mod = false;
    std::map<int, str> attrs;
  };
  std::vector<entry> entries;  // phone-book order
  bool syncing = false;
  int next_id = 0;
  int capacity = 200;

  // A single entry (not marked) with the number and attributes.
  int add(const str& number, std::map<int, str> attrs = {}, bool mod = false) {
    entry e;
    e.id = next_id++;
    e.attrs = attrs;
    e.attrs[2] = number;
    if (e.attrs[8].empty()) e.attrs[8] = "sip";
    e.mod = mod;
    entries.push_back(e);
    return e.id;
  }
  // A master holding members for the numbers.
  int add_contact(const std::vector<str>& numbers, std::map<int, str> attrs, bool mod = false) {
    int first = add(numbers[0], attrs, mod);
    for (size_t i = 1; i < numbers.size(); ++i) MakeMember(add(numbers[i]), first);
    int m = MasterOf(first);
    find(m)->mod = mod;
    return m;
  }
  entry* find(int id) {
    for (entry& e : entries)
      if (e.id == id) return &e;
    return nullptr;
  }
  entry* by_number(const str& number) {
    for (entry& e : entries)
      if (!e.is_master && e.attrs[2] == number) return &e;
    return nullptr;
  }
  // The contact (single or master) of the number.
  entry* contact_of(const str& number) {
    entry* e = by_number(number);
    return e != nullptr && e->master >= 0 ? find(e->master) : e;
  }
  int contact_count() const {
    int n = 0;
    for (const entry& e : entries) n += e.master < 0 ? 1 : 0;
    return n;
  }

  list<int> Contacts() override {
    list<int> ids;
    for (const entry& e : entries)
      if (e.master < 0) ids.push_back(e.id);
    return ids;
  }
  list<int> Members(int id) override {
    list<int> ids;
    const int m = MasterOf(id);
    entry* master = find(m);
    if (master == nullptr || !master->is_master) return ids;
    for (const entry& e : entries)
      if (e.master == m) ids.push_back(e.id);
    return ids;
  }
  bool IsMember(int id) override {
    entry* e = find(id);
    return e != nullptr && e->master >= 0;
  }
  int MasterOf(int id) override {
    entry* e = find(id);
    if (e == nullptr) return -1;
    return e->master >= 0 ? e->master : id;
  }
  str Get(int id, int attribute) override {
    entry* e = find(id);
    if (e == nullptr) return str();
    if (attribute == 21) return e->mod ? str("true") : str("false");
    auto it = e->attrs.find(attribute);
    return it != e->attrs.end() ? it->second : str();
  }
  void Set(int id, int attribute, const str& value) override {
    entry* e = find(id);
    if (e == nullptr) return;
    if (attribute == 21) {
      e->mod = value == "true";
      return;
    }
    if (!syncing) find(MasterOf(id))->mod = true;
    if (attribute == 4 && e->master >= 0) {
      for (entry& s : entries)
        if (s.master == e->master) s.attrs[4] = value;
      return;
    }
    e->attrs[attribute] = value;
  }
  void StoreEntryId(int id, const str& entry_id) override {
    if (entry* e = find(id)) e->attrs[22] = entry_id;
  }
  int FindOrMake(const str& number) override {
    if (entry* e = by_number(number)) return e->id;
    if (static_cast<int>(entries.size()) >= capacity) return -1;
    return add(number, {}, !syncing);
  }
  void MakeMember(int member, int contact) override {
    entry* c = find(contact);
    if (c == nullptr || find(member) == nullptr) return;
    int m = c->master >= 0 ? c->master : contact;
    if (!c->is_master && c->master < 0) {
      if (member == contact) return;
      entry master;
      master.id = next_id++;
      master.is_master = true;
      master.attrs = c->attrs;
      master.attrs.erase(8);
      master.mod = !syncing;
      for (int a : {1, 6, 7, 9, 14, 15, 16, 17, 22}) c->attrs.erase(a);
      c->master = master.id;
      m = master.id;
      entries.push_back(master);
    }
    if (!syncing) find(m)->mod = true;
    find(member)->master = m;
  }
  void Remove(int id) override {
    entry* e = find(id);
    if (e == nullptr) return;
    const int master = e->master;
    std::vector<entry> kept;
    for (const entry& x : entries)
      if (x.id != id && x.master != id) kept.push_back(x);
    entries = kept;
    if (master >= 0 && Members(master).empty()) Remove(master);
  }
  str Text(int id, int kind) override {
    const str name = Get(id, 1);
    if (kind == 1 || !name.empty()) return name;
    list<int> members = Members(id);
    return Get(members.empty() ? id : members.front(), 2);
  }
  str NormalizeUri(const str& uri) override { return uri.starts_with(str("sip:")) ? uri.substr(4) : uri; }
  void SetSyncing(bool on) override { syncing = on; }
};

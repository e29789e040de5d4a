// The phone book as the XCAP exchange sees it: entries by id and attribute,
// through the phone book's own lookups and setters.

#include "gui/phonebook/phonebook.h"

namespace {

class phone_book_view final : public tbook_records {
 public:
  explicit phone_book_view(gui_phonebook& book) : book_(book) {}

  list<int> Contacts() override {
    list<int> ids;
    for (const tbook_entry& e : book_.tbook_entries)
      if (book_.tbook_entry_kind(e) != 3) ids.push_back(e.id);
    return ids;
  }
  list<int> Members(int id) override {
    list<int> ids;
    auto master = book_.get_master_of_member(entry(id));
    if (!master.valid() || book_.tbook_entry_kind(*master) != 2) return ids;
    list<tbook_entry> members;
    book_.tbook_collect_members(*master, members);
    for (const tbook_entry& m : members) ids.push_back(m.id);
    return ids;
  }
  bool IsMember(int id) override {
    auto e = entry(id);
    return e.valid() && book_.tbook_entry_kind(*e) == 3;
  }
  int MasterOf(int id) override {
    auto e = entry(id);
    if (!e.valid()) return -1;
    auto master = book_.get_master_of_member(e);
    return master.valid() ? master->id : -1;
  }
  str Get(int id, int attribute) override {
    auto e = entry(id);
    return e.valid() ? book_.tbook_get_attribute(*e, attribute, false) : str();
  }
  void Set(int id, int attribute, const str& value) override {
    auto e = entry(id);
    if (e.valid()) book_.tbook_change_number(e, value, attribute);
  }
  void StoreEntryId(int id, const str& entry_id) override {
    auto e = entry(id);
    if (e.valid()) e->entry_id = entry_id;
  }
  int FindOrMake(const str& number) override {
    list<tbook_entry>::iterator e;
    book_.tbook_find_or_make_record(number, e);
    return e.valid() ? e->id : -1;
  }
  void MakeMember(int member, int contact) override { book_.make_member(entry(member), entry(contact)); }
  void Remove(int id) override {
    auto e = entry(id);
    book_.tbook_remove_entry(e);
  }
  str Text(int id, int kind) override {
    auto e = entry(id);
    return e.valid() ? book_.tbook_get_text(*e, kind, true) : str();
  }
  str NormalizeUri(const str& uri) override { return gui_text::normalize_uri(uri); }
  void SetSyncing(bool syncing) override { book_.tbook_syncing = syncing; }

 private:
  list<tbook_entry>::iterator entry(int id) { return book_.tbook_find_by_id(id); }
  gui_phonebook& book_;
};

}  // namespace

tbook_records& gui_phonebook::xcap_records() {
  if (!xcap_records_) xcap_records_ = std::make_unique<phone_book_view>(*this);
  return *xcap_records_;
}

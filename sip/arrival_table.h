#pragma once
// A table of records in arrival order, found by id and by a text key
// through hash buckets, so that neither look-up grows with the number of
// records kept. Records keep their address until erased. T has `int id`
// and `str index_key` (the key the table filed it under).

#include "core/list.h"
#include "core/str.h"

// A hash for keys that compare without regard to case: texts equal but
// for the case of letters hash alike.
unsigned nocase_hash(const str& text);

template <typename T>
class arrival_table {
 public:
  arrival_table() = default;
  arrival_table(const arrival_table&) = delete;
  arrival_table& operator=(const arrival_table&) = delete;

  T* find(int id) {
    for (auto& it : by_id_[id_bucket(id)])
      if (it->id == id) return &*it;
    return nullptr;
  }
  // A fresh record at the end, filed under its id; `file` adds the key.
  T& add(int id) {
    auto it = entries_.emplace_back();
    it->id = id;
    by_id_[id_bucket(id)].push_back(it);
    return *it;
  }
  // Files the record under `key` in place of the key it had.
  void file(T& record, const str& key) {
    unfile(record);
    record.index_key = key;
    by_key_[key_bucket(key)].push_back(&record);
  }
  void erase(int id) {
    list<typename list<T>::iterator>& ids = by_id_[id_bucket(id)];
    for (auto pos = ids.begin(); pos.valid(); ++pos) {
      typename list<T>::iterator entry = *pos;
      if (entry->id != id) continue;
      unfile(*entry);
      ids.erase(pos);
      entries_.erase(entry);
      return;
    }
  }
  void clear() {
    for (auto& b : by_id_) b.clear();
    for (auto& b : by_key_) b.clear();
    entries_.clear();
  }
  int count() const { return entries_.count(); }
  bool empty() const { return entries_.empty(); }
  T& front() { return entries_.front(); }
  // The records that may be filed under the key (compare index_key),
  // oldest first.
  const list<T*>& candidates(const str& key) const { return by_key_[key_bucket(key)]; }

  typename list<T>::iterator begin() { return entries_.begin(); }
  typename list<T>::iterator end() { return entries_.end(); }
  typename list<T>::const_iterator begin() const { return entries_.begin(); }
  typename list<T>::const_iterator end() const { return entries_.end(); }

 private:
  static constexpr int kBuckets = 4096;
  static unsigned key_bucket(const str& key) { return nocase_hash(key) % kBuckets; }
  static unsigned id_bucket(int id) { return static_cast<unsigned>(id) % kBuckets; }
  void unfile(T& record) {
    list<T*>& keys = by_key_[key_bucket(record.index_key)];
    for (auto k = keys.begin(); k.valid(); ++k)
      if (*k == &record) {
        keys.erase(k);
        return;
      }
  }
  list<T> entries_;  // oldest first
  list<typename list<T>::iterator> by_id_[kBuckets];
  list<T*> by_key_[kBuckets];
};

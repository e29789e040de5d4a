#pragma once
// A table of records in arrival order, found by id and by text keys through
// hash chains whose bucket count follows the number of records, so that no
// look-up grows with it and a drained table gives its buckets back. Records
// keep their address until erased. T has `int id`; a record may be filed
// under one text key per key kind (Keys of them), compared without regard
// to case.

#include <cstddef>

#include "core/heap.h"
#include "core/str.h"

// A hash for keys that compare without regard to case: texts equal but
// for the case of letters hash alike.
unsigned nocase_hash(const str& text);

// A key with its hash, made once for several look-ups and filings of one
// key. It refers to the text, which must outlive it.
struct hashed_key {
  explicit hashed_key(const str& key) : text(key), hash(nocase_hash(key)) {}
  const str& text;
  unsigned hash;
};

template <typename T, int Keys = 1>
class arrival_table {
  struct entry;
  // A record's place in one key chain. A chain runs oldest first; its
  // head's prev is its tail.
  struct link {
    entry* next = nullptr;
    entry* prev = nullptr;
  };
  // Bucket array 0 is the ids', k + 1 that of key kind k.
  static constexpr int kChains = Keys + 1;
  struct entry : T {
    link order;  // arrival order: oldest first
    // The id chains are singly linked: with as many buckets as records a
    // chain holds about one, so unlinking walks next to nothing.
    entry* id_next = nullptr;
    link links[Keys];
    str keys[Keys];  // empty: not filed under that kind
    // In the zone while a zone_scope lives, as list nodes are.
    static void* operator new(std::size_t bytes) { return zone_alloc(bytes); }
    static void operator delete(void* p) noexcept { zone_free(p); }
  };
  template <typename E, typename V>
  class walk {
   public:
    explicit walk(E* at) : at_(at) {}
    V& operator*() const { return *at_; }
    V* operator->() const { return at_; }
    walk& operator++() {
      at_ = at_->order.next;
      return *this;
    }
    bool operator!=(const walk& o) const { return at_ != o.at_; }
    bool operator==(const walk& o) const { return at_ == o.at_; }

   private:
    E* at_;
  };

 public:
  // The records filed under one key, oldest first. Adding or erasing
  // records while walking them is not allowed.
  class filed_range {
   public:
    class iterator {
     public:
      iterator(entry* at, int kind, const str* key) : at_(at), kind_(kind), key_(key) { skip(); }
      T* operator*() const { return at_; }
      iterator& operator++() {
        at_ = at_->links[kind_].next;
        skip();
        return *this;
      }
      bool operator!=(const iterator& o) const { return at_ != o.at_; }

     private:
      void skip() {
        while (at_ != nullptr && !(at_->keys[kind_] == *key_)) at_ = at_->links[kind_].next;
      }
      entry* at_;
      int kind_;
      const str* key_;
    };
    filed_range(entry* head, int kind, str key) : head_(head), kind_(kind), key_(std::move(key)) {}
    iterator begin() const { return iterator(head_, kind_, &key_); }
    iterator end() const { return iterator(nullptr, kind_, &key_); }
    bool empty() const { return !(begin() != end()); }

   private:
    entry* head_;
    int kind_;
    str key_;
  };

  arrival_table() = default;
  ~arrival_table() {
    clear();
    for (entry** b : buckets_) delete[] b;
  }
  arrival_table(const arrival_table&) = delete;
  arrival_table& operator=(const arrival_table&) = delete;

  T* find(int id) { return find_entry(id); }
  // A fresh record at the end, filed under its id; `file` adds a key.
  T& add(int id) {
    entry& e = *new entry();
    e.id = id;
    e.order.prev = tail_;
    if (tail_ != nullptr) tail_->order.next = &e;
    else head_ = &e;
    tail_ = &e;
    ++count_;
    if (count_ > bucket_count_) rehash(bucket_count_ == 0 ? kMinBuckets : bucket_count_ * 2);
    else link_id(e);
    return e;
  }
  // Files the record under `key` for key kind `kind`, in place of the key it
  // had there. An empty key leaves it unfiled.
  void file(T& record, const str& key, int kind = 0) {
    if (key.empty()) unfile(static_cast<entry&>(record), kind);
    else file(record, hashed_key(key), kind);
  }
  void file(T& record, const hashed_key& key, int kind = 0) {
    entry& e = static_cast<entry&>(record);
    unfile(e, kind);
    if (key.text.empty()) return;
    e.keys[kind] = key.text;
    link_in(e, kind, bucket_of(key.hash));
  }
  void erase(int id) {
    entry* e = find_entry(id);
    if (e == nullptr) return;
    for (int k = 0; k < Keys; ++k) unfile(*e, k);
    unlink_id(*e);
    (e->order.prev != nullptr ? e->order.prev->order.next : head_) = e->order.next;
    (e->order.next != nullptr ? e->order.next->order.prev : tail_) = e->order.prev;
    --count_;
    delete e;
    if (bucket_count_ > kMinBuckets && count_ < bucket_count_ / 4) rehash(bucket_count_ / 2);
  }
  void clear() {
    while (head_ != nullptr) {
      entry* next = head_->order.next;
      delete head_;
      head_ = next;
    }
    tail_ = nullptr;
    count_ = 0;
    rehash(0);
  }
  int count() const { return count_; }
  bool empty() const { return count_ == 0; }
  T& front() { return *head_; }
  // The records filed under `key` for key kind `kind`, oldest first.
  filed_range filed_under(const str& key, int kind = 0) const {
    if (bucket_count_ == 0 || key.empty()) return filed_range(nullptr, kind, key);
    return filed_under(hashed_key(key), kind);
  }
  filed_range filed_under(const hashed_key& key, int kind = 0) const {
    entry* head = bucket_count_ == 0 || key.text.empty() ? nullptr : buckets_[kind + 1][bucket_of(key.hash)];
    return filed_range(head, kind, key.text);
  }
  int bucket_count() const { return bucket_count_; }

  // The records in arrival order.
  walk<entry, T> begin() { return walk<entry, T>(head_); }
  walk<entry, T> end() { return walk<entry, T>(nullptr); }
  walk<const entry, const T> begin() const { return walk<const entry, const T>(head_); }
  walk<const entry, const T> end() const { return walk<const entry, const T>(nullptr); }

 private:
  static constexpr int kMinBuckets = 64;
  unsigned bucket_of(unsigned hash) const { return hash & (bucket_count_ - 1); }
  unsigned key_bucket(const str& key) const { return bucket_of(nocase_hash(key)); }
  unsigned id_bucket(int id) const { return static_cast<unsigned>(id) & (bucket_count_ - 1); }

  entry* find_entry(int id) {
    if (bucket_count_ == 0) return nullptr;
    for (entry* e = buckets_[0][id_bucket(id)]; e != nullptr; e = e->id_next)
      if (e->id == id) return e;
    return nullptr;
  }
  void link_id(entry& e) {
    entry*& head = buckets_[0][id_bucket(e.id)];
    e.id_next = head;
    head = &e;
  }
  void unlink_id(entry& e) {
    entry** at = &buckets_[0][id_bucket(e.id)];
    while (*at != &e) at = &(*at)->id_next;
    *at = e.id_next;
    e.id_next = nullptr;
  }
  // Appends the record to the chain of key kind `kind` in `bucket`.
  void link_in(entry& e, int kind, unsigned bucket) {
    entry*& head = buckets_[kind + 1][bucket];
    link& l = e.links[kind];
    l.next = nullptr;
    if (head == nullptr) {
      l.prev = &e;
      head = &e;
      return;
    }
    entry* tail = head->links[kind].prev;
    l.prev = tail;
    tail->links[kind].next = &e;
    head->links[kind].prev = &e;
  }
  void link_out(entry& e, int kind, unsigned bucket) {
    entry*& head = buckets_[kind + 1][bucket];
    link& l = e.links[kind];
    if (&e == head) {
      head = l.next;
      if (head != nullptr) head->links[kind].prev = l.prev;
    } else {
      l.prev->links[kind].next = l.next;
      if (l.next != nullptr) l.next->links[kind].prev = l.prev;
      else head->links[kind].prev = l.prev;
    }
    l = link();
  }
  void unfile(entry& e, int kind) {
    if (e.keys[kind].empty()) return;
    link_out(e, kind, key_bucket(e.keys[kind]));
    e.keys[kind] = str();
  }
  // New bucket arrays of `count` buckets (0: none), the records chained
  // again in arrival order so that every chain stays oldest first.
  void rehash(int count) {
    for (entry**& b : buckets_) {
      delete[] b;
      b = count == 0 ? nullptr : new entry*[static_cast<std::size_t>(count)]();
    }
    bucket_count_ = count;
    if (count == 0) return;
    for (entry* e = head_; e != nullptr; e = e->order.next) {
      link_id(*e);
      for (int k = 0; k < Keys; ++k)
        if (!e->keys[k].empty()) link_in(*e, k, key_bucket(e->keys[k]));
    }
  }

  entry* head_ = nullptr;  // the oldest
  entry* tail_ = nullptr;
  int count_ = 0;
  entry** buckets_[kChains] = {};
  int bucket_count_ = 0;  // a power of two, or 0
};

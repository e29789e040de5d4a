#pragma once
// list<T>: the program's doubly linked list: head, tail and count; each node
// holds a copy of its element. end() is the null iterator, so a position
// can be tested with valid(). Nothing here throws.

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "core/heap.h"

template <typename T>
class list {
 public:
  struct node {
    node* next = nullptr;
    node* prev = nullptr;
    T value;
    template <typename... A>
    explicit node(A&&... a) : value(std::forward<A>(a)...) {}
    // From the zone while a zone_scope lives (core/heap.h).
    static void* operator new(std::size_t bytes) { return zone_alloc(bytes); }
    static void operator delete(void* p) noexcept { zone_free(p); }
  };

  template <typename N, typename V>
  class basic_iterator {
   public:
    basic_iterator() = default;
    explicit basic_iterator(N* n) : n_(n) {}
    template <typename N2, typename V2>
    basic_iterator(const basic_iterator<N2, V2>& o) : n_(o.get_node()) {}

    bool valid() const { return n_ != nullptr; }
    explicit operator bool() const { return n_ != nullptr; }
    V& operator*() const { return n_->value; }
    V* operator->() const { return &n_->value; }
    basic_iterator& operator++() { if (n_) n_ = n_->next; return *this; }
    basic_iterator operator++(int) { basic_iterator t = *this; ++*this; return t; }
    basic_iterator& operator--() { if (n_) n_ = n_->prev; return *this; }
    basic_iterator operator--(int) { basic_iterator t = *this; --*this; return t; }
    template <typename N2, typename V2>
    bool operator==(const basic_iterator<N2, V2>& o) const { return n_ == o.get_node(); }
    template <typename N2, typename V2>
    bool operator!=(const basic_iterator<N2, V2>& o) const { return n_ != o.get_node(); }
    N* get_node() const { return n_; }
    void reset() { n_ = nullptr; }

   private:
    N* n_ = nullptr;
  };

  using iterator = basic_iterator<node, T>;
  using const_iterator = basic_iterator<node, const T>;

  list() = default;
  // One value.
  explicit list(const T& value) { push_back(value); }
  // A count and that many values; with a single value, count copies of it.
  template <typename... V>
  explicit list(int count, const V&... values) {
    if constexpr (sizeof...(V) == 1) {
      for (int i = 0; i < count; ++i) (push_back(static_cast<T>(values)), ...);
    } else {
      (void)count;
      (push_back(static_cast<T>(values)), ...);
    }
  }
  list(std::initializer_list<T> values) {
    for (const T& v : values) push_back(v);
  }
  list(const list& o) { append_all(o); }
  list(list&& o) noexcept : head_(o.head_), tail_(o.tail_), count_(o.count_) {
    o.head_ = o.tail_ = nullptr;
    o.count_ = 0;
  }
  list& operator=(const list& o) {
    if (this == &o) return *this;
    clear();
    append_all(o);
    return *this;
  }
  list& operator=(list&& o) noexcept {
    if (this == &o) return *this;
    clear();
    head_ = o.head_;
    tail_ = o.tail_;
    count_ = o.count_;
    o.head_ = o.tail_ = nullptr;
    o.count_ = 0;
    return *this;
  }
  virtual ~list() { clear(); }

  int count() const { return count_; }
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }

  iterator begin() { return iterator(head_); }
  iterator end() { return iterator(); }
  const_iterator begin() const { return const_iterator(head_); }
  const_iterator end() const { return const_iterator(); }
  iterator rbegin() { return iterator(tail_); }
  const_iterator rbegin() const { return const_iterator(tail_); }

  // Front and back of a non-empty list (callers test empty() first).
  T& front() { return head_->value; }
  const T& front() const { return head_->value; }
  T& back() { return tail_->value; }
  const T& back() const { return tail_->value; }

  // The n-th element, or null out of range.
  T* at(int n) {
    if (n < 0) return nullptr;
    node* p = head_;
    for (int i = 0; p != nullptr && i < n; ++i) p = p->next;
    return p != nullptr ? &p->value : nullptr;
  }
  const T* at(int n) const { return const_cast<list*>(this)->at(n); }

  iterator push_back(const T& v) { return link_before(nullptr, new node(v)); }
  iterator push_back(T&& v) { return link_before(nullptr, new node(std::move(v))); }
  iterator push_front(const T& v) { return link_before(head_, new node(v)); }
  template <typename... A>
  iterator emplace_back(A&&... a) { return link_before(nullptr, new node(std::forward<A>(a)...)); }

  // A copy before `pos`; at the tail for the null position.
  iterator insert(iterator pos, const T& v) { return link_before(pos.get_node(), new node(v)); }

  // Unlinks and destroys the node at `pos`, sets `pos` to null and returns
  // the iterator to the next node; on an empty list `pos` comes back as is.
  iterator erase(iterator& pos) {
    if (count_ == 0 || !pos.valid()) return pos;
    node* n = pos.get_node();
    node* next = n->next;
    unlink(n);
    delete n;
    pos.reset();
    return iterator(next);
  }
  iterator erase(iterator&& pos) {
    iterator p = pos;
    return erase(p);
  }

  void pop_front() {
    if (head_ == nullptr) return;
    node* n = head_;
    unlink(n);
    delete n;
  }
  // Removes the last element; returns the new count (0 on an empty list).
  int pop_back() {
    if (tail_ == nullptr) return 0;
    node* n = tail_;
    unlink(n);
    delete n;
    return count_;
  }

  // Moves every node of `other` before `pos` (at the tail for the null
  // position); `other` is left empty.
  void splice(iterator pos, list& other) {
    if (&other == this || other.head_ == nullptr) return;
    node* before = pos.get_node();
    node* first = other.head_;
    node* lastn = other.tail_;
    int moved = other.count_;
    other.head_ = other.tail_ = nullptr;
    other.count_ = 0;
    node* after = before ? before->prev : tail_;
    first->prev = after;
    lastn->next = before;
    if (after) after->next = first; else head_ = first;
    if (before) before->prev = lastn; else tail_ = lastn;
    count_ += moved;
  }

  void clear() {
    node* p = head_;
    while (p != nullptr) {
      node* next = p->next;
      delete p;
      p = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
  }

  // True when some element equals v (T's operator==; for str, no case).
  bool contains(const T& v) const { return find(v).valid(); }
  const_iterator find(const T& v) const {
    for (node* p = head_; p != nullptr; p = p->next)
      if (p->value == v) return const_iterator(p);
    return const_iterator();
  }
  iterator find(const T& v) {
    for (node* p = head_; p != nullptr; p = p->next)
      if (p->value == v) return iterator(p);
    return iterator();
  }
  iterator find_last(const T& v) {
    for (node* p = tail_; p != nullptr; p = p->prev)
      if (p->value == v) return iterator(p);
    return iterator();
  }

  bool operator==(const list& o) const {
    if (count_ != o.count_) return false;
    for (node *a = head_, *b = o.head_; a != nullptr; a = a->next, b = b->next)
      if (!(a->value == b->value)) return false;
    return true;
  }
  bool operator!=(const list& o) const { return !(*this == o); }

 private:
  void append_all(const list& o) {
    for (node* p = o.head_; p != nullptr; p = p->next) push_back(p->value);
  }
  iterator link_before(node* before, node* n) {
    n->next = before;
    n->prev = before ? before->prev : tail_;
    if (n->prev) n->prev->next = n; else head_ = n;
    if (before) before->prev = n; else tail_ = n;
    ++count_;
    return iterator(n);
  }
  void unlink(node* n) {
    if (n->prev) n->prev->next = n->next; else head_ = n->next;
    if (n->next) n->next->prev = n->prev; else tail_ = n->prev;
    n->next = n->prev = nullptr;
    --count_;
  }

  node* head_ = nullptr;
  node* tail_ = nullptr;
  int count_ = 0;
};

#pragma once
// Ordered containers on one unbalanced binary search tree: smap<K,V>,
// sset<K> and smultimap<K,V>. Nodes derive from map_element and are
// destroyed through their virtual destructor.
//
// Lookup descends from the root: an equal key is found, else the walk goes
// left when the key sorts before the node's key, else right. str keys use
// str::operator== and str::less_nocase, so "Name" and "name" are one key.
// Inserting an equal key replaces the node (smap, sset); smultimap keeps
// both. Copying inserts a node before its children, so a copy has the
// source's shape.

#include <utility>
#include <vector>

#include "core/str.h"

template <typename K>
struct smap_key_order {
  static bool less(const K& a, const K& b) { return a < b; }
  static bool equal(const K& a, const K& b) { return a == b; }
};

template <>
struct smap_key_order<str> {
  static bool less(const str& a, const str& b) { return str::less_nocase(a, b); }
  static bool equal(const str& a, const str& b) { return a == b; }
};

// Base of every tree node.
struct map_element {
  map_element* left = nullptr;
  map_element* right = nullptr;
  map_element* parent = nullptr;

  map_element() = default;
  map_element(const map_element&) = delete;
  map_element& operator=(const map_element&) = delete;
  virtual ~map_element() = default;

  // Removes this node from the tree rooted at *root. A node with two
  // children is replaced by the rightmost node of its left subtree.
  void unlink(map_element** root);
  // Empty hook.
  virtual void check() {}

  // In-order neighbours (null at the ends).
  map_element* next() const;
  map_element* prev() const;
  static map_element* leftmost(map_element* n);
  static map_element* rightmost(map_element* n);
};

inline map_element* map_element::leftmost(map_element* n) {
  while (n != nullptr && n->left != nullptr) n = n->left;
  return n;
}

inline map_element* map_element::rightmost(map_element* n) {
  while (n != nullptr && n->right != nullptr) n = n->right;
  return n;
}

inline map_element* map_element::next() const {
  if (right != nullptr) return leftmost(right);
  const map_element* n = this;
  map_element* p = parent;
  while (p != nullptr && p->right == n) {
    n = p;
    p = p->parent;
  }
  return p;
}

inline map_element* map_element::prev() const {
  if (left != nullptr) return rightmost(left);
  const map_element* n = this;
  map_element* p = parent;
  while (p != nullptr && p->left == n) {
    n = p;
    p = p->parent;
  }
  return p;
}

inline void map_element::unlink(map_element** root) {
  auto replace_in_parent = [root](map_element* old_node, map_element* new_node) {
    map_element* p = old_node->parent;
    if (p == nullptr) *root = new_node;
    else if (p->left == old_node) p->left = new_node;
    else p->right = new_node;
    if (new_node != nullptr) new_node->parent = p;
  };
  if (left != nullptr && right != nullptr) {
    map_element* r = rightmost(left);
    if (r != left) {
      // Detach r (it has no right child) and put its left child in its place.
      replace_in_parent(r, r->left);
      r->left = left;
      left->parent = r;
    }
    r->right = right;
    right->parent = r;
    replace_in_parent(this, r);
  } else {
    replace_in_parent(this, left != nullptr ? left : right);
  }
  left = right = parent = nullptr;
}

template <typename K, typename V>
struct smap_element : map_element {
  K key;
  V value;
  smap_element(const K& k, const V& v) : key(k), value(v) {}
  template <typename... A>
  smap_element(const K& k, A&&... a) : key(k), value(std::forward<A>(a)...) {}
  ~smap_element() override = default;
};

template <typename K>
struct sset_element : map_element {
  K key;
  explicit sset_element(const K& k) : key(k) {}
  ~sset_element() override = default;
};

// The tree shared by the three containers. Node must derive from
// map_element and have a member `key`.
template <typename K, typename Node, bool Multi>
class stree {
 public:
  using order = smap_key_order<K>;

  class iterator {
   public:
    iterator() = default;
    explicit iterator(Node* n) : n_(n) {}
    bool valid() const { return n_ != nullptr; }
    Node& operator*() const { return *n_; }
    Node* operator->() const { return n_; }
    iterator& operator++() { n_ = static_cast<Node*>(n_->next()); return *this; }
    iterator operator++(int) { iterator t = *this; ++*this; return t; }
    iterator& operator--() { n_ = static_cast<Node*>(n_->prev()); return *this; }
    bool operator==(const iterator& o) const { return n_ == o.n_; }
    bool operator!=(const iterator& o) const { return n_ != o.n_; }
    Node* get_node() const { return n_; }

   private:
    Node* n_ = nullptr;
  };

  stree() = default;
  stree(const stree& o) { copy_subtree(static_cast<Node*>(o.root_)); }
  stree(stree&& o) noexcept : root_(o.root_), count_(o.count_) {
    o.root_ = nullptr;
    o.count_ = 0;
  }
  stree& operator=(const stree& o) {
    if (this == &o) return *this;
    clear();
    copy_subtree(static_cast<Node*>(o.root_));
    return *this;
  }
  stree& operator=(stree&& o) noexcept {
    if (this == &o) return *this;
    clear();
    root_ = o.root_;
    count_ = o.count_;
    o.root_ = nullptr;
    o.count_ = 0;
    return *this;
  }
  virtual ~stree() { clear(); }

  int count() const { return count_; }
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }

  iterator begin() const { return iterator(static_cast<Node*>(map_element::leftmost(root_))); }
  iterator end() const { return iterator(); }
  iterator last() const { return iterator(static_cast<Node*>(map_element::rightmost(root_))); }
  Node* root() const { return static_cast<Node*>(root_); }

  // The node of an equal key, or null.
  Node* find_element(const K& key) const {
    map_element* n = root_;
    while (n != nullptr) {
      Node* e = static_cast<Node*>(n);
      if (order::equal(key, e->key)) return e;
      n = order::less(key, e->key) ? n->left : n->right;
    }
    return nullptr;
  }
  bool contains(const K& key) const { return find_element(key) != nullptr; }

  // Links a new node; with an equal key (not Multi) the old node is
  // replaced in place and destroyed.
  Node* insert_node(Node* fresh) {
    map_element** link = &root_;
    map_element* parent = nullptr;
    while (*link != nullptr) {
      Node* e = static_cast<Node*>(*link);
      if (!Multi && order::equal(fresh->key, e->key)) {
        fresh->left = e->left;
        fresh->right = e->right;
        fresh->parent = e->parent;
        if (fresh->left) fresh->left->parent = fresh;
        if (fresh->right) fresh->right->parent = fresh;
        *link = fresh;
        e->left = e->right = e->parent = nullptr;
        delete e;
        return fresh;
      }
      parent = *link;
      link = order::less(fresh->key, e->key) ? &(*link)->left : &(*link)->right;
    }
    fresh->parent = parent;
    *link = fresh;
    ++count_;
    return fresh;
  }

  // Removes and destroys one node of the tree.
  void erase_node(Node* n) {
    if (n == nullptr) return;
    n->unlink(&root_);
    delete n;
    --count_;
  }
  // Removes the first node of an equal key; false when absent.
  bool erase(const K& key) {
    Node* n = find_element(key);
    if (n == nullptr) return false;
    erase_node(n);
    return true;
  }
  // Erases at an iterator, returning the next position.
  iterator erase(iterator pos) {
    if (!pos.valid()) return pos;
    Node* next = static_cast<Node*>(pos->next());
    erase_node(pos.get_node());
    return iterator(next);
  }

  // Post-order deletion of a subtree: both child subtrees first, then the
  // node is unlinked, destroyed and counted off. Iterative, so a tree that
  // grew into a long chain (sorted inserts) cannot exhaust the stack.
  void erase_subtree(Node* n) {
    if (n == nullptr) return;
    map_element* cur = n;
    for (;;) {
      while (cur->left != nullptr || cur->right != nullptr)
        cur = cur->left != nullptr ? cur->left : cur->right;
      map_element* up = cur->parent;
      bool done = cur == n;
      cur->unlink(&root_);
      delete static_cast<Node*>(cur);
      --count_;
      if (done) return;
      cur = up;
    }
  }
  void clear() { erase_subtree(static_cast<Node*>(root_)); root_ = nullptr; count_ = 0; }

 protected:
  // Copies the subtree of n into this (empty) tree node by node, each node
  // before its children, so the copy has the source's shape.
  void copy_subtree(const Node* n) {
    if (n == nullptr) return;
    std::vector<std::pair<const map_element*, map_element**>> todo;
    std::vector<map_element*> parents;
    todo.push_back({n, &root_});
    parents.push_back(nullptr);
    while (!todo.empty()) {
      auto [src, link] = todo.back();
      map_element* parent = parents.back();
      todo.pop_back();
      parents.pop_back();
      Node* copy = new Node(*static_cast<const Node*>(src), 0);
      copy->parent = parent;
      *link = copy;
      ++count_;
      if (src->right != nullptr) {
        todo.push_back({src->right, &copy->right});
        parents.push_back(copy);
      }
      if (src->left != nullptr) {
        todo.push_back({src->left, &copy->left});
        parents.push_back(copy);
      }
    }
  }

  map_element* root_ = nullptr;
  int count_ = 0;
};

template <typename K, typename V>
struct smap_node : smap_element<K, V> {
  using smap_element<K, V>::smap_element;
  smap_node(const smap_node& o, int) : smap_element<K, V>(o.key, o.value) {}
};

template <typename K>
struct sset_node : sset_element<K> {
  using sset_element<K>::sset_element;
  sset_node(const sset_node& o, int) : sset_element<K>(o.key) {}
};

// Ordered map; an equal key replaces the element.
template <typename K, typename V>
class smap : public stree<K, smap_node<K, V>, false> {
  using base = stree<K, smap_node<K, V>, false>;

 public:
  using element = smap_node<K, V>;
  using base::base;

  // The value of an equal key, or null.
  V* find(const K& key) {
    element* e = this->find_element(key);
    return e ? &e->value : nullptr;
  }
  const V* find(const K& key) const {
    element* e = this->find_element(key);
    return e ? &e->value : nullptr;
  }
  // Inserts or replaces; returns the stored value.
  V& insert(const K& key, const V& value) { return this->insert_node(new element(key, value))->value; }
  // The value of key, inserted default-constructed when absent.
  V& operator[](const K& key) {
    element* e = this->find_element(key);
    return e ? e->value : this->insert_node(new element(key, V()))->value;
  }
};

// Ordered set; an equal key replaces the element.
template <typename K>
class sset : public stree<K, sset_node<K>, false> {
  using base = stree<K, sset_node<K>, false>;

 public:
  using element = sset_node<K>;
  using base::base;
  void insert(const K& key) { this->insert_node(new element(key)); }
};

// Ordered multimap; equal keys are all kept, in insertion order.
template <typename K, typename V>
class smultimap : public stree<K, smap_node<K, V>, true> {
  using base = stree<K, smap_node<K, V>, true>;

 public:
  using element = smap_node<K, V>;
  using base::base;
  V& insert(const K& key, const V& value) { return this->insert_node(new element(key, value))->value; }
  V* find(const K& key) {
    element* e = this->find_element(key);
    return e ? &e->value : nullptr;
  }
};

// Two values held one after the other.
template <typename A, typename B>
struct pair {
  A first{};
  B second{};
  pair() = default;
  pair(const A& a, const B& b) : first(a), second(b) {}
  bool operator==(const pair& o) const { return first == o.first && second == o.second; }
};

// Name then value; the element type of attribute and parameter lists.
struct name_value {
  str name;
  str value;
  name_value() = default;
  name_value(const str& n, const str& v) : name(n), value(v) {}
  bool operator==(const name_value& o) const { return name == o.name && value == o.value; }
};

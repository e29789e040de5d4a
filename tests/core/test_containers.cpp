// list, smap, sset, smultimap and var_set.

#include <gtest/gtest.h>

#include <vector>

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "core/var_set.h"

namespace {

template <typename T>
std::vector<T> items(const list<T>& l) {
  std::vector<T> v;
  for (auto it = l.begin(); it.valid(); ++it) v.push_back(*it);
  return v;
}

template <typename T>
std::vector<T> items_backwards(const list<T>& l) {
  std::vector<T> v;
  for (auto it = l.rbegin(); it.valid(); --it) v.push_back(*it);
  return v;
}

// Pre-order keys of a tree: shows its shape.
template <typename M>
std::vector<int> shape(const M& m) {
  std::vector<int> out;
  std::vector<const map_element*> todo;
  if (m.root()) todo.push_back(m.root());
  while (!todo.empty()) {
    auto* e = static_cast<const typename M::element*>(todo.back());
    todo.pop_back();
    out.push_back(e->key);
    if (e->right) todo.push_back(e->right);
    if (e->left) todo.push_back(e->left);
  }
  return out;
}

// Counts live instances, to see that nodes are destroyed.
struct tracked {
  static int live;
  int v = 0;
  tracked(int x = 0) : v(x) { ++live; }
  tracked(const tracked& o) : v(o.v) { ++live; }
  tracked& operator=(const tracked& o) { v = o.v; return *this; }
  ~tracked() { --live; }
  bool operator==(const tracked& o) const { return v == o.v; }
};
int tracked::live = 0;

TEST(List, EraseReturnsNextAndNullsPosition) {
  list<int> l{1, 2, 3};
  auto pos = l.begin();
  ++pos;
  auto next = l.erase(pos);
  EXPECT_FALSE(pos.valid());
  ASSERT_TRUE(next.valid());
  EXPECT_EQ(*next, 3);
  EXPECT_EQ(items(l), (std::vector<int>{1, 3}));
  EXPECT_EQ(items_backwards(l), (std::vector<int>{3, 1}));

  // Erasing the tail gives the end; the head then the rest.
  auto tail = l.rbegin();
  EXPECT_FALSE(l.erase(tail).valid());
  auto head = l.begin();
  EXPECT_FALSE(l.erase(head).valid());
  EXPECT_TRUE(l.empty());
  EXPECT_FALSE(l.begin().valid());

  // On an empty list the position comes back as it was.
  list<int> other{7};
  auto foreign = other.begin();
  EXPECT_EQ(l.erase(foreign), foreign);
  EXPECT_EQ(other.count(), 1);
}

TEST(List, EraseWhileIterating) {
  list<int> l{1, 2, 3, 4, 5, 6};
  for (auto it = l.begin(); it.valid();) {
    if (*it % 2 == 0) it = l.erase(it);
    else ++it;
  }
  EXPECT_EQ(items(l), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(l.count(), 3);
}

TEST(List, InsertAndPushPositions) {
  list<str> l;
  l.push_back("b");
  l.push_front("a");
  auto c = l.insert(list<str>::iterator(), "d");  // null position: at the tail
  EXPECT_EQ(*c, str("d"));
  l.insert(c, "c");
  EXPECT_EQ(str::join(l, ","), str("a,b,c,d"));
  EXPECT_EQ(*l.at(2), str("c"));
  EXPECT_EQ(l.at(4), nullptr);
  EXPECT_EQ(l.at(-1), nullptr);
  EXPECT_EQ(l.front(), str("a"));
  EXPECT_EQ(l.back(), str("d"));
  EXPECT_EQ(l.pop_back(), 3);
  l.pop_front();
  EXPECT_EQ(str::join(l, ","), str("b,c"));
  EXPECT_TRUE(l.contains(str("B")));  // str equality ignores case
  list<str> empty;
  EXPECT_EQ(empty.pop_back(), 0);
  empty.pop_front();
  EXPECT_TRUE(empty.empty());
}

TEST(List, Splice) {
  struct Case {
    std::vector<int> target, other;
    int before;  // index in target, -1 for the null position
    std::vector<int> expect;
  };
  const Case cases[] = {
      {{1, 2}, {8, 9}, -1, {1, 2, 8, 9}},
      {{1, 2}, {8, 9}, 0, {8, 9, 1, 2}},
      {{1, 2}, {8, 9}, 1, {1, 8, 9, 2}},
      {{}, {8, 9}, -1, {8, 9}},
      {{1, 2}, {}, 0, {1, 2}},
      {{1}, {8}, 0, {8, 1}},
  };
  for (const Case& c : cases) {
    list<int> t, o;
    for (int v : c.target) t.push_back(v);
    for (int v : c.other) o.push_back(v);
    list<int>::iterator pos;
    if (c.before >= 0) {
      pos = t.begin();
      for (int i = 0; i < c.before; ++i) ++pos;
    }
    t.splice(pos, o);
    EXPECT_EQ(items(t), c.expect) << "before " << c.before;
    std::vector<int> back(c.expect.rbegin(), c.expect.rend());
    EXPECT_EQ(items_backwards(t), back);
    EXPECT_EQ(t.count(), static_cast<int>(c.expect.size()));
    EXPECT_TRUE(o.empty());
    EXPECT_FALSE(o.begin().valid());
  }
}

TEST(List, CopiesAreIndependentAndElementsDestroyed) {
  tracked::live = 0;
  {
    list<tracked> a;
    a.push_back(1);
    a.push_back(2);
    list<tracked> b(a);
    list<tracked> c;
    c.push_back(9);
    c = a;
    const list<tracked>& same_list = c;
    c = same_list;  // self-assignment keeps the list
    b.front().v = 5;
    EXPECT_EQ(a.front().v, 1);
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c.back().v, 2);
    EXPECT_EQ(tracked::live, 6);
    auto it = c.begin();
    c.erase(it);
    EXPECT_EQ(tracked::live, 5);
    a.clear();
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(tracked::live, 3);
  }
  EXPECT_EQ(tracked::live, 0);
}

TEST(List, CountAndValuesConstructor) {
  list<unsigned> l(3, 4u, 5u, 6u);
  EXPECT_EQ(items(l), (std::vector<unsigned>{4, 5, 6}));
  EXPECT_EQ(items(list<int>(3, 7)), (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(items(list<int>(1, 7)), (std::vector<int>{7}));
  EXPECT_EQ(items(list<int>(0, 7)), (std::vector<int>{}));
  EXPECT_EQ(items(list<int>(9)), (std::vector<int>{9}));
  EXPECT_EQ(str::join(list<str>(str("only")), ","), str("only"));
  list<unsigned> copy(l);
  EXPECT_TRUE(copy.contains(5u));
  EXPECT_FALSE(copy.contains(7u));
}

TEST(Smap, StrKeysIgnoreCaseAndWalkInOrder) {
  smap<str, str> m;
  m.insert("beta", "1");
  m.insert("Alpha", "2");
  m.insert("100", "3");
  m.insert("43", "4");
  m.insert("ALPHA", "5");  // replaces "Alpha"
  EXPECT_EQ(m.count(), 4);
  ASSERT_NE(m.find("alpha"), nullptr);
  EXPECT_EQ(*m.find("alpha"), str("5"));
  EXPECT_EQ(m.find("gamma"), nullptr);
  std::vector<std::string> keys;
  for (auto it = m.begin(); it.valid(); ++it) keys.emplace_back(it->key.c_str());
  EXPECT_EQ(keys, (std::vector<std::string>{"100", "43", "ALPHA", "beta"}));
  // Walking backwards from the last node.
  std::vector<std::string> back;
  for (auto it = m.last(); it.valid(); --it) back.emplace_back(it->key.c_str());
  EXPECT_EQ(back, (std::vector<std::string>{"beta", "ALPHA", "43", "100"}));
}

TEST(Smap, InsertReplacesNodeInPlace) {
  tracked::live = 0;
  {
    smap<int, tracked> m;
    for (int k : {50, 30, 70, 20, 40}) m.insert(k, tracked(k));
    EXPECT_EQ(tracked::live, 5);
    m.insert(30, tracked(300));
    EXPECT_EQ(tracked::live, 5);  // the old node was destroyed
    EXPECT_EQ(m.count(), 5);
    EXPECT_EQ(m.find(30)->v, 300);
    EXPECT_EQ(shape(m), (std::vector<int>{50, 30, 20, 40, 70}));
  }
  EXPECT_EQ(tracked::live, 0);
}

TEST(Smap, EraseKeepsOrderAndUsesLeftSubtreeMaximum) {
  struct Case {
    int erase;
    std::vector<int> shape_after;
  };
  // The tree: 50 (30 (20, 40 (35, -)), 70 (60, -)).
  const Case cases[] = {
      {50, {40, 30, 20, 35, 70, 60}},  // two children: rightmost of the left subtree
      {30, {50, 20, 40, 35, 70, 60}},  // its left child is the maximum itself
      {70, {50, 30, 20, 40, 35, 60}},  // one child
      {35, {50, 30, 20, 40, 70, 60}},  // leaf
      {99, {50, 30, 20, 40, 35, 70, 60}},
  };
  for (const Case& c : cases) {
    smap<int, int> m;
    for (int k : {50, 30, 70, 20, 40, 60, 35}) m.insert(k, k * 10);
    bool present = m.find(c.erase) != nullptr;
    EXPECT_EQ(m.erase(c.erase), present);
    EXPECT_EQ(shape(m), c.shape_after) << "erase " << c.erase;
    EXPECT_EQ(m.count(), static_cast<int>(c.shape_after.size()));
    int prev = -1;
    int n = 0;
    for (auto it = m.begin(); it.valid(); ++it, ++n) {
      EXPECT_LT(prev, it->key);
      EXPECT_EQ(it->value, it->key * 10);
      prev = it->key;
    }
    EXPECT_EQ(n, m.count());
  }
}

TEST(Smap, EraseAtIteratorReturnsNext) {
  smap<int, int> m;
  for (int k : {5, 3, 8, 1, 4}) m.insert(k, k);
  auto it = m.begin();
  while (it.valid()) it = (it->key % 2 == 1) ? m.erase(it) : ++it;
  std::vector<int> keys;
  for (auto i = m.begin(); i.valid(); ++i) keys.push_back(i->key);
  EXPECT_EQ(keys, (std::vector<int>{4, 8}));
}

TEST(Smap, EraseSubtreeIsPostOrderAndCounts) {
  static std::vector<int> destroyed;
  struct noisy {
    int k = 0;
    noisy() = default;
    explicit noisy(int x) : k(x) {}
    noisy(const noisy&) = default;
    ~noisy() { if (k) destroyed.push_back(k); }
  };
  smap<int, noisy> m;
  for (int k : {50, 30, 70, 20, 40, 60}) m.insert(k, noisy(k));
  destroyed.clear();
  m.erase_subtree(static_cast<smap<int, noisy>::element*>(m.root()->left));
  EXPECT_EQ(destroyed, (std::vector<int>{20, 40, 30}));
  EXPECT_EQ(m.count(), 3);
  EXPECT_EQ(m.root()->left, nullptr);
  destroyed.clear();
  m.clear();
  EXPECT_EQ(destroyed, (std::vector<int>{60, 70, 50}));
  EXPECT_EQ(m.count(), 0);
  EXPECT_EQ(m.root(), nullptr);
}

TEST(Smap, CopyKeepsShapeAndIsDeep) {
  smap<int, str> m;
  for (int k : {50, 30, 70, 20, 40, 60, 80, 35}) m.insert(k, str(k, 0));
  smap<int, str> copy(m);
  EXPECT_EQ(shape(copy), shape(m));
  EXPECT_EQ(copy.count(), m.count());
  copy.insert(30, "changed");
  EXPECT_EQ(*m.find(30), str("30"));
  smap<int, str> assigned;
  assigned.insert(1, "x");
  assigned = m;
  const smap<int, str>& same_map = assigned;
  assigned = same_map;  // self-assignment keeps the map
  EXPECT_EQ(shape(assigned), shape(m));
  EXPECT_EQ(assigned.find(1), nullptr);
  EXPECT_EQ(*assigned.find(35), str("35"));
}

TEST(Smap, LongChainFromSortedInserts) {
  // Sorted keys make the unbalanced tree a chain; copy and clear must cope.
  smap<int, int> m;
  for (int k = 0; k < 3000; ++k) m.insert(k, k);
  smap<int, int> copy(m);
  EXPECT_EQ(copy.count(), 3000);
  EXPECT_EQ(*copy.find(2999), 2999);
  m.clear();
  EXPECT_EQ(m.count(), 0);
}

TEST(Sset, ReplacesEqualKeys) {
  sset<str> s;
  s.insert("b");
  s.insert("A");
  s.insert("a");
  EXPECT_EQ(s.count(), 2);
  EXPECT_TRUE(s.contains("B"));
  auto it = s.begin();
  EXPECT_EQ(it->key, str("a"));
  EXPECT_TRUE(it->key.equals("a", 1, true));  // the later insert won
}

TEST(Smultimap, KeepsEqualKeysInInsertionOrder) {
  smultimap<str, int> m;
  m.insert("k", 1);
  m.insert("a", 0);
  m.insert("K", 2);
  m.insert("k", 3);
  EXPECT_EQ(m.count(), 4);
  std::vector<int> values;
  for (auto it = m.begin(); it.valid(); ++it) values.push_back(it->value);
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(*m.find("k"), 1);
}

TEST(VarSet, DeepCopyAndSelfAssignment) {
  var_set v;
  EXPECT_TRUE(v.empty());
  v.texts.insert("GuiId", "7");
  v.numbers.insert("n", 3);
  v.lists["pairs"].push_back(pair<str, str>("a", "b"));
  v.maps["m"].insert("x", "y");
  int target = 0;
  v.pointers.insert("p", &target);
  v.flags.insert("f", true);

  var_set copy(v);
  copy.lists["PAIRS"].push_back(pair<str, str>("c", "d"));
  copy.maps["M"].insert("x", "z");
  EXPECT_EQ(v.lists.find("pairs")->count(), 1);
  EXPECT_EQ(*v.maps.find("m")->find("x"), str("y"));
  EXPECT_EQ(*copy.pointers.find("p"), &target);

  var_set assigned;
  assigned.texts.insert("old", "1");
  assigned = v;
  EXPECT_EQ(assigned.texts.find("old"), nullptr);
  EXPECT_EQ(*assigned.texts.find("guiid"), str("7"));
  const var_set& same_set = assigned;
  assigned = same_set;  // self-assignment keeps the sets
  EXPECT_EQ(assigned.lists.find("pairs")->front().second, str("b"));
  EXPECT_TRUE(*assigned.flags.find("F"));
  EXPECT_EQ(*assigned.numbers.find("N"), 3);
}

}  // namespace

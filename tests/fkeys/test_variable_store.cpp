// The variable store: lookups and expansion of references, the registry
// and the observers of state, type and removal.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fake_fkey_host.h"
#include "fkeys/variable_store.h"

namespace {

VariableStore filled_store() {
  VariableStore s(1);
  s.SetVariable("Callee", "7001");
  s.SetVariable("v[1]", "literal");
  s.SetVariable("inner", "Callee");
  s.SetVariable("chain1", "$(chain2)");
  s.SetVariable("chain2", "$(chain3)");
  s.SetVariable("chain3", "$(chain4)");
  s.SetVariable("chain4", "$(chain5)");
  s.SetVariable("chain5", "end");
  s.SetArray("lines", list<str>{"a", "b", "c"});
  return s;
}

// What the observers saw, as "kind:state:type:identity".
std::vector<std::string> seen;

void record_state(VariableStore* s, VariableStoreObserver*) {
  seen.push_back("state:" + S(s->GetState()) + ":" + S(s->GetType()) + ":" + std::to_string(s->GetIdentity()));
}
void record_type(VariableStore* s, VariableStoreObserver*) {
  seen.push_back("type:" + S(s->GetState()) + ":" + S(s->GetType()) + ":" + std::to_string(s->GetIdentity()));
}
void record_removal(VariableStore* s, VariableStoreObserver*) {
  seen.push_back("removed:" + S(s->GetState()) + ":" + S(s->GetType()) + ":" + std::to_string(s->GetIdentity()));
}

class StoreObservers : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    records = {&VariableStore::AddStateObserver(record_state), &VariableStore::AddTypeObserver(record_type),
               &VariableStore::AddRemovalObserver(record_removal)};
  }
  void TearDown() override {
    VariableStore::RemoveStateObserver(records[0]);
    VariableStore::RemoveTypeObserver(records[1]);
    VariableStore::RemoveRemovalObserver(records[2]);
  }
  std::vector<VariableStoreObserver*> records;
};

}  // namespace

TEST(VariableStore, LookupsAndExpansion) {
  const VariableStore s = filled_store();
  struct {
    const char* lookup;    // GetVariable
    const char* expected;
  } lookups[] = {
      {"callee", "7001"}, {"lines[1]", "b"}, {"lines[3]", ""}, {"lines[-1]", ""}, {"lines[x]", "a"},
      {"lines[0][2]", "c"},  // the last piece is the index
      {"v[1]", "literal"},   {"missing", ""},  {"", ""},
  };
  for (const auto& c : lookups) EXPECT_EQ(S(s.GetVariable(str(c.lookup))), c.expected) << c.lookup;

  struct {
    const char* text;
    const char* expanded;
  } expansions[] = {
      {"to $(callee)!", "to 7001!"},
      {"$(lines[1])", "b"},
      {"$(lines[3]) $(lines[-1])", "lines[3] lines[-1]"},
      {"$(lines[x])", "a"},
      {"$(lines[0][2])", "lines[0][2]"},  // three pieces: not resolved
      {"$(v[1])", "v[1]"},                // element references read arrays only
      {"$(missing)", "missing"},
      {"$($(inner))", "7001"},            // inner first
      {"$(chain1)", "$(chain4)"},         // three passes at most
      {"open $(callee and more", "open callee and more"},
      {"a) b", "a) b"},
  };
  for (const auto& c : expansions) EXPECT_EQ(S(s.Expand(str(c.text))), c.expanded) << c.text;
}

TEST(VariableStore, EmptyValuesRemove) {
  VariableStore s(1);
  s.SetVariable("x", "1");
  s.SetVariable("x", "");
  EXPECT_FALSE(s.HasVariable("x"));
  EXPECT_EQ(S(s.Expand("$(x)")), "x");
  s.SetArray("a", list<str>{"1"});
  s.SetArray("a", list<str>());
  EXPECT_FALSE(s.HasArray("a"));
  EXPECT_TRUE(s.GetArray("a").empty());
}

TEST_F(StoreObservers, StateAndTypeChangesOfRegisteredStores) {
  VariableStore s;
  s.SetState("busy");
  s.SetState("Busy");  // equal without case: kept as it was, nobody told
  EXPECT_EQ(S(s.GetState()), "busy");
  s.SetTypeAndIdentity("", 3);
  s.SetTypeAndIdentity("blf", 5);  // type observers see the old identity
  EXPECT_EQ(s.GetIdentity(), 5);
  VariableStore detached(1);
  detached.SetState("idle");
  EXPECT_EQ(seen, (std::vector<std::string>{"state:busy::0", "type:busy:blf:3"}));
}

TEST_F(StoreObservers, DestructionEmptiesThenLeavesTheRegistry) {
  auto s = std::make_unique<VariableStore>();
  VariableStore* address = s.get();
  s->SetTypeAndIdentity("blf", 2);
  s->SetState("ringing");
  EXPECT_TRUE(VariableStore::GetAll().contains(address));
  seen.clear();
  s.reset();
  EXPECT_EQ(seen, (std::vector<std::string>{"state::blf:2", "type:::2", "removed:::0"}));
  EXPECT_FALSE(VariableStore::GetAll().contains(address));
}

// A copy is never in the registry, so it must tell nobody about itself:
// an observer would keep a pointer to a store no registry entry covers.
TEST_F(StoreObservers, CopiesStayQuietAndOutOfTheRegistry) {
  VariableStore original;
  original.SetTypeAndIdentity("blf", 1);
  original.SetState("busy");
  original.SetVariable("x", "1");
  const int registered = VariableStore::GetAll().count();
  seen.clear();
  {
    VariableStore copy(original);
    EXPECT_EQ(S(copy.GetState()), "busy");
    EXPECT_EQ(S(copy.GetVariable("x")), "1");
    EXPECT_EQ(copy.GetIdentity(), 1);
    EXPECT_EQ(VariableStore::GetAll().count(), registered);
    copy.SetState("idle");
  }
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(VariableStore::GetAll().count(), registered);
  // Assigning into a registered store reports its changes.
  VariableStore other;
  other = original;
  EXPECT_EQ(seen, (std::vector<std::string>{"state:busy::0", "type:busy:blf:0"}));
}

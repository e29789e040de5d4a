// Assign actions: sources and destinations chosen by requirements, kept
// current by observers, arrays with regular expressions and index
// requirements, copies, and stores that go away.

#include <gtest/gtest.h>

#include <memory>

#include "core/log.h"
#include "fake_fkey_host.h"
#include "support/logged.h"
#include "fkeys/assign_action.h"
#include "fkeys/variable_store.h"
#include "xml/xml_tree.h"

namespace {

void load(AssignAction& action, const char* assign_element) {
  const xml_tree assign(str(assign_element), true);
  action.Clear();
  for (const xml_tree& child : assign.GetChildList()) action.LoadElement(child);
}

class AssignActions : public ::testing::Test {
 protected:
  void SetUp() override { log_clear(); }
  VariableStore local{1};
};

const char kLedOnBlfKeys[] =
    "<assign><source value='on'/><destination id='led' context='all' require='${type}==blf'/></assign>";

}  // namespace

TEST_F(AssignActions, ALiteralGoesToEveryKeyOfAType) {
  VariableStore blf1, blf2, line;
  blf1.SetType("blf");
  blf2.SetType("blf");
  line.SetType("line");
  AssignAction action;
  load(action, kLedOnBlfKeys);
  action.Run(local);
  EXPECT_EQ(S(blf1.GetVariable("led")), "on");
  EXPECT_EQ(S(blf2.GetVariable("led")), "on");
  EXPECT_FALSE(line.HasVariable("led"));

  // Type changes after loading move stores in and out of the candidates.
  blf1.SetVariable("led", "");
  blf1.SetType("line");
  line.SetType("blf");
  VariableStore later;
  later.SetType("blf");
  action.Run(local);
  EXPECT_FALSE(blf1.HasVariable("led"));
  EXPECT_EQ(S(line.GetVariable("led")), "on");
  EXPECT_EQ(S(later.GetVariable("led")), "on");
  EXPECT_EQ(S(action.ToXml().ToString()),
            "<source value=\"on\"/>\r\n<destination context=\"all\" id=\"led\" require1=\"${type}==blf\"/>\r\n");
}

TEST_F(AssignActions, SeveralValuesGoToTheDestinationsPairwise) {
  VariableStore s1, s2, s3, d1, d2, d3;
  s1.SetTypeAndIdentity("src", 1);
  s2.SetTypeAndIdentity("src", 2);
  s3.SetTypeAndIdentity("src", 3);
  s1.SetState("a");
  s2.SetState("b");
  s3.SetState("c");
  d1.SetType("dst");
  d2.SetType("dst");
  d3.SetType("dst");
  AssignAction action;
  load(action,
       "<assign><source id='state' context='all' require='${type}==src'/>"
       "<destination id='state' context='ALL' require='${type}==dst'/></assign>");
  action.Run(local);
  EXPECT_EQ(S(d1.GetState()), "a");
  EXPECT_EQ(S(d2.GetState()), "b");
  EXPECT_EQ(S(d3.GetState()), "c");
}

TEST_F(AssignActions, ArraysRunElementByElementWithTheirIndex) {
  VariableStore slot0, slot1, slot2, slot9;
  slot9.SetVariable("slot", "9");
  slot0.SetVariable("slot", "0");
  slot1.SetVariable("slot", "1");
  slot2.SetVariable("slot", "2");
  local.SetArray("items", list<str>{"a", "b", "c", "d", "too long"});
  AssignAction action;
  load(action,
       "<assign><source id='items' value_match='^(.)$' value_replace='x$1'/>"
       "<destination id='v' context='all' require='${slot}==$(index)'/></assign>");
  action.Run(local);
  EXPECT_EQ(S(slot0.GetVariable("v")), "xa");
  EXPECT_EQ(S(slot1.GetVariable("v")), "xb");
  EXPECT_EQ(S(slot2.GetVariable("v")), "xc");
  EXPECT_FALSE(slot9.HasVariable("v"));  // "d" found no slot 3
  EXPECT_TRUE(logged("skips an assignment, since requirement using local.index returned no destination"));
  EXPECT_FALSE(local.HasVariable("index"));
}

TEST_F(AssignActions, IncompleteActionsWriteNothing) {
  VariableStore key;
  key.SetType("blf");
  AssignAction action;
  load(action, "<assign><source value='on'/><destination context='all'/></assign>");
  action.Run(local);
  EXPECT_TRUE(logged("assign-action will not do anything, destination-type is invalid"));
  EXPECT_FALSE(action.ToXml().IsValid());
  load(action, "<assign><source id='v' context='all' require='${type}==none'/><destination id='v'/></assign>");
  action.Run(local);
  EXPECT_TRUE(logged("since it hasn't found a source-context"));
  EXPECT_FALSE(local.HasVariable("v"));
}

TEST_F(AssignActions, CopiesRegisterTheirOwn) {
  VariableStore key;
  AssignAction original;
  load(original, kLedOnBlfKeys);
  {
    AssignAction copy(original);
    EXPECT_EQ(S(copy.ToXml().ToString()), S(original.ToXml().ToString()));
    key.SetType("blf");
    copy.Run(local);
    EXPECT_EQ(S(key.GetVariable("led")), "on");
  }
  // The copy is gone; the original still follows the changes.
  key.SetVariable("led", "");
  key.SetType("line");
  key.SetType("blf");
  original.Run(local);
  EXPECT_EQ(S(key.GetVariable("led")), "on");
}

// A candidate store that is destroyed leaves every candidate list, also
// when its emptied type still passes the requirement, and a copy of a
// registered store never becomes a candidate: the run must write only into
// live registered stores (the sanitizer build catches any other write).
TEST_F(AssignActions, NoCandidateOutlivesItsStore) {
  AssignAction action;
  load(action, "<assign><source value='on'/><destination id='led' context='all' require='${type}!=line'/></assign>");
  auto doomed = std::make_unique<VariableStore>();
  doomed->SetType("blf");
  VariableStore kept;
  kept.SetType("blf");
  {
    VariableStore copy(kept);
    copy.SetType("dest");
  }
  doomed.reset();
  action.Run(local);
  EXPECT_EQ(S(kept.GetVariable("led")), "on");
}

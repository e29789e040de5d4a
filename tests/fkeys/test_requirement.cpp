// Requirement conditions: evaluation against a local and a context store,
// the text form, the reference tests and filtering of candidates.

#include <gtest/gtest.h>

#include "core/log.h"
#include "fake_fkey_host.h"
#include "support/logged.h"
#include "fkeys/requirement.h"
#include "fkeys/variable_store.h"

namespace {

// Parses the text as a condition and returns its value. The local store is passed first; swapped,
// $(...) would read the context's variables.
str evaluate(const char* text, const VariableStore& local, const VariableStore& context) {
  RequirementCondition c;
  str input(text);
  c.Setup(input, false);
  return c.Evaluate(&local, &context);
}

}  // namespace

TEST(Requirements, SidesEvaluateAgainstBothStores) {
  VariableStore local(1), context(1);
  local.SetVariable("a", "4");
  local.SetVariable("x", "1");
  local.SetVariable("line2", "L2");
  local.SetVariable("states", "plural");
  local.SetTypeAndIdentity("blf", 1);
  local.SetState("busy");
  context.SetVariable("index", "2");
  context.SetTypeAndIdentity("line", 2);
  context.SetState("ringing");
  // $(...) reads the local store and ${...} the context, with names matched without case. Text
  // that is no number adds 0, so $+(x7,1) gives 1. In $(line${index}) the inner reference goes
  // first: index is 2, then line2 gives L2.
  struct {
    const char* text;
    const char* value;
    const char* logs;  // a message the parse logs, or null
  } cases[] = {
      {"$(State)", "busy", nullptr},
      {"${TYPE}", "line", nullptr},
      {"$(states)", "plural", nullptr},
      {"$+(1,$(a),3)", "8", nullptr},
      {"$-(10,$(a))", "6", nullptr},
      {"$+(x7,1)", "1", nullptr},
      {"$+()", "0", "parsing-error during setup."},
      {"$+(1, $(a))", "5", nullptr},
      {"$+(1, $(a) ,3)", "8", "parsing-error during setup."},
      {"abc$(x)def", "abc1def", nullptr},
      {"$(line${index})", "L2", nullptr},
      {"$(a", "", "missing closing bracket near 'a'"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a message left by an earlier one can't satisfy the check below.
    log_clear();
    EXPECT_EQ(S(evaluate(c.text, local, context)), c.value) << c.text;
    if (c.logs != nullptr) {
      EXPECT_TRUE(logged(c.logs)) << c.text;
    }
  }
  // Nesting without end is cut off instead of recursing on.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "$(";
  log_clear();
  EXPECT_EQ(S(evaluate((deep + "x").c_str(), local, context)), "");
  EXPECT_TRUE(logged("missing closing bracket"));
}

TEST(Requirements, TextFormAndWhatTheyDependOn) {
  struct {
    const char* text;
    const char* written;
    // Expected from DependsOnlyOn with false, which asks about the context. A second reference
    // spoils it: ${state}==$(x) also needs x, and ${state}!=${type} rests on neither alone.
    bool on_context_state;
    bool on_context_type;
  } cases[] = {
      {"$(x) == 'abc'", "$(x)==abc", false, false},
      {"${state} == ringing", "${state}==ringing", true, false},
      {"${state} == $(x)", "${state}==$(x)", false, false},
      {" ${type}  eq \"blf\" ", "${type}==blf", false, true},
      {"${busy}", "${busy}", false, false},
      {"$+(1,${a}) >= 3", "$+(1,${a})>=3", false, false},
      {"${state} != ${type}", "${state}!=${type}", false, false},
  };
  for (const auto& c : cases) {
    Requirement r;
    r.Parse(str(c.text));
    EXPECT_EQ(S(r.ToText()), c.written) << c.text;
    EXPECT_EQ(r.DependsOnlyOn(str("state"), false), c.on_context_state) << c.text;
    EXPECT_EQ(r.DependsOnlyOn(str("type"), false), c.on_context_type) << c.text;
  }
  Requirement index;
  // index appears only inside the name of another local reference, so the search has to look into
  // nested names. True asks for local references, false for context ones.
  index.Parse(str("${line} == $(line$(index))"));
  EXPECT_TRUE(index.RefersTo(str("index"), true));
  EXPECT_FALSE(index.RefersTo(str("index"), false));
}

TEST(Requirements, FilterKeepsTheCandidatesThatHoldInOrder) {
  VariableStore local(1);
  local.SetVariable("want", "7");
  VariableStore a(1), b(1), c(1);
  a.SetVariable("busy", "yes");
  a.SetVariable("n", "7");
  b.SetVariable("busy", "off");
  b.SetVariable("n", "07");
  c.SetVariable("n", "12");
  list<VariableStore*> candidates{&a, &b, &c};
  Requirement truth;
  truth.Parse(str("${busy}"));
  // FilterContexts edits the list it is given, so this copy leaves all three candidates for the
  // second filter. Only a passes here: b's busy is off and c has none.
  list<VariableStore*> busy = candidates;
  truth.FilterContexts(&local, busy);
  EXPECT_EQ(busy, (list<VariableStore*>{&a}));
  Requirement number;
  number.Parse(str("${n} == $(want)"));  // 07 and 7 are one number
  // Each candidate serves as the context for ${n}, while want stays 7 from the local store; c's 12
  // drops out.
  number.FilterContexts(&local, candidates);
  EXPECT_EQ(candidates, (list<VariableStore*>{&a, &b}));
}

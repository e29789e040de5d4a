/*
 * Checks marker expansion, number filtering, splitting, parallel sorting and name tables, then
 * records as map keys and copies, and last a dial plan run through regex_substitute. The expansion
 * tests share one path: sample_context builds a fresh map of names, lookup wraps it in a resolver
 * that counts its calls, and apply_expansion hands that resolver the text between two markers
 * together with the context. The call counts matter as much as the texts, because they show how
 * many passes ran. The log is shared by the whole process, so the DTMF test clears it before the
 * call it inspects and turns stderr output back on at the end.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/records.h"
#include "core/regex.h"
#include "core/text_util.h"
#include "core/var_set.h"

namespace {

// Resolves names from the context's text map; counts its calls.
struct lookup {
  int calls = 0;
  // The resolver holds a pointer to this object, so the lookup must outlive it; a copy of the
  // lookup would keep a count of its own.
  expansion_resolver fn() {
    return [this](const str& inner, const var_set& context) {
      ++calls;
      // A missing name gives an empty text, which apply_expansion treats as unresolved. The row
      // "$(A)" finds the entry "a", so this map ignores case.
      const str* v = context.texts.find(inner);
      return v ? *v : str();
    };
  }
};

// The values are chosen to chain: "b" gives "x", which completes the name "ax"; "self" needs a
// second pass; "loop" yields itself. It returns by value, so a test can add names without touching
// another test.
var_set sample_context() {
  var_set vs;
  vs.texts.insert(str("a"), str("A1"));
  vs.texts.insert(str("b"), str("x"));
  vs.texts.insert(str("ax"), str("NESTED"));
  vs.texts.insert(str("self"), str("<$(a)>"));
  vs.texts.insert(str("loop"), str("$(loop)"));
  return vs;
}

TEST(ApplyExpansion, Sections) {
  struct Case {
    const char* text;
    bool keep;
    const char* expected;
  } cases[] = {
      {"x $(a) y", false, "x A1 y"},
      {"$(a)$(b)", false, "A1x"},
      {"$(a$(b))", false, "NESTED"},       // inner first, then "ax"
      {"$(A)", false, "A1"},               // the resolver decides on case
      {"a) b", false, "a) b"},             // close marker outside a section
      {"$(a) ) $(b)", false, "A1 ) x"},
      {"$(a", false, "a"},                 // unmatched open marker dropped
      {"$(a $(b) c", false, "a x c"},      // complete sections inside replaced
      {"$($(b)", false, "x"},
      {"[$(none)]", false, "[]"},          // empty result removes the section
      {"[$(none)]", true, "[$(none)]"},    // ... unless kept
      {"$(none$(b))", true, "$(nonex)"},
      {"$(self)", false, "<A1>"},          // a second pass expands the result
      {"", false, ""},
      {"plain", false, "plain"},
  };
  var_set context = sample_context();
  for (const Case& c : cases) {
    lookup l;
    // With keep set, "$(none$(b))" first becomes "$(nonex)"; that name is unknown, so the section
    // stays with its inner part already replaced. In "$(a $(b) c" the inner section gives x, then
    // the unmatched marker goes, leaving "a x c".
    EXPECT_EQ(apply_expansion(str(c.text), l.fn(), str("$("), str(")"), context, c.keep).view(),
              c.expected)
        << c.text << (c.keep ? " (keep)" : "");
  }
}

TEST(ApplyExpansion, AtMostThreePasses) {
  var_set context = sample_context();
  // Each pass leads on to the next name: three passes, the fourth name stays.
  context.texts.insert(str("p1"), str("$(p2)"));
  context.texts.insert(str("p2"), str("$(p3)"));
  context.texts.insert(str("p3"), str("$(p4)"));
  // p4 does have a value, so "$(p4)" in the result can come only from the pass limit; an unknown
  // name would have been removed.
  context.texts.insert(str("p4"), str("end"));
  lookup passes;
  EXPECT_EQ(apply_expansion(str("$(p1)"), passes.fn(), str("$("), str(")"), context, false).view(), "$(p4)");
  EXPECT_EQ(passes.calls, 3);

  // A pass that changed nothing ends the expansion.
  lookup l;
  str out = apply_expansion(str("$(loop)"), l.fn(), str("$("), str(")"), context, false);
  EXPECT_EQ(out.view(), "$(loop)");
  // Three passes over "$(loop)" would end in the same text, so the count alone shows the early
  // stop.
  EXPECT_EQ(l.calls, 1);

  // No further pass once the open marker is gone.
  lookup once;
  apply_expansion(str("$(a) $(b)"), once.fn(), str("$("), str(")"), context, false);
  EXPECT_EQ(once.calls, 2);
}

TEST(ApplyExpansion, OtherMarkersAndNoResolver) {
  var_set context = sample_context();
  lookup l;
  // The markers are plain arguments: with "$[" and "]" in use, "$(b)" is ordinary text.
  EXPECT_EQ(apply_expansion(str("$[a] $(b)"), l.fn(), str("$["), str("]"), context, false).view(),
            "A1 $(b)");
  // An empty resolver acts like one that finds nothing, so the section is removed.
  EXPECT_EQ(apply_expansion(str("a$(x)b"), expansion_resolver(), str("$("), str(")"), context, false).view(),
            "ab");
  // An empty open marker can't start a section, so the text comes back unchanged even with a
  // working resolver.
  EXPECT_EQ(apply_expansion(str("a$(x)b"), l.fn(), str(""), str(")"), context, false).view(), "a$(x)b");
}

TEST(FilterDtmfOnly, KeepsDtmfAndLogsTheRest) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"0123456789ABCD#*^!", "0123456789ABCD#*^!"},
      {"1,2", "1^^^^^^^^^^2"},
      {"12aA x", "12A"},
      {"", ""},
  };
  log_set_stderr(false);
  // A comma turns into a run of pause marks, and case counts: "12aA x" keeps A but loses a, the
  // blank and x.
  for (const Case& c : cases) EXPECT_EQ(filterDtmfOnly(str(c.text)).view(), c.expected) << c.text;

  // The row "12aA x" has already logged the same message for 'a'; without clearing, the search
  // below would succeed on that old line.
  log_clear();
  filterDtmfOnly(str("1a"));
  bool found = false;
  for (int i = 0; i < log_line_count(); ++i)
    if (log_get_line(i).contains(str("filterDtmfOnly: Skipped unknown DTMF digit >a<."), true)) found = true;
  EXPECT_TRUE(found);
  log_set_stderr(true);
}

TEST(DialNumbers, IsDialNumberAndEnumDomain) {
  struct Case {
    const char* text;
    bool dial_number;
    const char* enum_domain;  // with the suffix "e164.arpa"
  } cases[] = {
      {"+4930123", true, "3.2.1.0.3.9.4.e164.arpa"},
      {"123", true, "3.2.1.e164.arpa"},
      {"+49 (30) 123-45", true, ""},
      {"*21#", true, ""},
      {"123+", true, ""},
      {"12a", false, ""},
      {"1+2", false, ""},
      {"+", false, ""},
      {"", false, ""},
      {"()-", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_dial_number(str(c.text)), c.dial_number) << c.text;
    // Digits are reversed and joined with dots before the suffix, and a leading plus is left out.
    // Numbers with brackets, blanks, '*', '#' or a plus at the end can be dialled but have no
    // domain.
    EXPECT_EQ(enum_domain_of_number(str(c.text), str("e164.arpa")).view(), c.enum_domain) << c.text;
  }
}

std::string joined(const list<str>& l) {
  std::string s;
  // The brackets show blanks at the edges and empty items, which plain joining would hide.
  for (auto it = l.begin(); it.valid(); ++it) s += "[" + std::string(it->view()) + "]";
  return s;
}

TEST(SplitTrimmed, FieldsTrimmed) {
  EXPECT_EQ(joined(split_trimmed(str(" a , b,,c "), str(","), str(" "))), "[a][b][c]");
  // The separator argument is a set of characters: both ';' and ',' end a field.
  EXPECT_EQ(joined(split_trimmed(str("a;b,c"), str(",;"), StrConst::kWhiteSpace)), "[a][b][c]");
  EXPECT_EQ(joined(split_trimmed(str(" a , b"), str(","), str())), "[ a ][ b]");
  EXPECT_EQ(joined(split_trimmed(str(",,"), str(","), str())), "");
}

TEST(SplitPairs, PairsAndLookup) {
  list<pair<str, str>> pairs = split_pairs(str("a=1&b=x%20y&&c&d=e=f"), '&', '=', true);
  std::string s;
  for (auto it = pairs.begin(); it.valid(); ++it)
    s += "(" + std::string(it->first.view()) + "," + std::string(it->second.view()) + ")";
  // The first '=' divides a pair, so "d=e=f" has the value "e=f". A piece without '=' gets an
  // empty value, and the empty piece in "&&" is skipped.
  EXPECT_EQ(s, "(a,1)(b,x y)(c,)(d,e=f)");

  list<pair<str, str>> raw = split_pairs(str("b=x%20y"), '&', '=', false);
  ASSERT_EQ(raw.count(), 1);
  EXPECT_EQ(raw.front().second.view(), "x%20y");

  // The marker text proves that a failed lookup leaves the caller's value alone; the lookup of "B"
  // also shows that names match without case.
  str value("untouched");
  EXPECT_TRUE(find_pair_value(pairs, str("B"), value));
  EXPECT_EQ(value.view(), "x y");
  value = str("untouched");
  EXPECT_FALSE(find_pair_value(pairs, str("z"), value));
  EXPECT_EQ(value.view(), "untouched");
}

TEST(QueryAndParams, Fields) {
  EXPECT_EQ(get_query_field(str("a=1&&b=%41"), 0).view(), "a=1");
  // The index counts non-empty fields, so the gap in "&&" doesn't use up a number.
  EXPECT_EQ(get_query_field(str("a=1&&b=%41"), 1).view(), "b=A");
  EXPECT_TRUE(get_query_field(str("a=1&&b=%41"), 2).empty());

  str auth("realm=\"a,b\", nonce=\"n1\" , qop=auth,Opaque=\"\", uri=\"/x?y=1\"");
  EXPECT_EQ(list_param_value(auth, str("realm")).view(), "a,b");
  EXPECT_EQ(list_param_value(auth, str("nonce")).view(), "n1");
  EXPECT_EQ(list_param_value(auth, str("qop")).view(), "auth");
  EXPECT_EQ(list_param_value(auth, str("URI")).view(), "/x?y=1");
  // A parameter with an empty value and one that is absent give the same result, so a caller can't
  // tell them apart.
  EXPECT_TRUE(list_param_value(auth, str("opaque")).empty());
  EXPECT_TRUE(list_param_value(auth, str("cnonce")).empty());
  EXPECT_TRUE(list_param_value(auth, str("b")).empty());  // no match inside a quoted value
}

TEST(SortStrListsNocase, StableAndParallel) {
  list<str> keys{str("b"), str("A"), str("100"), str("a"), str("43"), str("C")};
  list<str> second{str("1"), str("2"), str("3"), str("4"), str("5"), str("6")};
  list<str> other_length{str("x"), str("y")};
  // Keys compare as text, so "100" comes before "43", and the equal keys "A" and "a" keep their
  // order. The second list follows by position: "100" was third, so "3" moves to the front. A list
  // with another count is left as it is.
  sort_str_lists_nocase(keys, &second, &other_length);
  EXPECT_EQ(joined(keys), "[100][43][A][a][b][C]");
  EXPECT_EQ(joined(second), "[3][5][2][4][1][6]");
  EXPECT_EQ(joined(other_length), "[x][y]");

  list<str> empty;
  sort_str_lists_nocase(empty, &second);
  EXPECT_EQ(joined(second), "[3][5][2][4][1][6]");
}

TEST(AudioNames, TablesAndOutOfRange) {
  EXPECT_EQ(audio_device_name(0).view(), "NONE");
  EXPECT_EQ(audio_device_name(5).view(), "HANDSFREE_NO_AEC");
  EXPECT_EQ(audio_device_name(8).view(), "RINGER SPEAKER");
  // "MAX" is the last entry of the table and has a name like the others; the first index past it
  // gives an empty text.
  EXPECT_EQ(audio_device_name(9).view(), "MAX");
  EXPECT_TRUE(audio_device_name(10).empty());
  EXPECT_TRUE(audio_device_name(-1).empty());
  EXPECT_EQ(audio_source_name(3).view(), "SYNTH-RTP");
  EXPECT_EQ(audio_source_name(7).view(), "MAX");
  EXPECT_TRUE(audio_source_name(8).empty());
}

TEST(Records, ComposedIdAsMapKey) {
  smap<ComposedId, int> m;
  m.insert(ComposedId(str("Sip"), str("aoc"), str()), 1);
  m.insert(ComposedId(str("SIP"), str("AOC"), str()), 2);  // equal key replaces
  m.insert(ComposedId(str("b"), str("a"), str()), 3);
  m.insert(ComposedId(str("A"), str("z"), str()), 4);
  m.insert(ComposedId(str("a"), str("z"), str("1")), 5);
  EXPECT_EQ(m.count(), 4);
  ASSERT_NE(m.find(ComposedId(str("sip"), str("Aoc"), str())), nullptr);
  EXPECT_EQ(*m.find(ComposedId(str("sip"), str("Aoc"), str())), 2);
  std::string order;
  for (auto it = m.begin(); it.valid(); ++it) order += std::to_string(it->value);
  // Order goes by the first part, then the second, then the third, without case: (A,z,"") is 4,
  // (a,z,"1") is 5, (b,a,"") is 3 and (SIP,AOC,"") is 2.
  EXPECT_EQ(order, "4532");
}

TEST(Records, SubscriptionKeyEquality) {
  SubscriptionKey a(1, str("dialog"), str("sip:120@h"), list<str>{str("sip:p1")}, str("sip:120@h"));
  SubscriptionConfig b = a;
  EXPECT_TRUE(a == b);
  b.SetContact(str("SIP:120@H"));
  EXPECT_TRUE(a == b);  // texts compare without case
  b.routes.push_back(str("sip:p2"));
  EXPECT_FALSE(a == b);
  // Puts the routes back, so the next check sees a difference in identity alone.
  b = a;
  b.identity = 2;
  EXPECT_FALSE(a == b);
}

TEST(Records, CallbackObjectCopiesFunctionAndParameters) {
  int calls = 0;
  // The function captures the counter by reference, so both objects count into the same variable,
  // while the parameters belong to each object.
  CallbackHandler::CallbackObject o([&calls](var_set& p) {
    ++calls;
    p.texts.insert(str("seen"), str("1"));
  });
  o.params.texts.insert(str("ID"), str("3"));
  CallbackHandler::CallbackObject copy = o;
  copy.callback(copy.params);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(copy.params.texts.find(str("seen")), nullptr);
  EXPECT_EQ(o.params.texts.find(str("seen")), nullptr);  // deep copy
  EXPECT_EQ(copy.params.texts.find(str("id"))->view(), "3");
}

}  // namespace

TEST(PresetDialPlan, RulesTurnNumbersIntoE164) {
  str rules = preset_dial_plan(str("49"), str("030"), str("sip.example.com"));
  // The preset is one text with its rules separated by blanks, the form this loop needs to try
  // them one at a time.
  list<str> words = rules.tokenize(str(" "), str(), true);
  ASSERT_EQ(words.count(), 3);
  struct Case { const char* dialled; const char* expected; } cases[] = {
      {"0044207123", "+44207123@sip.example.com"},
      {"0891234", "+49891234@sip.example.com"},
      {"123456", "+4930123456@sip.example.com"},
  };
  for (const Case& c : cases) {
    str got;
    for (const str& rule : words) {
      // No match gives an empty text, so the first rule that fits wins and rule order matters.
      // "123456" has no leading zero and gets +49, then the area code 030 without its zero. The
      // domain passed here doesn't show in the results, because the rules bring their own.
      got = regex_substitute(str(c.dialled), rule, str("d.example"));
      if (!got.empty()) break;
    }
    EXPECT_STREQ(got.c_str(), c.expected) << c.dialled;
  }
}

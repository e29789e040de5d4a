// Documents: which parser an object element gets, the handling all kinds
// share, the history, and the menu, text, input, directory and phone-book
// objects.

#include "fake_host.h"

using namespace minibrowser;

namespace {

// Adds nothing to mb_test; it gives these cases a suite name of their own.
class documents : public mb_test {};

// One row: a document and what opening it must lead to. doc_type is an mb_doc_ value or one of two
// negative markers, so the markers must stay outside the range of the mb_doc_ values.
struct kind_case {
  const char* xml;
  int doc_type;  // -1: the context is closed; -2: the error page
};

// The rows mix both name prefixes, odd capitals, an XML declaration and a leading comment; none of
// these may change which parser is chosen. The rows marked -2 must end on the error page instead.
TEST_F(documents, ObjectKindsByTagInAnyCase) {
  const kind_case cases[] = {
      {"<qeltipphonemenu><MenuItem><Name>a</Name></MenuItem></qeltipphonemenu>", mb_doc_menu},
      {"<CiscoIPPhoneGraphicMenu><MenuItem><Name>a</Name></MenuItem></CiscoIPPhoneGraphicMenu>", mb_doc_menu},
      {"<CiscoIPPhoneText><Text>t</Text></CiscoIPPhoneText>", mb_doc_text},
      {"<QeltIPPhoneDirectory/>", mb_doc_directory},
      {"<QeltIPPhoneTbook/>", mb_doc_tbook},
      {"<QeltIPPhoneInput><URL>http://a/</URL><InputItem/></QeltIPPhoneInput>", mb_doc_input},
      {"<Exit/>", -1},
      {"<QeltIPPhoneStream/>", -2},
      {"<Unknown/>", -2},
      {"<QeltIPPhoneImage><Data>AAAA</Data></QeltIPPhoneImage>", -2},  // no base64 encoding given
      {"<?xml version='1.0'?><!-- c --><QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>", mb_doc_text},
  };
  for (const kind_case& c : cases) {
    // Each row starts from idle with no context left. The recorded calls are dropped too: several
    // rows expect the same error page, and a later one could otherwise pass on the page an earlier
    // one showed.
    machine.state = gui_state::idle;
    forget();
    b->MbClose(false, true);
    open(c.xml);
    if (c.doc_type == -1) {
      EXPECT_FALSE(b->has_context()) << c.xml;
    } else if (c.doc_type == -2) {
      EXPECT_TRUE(page_shown("title_error", "bad_xml_response")) << c.xml;
    } else {
      // An assertion that ends the test, not an expectation: top() below needs a context to look
      // at.
      ASSERT_TRUE(b->has_context()) << c.xml;
      EXPECT_EQ(top().doc_type, c.doc_type) << c.xml;
      EXPECT_EQ(top().load_state, mb_shown) << c.xml;
    }
  }
  // The name check ignores case as well, and a tag such as Repeat that does not start a document
  // is not taken for a root.
  EXPECT_TRUE(is_minibrowser_root_name("ciscoipphonegraphicmenu"));
  EXPECT_FALSE(is_minibrowser_root_name("Repeat"));
}

// The leading comment in the batch is not its first object, so the plain open shows "one". The sub
// part of the URL's fragment then picks by tag name: QeltIPPhoneMenu skips both texts and shows
// "m".
TEST_F(documents, BatchShowsItsFirstObjectAndSubSelectsAnother) {
  const char* batch =
      "<QeltIPPhoneBatch><!-- first --><QeltIPPhoneText><Text>one</Text></QeltIPPhoneText>"
      "<QeltIPPhoneText><Text>two</Text></QeltIPPhoneText>"
      "<QeltIPPhoneMenu name='Menu2'><MenuItem><Name>m</Name></MenuItem></QeltIPPhoneMenu></QeltIPPhoneBatch>";
  open(batch);
  EXPECT_EQ(items(), "one");
  b->MbOpenUrl(batch, false, WebUri("http://apps.example/b.xml#sub=QeltIPPhoneMenu", true, true));
  EXPECT_EQ(items(), "m");
  // A sub-document that selects nothing falls back to the top level.
  b->MbOpenUrl(batch, false, WebUri("http://apps.example/b.xml#sub=/Nothing/There", true, true));
  EXPECT_EQ(items(), "one");
}

// An unknown object does not end the search with an error page when another object follows. The
// search stops at the first one that shows, so "third" is not reached.
TEST_F(documents, SecondTopLevelObjectOnlyWhenTheFirstShowsNothing) {
  open("<Unknown/><QeltIPPhoneText><Text>second</Text></QeltIPPhoneText><QeltIPPhoneText><Text>third</Text>"
       "</QeltIPPhoneText>");
  EXPECT_EQ(items(), "second");
}

// Without the attribute a document moves the machine to the minibrowser state, which then owns it.
// With state='relevant' the machine stays where it was, and that state is noted as the owner.
TEST_F(documents, OwnerStateFollowsTheStateAttribute) {
  open("<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>");
  EXPECT_EQ(machine.state, gui_state::minibrowser);
  EXPECT_EQ(top().owner_state, gui_state::minibrowser);
  EXPECT_EQ(top().relevant, 0);
  b->MbClose(false, true);
  // Put back by hand so that the relevant document opens over idle, the owner expected below.
  machine.state = gui_state::idle;
  open("<QeltIPPhoneText state='relevant'><Text>t</Text></QeltIPPhoneText>");
  EXPECT_EQ(machine.state, gui_state::idle);
  EXPECT_EQ(top().owner_state, gui_state::idle);
  // A relevant document closed sends F_CANCEL to the state below and
  // redraws it instead of choosing the best state.
  screens.register_state(gui_state::idle, {.key = [this](const str& key) {
                           host.record("idle_key", key);
                           return true;
                         }});
  forget();
  // Both marks of a redraw are cleared first, so that finding them set after MbClose proves that
  // the close itself asked for it.
  machine.pending_full_redraw = false;
  machine.next_loop_timer.stop();
  b->MbClose();
  EXPECT_EQ(host.calls_with("idle_key"), "idle_key F_CANCEL");
  EXPECT_TRUE(machine.pending_full_redraw && machine.next_loop_timer.armed());
  // No state was entered: the machine was already in idle, and the close only asked for a redraw.
  EXPECT_EQ(host.calls_with("enter"), "");
}

TEST_F(documents, RootAttributesTrackPredictAndDtmf) {
  open("<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>");
  // -1 stands for an attribute that was not given, which keeps it apart from an explicit off.
  EXPECT_EQ(top().dtmf, -1);
  // Entering the document's state brings the audio's local tones up to
  // date: off; the document itself asks for none.
  EXPECT_EQ(host.calls_with("dtmf"), "dtmf 0");
  // Attribute values are expanded before they are read as switches: $(yes_no:1) counts as 1 just
  // as 'on' does, and 'false' gives 0.
  open("<QeltIPPhoneText dtmf='on' predict='$(yes_no:1)' track='false'><Text>t</Text></QeltIPPhoneText>");
  EXPECT_EQ(top().dtmf, 1);
  EXPECT_EQ(top().predict, 1);
  EXPECT_EQ(top().track, 0);
  // The record runs on from the first document: "dtmf 0" is still that one's, so the second added
  // only "cmc 1" and "dtmf 1".
  EXPECT_EQ(host.calls_with("cmc") + ";" + host.calls_with("dtmf"), "cmc 1;dtmf 0 | dtmf 1");
}

// Entries are told apart by URL. After the first three addresses the list holds 1 and 3, since 3
// took the place of the untracked 2.
TEST_F(documents, HistoryEntries) {
  const char* text = "<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>";
  open(text, "http://apps.example/1");
  // The same URL again replaces its own entry.
  b->MbOpenUrl(text, false, WebUri("http://apps.example/1", true, true));
  EXPECT_EQ(top().history.count(), 1);
  b->MbOpenUrl("<QeltIPPhoneText track='false'><Text>t</Text></QeltIPPhoneText>", false,
               WebUri("http://apps.example/2", true, true));
  EXPECT_EQ(top().history.count(), 2);
  // The one after a track="false" document takes that one's entry.
  b->MbOpenUrl(text, false, WebUri("http://apps.example/3", true, true));
  EXPECT_EQ(top().history.count(), 2);
  EXPECT_STREQ(top().history.back().uri.ToString().c_str(), "http://apps.example:80/3");
  // Adds 4 to 25, 22 entries on top of 1 and 3, which makes 24. The oldest go first: 1, 3 and 4
  // drop off and 5 is at the front, so 21 entries remain.
  for (int i = 4; i < 26; ++i) b->MbOpenUrl(text, false, WebUri(str::format("http://apps.example/%d", i), true, true));
  EXPECT_EQ(top().history.count(), kHistoryLimit);
  EXPECT_STREQ(top().history.front().uri.ToString().c_str(), "http://apps.example:80/5");
}

TEST_F(documents, LedsAndRingback) {
  // A call in ringback played here.
  gui_calls::channel_iterator call = calls.channels.emplace_back(&calls);
  // The Audio element below asks for Ringback while this channel is already in that state with its
  // local tone on; the synth mode is checked with both present.
  call->set_call_state(line_status::ringback);
  call->local_tone = 1;
  open("<QeltIPPhoneText><Led number='3' color='Green'>Blink</Led><Led number='x' color='Red'>On</Led>"
       "<Audio>Ringback</Audio><Text>t</Text></QeltIPPhoneText>");
  // A number that does not parse, here 'x', becomes led 0 and is still sent. The document also
  // keeps the leds it touched, in order, as 3 and 0.
  EXPECT_EQ(host.calls_with("led"), "led 3 Blink Green | led 0 On Red");
  EXPECT_STREQ(str::join(top().leds, ",").c_str(), "3,0");
  EXPECT_EQ(audio.current_synth_mode, 2);
}

// --- menus ------------------------------------------------------------------------

TEST_F(documents, MenuItemsAndTheirHiddenData) {
  // Makes "act" a known action. An item whose action has no such entry, like nosuchaction below,
  // is left out of the menu.
  b->MbAddVar("Action", "act", mb_var_value, str(), true);
  open("<QeltIPPhoneMenu title='Menu'>"
       "<MenuItem id='a'><Name>A</Name><Action>act:1</Action></MenuItem>"
       "<MenuItem><Name>B</Name><URL new_context='true'>http://x/$(var:nosuch)b</URL><DetailUrl>http://x/d</DetailUrl>"
       "</MenuItem>"
       "<MenuItem><Name>dropped</Name><Action>nosuchaction</Action></MenuItem>"
       "<MenuItem name='C' xpath='/*/Menu[@id=\"m\"]/*'><Action>act</Action><Icon>$(presence_icon:1)</Icon></MenuItem>"
       "<Menu id='m' name='Sub'><MenuItem><Name>S</Name></MenuItem></Menu>"
       "<Menu><MenuItem><Name>no id or name</Name></MenuItem></Menu>"
       "<Other><Name>skipped</Name></Other>"
       "</QeltIPPhoneMenu>");
  // Three elements are missing: the item with the unknown action, the nested menu with neither id
  // nor name to reach it by, and the element that is no menu item. C shows that a name may be an
  // attribute.
  EXPECT_EQ(items(), "A|B|C|Sub");
  EXPECT_STREQ(top().get_menu_path().c_str(), "/*/*");
  EXPECT_STREQ(str::join(top().item_data, "#").c_str(),
               "_id:a\n_cb:act:1\n_xpath:/*/*[@id=\"a\"]#"
               "_newctx:true\n_url:http://x/b\n_url2:http://x/d#"
               "_cb:act\n_xpath:/*/Menu[@id=\"m\"]/*#"
               "_xpath:/*/Menu[@id=\"m\"]/*");
  // Only the third item has an icon; the others keep empty entries.
  EXPECT_EQ(str::join(top().item_icons, ","), str(",,") + str::utf16_from_codepoint(0x0866) + ",");
  EXPECT_TRUE(drawn("Menu"));
  // The key is found whatever its case, and _url is not mixed up with the _url2 line beside it.
  EXPECT_STREQ(get_line_value("_URL:", *top().item_data.at(1)).c_str(), "http://x/b");
}

TEST_F(documents, MenuPreselection) {
  open("<QeltIPPhoneMenu><MenuItem sel='true'><Name>A</Name></MenuItem><MenuItem><Name>B</Name></MenuItem>"
       "<MenuItem sel='$(yes_no:1)'><Name>C</Name></MenuItem></QeltIPPhoneMenu>");
  // Both A and C ask to be selected; the later one wins, so the index is 2 and not 0.
  EXPECT_EQ(host.selection.selected_index(), 2);
  // The preselected item is dropped: the next kept item takes its index.
  b->MbAddVar("Name", "generate",
              [](const str&, const str&, const str& text, const str&, str&) { return text == "A" ? str() : text; },
              str(), true);
  // The generator returns an empty name for A, and an item without a name is dropped. The fragment
  // still selects x, which would have been index 0; B moves up to that index and is selected.
  b->MbOpenUrl("<QeltIPPhoneMenu><MenuItem id='x'><Name generate='1'>A</Name></MenuItem>"
               "<MenuItem id='y'><Name generate='1'>B</Name></MenuItem></QeltIPPhoneMenu>",
               false, WebUri("http://apps.example/m#sel=[@id=\"x\"]", true, true));
  EXPECT_EQ(items(), "B");
  EXPECT_EQ(host.selection.selected_index(), 0);
  // Selecting by id also rewrites the sel part of the document's fragment, so it now names y
  // instead of the dropped x.
  b->MbSelectItemById("y");
  EXPECT_TRUE(b->MbExpand("$(fragment:sel)") == "[@id=\"y\"]");
}

// A level is only a longer path into the same tree, so going down adds no history entry. The paths
// here hold two, three and four slashes; each CANCEL takes one level off, and at two, with no
// earlier entry, it closes the context.
TEST_F(documents, NestedMenusAreLevelsOfOneDocument) {
  open("<QeltIPPhoneMenu><Title>Top</Title><MenuItem><Name>A</Name></MenuItem>"
       "<Menu name='Sub'><Title>Inner</Title><MenuItem id='i'><Name>I</Name></MenuItem>"
       "<Menu id='deeper' name='Deeper'><MenuItem><Name>D</Name></MenuItem></Menu></Menu></QeltIPPhoneMenu>");
  host.selection.down(1);
  press("ENTER");
  EXPECT_EQ(items(), "I|Deeper");
  EXPECT_STREQ(host.selection.get_title().c_str(), "Inner");
  press("DOWN");
  press("ENTER");
  EXPECT_EQ(items(), "D");
  EXPECT_STREQ(top().get_menu_path().c_str(), "/*/Menu[@name=\"Sub\"]/Menu[@id=\"deeper\"]/*");
  // CANCEL climbs one level while the path has more than two '/'.
  press("CANCEL");
  EXPECT_EQ(items(), "I|Deeper");
  press("CANCEL");
  EXPECT_EQ(items(), "A|Sub");
  EXPECT_EQ(top().history.count(), 1);
  press("CANCEL");
  EXPECT_FALSE(b->has_context());
}

// --- texts ------------------------------------------------------------------------

TEST_F(documents, TextLines) {
  struct text_case {
    const char* text;
    const char* lines;
  } cases[] = {
      {"A<br/>B<br/>", "A|B|"},
      {"A<br>B", "A|B"},
      {"A<br>B<br/>C", "A <br> B|C"},
      {"a\tb\nc", "a b c"},
      {"x &amp; $(var:nosuch)y", "x & y"},
  };
  // A closing <br/> at the end still makes an empty last line. <br> breaks the line only in a text
  // without <br/>; beside one it stays as written, set off by blanks. Tabs and newlines turn into
  // blanks.
  for (const text_case& c : cases) {
    b->MbClose(false, true);
    open((std::string("<QeltIPPhoneText><Text>") + c.text + "</Text></QeltIPPhoneText>").c_str());
    EXPECT_EQ(items(), c.lines) << c.text;
    EXPECT_EQ(top().doc_type, mb_doc_text);
    // The lines of a text can be scrolled but not chosen.
    EXPECT_FALSE(host.selection.selectable);
  }
  // The Ok key: a text longer than the screen gets the state's row around
  // it, a short one the Ok key alone; one that shows the state's keys keeps
  // the row.
  b->MbClose(false, true);
  host.redundant_context_keys = true;
  open("<QeltIPPhoneText><Text>1<br/>2<br/>3<br/>4<br/>5</Text></QeltIPPhoneText>");
  EXPECT_EQ(softkey_row(), std::to_string(fkey_enum::cancel) + " " + std::to_string(fkey_enum::down) + " " +
                               std::to_string(fkey_enum::up) + " " + std::to_string(fkey_enum::ok));
  open("<QeltIPPhoneText><Text>1</Text></QeltIPPhoneText>");
  EXPECT_EQ(softkey_row(), "0 0 0 " + std::to_string(fkey_enum::ok));
  // 7 is a mark of the test's own: finding it in all four places shows that opening the text did
  // not touch the row.
  for (int& id : display.softkey_row) id = 7;
  open("<QeltIPPhoneText><Text showStateFkeys='on'>1</Text></QeltIPPhoneText>");
  EXPECT_EQ(softkey_row(), "7 7 7 7");
}

TEST_F(documents, ATextPageLaysOutABoundedText) {
  std::string page;
  // Three lines of 20000 letters, each line with a letter of its own, so that the counts below
  // tell which line was cut and where.
  for (int i = 0; i < 3; ++i) page += std::string(20000, 'a' + i) + "<br/>";
  open(("<QeltIPPhoneText><Text>" + page + "</Text></QeltIPPhoneText>").c_str());
  int bytes = 0;
  for (const str& item : host.selection.items) bytes += item.length();
  // The second line is cut (blanks between the lines count too), the
  // third left out.
  EXPECT_LE(bytes, kMaxPageText);
  // The page must also be nearly full: a cut that dropped the whole second line would meet the
  // upper bound but fail here.
  EXPECT_GT(bytes, kMaxPageText - 16);
  int letters[3] = {0, 0, 0};
  for (const str& item : host.selection.items)
    for (int i = 0; i < item.length(); ++i)
      if (item[i] >= 'a' && item[i] <= 'c') ++letters[item[i] - 'a'];
  EXPECT_EQ(letters[0], 20000);
  EXPECT_GT(letters[1], 0);
  EXPECT_LT(letters[1], 20000);
  EXPECT_EQ(letters[2], 0);
  EXPECT_TRUE(logged("text page cut"));
}

TEST_F(documents, TextGenerator) {
  // The generator gets the attribute's value, "g", as arg and hands back both text and hidden
  // data. Its text is joined to the element's own before the lines are split, so "head" and "made"
  // become two items, and both carry the same data.
  b->MbAddVar("Text", "generate",
              [](const str&, const str&, const str&, const str& arg, str& extra) {
                extra = "_url:http://x/" + arg;
                return str("<br/>made");
              },
              str(), true);
  open("<QeltIPPhoneText><Text generate='g'>head</Text></QeltIPPhoneText>");
  EXPECT_EQ(items(), "head|made");
  EXPECT_STREQ(str::join(top().item_data, ",").c_str(), "_url:http://x/g,_url:http://x/g");
}

// --- input --------------------------------------------------------------------------

TEST_F(documents, InputFlagsChooseTheTextEntry) {
  struct flag_case {
    const char* flags;
    text_mode mode;
    int type;
  } cases[] = {{"A", text_mode::lower, 4},   {"T", text_mode::digits, 13}, {"N", text_mode::digits, 0},
               {"E", text_mode::digits, 4},  {"U", text_mode::upper, 14},  {"L", text_mode::lower, 15},
               {"P", text_mode::lower, 11},  {"pn", text_mode::digits, 11}, {"X", text_mode::upper, 4},
               {"", text_mode::upper, 4}};
  // P sets the kind of entry and N the digits, so "pn" gives digits with type 11, where N alone
  // gives type 0. Lower-case flags count too, and an unknown flag acts like none at all: upper
  // case and type 4.
  for (const flag_case& c : cases) {
    // The previous row left the machine in the edit state, so it is put back before the old form
    // is closed.
    machine.state = gui_state::idle;
    b->MbClose(false, true);
    open((std::string("<QeltIPPhoneInput><URL>http://a/</URL><InputItem><DisplayName>Name</DisplayName>"
                      "<InputFlags>") +
          c.flags + "</InputFlags></InputItem></QeltIPPhoneInput>")
             .c_str());
    EXPECT_EQ(edit.input_mode, c.mode) << c.flags;
    EXPECT_EQ(edit.edit_choice, c.type) << c.flags;
    EXPECT_EQ(machine.state, gui_state::edit);
    EXPECT_STREQ(edit.edit_title.c_str(), "Name");
  }
}

// The first form has an item but no URL, the second a URL but no item. Neither can be submitted,
// so the context goes away and no error page is left behind.
TEST_F(documents, InputWithoutUrlOrItemClosesItsContext) {
  open("<QeltIPPhoneInput><InputItem/></QeltIPPhoneInput>");
  EXPECT_FALSE(b->has_context());
  open("<QeltIPPhoneInput><URL>http://a/</URL></QeltIPPhoneInput>");
  EXPECT_FALSE(b->has_context());
}

TEST_F(documents, InputDefaultsFromSettingsOnlyInTrustedDocuments) {
  host.settings.insert("http_port", "8080");
  host.settings.insert("admin_pass", "secret");
  const char* form =
      "<QeltIPPhoneInput><URL>http://apps.example/f</URL><InputItem><QueryStringParam> http_port </QueryStringParam>"
      "</InputItem><InputItem><DefaultValue>second</DefaultValue></InputItem></QeltIPPhoneInput>";
  open(form);
  // Empty, and not "second" either: the edit buffer belongs to the first input item, and another
  // item's default must not slip into it.
  EXPECT_STREQ(edit.edit_buffer.c_str(), "");
  machine.state = gui_state::idle;
  b->MbClose(false, true);
  b->MbOpenXml("xml/gui/message.xml", true, str(), true);  // a trusted context to open it in
  advance(250);
  // The same form under the URI of the document just opened, in its context. The blanks around
  // http_port in the form are trimmed before the setting is looked up.
  b->MbOpenUrl(form, false, top().uri);
  advance(250);
  EXPECT_STREQ(edit.edit_buffer.c_str(), "8080");

  // A password setting's value is never the default without DefaultValue,
  // and with a password DefaultValue only in a trusted document.
  const char* password_form =
      "<QeltIPPhoneInput><URL>http://apps.example/f</URL><InputItem><QueryStringParam>admin_pass</QueryStringParam>"
      "<InputFlags>P</InputFlags><DefaultValue>$(set:admin_pass)</DefaultValue></InputItem></QeltIPPhoneInput>";
  b->MbOpenUrl(password_form, false, top().uri);
  advance(250);
  EXPECT_STREQ(edit.edit_buffer.c_str(), "secret");
  machine.state = gui_state::idle;
  b->MbClose(false, true);
  open(password_form);
  EXPECT_STREQ(edit.edit_buffer.c_str(), "");
}

TEST_F(documents, InputSubmission) {
  // A form without InputFlags switches to upper case, so setting lower here lets the check further
  // down show that the earlier mode came back.
  edit.input_mode = text_mode::lower;
  open("<QeltIPPhoneInput><URL>http://apps.example/s?a=TOK&amp;b=TOK#var:t=$[current_input]</URL><InputItem>"
       "<InputToken>TOK</InputToken></InputItem></QeltIPPhoneInput>");
  ASSERT_EQ(machine.state, gui_state::edit);
  edit.edit_buffer = "a b/c";
  // The form is submitted by leaving the edit state, and the last key decides how it ends. Buffer
  // and key must therefore be set before goto_state.
  b->set_last_key("F_OK");
  machine.goto_state(gui_state::minibrowser);
  // Every TOK in the query is replaced and escaped, "a b/c" becoming a%20b%2fc, while
  // $[current_input] in the fragment gets the text unescaped.
  EXPECT_EQ(host.fetched_url(0), "http://apps.example:80/s?a=a%20b%2fc&b=a%20b%2fc#var:t=a b/c");
  EXPECT_STREQ(b->MbExpand("$(var:t)").c_str(), "a b/c");

  b->MbClose(false, true);
  // Cleared so that index 0 below is the second form's request and not the first one's again.
  host.fetches.clear();
  open("<QeltIPPhoneInput><URL>http://apps.example/q</URL><InputItem><QueryStringParam>name</QueryStringParam>"
       "</InputItem></QeltIPPhoneInput>");
  edit.edit_buffer = "x&y";
  b->set_last_key("ENTER");
  machine.goto_state(gui_state::minibrowser);
  // Without a token the value is appended as a parameter under its QueryStringParam name. The &
  // must be escaped as %26, or it would start another parameter.
  EXPECT_EQ(host.fetched_url(0), "http://apps.example:80/q?name=x%26y");
  EXPECT_EQ(edit.input_mode, text_mode::lower);  // the mode of before the form

  // F_ABORT closes the form's context; CANCEL goes back.
  machine.state = gui_state::idle;
  open("<QeltIPPhoneInput><URL>http://apps.example/q</URL><InputItem/></QeltIPPhoneInput>");
  int before = b->stack_size();
  b->set_last_key("F_ABORT");
  machine.goto_state(gui_state::minibrowser);
  EXPECT_EQ(b->stack_size(), before - 1);
}

// --- directory and phone book ---------------------------------------------------------

TEST_F(documents, DirectoryListsEntriesWithNumbersAndDialsOne) {
  host.settings.insert("active_line", "2");
  open("<QeltIPPhoneDirectory speedselect='off'><DirectoryEntry><Name>Ann $(var:x)</Name><Telephone>100</Telephone>"
       "</DirectoryEntry><DirectoryEntry><Name>No number</Name></DirectoryEntry>"
       "<DirectoryEntry sel='TRUE'><Name>Bob</Name><Telephone>200</Telephone></DirectoryEntry>"
       "</QeltIPPhoneDirectory>");
  // An entry without a number is left out, so Bob, third in the document, has index 1. Names are
  // shown as they stand: $(var:x) is not expanded.
  EXPECT_EQ(items(), "Ann $(var:x)|Bob");
  EXPECT_EQ(host.selection.selected_index(), 1);
  EXPECT_EQ(host.selection.numbered, 0);
  // Armed for a minute only so that the check below can show that dialling stops it.
  state_timer.start(__FILE__, __LINE__, __func__, 60000, [](void*, void*) {}, 0, nullptr, nullptr);
  press("SPEAKER");
  EXPECT_EQ(host.calls_with("dial"), "dial 0 200");
  EXPECT_FALSE(state_timer.armed());
  EXPECT_FALSE(b->has_context());

  host.settings.insert("active_line", "0");
  machine.state = gui_state::idle;
  open("<QeltIPPhoneDirectory><DirectoryEntry><Name>Ann</Name><Telephone>100</Telephone></DirectoryEntry>"
       "</QeltIPPhoneDirectory>");
  press("ENTER");
  EXPECT_EQ(host.calls_with("dial"), "dial 0 200");
  EXPECT_TRUE(logged("No active line:0"));
}

TEST_F(documents, PhoneBookDocument) {
  // Two parallel lists: the value at an index is the number of the item at the same index.
  host.tbook_items = list<str>{"Ann", "Bob"};
  host.tbook_values = list<str>{"7", "9"};
  open("<QeltIPPhoneTbook><Title>Book</Title></QeltIPPhoneTbook>");
  EXPECT_EQ(top().doc_type, mb_doc_tbook);
  EXPECT_EQ(top().load_state, mb_shown);
  // The book's entries in the document's list, not numbered.
  EXPECT_EQ(str::join(host.selection.items, " "), "Ann Bob");
  EXPECT_EQ(str::join(host.selection.values, " "), "7 9");
  EXPECT_EQ(host.selection.numbered, 0);
  // Keys act on the document's own list, so DOWN moves from Ann to Bob.
  press("DOWN");
  EXPECT_EQ(host.selection.selected_index(), 1);
}

}  // namespace

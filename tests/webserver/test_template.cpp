// Page templates and their commands: the scan, skips and conditions,
// setting fields, the function-key editors and the page decoration.

#include "settings/language.h"
#include "web_fixture.h"

namespace {

// The pairs go in as one flat list, key then text in turn. The texts are stored form-encoded, so
// the scan test below sees Hello+world%21 come out of a lng tag as "Hello world!".
void web_texts(std::initializer_list<const char*> pairs) {
  list<str> l;
  for (const char* p : pairs) l.push_back(str(p));
  set_web_text(l);
}

}  // namespace

// The cases fix what happens to a tag that is not understood. An unknown kind such as xyz
// vanishes, an unknown ssi command leaves a visible message, and a tag without its closing ?> is
// copied as plain text. Command names match in any case and extra blanks around them do not count.
// The line command prints 0 here because no test line has been chosen yet.
TEST_F(web_test, ScanCopiesTextAndEvaluatesOnlyItsTags) {
  web_texts({"index_infotext", "Hello+world%21"});
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"no tags at all", "no tags at all"},
      {"a<?xyz whatever?>b", "ab"},
      {"a<?  ssi  line ?>b", "a0b"},
      {"a<?lng index_infotext?>b", "aHello world!b"},
      {"open <?ssi line", "open <?ssi line"},
      {"a<?ssi NOSUCH?>b", "a(unknown ssi command)b"},
      {"a<?ssi LINE?>b", "a0b"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.in), str(c.out)) << c.in;
}

// The expand helper starts with an empty skip state at each call, so a region left open by one
// expectation cannot hide text in the next one.
TEST_F(web_test, SkippedRegionsHideTextTagsAndTheTail) {
  set().set_value(sid::with_flash, str("off"));
  // The condition QELT456 holds, so everything from b to c is dropped, including the lng tag
  // between them. The closing name is written in small letters and still ends the region.
  EXPECT_EQ(expand("a<?ssi skipon QELT456?>b<?lng x?>c<?ssi skipoff qelt456?>d"), str("ad"));
  // The negated condition is false, so no region opens, b stays, and the unmatched skipoff prints
  // nothing.
  EXPECT_EQ(expand("a<?ssi skipon NOT_QELT456?>b<?ssi skipoff NOT_QELT456?>c"), str("abc"));
  // A nested skipon changes nothing; a skipoffv does not end a skipon.
  EXPECT_EQ(expand("<?ssi skipon IN_ADMIN_MODE?>x<?ssi skipon QELT456?>y<?ssi skipoffv IN_ADMIN_MODE?>z"
                   "<?ssi skipoff QELT456?>w<?ssi skipoff in_admin_mode?>v"),
            str("v"));
  // The tail after the last tag belongs to the open region.
  EXPECT_EQ(expand("a<?ssi skipon QELT456?>tail"), str("a"));
  // By value: any empty setting hides, up to the same closing text.
  web().line_index = 2;
  set().set_array_value(aid::user_name, 2, str("bob"));
  // With line_index 2 the names become user_name2, which is bob, and user_host2, which is empty,
  // so the region opens. The first skipoffv has two blanks between its names and therefore does
  // not match the opening text: c stays hidden. The second one matches exactly and d appears.
  EXPECT_EQ(expand("a<?ssi skiponv user_name$l user_host$l ?>b<?ssi skipoffv user_name$l  user_host$l ?>c"
                   "<?ssi skipoffv user_name$l user_host$l ?>d"),
            str("ad"));
  // Without names there is no empty setting to find, so nothing is hidden.
  EXPECT_EQ(expand("a<?ssi skiponv?>b"), str("ab"));
}

// The rows pair the same tag with different settings to show which value decides.
// USER_ADMIN_MODE_1_AND_ADMIN needs the literal 1 beside admin mode, while IN_ENHANCED_USER_MODE
// accepts on as well as 1 when admin mode is off. A tag that is not known counts as false, so its
// region would be shown.
TEST_F(web_test, ConditionsFollowModesAndSettings) {
  struct {
    const char* admin_mode;
    const char* user_admin_mode;
    const char* tag;
    bool holds;
  } cases[] = {
      {"on", "on", "USER_ADMIN_MODE_1_AND_ADMIN", false}, {"on", "1", "USER_ADMIN_MODE_1_AND_ADMIN", true},
      {"off", "on", "IN_ENHANCED_USER_MODE", true},       {"off", "1", "IN_ENHANCED_USER_MODE", true},
      {"on", "", "IN_ADMIN_MODE", true},                  {"off", "", "IN_USER_MODE", true},
      {"on", "", "LINE_1_INACTIVE", false},               {"on", "", "no such tag", false},
  };
  for (const auto& c : cases) {
    set().set_value(sid::admin_mode, str(c.admin_mode));
    set().set_value(sid::user_admin_mode, str(c.user_admin_mode));
    EXPECT_EQ(web().page_condition(str(c.tag)), c.holds) << c.tag << " " << c.admin_mode << " " << c.user_admin_mode;
  }
  set().set_array_value(aid::user_active, 3, str("off"));
  // The zero-padded number 03 is read as index 3, the one just switched off. Index 4 keeps its
  // default and so does not count as inactive.
  EXPECT_TRUE(web().page_condition(str("LINE_03_INACTIVE")));
  EXPECT_FALSE(web().page_condition(str("LINE_04_INACTIVE")));
  set().set_value(sid::dial_from_wui, str("admin_only"));
  // This flag is separate from the admin_mode setting, which the last table row left at on.
  // NO_DIALING holds all the same, so with admin_only it is the flag that decides.
  ph_->gui.web_commands_component().admin_mode = false;
  EXPECT_TRUE(web().page_condition(str("NO_DIALING")));
}

TEST_F(web_test, InputFieldsEscapeValuesAndNeverShowPasswords) {
  web_texts({"prefs_language", "Language"});
  set().set_value(sid::phone_name, str("a\"<b"));
  set().set_value(sid::http_pass, str("secret"));
  str input = command("input prefs_language phone_name");
  EXPECT_TRUE(input.starts_with(str("Language</TD><TD><input type=\"text\" id=\"phone_name\" ")));
  // Quotes and angle brackets must be escaped, or the value would end the attribute it stands in.
  // These fields use named references, unlike html_escape, which writes numbers.
  EXPECT_TRUE(input.contains(str("value=\"a&quot;&lt;b\" name=\"phone_name\" class=\"inputbig\">"))) << input;
  str pass = command("inpass prefs_language http_pass");
  EXPECT_TRUE(pass.contains(str("type=\"password\"")));
  // The mask has eight stars although the stored password has six letters, so it does not give
  // away the length.
  EXPECT_TRUE(pass.contains(str("value=\"********\"")));
  EXPECT_FALSE(pass.contains(str("secret")));
  EXPECT_EQ(command("value phone_name"), str("a&quot;&lt;b"));
  // Word N of a multi-word value.
  set().set_value(sid::dhcp_options_on_inform, str("ENUM one two three"));
  // Words count from zero: ENUM is word 0 and one is word 1. The index is also appended to the
  // field name, giving dhcp_options_on_inform_1.
  EXPECT_TRUE(command("input_field x dhcp_options_on_inform 1").contains(str("value=\"one\" name=\"dhcp_options_on_inform_1\"")));
  set().set_value(sid::dhcp_options_on_inform, str(" one two"));
  // A leading blank makes word 0 empty, so one is word 1 and two is word 2. Skipping leading
  // blanks would shift every index by one.
  EXPECT_TRUE(command("input_field x dhcp_options_on_inform 2").contains(str("value=\"two\"")));
}

TEST_F(web_test, SmallFieldCommands) {
  set().set_value(sid::aoc_cost_pulse, str("0.5"));
  str q = command("qvalue aoc_cost_pulse");
  EXPECT_EQ(q.count_char('\n'), 11);
  EXPECT_TRUE(q.contains(str("<option value=\"0.5\" selected>0.5</option>")));
  set().set_value(sid::aoc_cost_pulse, str("0.50"));
  // The option is selected by comparing text, not numbers: 0.50 equals 0.5 in value but marks no
  // option.
  EXPECT_FALSE(command("qvalue aoc_cost_pulse").contains(str("selected")));
  set().set_array_value(aid::fkey, 3, str("line x"));
  // The field name f_op3 stands for function key 3, whose stored value is "line x". The first word
  // is what gets compared, so line is selected and dest is not.
  EXPECT_EQ(command("selected f_op3 line"), str(" selected"));
  EXPECT_EQ(command("selected f_op3 dest"), str());
  // Nothing in this test sets call_waiting, so this expectation depends on its default value.
  EXPECT_EQ(command("checked call_waiting yes"), str(" checked"));
  EXPECT_EQ(command("disabled call_waiting"), str());
  EXPECT_EQ(command("disabled user_name99"), str(" disabled "));
}

TEST_F(web_test, RadioAndCheckboxMarkTheStoredValue) {
  web_texts({"prefs_language", "Lang"});
  set().set_value(sid::call_waiting, str("yes"));
  // The suffix after the dollar sign styles the label: b_col2 gives bold text in a cell spanning
  // two columns, and bi further down gives bold italics. The key before it is looked up as usual.
  str r = command("radio prefs_language$b_col2 call_waiting x y");
  EXPECT_TRUE(r.starts_with(str("<td class=\"normalText\" colspan=2><b>Lang</b></td>"))) << r;
  // The stored yes marks the button whose value is on, so the two spellings count as the same
  // state. An empty value marks the off button.
  EXPECT_TRUE(r.contains(str("value=\"on\" checked>")));
  set().set_value(sid::call_waiting, str(""));
  EXPECT_TRUE(command("radio prefs_language$bi call_waiting x y").contains(str("<i><b>Lang</b></i>")));
  EXPECT_TRUE(command("radio x call_waiting a b").contains(str("value=\"off\" checked>")));
  set().set_value(sid::dhcp_options_on_inform, str("a b on c"));
  // In "a b on c" word 2 is on, so the box with index 2 is checked.
  str box = command("checkbox x dhcp_options_on_inform h 2");
  EXPECT_TRUE(box.contains(str("name=\"dhcp_options_on_inform_2\" value=\"on\" checked>")));
  // A browser sends nothing for an unchecked box, so the hidden field supplies an off that goes
  // out with the form either way.
  EXPECT_TRUE(box.contains(str("<input type=\"hidden\" value=\"off\" name=\"dhcp_options_on_inform\">")));
  // With C as the last argument the word is compared with that text instead of on, ignoring case:
  // word 3 is c and matches, word 1 is b and does not.
  EXPECT_TRUE(command("checkbox x dhcp_options_on_inform h 3 C").contains(str(" checked>")));
  EXPECT_FALSE(command("checkbox x dhcp_options_on_inform h 1 C").contains(str(" checked>")));
}

TEST_F(web_test, TabIndexCountsFromOneOnEveryPage) {
  set().set_value(sid::documentation_link, str(""));
  EXPECT_EQ(expand("<?ssi tabindex?>"), str());
  set().set_value(sid::documentation_link, str("http://help/"));
  // The counter runs on within one expansion and starts again with the next, so the expectation
  // after this one sees 1 again, not 3.
  EXPECT_EQ(expand("<?ssi tabindex?> <?ssi tabindex?>"), str("tabindex=1 tabindex=2"));
  EXPECT_EQ(expand("<?ssi tabindex?>"), str("tabindex=1"));
  EXPECT_EQ(command("help x"), str("&nbsp;<a href=\"http://help/x\"><img src=\"img/help.gif\" border=\"0\" alt=\"help\"></a>"));
}

TEST_F(web_test, DecorationCommands) {
  web_texts({"leftnav_log", "Log", "leftnav_memory", "Memory", "leftnav_lineone", "Line 1", "prefs_language", "Pref%26s"});
  set().set_value(sid::admin_mode, str("on"));
  set().set_value(sid::leftnav_hidden_admin, str("log,memory"));
  str menu = command("leftnav_menu");
  EXPECT_FALSE(menu.contains(str(">Log<")));
  EXPECT_FALSE(menu.contains(str(">Memory<")));
  EXPECT_TRUE(menu.contains(str("<a href=\"line_login.htm?l=12\">")));
  set().set_value(sid::admin_mode, str("off"));
  // The hidden list set above applies to the administrator's menu. In user mode Log therefore
  // comes back, while the login and settings links disappear.
  menu = command("leftnav_menu");
  EXPECT_FALSE(menu.contains(str("line_login.htm")));
  EXPECT_FALSE(menu.contains(str("settings.htm")));
  EXPECT_TRUE(menu.contains(str(">Log</a></td></tr>\r\n")));
  web().line_index = 3;
  // The menu marks look the key up once, without decoding the text.
  EXPECT_EQ(command("bil 03 prefs_language"), str("<b>Pref%26s</b>"));
  // The number is compared with line_index, now 3: 03 is equal and turns bold, 4 is not and stays
  // plain.
  EXPECT_EQ(command("bil 4 prefs_language"), str("Pref%26s"));
  // The title command prints nothing itself but remembers its text for readtitle, so this order
  // matters. Pref%26s is decoded to Pref&s and then escaped to Pref&amp;s.
  EXPECT_EQ(command("title prefs_language"), str());
  EXPECT_EQ(command("readtitle"), str("Pref&amp;s"));
  set().set_value(sid::web_language, str("Hebrew"));
  // Hebrew is written from right to left, so the corner images are mirrored: asking for the upper
  // left, ul, yields the file of the upper right.
  EXPECT_EQ(command("img-corner-gif ul"), str("\"img/corur.gif\""));
  EXPECT_EQ(command("text_direction"), str("dir=\"rtl\""));
  set().set_value(sid::use_hidden_tags, str("off"));
  EXPECT_EQ(command("hidden_tag"), str());
  set().set_value(sid::use_hidden_tags, str("on"));
  EXPECT_EQ(command("hidden_tag"), "<input type=\"hidden\" value=\"" + web().hidden_tag + "\" name=\"hidden_tag\" class=\"input\">");
  EXPECT_EQ(web().hidden_tag.length(), 16);
}

TEST_F(web_test, IncludedFilesAreExpandedAndConfined) {
  page("part.htm", "[<?ssi line?>]");
  page("loop.htm", "<?ssi file loop.htm?>x");
  // The file really exists at the place the relative path leads to from /mnt/html/, so the empty
  // result below comes from the refusal and not from a missing file.
  write_root_file("/qeltconfig/config.xml", str("secret"));
  EXPECT_EQ(expand("a<?ssi file part.htm?>b"), str("a[0]b"));
  EXPECT_EQ(expand("<?ssi file ../../qeltconfig/config.xml?>"), str());
  // The page includes itself before printing its x. Eight inclusions are carried out and the next
  // one yields nothing, so eight letters come back and the recursion ends.
  EXPECT_EQ(expand("<?ssi file loop.htm?>"), str("xxxxxxxx"));
}

TEST_F(web_test, FunctionKeyEditors) {
  set().set_array_value(aid::fkey, 2, str("keyevent F_CONFERENCE:2"));
  set().set_array_value(aid::fkey, 3, str("keyevent F_CONFERENCE"));
  str table = command("fkeys");
  EXPECT_EQ(table.count_char('\n') > 0, true);
  // P1 to P12 in order, each row with its name before its own fields, and
  // a spacer before each column of keys.
  int rows = 0, key = 0;
  // The loop cuts the table row by row from the front. The 6 is the length of "</TR>\n", and find
  // gives a negative result once no row is left.
  for (int at = 0; (at = table.find(str("</TR>\n"), true, 0)) >= 0;) {
    const str row = table.left(at);
    table = table.substr(at + 6);
    ++rows;
    // Rows without a context field are the spacers. They count towards the 14 rows but not the 12
    // keys, which leaves two spacers, one for each column.
    if (!row.contains(str("fkey_context"))) continue;
    ++key;
    const int name = row.find(">P" + str(key, 0) + "</TD>", true);
    EXPECT_GE(name, 0) << key;
    // Labels count from 1 and the settings from 0, so the row named P3 must hold fkey_context2.
    // Comparing positions also proves that the label precedes its field.
    EXPECT_GT(row.find("name=\"fkey_context" + str(key - 1, 0) + "\"", true), name) << key;
  }
  EXPECT_EQ(rows, 14);
  EXPECT_EQ(key, 12);
  // A conference event with an argument is shown as the type conference, with its 2 in a text
  // field. The same event without an argument, at index 3, gets a selection list instead.
  str conference = fkey_row_html(web(), 2, true, str("P3"));
  EXPECT_TRUE(conference.contains(str("<option value=\"conference\" onclick")));
  EXPECT_TRUE(conference.contains(str("value=\"2\" class=\"inputbig_blue\"")));
  EXPECT_TRUE(fkey_row_html(web(), 3, false, str("P4")).contains(str("<select id=\"f_arg3\"")));
  set().set_value(sid::gui_fkey1, str("keyevent F_REGS"));
  set().set_value(sid::idle_ok_key_action, str("keyevent F_REGS"));
  str soft = command("softkey1");
  EXPECT_TRUE(soft.contains(str("<option value=\"keyevent F_REGS\" selected>")));
  // The two editors offer different events: a soft key has no reboot entry, while the OK key has
  // it but lacks mute. Their option values differ too, as the OK key leaves out the word keyevent.
  EXPECT_FALSE(soft.contains(str("F_REBOOT")));
  str ok = command("okkey");
  EXPECT_TRUE(ok.contains(str("<option value=\"F_REGS\" selected>")));
  EXPECT_TRUE(ok.contains(str("F_REBOOT")));
  EXPECT_FALSE(ok.contains(str("F_MUTE")));
  // A soft key number without a setting opens no list and yields the closing tag alone.
  EXPECT_EQ(command("softkey9"), str("</select>"));
  EXPECT_TRUE(command("dkey dkey_menu").contains(str("</select></td><td class=\"normalText\" id=\"d_arg_td_dkey_menu\"")));
}

TEST_F(web_test, InformationCommands) {
  set().set_value(sid::laststate, str("29"));
  EXPECT_EQ(command("phastate"), str("Idle 29"));
  set().set_value(sid::laststate, str("99"));
  EXPECT_EQ(command("phastate"), str("unknown 99"));
  EXPECT_EQ(command("provtype"), str("qelt Provisioning"));
  set().set_value(sid::tr69_use_acs, str("on"));
  EXPECT_EQ(command("provtype"), str("TR-069"));
  set().set_value(sid::lastkey, str("<b>"));
  EXPECT_EQ(command("lastkey"), str("&lt;b&gt;"));
  EXPECT_EQ(command("reg_state_line0"), str());
  EXPECT_EQ(command("stacktrace"), str());
  // The listing of every setting needs the administrator's own login.
  ph_->gui.web_commands_component().admin_mode = true;
  // The admin flag set above is not enough: the listing stays empty until admin_login is set as
  // well. After that, the password setting appears by name but without its value.
  EXPECT_EQ(command("settings"), str());
  web().admin_login = 1;
  set().set_value(sid::http_pass, str("topsecret"));
  str listing = command("settings");
  EXPECT_TRUE(listing.contains(str("http_pass")));
  EXPECT_FALSE(listing.contains(str("topsecret")));
  web().request_query.type = str("HardKey");
  str entities = command("xml_entities");
  EXPECT_TRUE(entities.contains(str("xml_entities.htm?type=HardKey&amp;index=...")));
  // With no type in the query the command falls back to listing the entries by type, each with its
  // count.
  web().request_query.type = str();
  EXPECT_TRUE(command("xml_entities").contains(str(" 138 of type LineKey\n")));
}

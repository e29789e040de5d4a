// The page tables: call-list rows, phone-book rows and the import preview.

#include "gui/gui.h"
#include "gui/lists/call_list_screens.h"
#include "web_fixture.h"

class table_test : public web_test {};

TEST_F(table_test, CallListRowsEscapeTheirPartiesAndDialOnlyWhenAllowed) {
  call_list_entry e;
  e.SetId(4);
  e.SetCount(2);
  e.SetDate(str("01.02."));
  e.SetTime(str("10:00"));
  e.SetDuration(str("0:30"));
  e.SetLocal(str("sip:100@pbx.test"));
  // The display name carries markup and a query separator, so one entry tests both the HTML
  // escaping and the link escaping.
  e.SetRemote(str("\"Bob <x>&RESET=1\" <sip:123@h.test:5062>"));
  web().call_list_html = str();
  web().call_list_row(e, 1, str("misseddel=:m"));
  const std::string missed(web().call_list_html.c_str());
  EXPECT_NE(missed.find("<td class=\"normalText\">2</td>"), std::string::npos);  // the count
  EXPECT_NE(missed.find("index.htm?indexdial=4;type=m"), std::string::npos);
  EXPECT_EQ(missed.find("<x>"), std::string::npos);
  EXPECT_NE(missed.find("&lt;x&gt;"), std::string::npos);
  // Two add links: the user, then user@host:port, each with the name and
  // the outgoing identity; the name cannot add a field of its own.
  EXPECT_NE(missed.find("adr.htm?nameadd=123&#38;name=Bob&#37;20&#37;3cx&#37;3e&#37;26RESET&#37;3d1&#38;outgoing="),
            std::string::npos);
  EXPECT_NE(missed.find("adr.htm?nameadd=123@h.test:5062&#38;name=Bob"), std::string::npos);
  EXPECT_EQ(missed.find("&RESET"), std::string::npos);
  EXPECT_NE(missed.find("index.htm?misseddel=4&hidden_tag="), std::string::npos);
  set().set_value(sid::dial_from_wui, str("off"));
  // The row is left in this shared member, so it is emptied first to keep the missed row's dial
  // link out of the checks below.
  web().call_list_html = str();
  web().call_list_row(e, 2, str("dialeddel=:d"));
  const std::string dialed(web().call_list_html.c_str());
  EXPECT_EQ(dialed.find("indexdial"), std::string::npos);
  // The dialed row shows the duration, where the missed row above showed the count.
  EXPECT_NE(dialed.find("<td class=\"normalText\">0:30</td>"), std::string::npos);
}

TEST_F(table_test, PhoneBookRowsAlternateAndEscape) {
  // Both calls share this variable and address_book_row advances it, which is why the second row
  // gets the background colour and the first does not.
  int stripe = 0;
  const str first = web().address_book_row(stripe, str("A&B"), str("+49 1"), str("VIP"), str("line1"), str("7"));
  const str second = web().address_book_row(stripe, str("C"), str("2"), str("normal"), str("line1"), str("8"));
  EXPECT_TRUE(first.starts_with(str("<tr><td class=\"form\">A&amp;B</td>")));
  EXPECT_TRUE(second.starts_with(str("<tr bgcolor=\"#d6dff5\">")));
  // A bare + in a query would be read as a space, so it has to go out as %2b.
  EXPECT_TRUE(first.contains(str("adr.htm?adrnumber=%2b49&#32;1&outgoing=line-1"), true));
  set().set_value(sid::dial_from_wui, str("off"));
  EXPECT_FALSE(web().address_book_row(stripe, str("C"), str("2"), str(""), str(""), str("8")).contains(str("telephone")));
}

TEST_F(table_test, ImportPreviewOffersASelectorPerColumn) {
  // The rows differ in length on purpose: the selectors must follow the widest row, five cells,
  // and not the first, which has two.
  list<list<str>> rows = {{str("Member_Alias"), str("x")},
                          {str("n"), str("1"), str("vip"), str("line1"), str(std::string(50, 'f'))},
                          {str("<m>"), str("2")}};
  const std::string html(web().tbook_import_table(rows).c_str());
  for (int i = 0; i < 5; ++i) EXPECT_NE(html.find("<select name=\"field" + std::to_string(i) + "\">"), std::string::npos);
  for (const char* v : {"name", "number", "contact_type", "outgoing_id", "first_name"})
    EXPECT_NE(html.find(std::string("<option selected=\"\" value=\"") + v + "\">"), std::string::npos) << v;
  // The closing tag straight after the 42nd f proves that the other 8 of the 50 are gone.
  EXPECT_NE(html.find("<b>" + std::string(42, 'f') + "</b>"), std::string::npos);  // cut at 42 bytes
  EXPECT_NE(html.find("&lt;m&gt;"), std::string::npos);
  EXPECT_EQ(html.find("Member_Alias"), std::string::npos);
  // The header row is recognised in either case and is not shown as data, so a table with nothing
  // else gives an empty string.
  EXPECT_EQ(web().tbook_import_table({{str("member_alias")}}), str(""));
}

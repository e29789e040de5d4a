// What the GUI gives the web server: the pushed call view, CTI call
// control results and the status texts, with outside texts escaped.

#include "gui_fixture.h"

namespace {

class web_status_test : public gui_test {
 protected:
  gui_web_push& push() { return gui->web_push_component(); }
  // The remote party is filled in before the state is set, so whatever the state change does
  // already finds it. The tests pick the id themselves and look the call up again by it.
  gui_calls::channel_iterator add(int id, line_status::call_state_e s, const char* remote) {
    gui_calls::channel_iterator c = gui->calls_component().allocate_channel(id, false, -1, "", "", 1);
    c->remote = remote;
    c->set_call_state(s);
    return c;
  }
};

TEST_F(web_status_test, RingLinkAcceptsTheCallAndEscapesTheParty) {
  // No call with id 5 exists here: the RING page is built from the arguments alone, and the id
  // only ends up in the accept link.
  const str html = push().web_call_fragment("RING", "5", "\"Eve <script>\" <sip:a@pbx>", str(), "http://pics/a.png");
  EXPECT_TRUE(html.starts_with(str("<body><img align=\"right\" src=\"http://pics/a.png\"></img>")));
  EXPECT_TRUE(html.contains(str("<a href=\"index?accept=5\">")));
  EXPECT_FALSE(html.contains(str("<script>")));
  // The name is still shown, with < and > written as character references; the check above alone
  // would also pass if the name were dropped.
  EXPECT_TRUE(html.contains(str("&#60;script&#62;")));
}

TEST_F(web_status_test, PicturesOnlyFromWebAddresses) {
  for (const char* picture : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x", "\"onerror=\"x"})
    EXPECT_FALSE(push().web_call_fragment("RING", "5", "sip:a@b", str(), picture).contains(str("<img"))) << picture;
  // The same call with an https address does give an image, so the missing one in the loop is due
  // to the address and not to the other arguments.
  EXPECT_TRUE(push().web_call_fragment("RING", "5", "sip:a@b", str(), "https://p/x.png").contains(str("<img")));
  // A web address cannot leave the attribute it is written in.
  const str quoted = push().web_call_fragment("RING", "5", "sip:a@b", str(), "http://p/x.png\"onerror='y'");
  // The double quote becomes &#34; and the single quote &#39;, so the src value runs on to the
  // closing quote that the page itself writes.
  EXPECT_TRUE(quoted.contains(str("src=\"http://p/x.png&#34;onerror=&#39;y&#39;\"></img>"))) << quoted.c_str();
}

TEST_F(web_status_test, FreePictureStaysWithTheCall) {
  add(7, line_status::ringback, "sip:bob@pbx");
  // For FREE the picture comes as the fourth argument, not as the fifth as for RING.
  const str free = push().web_call_fragment("FREE", "7", str(), "http://pics/bob.png", str());
  EXPECT_TRUE(free.contains(str("src=\"http://pics/bob.png\"")));
  EXPECT_TRUE(free.contains(str("index?hangup=")));
  gui->calls_component().find_channel_by_id(7)->set_call_state(line_status::connected);
  // No picture is passed this time, so the image on the page can only come from what the FREE
  // event left with call 7.
  const str connected = push().web_call_fragment("CONNECTED", "7", str(), str(), str());
  EXPECT_TRUE(connected.contains(str("<img")) && connected.contains(str("/bob.png\"")));
  // No such call: only the call lists.
  EXPECT_EQ(push().web_call_fragment("CONNECTED", "8", str(), str(), str()),
            "<body>" + gui->call_list_screen().WebCallListsHtml());
  // An unknown event gives an empty text, without even the body tag, although call 7 exists.
  EXPECT_EQ(push().web_call_fragment("OTHER", "7", str(), str(), str()), str());
}

TEST_F(web_status_test, RemoteCommandResults) {
  add(1, line_status::ringing, "sip:a@pbx");
  add(2, line_status::connected, "sip:b@pbx");
  struct {
    // The call id is checked before the command: type 9 gives "Command not Supported" for call 1
    // but "Invalid CallID" for 77. Type 7 is accepted with an empty id.
    int type;
    const char* call;
    const char* target;
    const char* result;
  } cases[] = {
      {1, "1", "", "Invalid CallID for this command"},  // clear connection of a ringing call
      {9, "1", "", "Command not Supported"},
      {9, "77", "", "Invalid CallID"},  // a bad call id first
      {3, "1", "", "Invalid CallID for this command"},
      {4, "2", "", "Invalid CallID for this command"},
      {6, "2", "", "Invalid CallID for this command"},  // no target
      {7, "", "", "Command 200OK"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gui->web_commands_component().remote_command(c.type, c.call, str(), c.target, str()), str(c.result))
        << c.type << " " << c.call;
  set(sid::csta_control, "off");
  // With the setting off the command is refused even though call 1 exists.
  EXPECT_EQ(gui->web_commands_component().remote_command(0, "1", str(), str(), str()), str("CSTA control not allowed"));
}

// A single-step transfer of a ringing call is a deflection, refused (486)
// with disable_deflection; one of a talking call a blind transfer, left
// alone with disable_blind_transfer.
TEST_F(web_status_test, SingleStepTransferFollowsTheTransferSettings) {
  set(sid::disable_deflection, "on");
  add(1, line_status::ringing, "sip:a@pbx");
  // The result only says that the command was taken. It is the same text for the refused call here
  // and for the redirected one below; the outcome shows in the call's status text.
  EXPECT_EQ(gui->web_commands_component().remote_command(6, "1", str(), "200", str()), str("Command successful"));
  gui_calls::channel_iterator refused = gui->calls_component().find_channel_by_id(1);
  // The call may already be gone by now, so its status text is read only while the iterator is
  // valid.
  EXPECT_TRUE(!refused.valid() || refused->call_status_text == "Redirection not possible");
  set(sid::disable_deflection, "off");
  add(2, line_status::ringing, "sip:b@pbx");
  EXPECT_EQ(gui->web_commands_component().remote_command(6, "2", str(), "200", str()), str("Command successful"));
  gui_calls::channel_iterator deflected = gui->calls_component().find_channel_by_id(2);
  EXPECT_TRUE(!deflected.valid() || deflected->call_status_text == "Redirected to 200");
  set(sid::disable_blind_transfer, "on");
  add(3, line_status::connected, "sip:c@pbx");
  EXPECT_EQ(gui->web_commands_component().remote_command(6, "3", str(), "200", str()), str("Command successful"));
  // Here the call must still exist, so it is read without a check for validity; the command
  // reported success and yet the state has not moved.
  EXPECT_EQ(gui->calls_component().find_channel_by_id(3)->call_state, line_status::connected);
}

TEST_F(web_status_test, MemoryStatisticsListTheLines) {
  add(1, line_status::connected, "sip:a@pbx");
  add(2, line_status::holding, "sip:b@pbx");
  const str text = gui->memory_statistics();
  EXPECT_TRUE(text.starts_with(str("gui.mwi: 0\r\n"))) << text.c_str();
  // The count is followed by the state of each call, in the order they were added. The leading
  // line break pins the entry to the start of a line.
  EXPECT_TRUE(text.contains(str("\r\ngui.lines: 2  ( connected holding )\r\n"))) << text.c_str();
  EXPECT_TRUE(text.contains(str("\r\ngui.tbook_records: 0\r\n"))) << text.c_str();
}

TEST_F(web_status_test, StatusTextsEscapeWhatCameFromOutside) {
  set(aid::user_name, 1, "a<b");
  set(aid::user_host, 1, "pbx");
  // Identities count from 0 here but from 1 in the settings, so the user name and host set at
  // index 1 belong to identities[0].
  gui->identities_component().identities[0].status_text = "<i>forbidden</i>";
  EXPECT_EQ(gui->web_status_component().registrations_html(0), str("a&#60;b@pbx: &#60;i&#62;forbidden&#60;/i&#62;"));
  // An identity without an account gives an empty text, and so does an index as high as 12.
  EXPECT_EQ(gui->web_status_component().registrations_html(1), str());
  EXPECT_EQ(gui->web_status_component().registrations_html(12), str());
  gui->identities_component().identities[0].address = "sip:<b>@pbx";
  const str page = gui->web_status_component().html_identities_dump();
  // The rows are separated by tabs and numbered from 1, so identities[0] is row 1. An identity
  // without an address shows n/a.
  EXPECT_TRUE(page.contains(str("1\tsip:&#60;b&#62;@pbx\tyes\tempty\n")));
  EXPECT_TRUE(page.contains(str("2\tn/a\tno\tempty\n")));
  EXPECT_TRUE(gui->html_state_dump().contains(str("| STATE")));
}

}  // namespace

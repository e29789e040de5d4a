// Remote key records from x-buttons bodies, the header lines a remote
// key's call may carry, shared-line appearance states and soft-key names.

#include "gui_fixture.h"

namespace {

using fkey_remote = gui_test;

TEST_F(fkey_remote, ButtonBodiesFillTheirRecords) {
  gui->display_component().reset_fkey_remote_states();
  gui->fkey_actions_component().if_x_buttons(str("0"), str(),
                                             str("k=3\r\nn=200\r\nl=Reception\r\nc=on\r\no=green\r\ns=idle\r\n\r\n"
                                                 "k = dnd\r\no=Orange\r\na=message\r\n\r\n"
                                                 "n=999\r\n\r\n"
                                                 "k=hook\r\nn=777\r\n\r\n"
                                                 "k=5\r\no=blue\r\nkey=9\r\n"));
  const fkey_remote_state& r3 = gui->keys_component().fkey_remote_states[2];
  EXPECT_EQ(r3.n, str("200"));
  EXPECT_EQ(r3.l, str("Reception"));
  EXPECT_EQ(r3.c, str("on"));
  EXPECT_EQ(r3.colour, 1);
  EXPECT_EQ(r3.sender, str("0"));
  const fkey_remote_state& dnd = gui->keys_component().fkey_remote_states[139];
  EXPECT_EQ(dnd.key, str("dnd"));
  EXPECT_EQ(dnd.colour, 2);
  EXPECT_EQ(dnd.action, str("message"));
  EXPECT_EQ(gui->keys_component().fkey_remote_states[4].colour, 0);  // "blue" leaves the reset colour
  for (int i = 0; i < gui_keys::kRemoteKeys; ++i) {
    EXPECT_NE(gui->keys_component().fkey_remote_states[i].n, str("999"));  // outside a block
    EXPECT_NE(gui->keys_component().fkey_remote_states[i].n, str("777"));  // "hook" names no record
  }
}

TEST_F(fkey_remote, RemoteCallsTakeOnlyHarmlessHeaderLines) {
  struct {
    const char* headers;
    const char* lines;
  } cases[] = {
      {"Subject=Hello%20there&Priority=urgent", "Subject: Hello there\r\nPriority: urgent\r\n"},
      {"Subject=a%0D%0AVia:%20evil", ""},
      {"Authorization=Digest%20x&Subject=ok", "Subject: ok\r\n"},
      {"X-Evil%0D%0ABad=1", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gui_fkey_actions::remote_call_headers(str(c.headers)), str(c.lines)) << c.headers;
}

TEST_F(fkey_remote, SharedLineAppearancesCountTheIdentitysMultKeys) {
  for (int k : {2, 4, 8}) set(aid::fkey, k, str("mult sip:100@example.org"));
  set(aid::fkey, 3, str("mult sip:100@example.org"));
  set(aid::fkey_context, 3, str("2"));
  gui->fkey_actions_component().if_shared_line_state(str("2"), str("2"), str("active"));
  EXPECT_EQ(gui->keys_component().key_dialog_states[2].state, monitor_state::idle);
  EXPECT_EQ(gui->keys_component().key_dialog_states[4].state, monitor_state::talking);
  gui->fkey_actions_component().if_shared_line_state(str("2"), str("*"), str("held-private"));
  for (int k : {2, 4, 8}) EXPECT_EQ(gui->keys_component().key_dialog_states[k].state, monitor_state::held) << k;
  EXPECT_EQ(gui->keys_component().key_dialog_states[3].state, monitor_state::idle);  // another identity's key
}

TEST_F(fkey_remote, SoftKeyNamesOnTheIdleScreen) {
  set(sid::dkey_fkey2, str("speed 120"));
  EXPECT_EQ(gui->display_component().softkey_key_name(str("F2")), str("DKEY_F2"));
  EXPECT_EQ(gui->display_component().softkey_key_name(str("ENTER")), str("ENTER"));
  set(sid::dkey_fkey2, str(""));
  gui->display_component().shown_softkeys[1] = 10;  // F_NONE2
  EXPECT_EQ(gui->display_component().softkey_key_name(str("F2")), str("F2"));
  gui->display_component().init_softkey_labels();
  gui->display_component().shown_softkeys[1] = 22;
  EXPECT_EQ(gui->display_component().softkey_key_name(str("F2")), str("F_ADR_BOOK"));
}

}  // namespace

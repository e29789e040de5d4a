// The Registrations state: the two account prompts of one identity.

#include "gui_fixture.h"

using RegistrationsState = gui_test;

TEST_F(RegistrationsState, UserNameThenRegistrarThenIdle) {
  struct host_case {
    const char* user_host;
    const char* sip_proxy;
    const char* dns_domain;
    const char* offered;
  };
  const host_case cases[] = {
      {"pbx.test", "proxy.test", "domain.test", "pbx.test"},
      {"", "proxy.test", "domain.test", "proxy.test"},
      {"", "", "domain.test", "domain.test"},
  };
  for (const host_case& c : cases) {
    set(aid::user_name, 3, "alice");
    set(aid::user_host, 3, c.user_host);
    set(sid::sip_proxy, c.sip_proxy);
    set(sid::dns_domain, c.dns_domain);
    gui->state_machine().goto_state(gui_state::idle);
    gui->screens_component().selected_identity = 2;
    gui->screens_component().account_edit_step = 0;
    gui->edit_component().input_mode = text_mode::upper;
    gui->state_machine().goto_state(gui_state::registrations);
    advance(300);
    EXPECT_EQ(gui->state_machine().state, gui_state::edit);
    EXPECT_EQ(gui->edit_component().edit_buffer, "alice");
    EXPECT_EQ(gui->edit_component().edit_name, "user_name3");
    EXPECT_EQ(gui->edit_component().edit_cursor, 5);
    EXPECT_EQ(gui->edit_component().edit_choice, 4);
    EXPECT_EQ(gui->edit_component().edit_return_state, gui_state::registrations);
    EXPECT_EQ(gui->screens_component().account_edit_step, 1);
    EXPECT_FALSE(gui->key_on_registrations("ENTER"));

    // The editor confirmed: back in Registrations for the registrar.
    gui->state_machine().goto_state(gui_state::registrations);
    advance(300);
    EXPECT_EQ(gui->state_machine().state, gui_state::edit);
    EXPECT_EQ(gui->edit_component().edit_buffer, c.offered) << c.user_host;
    EXPECT_EQ(gui->edit_component().edit_name, "user_host3");
    EXPECT_EQ(gui->edit_component().edit_return_state, gui_state::idle);
    EXPECT_EQ(gui->screens_component().account_edit_step, 0);
    EXPECT_EQ(gui->edit_component().input_mode, text_mode::upper);  // left as it was
  }
  gui->screens_component().account_edit_step = 7;
  gui->state_machine().goto_state(gui_state::registrations);
  advance(300);
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}

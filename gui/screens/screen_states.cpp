// The states whose screens are the screens component's: the menus, the
// settings, the wizard, the pop-up screens and the idle screen.

#include "gui/screens/screens.h"
#include "gui/state/screen_stack.h"

// The handlers hold the screens by reference, so the screens must outlive their use by the stack.
// A handler left out below means this component adds nothing for that event in that state.
void register_screen_states(gui_screen_stack& stack, gui_screens& c) {
  // Shared by the menu-like states: input there starts the common inactivity timer again. It
  // captures the screens rather than a local, so it stays valid after this function returns.
  auto inactivity = [&c] { c.restart_inactivity(); };
  stack.register_state(gui_state::menu,
                       {.key = [&c](const str& key) { return c.key_on_menu(key); },
                        .user_input = inactivity,
                        .leave = [&c] { c.leave_menu(); },
                        .enter = [&c] { c.enter_menu(); },
                        .display = [&c](bool) { c.display_menu(); }});
  // Its keys are all the keys' own.
  stack.register_state(gui_state::registrations,
                       {.user_input = inactivity,
                        .leave = [&c] { c.leave_registrations(); },
                        .enter = inactivity,
                        .display = [&c](bool) { c.display_registrations(); }});
  // No display handler: enter_status_messages sets the screen up.
  stack.register_state(gui_state::status_messages,
                       {.key = [&c](const str& key) { return c.key_on_status_messages(key); },
                        .user_input = inactivity,
                        .leave = [&c] { c.leave_status_messages(); },
                        .enter = [&c] { c.enter_status_messages(); }});
  // Its keys are all the keys' own.
  stack.register_state(gui_state::status_msg_details, {.user_input = [&c] { c.restart_status_details_timer(); }});
  // No input handler here, so a key on the question does not restart the inactivity timer through
  // this table.
  stack.register_state(gui_state::confirm,
                       {.key = [&c](const str& key) { return c.key_on_confirm(key); },
                        .leave = [&c] { c.leave_confirm(); },
                        .enter = [&c] { c.enter_confirm(); },
                        .display = [&c](bool) { c.display_confirm(); }});
  // The wizard likewise leaves the inactivity timer alone; it has a timer of its own,
  // wizard_timer.
  stack.register_state(gui_state::wizard,
                       {.key = [&c](const str& key) { return c.key_on_wizard(key); },
                        .leave = [&c] { c.leave_wizard(); },
                        .enter = [&c] { c.enter_wizard(); },
                        .display = [&c](bool) { c.display_wizard(); }});
  // Input restarts the volume screen's own timer instead of the shared one, since its expiry takes
  // the adjusted level.
  stack.register_state(gui_state::change_volume,
                       {.key = [&c](const str& key) { return c.key_on_change_volume(key); },
                        .user_input = [&c] { c.restart_volume_timer(); },
                        .leave = [&c] { c.leave_change_volume(); },
                        .enter = [&c] { c.enter_change_volume(); },
                        .display = [&c](bool) { c.display_change_volume(); }});
  // Entering builds the list and sets the melody of the highlighted ringer; each display then
  // plays it as well as drawing. The order matters, because display_ringtone reads its ringer from
  // that list.
  stack.register_state(gui_state::ringtone,
                       {.key = [&c](const str& key) { return c.key_on_ringtone(key); },
                        .leave = [&c] { c.leave_ringtone(); },
                        .enter = [&c] { c.setup_ringtone_list(); },
                        .display = [&c](bool) { c.display_ringtone(); }});
  // No display handler here either; enter_settings does the opening.
  stack.register_state(gui_state::settings,
                       {.key = [&c](const str& key) { return c.key_on_settings(key); },
                        .user_input = inactivity,
                        .leave = [&c] { c.leave_settings(); },
                        .enter = [&c] { c.enter_settings(); }});
  // No leave handler: a text message is removed by Cancel or OK in key_on_mwi, so leaving the
  // state another way does not remove it here.
  stack.register_state(gui_state::mwi,
                       {.key = [&c](const str& key) { return c.key_on_mwi(key); },
                        .enter = [&c] { c.enter_mwi(); },
                        .display = [&c](bool) { c.display_mwi(); }});
  // The flag is passed on here, while most states above ignore it, so display_info can tell a full
  // drawing from a partial one.
  stack.register_state(gui_state::info,
                       {.key = [&c](const str& key) { return c.key_on_info(key); },
                        .leave = [&c] { c.leave_info(); },
                        .enter = [&c] { c.enter_info(); },
                        .display = [&c](bool full) { c.display_info(full); }});
  // The display flag is dropped, so the presence screen draws the same way for both values.
  stack.register_state(gui_state::change_presence,
                       {.key = [&c](const str& key) { return c.key_on_change_presence(key); },
                        .leave = [&c] { c.leave_change_presence(); },
                        .enter = [&c] { c.enter_change_presence(); },
                        .display = [&c](bool) { c.display_change_presence(); }});
  // Here the flag becomes the force argument of display_idle. Without it the idle screen is drawn
  // again when its rows, status line or soft keys changed; with it, even when they are the same.
  // Input goes to user_input_on_idle rather than to the inactivity timer, as idle is where the
  // phone rests.
  stack.register_state(gui_state::idle,
                       {.key = [&c](const str& key) { return c.key_on_idle(key); },
                        .user_input = [&c] { c.user_input_on_idle(); },
                        .leave = [&c] { c.leave_idle(); },
                        .enter = [&c] { c.enter_idle(); },
                        .display = [&c](bool full) { c.display_idle(full); }});
}

// The screens' answers to the key actions.

#include "gui/screens/screens_key_answers.h"

#include "gui/fkey_actions/fkey_actions.h"
#include "gui/identities/identities.h"
#include "gui/keys/keys.h"
#include "gui/screens/screens.h"
#include "gui/state/state_machine.h"

namespace {

using screen = key_types::screen;

const struct {
  screen s;
  gui_state state;
} kScreens[] = {
    {screen::menu, gui_state::menu},
    {screen::addressbook, gui_state::addressbook},
    {screen::tbook_entry, gui_state::tbook_entry},
    {screen::status_messages, gui_state::status_messages},
    {screen::calling, gui_state::calling},
    {screen::ringing, gui_state::ringing},
    {screen::connected, gui_state::connected},
    {screen::transfer, gui_state::transfer},
    {screen::holding, gui_state::holding},
    {screen::edit, gui_state::edit},
    {screen::change_presence, gui_state::change_presence},
    {screen::dialog, gui_state::dialog},
    {screen::multicast, gui_state::multicast},
};

}  // namespace

screen screens_key_answers::current_screen() {
  for (const auto& entry : kScreens)
    if (entry.state == machine_.state) return entry.s;
  return screen::other;
}

void screens_key_answers::goto_screen(screen s) {
  for (const auto& entry : kScreens)
    if (entry.s == s) machine_.goto_state(entry.state);
}

void screens_key_answers::goto_best_state(bool force) { machine_.goto_best_state(force); }
bool screens_key_answers::is_conference() { return machine_.is_conference(); }
bool screens_key_answers::softkey_pressed() { return keys_.key_from_softkey; }

bool screens_key_answers::identity_is_ocs() {
  return identities_.identity_is_ocs(identities_.current_identity() + 1);
}

void screens_key_answers::show_message(const str& title, const str& text, int ms) {
  screens_.events.raise(&screens_events::message_requested, title, text, ms, 0);
}

void screens_key_answers::message_key(const str& key) { (void)screens_.message_key(key); }
void screens_key_answers::redirect(bool off) { (void)fkey_actions_.handle_fkey_redirect(str(), str(), -1, off); }
void screens_key_answers::park_call() { (void)fkey_actions_.park_call(); }

void screens_key_answers::open_menu_page(int page) {
  screens_.menu_page = page;
  machine_.goto_state(gui_state::menu);
}

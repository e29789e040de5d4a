// The GUI's answers to KeyHandler's key actions.

#include "gui/key_glue.h"

#include "csta/call_control.h"
#include "gui/gui.h"
#include "settings/settings.h"
#include "gui/lists/call_list_screens.h"
#include "gui/lists/contact_list_screens.h"

namespace {

using screen = key_host::screen;

static_assert(static_cast<int>(CallState::connected) == static_cast<int>(line_status::connected) &&
              static_cast<int>(CallState::ringing) == static_cast<int>(line_status::ringing) &&
              static_cast<int>(CallState::offhook) == static_cast<int>(line_status::offhook) &&
              static_cast<int>(CallState::auto_redial) == static_cast<int>(line_status::auto_redial));

// The phone book's contact-type field and its name field.
constexpr int kTbookName = 1;
constexpr int kTbookContactType = 4;
constexpr int kReasonUser = 3;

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

list<key_host::call> gui_key_host::calls() {
  list<call> out;
  for (gui_calls::channel_iterator c = gui_.calls_component().channels.begin(); c.valid(); ++c)
    out.push_back(call{c->id, c->call_state, c->direction == 0, c->remote});
  return out;
}

int gui_key_host::ringing_call() {
  gui_calls::channel_iterator c = gui_.calls_component().ringing_channel();
  return c.valid() ? c->id : no_call;
}

key_host::screen gui_key_host::current_screen() {
  for (const auto& entry : kScreens)
    if (entry.state == gui_.machine_.state) return entry.s;
  return screen::other;
}

void gui_key_host::goto_screen(screen s) {
  for (const auto& entry : kScreens)
    if (entry.s == s) gui_.state_machine().goto_state(entry.state);
}

void gui_key_host::goto_best_state(bool force) { gui_.state_machine().goto_best_state(force); }

bool gui_key_host::setting_on(const char* name) {
  settings* set = gui_.store();
  return set != nullptr && gui_.setting_bool(set->find_setting(str(name)));
}

str gui_key_host::setting(const char* name) {
  settings* set = gui_.store();
  return set != nullptr ? set->get_value_by_name(str(name)) : str();
}

str gui_key_host::identity_setting(const char* name, int index) {
  settings* set = gui_.store();
  if (set == nullptr) return str();
  const int id = set->find_array_setting(str(name));
  return gui_.setting(static_cast<aid::array_setting_name>(id), index + 1);
}

void gui_key_host::set_setting(const char* name, const str& value) {
  settings* set = gui_.store();
  if (set != nullptr) (void)set->set_by_name(str(name), value, 0);
}

void gui_key_host::toggle_mic_mute() {
  gui_.calls_component().muted = gui_.calls_component().muted != 0 ? 0 : 1;
  gui_.calls_component().update_audio_state();
}

void gui_key_host::toggle_ringer_mute() {
  gui_.audio_.ringer_muted = gui_.audio_.ringer_muted != 0 ? 0 : 1;
  gui_.calls_component().update_audio_state();
}

void gui_key_host::clear_early_media_mute() { gui_.calls_component().muted_by_early_media = false; }
bool gui_key_host::dual_audio() { return gui_.audio_.speaker_forced != 0; }
void gui_key_host::set_dual_audio(bool on) { gui_.audio_.speaker_forced = on ? 1 : 0; }
bool gui_key_host::softkey_pressed() { return gui_.keys_component().key_from_softkey; }
bool gui_key_host::transfer_selection() { return gui_.calls_component().marks.awaiting_transfer_target; }
void gui_key_host::set_transfer_selection() { gui_.calls_component().marks.awaiting_transfer_target = true; }
int gui_key_host::audio_device() { return gui_.audio_.audio_device; }
bool gui_key_host::handset_lifted() { return gui_.calls_component().handset_off_hook != 0; }
bool gui_key_host::mcpa_active() { return gui_.audio_.mcpa_active != 0; }
bool gui_key_host::headset_inactive() { return gui_.audio_component().headset_inactive(); }
void gui_key_host::set_headset_inactive(bool inactive) { gui_.audio_component().set_headset_inactive(inactive); }
bool gui_key_host::audio_in_use() { return gui_.audio_component().audio_in_use(); }

void gui_key_host::toggle_headset() { gui_.audio_component().toggle_headset(); }
void gui_key_host::toggle_speaker() { gui_.audio_component().toggle_speaker(); }
void gui_key_host::set_audio_device(int device) { gui_.audio_component().set_audio_device(device); }
void gui_key_host::set_speaker_dest(int route) { gui_.audio_component().set_speaker_dest(route); }
void gui_key_host::route_to_earpiece(bool dual) { gui_.audio_component().route_to_earpiece(dual); }
void gui_key_host::replay_call_tone() { gui_.audio_component().play_call_progress_tone(0); }

void gui_key_host::toggle_dnd_all() { gui_.call_features_component().toggle_dnd(-1); }
void gui_key_host::reject_ringing_call() { gui_.calls_component().reject_ringing_call(); }

void gui_key_host::block_number(const str& name, const str& uri) {
  list<tbook_entry>::iterator entry;
  if (!gui_.phonebook_component().tbook_find_or_make_record(uri, entry))
    (void)gui_.phonebook_component().tbook_change_number(entry, name, kTbookName);
  (void)gui_.phonebook_component().tbook_change_number(entry, str("deny"), kTbookContactType);
  gui_.phonebook_component().tbook_changed();
}

void gui_key_host::conference_cancel(const str& key, bool short_cancel) {
  if (short_cancel) (void)gui_.call_features_component().cancel_in_conference(key);
  else gui_.call_features_component().end_or_hold_conference(key);
}

void gui_key_host::connected_cancel() { gui_.calls_component().end_active_call(); }
bool gui_key_host::is_conference() { return gui_.state_machine().is_conference(); }
void gui_key_host::clear_conference_flag() { gui_.call_features_component().clear_conference_flag(); }
void gui_key_host::hold_all_calls() { gui_.calls_component().hold_all_calls(); }

void gui_key_host::hold_call(int id, bool private_hold) {
  (void)gui_.calls_component().hold_channel(gui_.calls_component().find_channel_by_id(id), private_hold ? 1 : 0);
}

bool gui_key_host::start_conference() { return gui_.call_features_component().start_conference(); }

void gui_key_host::dial(const str& number, const str& label) {
  gui_.calls_component().dial(3, number, gui_.identities_component().usable_identity_address(), label, false);
}

void gui_key_host::message_key(const str& key) { (void)gui_.screens_component().message_key(key); }

void gui_key_host::answer_call(int id) {
  gui_.calls_component().connect_channel(gui_.calls_component().find_channel_by_id(id));
}

void gui_key_host::hold_other_calls() {
  (void)gui_.calls_component().hold_other_channels(gui_calls::channel_iterator());
}

bool gui_key_host::apply_preselection() { return gui_.calls_component().apply_preselection(); }

void gui_key_host::clear_edit_buffer() {
  gui_.edit_component().edit_buffer.clear();
  gui_.edit_component().edit_cursor = 0;
}

bool gui_key_host::allocate_offhook_call() {
  const int id = ++gui_.calls_component().last_channel_id;
  gui_calls::channel_iterator c = gui_.calls_component().allocate_channel(
      id, false, -1, str(), str(), gui_.identities_component().current_identity());
  if (!c.valid()) return false;
  c->set_call_state(line_status::offhook);
  return true;
}

void gui_key_host::tidy_number_entry() {
  gui_.edit_component().edit_buffer.clear();
  gui_.dialing_.dial_text.clear();
  gui_.edit_component().edit_cursor = 0;
  gui_.dialing_.guess_active = 0;
  gui_.calls_component().delete_channels(line_status::offhook, line_status::offhook, kReasonUser);
}

void gui_key_host::clear_calls(const list<unsigned>& ids) { (void)gui_.links().call_control.clear_connections(ids); }
void gui_key_host::hold_calls(const list<unsigned>& ids) { (void)gui_.links().call_control.hold_call(ids, 0); }
void gui_key_host::transfer_calls(int held, int id) { (void)gui_.links().call_control.transfer_calls(held, id); }

// The phone keeps no preset transfer target: the user picks or dials it.
str gui_key_host::preset_transfer_target() { return str(); }
void gui_key_host::clear_preset_transfer_target() {}

void gui_key_host::blind_transfer(int id, const str& target) {
  gui_calls::channel_iterator c = gui_.calls_component().find_channel_by_id(id);
  (void)gui_.call_features_component().blind_transfer_channel(&c, target);
}

void gui_key_host::set_transfer_call(int id) {
  gui_calls::channel_iterator c = gui_.calls_component().find_channel_by_id(id);
  if (c.valid()) gui_.calls_component().marks.transfer_source = c;
}

int gui_key_host::transfer_call() {
  return gui_.calls_component().marks.transfer_source.valid() ? gui_.calls_component().marks.transfer_source->id
                                                              : no_call;
}

void gui_key_host::set_safe_transfer(int id) {
  if (!safe_transfers_.contains(id)) safe_transfers_.push_back(id);
}

bool gui_key_host::take_safe_transfer(int id) {
  for (list<int>::iterator it = safe_transfers_.begin(); it.valid(); ++it) {
    if (*it != id) continue;
    safe_transfers_.erase(it);
    return true;
  }
  return false;
}

int gui_key_host::holding_selection() {
  return gui_.calls_component().holding_call.valid() ? gui_.calls_component().holding_call->id : no_call;
}

void gui_key_host::attended_transfer(int held, int id) {
  gui_.call_features_component().attended_transfer(gui_.calls_component().find_channel_by_id(held),
                                                   gui_.calls_component().find_channel_by_id(id));
}

void gui_key_host::deflect_call(int id, const str& target) {
  gui_.call_features_component().deflect_call(gui_.calls_component().find_channel_by_id(id), target);
}
void gui_key_host::cmc_for_active_call() { gui_.call_features_component().cmc_for_active_call(false); }
int gui_key_host::edit_number_enter() { return gui_.dialing_component().key_on_edit_number(str("ENTER")) ? 1 : 0; }

void gui_key_host::start_cmc_entry(int) { (void)gui_.call_features_component().cmc_key_action(); }
void gui_key_host::set_input_mode(int mode) { gui_.edit_component().input_mode = mode; }
void gui_key_host::set_cursor_mode(int mode) { gui_.edit_component().text_cursor_mode = mode; }

void gui_key_host::show_contact_list(int manager, const str& input_default, const str& sort, bool predict,
                                     bool transfer) {
  gui_.contact_list_screen().ShowContactList(manager, input_default, sort, predict, transfer, false);
}

bool gui_key_host::identity_is_ocs() {
  return gui_.identities_component().identity_is_ocs(gui_.current_identity_number());
}

void gui_key_host::show_message(const str& title, const str& text, int ms) { gui_.show_message(title, text, ms, 0); }

void gui_key_host::open_contact_pool() { gui_.contact_list_screen().OpenContactPool(); }

void gui_key_host::open_call_lists(int type, bool) { gui_.call_list_screen().OpenCallLists(type); }

void gui_key_host::open_addressbook(int mode) { gui_.phonebook_component().open_addressbook(mode); }

void gui_key_host::open_tbook_entry(const str& name, const str& uri) {
  list<tbook_entry>::iterator entry;
  if (!gui_.phonebook_component().tbook_find_or_make_record(uri, entry)) {
    (void)gui_.phonebook_component().tbook_change_number(entry, name, kTbookName);
    gui_.phonebook_component().tbook_changed();
  }
  gui_.phonebook_component().tbook_cursor = entry;
  gui_.phonebook_component().tbook_return_state = gui_.machine_.state;
  gui_.state_machine().goto_state(gui_state::tbook_entry);
}

void gui_key_host::redirect(bool off) {
  (void)gui_.fkey_actions_component().handle_fkey_redirect(str(), str(), -1, off);
}
void gui_key_host::park_call() { (void)gui_.fkey_actions_component().park_call(); }

void gui_key_host::open_menu_page(int page) {
  gui_.screens_component().menu_page = page;
  gui_.state_machine().goto_state(gui_state::menu);
}

// The Confirm state: one question (confirm_action) answered with ENTER or
// CANCEL before a reset, reboot, log-off, phone-book deletion, conference
// end or call-completion step is carried out.

#include "core/log.h"
#include "gui/screens/screens.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kActionReset = 0;
constexpr int kActionLogoffAll = 2;
constexpr int kActionDeleteEntry = 3;
constexpr int kActionPhoneBook = 4;
constexpr int kActionEndConference = 5;
constexpr int kActionTakeOffer = 6;
constexpr int kActionKeepRequest = 7;
constexpr int kActionUnlock = 8;
constexpr int kMaskedEntry = 11;
constexpr int kEndReason = 3;

const int kQuestionKeys[4] = {0, 2, 1, 0};
const int kConferenceKeys[4] = {0, 1, 0, 0};

struct question {
  int action;
  int title;
  int text;
  const int* keys;
};

const question kQuestions[] = {
    {kActionLogoffAll, 280, 256, kQuestionKeys},      {kActionDeleteEntry, 709, 706, kQuestionKeys},
    {kActionPhoneBook, 708, 706, kQuestionKeys},      {kActionEndConference, 906, 907, kConferenceKeys},
    {kActionUnlock, 1160, 1161, kQuestionKeys},
};

bool is_key(const str& key, const char* a, const char* b = nullptr) {
  return key.equals(str(a)) || (b != nullptr && key.equals(str(b)));
}

}  // namespace

void gui_screens::open_editor(const screen_edit& edit) {
  edit_.edit_buffer = edit.text;
  edit_.edit_title = edit.title;
  edit_.edit_name = edit.name;
  edit_.edit_choice = edit.kind;
  edit_.edit_cursor = edit.cursor >= 0 ? edit.cursor : edit_.edit_buffer.length();
  if (edit.input_mode) edit_.input_mode = *edit.input_mode;
  edit_.edit_return_state = edit.return_state;
  machine_.goto_state(gui_state::edit);
}

void gui_screens::enter_confirm() {
  // A fresh question starts the password count again; a return from the
  // password prompt keeps it.
  if (machine_.previous_state != gui_state::edit) confirm_password_tries = 0;
}

void gui_screens::leave_confirm() {
  if (settings* store = settings_.store()) store->need_reboot_pending = 0;
}

bool gui_screens::confirm_still_valid() {
  if (confirm_action == kActionEndConference) return machine_.is_conference();
  if (confirm_action == kActionTakeOffer) return !calls_.marks.cc_uri.empty() || outgoing_call().valid();
  return true;
}

void gui_screens::display_confirm() {
  if (confirm_action == kActionReset) {
    confirm_password_step();
    return;
  }
  if (confirm_action == kActionTakeOffer || confirm_action == kActionKeepRequest) return;
  question q = {confirm_action, 527, 255, kQuestionKeys};
  for (const question& candidate : kQuestions)
    if (candidate.action == confirm_action) q = candidate;
  display_.draw_plain_call_screen(get_text(q.title), get_text(q.text), str(), q.keys, 0);
  display_.flush(true);
}

void gui_screens::confirm_password_step() {
  str typed = edit_.edit_buffer;
  edit_.edit_buffer.clear();
  if (typed.equals(setting(sid::admin_mode_password), true)) {
    confirm_password_tries = 0;
    services_.host.request_reboot(true, true);
    machine_.goto_state(gui_state::settings);
    return;
  }
  if (confirm_password_tries >= kMaxPasswordTries) {
    confirm_password_tries = 0;
    log_printf(LOG_WARN, LOG_MOD_GUI, "Settings reset refused: wrong administrator password\n");
    machine_.goto_state(gui_state::settings);
    return;
  }
  ++confirm_password_tries;
  screen_edit prompt;
  prompt.title = get_text(565);
  prompt.name = settings_.element_name(sid::reset_settings, -1);
  prompt.kind = kMaskedEntry;
  prompt.return_state = gui_state::confirm;
  open_editor(prompt);
}

// The cursor stays on a deleted member's master, found again by its id
// after the deletion (which may change or drop it); on the list's end for
// any other entry, or when the master went with it.
void gui_screens::delete_shown_phonebook_entry() {
  if (!phonebook_.tbook_cursor.valid()) return;
  const int id = phonebook_.tbook_cursor->id;
  const auto master = phonebook_.get_master_of_member(phonebook_.tbook_cursor);
  const int kept = master.valid() && master->id != id ? master->id : -1;
  phonebook_.tbook_cursor = phonebook_.tbook_entries.end();
  phonebook_.tbook_delete_by_id(id);
  if (kept >= 0) phonebook_.tbook_cursor = phonebook_.tbook_find_by_id(kept);
}

void gui_screens::drop_call_completion_offer() {
  calls_.marks.cc_offered = calls_.marks.cc_available = 0;
  features_.call_completion_clear();
}

void gui_screens::end_conference(int reason) {
  for (line_status& channel : calls_.channels)
    if (channel.call_state == line_status::connected) channel.terminate(reason);
  features_.conference_active = 0;
}

str gui_screens::dial_uri(const str& target) {
  return dialing_.make_dial_uri(target, static_cast<unsigned>(identities_.current_identity()), false, false, false);
}

bool gui_screens::key_on_confirm(const str& key) {
  if (is_key(key, "CANCEL", "F_CANCEL") || is_key(key, "CLEAR")) {
    confirm_cancel();
    return false;
  }
  if (is_key(key, "ENTER", "F_OK") || is_key(key, "F_DELETE")) return confirm_accept();
  if (is_key(key, "ONHOOK")) {
    if (confirm_action == kActionUnlock) keys_.end_pin_entry(true);
    return false;
  }
  if (is_function_key(key)) {
    inactivity_timer.stop();
    return fkey_actions_.handle_fkey(key, true);
  }
  return false;
}

void gui_screens::confirm_cancel() {
  switch (confirm_action) {
    case kActionLogoffAll:
      if (settings_screen_open) machine_.goto_state(gui_state::settings);
      else machine_.goto_best_state(true);
      return;
    case kActionDeleteEntry:
    case kActionPhoneBook:
      machine_.goto_state(gui_state::addressbook);
      return;
    case kActionTakeOffer:
      drop_call_completion_offer();
      machine_.goto_best_state(true);
      return;
    case kActionKeepRequest:
      features_.call_completion_unsubscribe();
      machine_.goto_best_state(true);
      return;
    case kActionEndConference:
      machine_.goto_best_state(true);
      return;
    case kActionUnlock:
      keys_.end_pin_entry(false);
      return;
    default:
      machine_.goto_state(gui_state::settings);
  }
}

bool gui_screens::confirm_accept() {
  switch (confirm_action) {
    case kActionReset:
      return false;
    case kActionLogoffAll:
      unregister_all_identities(this, nullptr);
      return false;
    case kActionDeleteEntry:
      delete_shown_phonebook_entry();
      machine_.goto_state(gui_state::addressbook);
      return true;
    case kActionPhoneBook:
      // The phone-book question has no action of its own.
      machine_.goto_state(gui_state::addressbook);
      return true;
    case kActionEndConference:
      end_conference(kEndReason);
      machine_.goto_best_state(true);
      return false;
    case kActionTakeOffer: {
      str target;
      gui_calls::channel_iterator calling = outgoing_call();
      target = calling.valid() ? calling->remote : calls_.marks.cc_uri;
      features_.call_completion_unsubscribe();
      if (!target.empty()) {
        features_.call_completion_subscribe(dial_uri(target));
        calls_.delete_channels(line_status::calling, line_status::ringback, kEndReason);
        features_.cc_subscribed = 1;
      }
      machine_.goto_best_state(true);
      return false;
    }
    case kActionKeepRequest:
      machine_.goto_best_state(true);
      return false;
    case kActionUnlock:
      // A new PIN, the PIN, or at once without one.
      keys_.update_keyboard_lock(true);
      return false;
    default:
      services_.host.request_reboot(true, false);
      machine_.goto_best_state(true);
      return true;
  }
}

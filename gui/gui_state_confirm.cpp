// The Confirm state: one question (confirm_action) answered with ENTER or
// CANCEL before a reset, reboot, log-off, phone-book deletion, conference
// end or call-completion step is carried out.

#include "core/log.h"
#include "gui/gui_object.h"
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

// Actions without a row here are drawn with the default texts 527 and 255. Reset, offer and
// keep-request do not reach that drawing.
const question kQuestions[] = {
    {kActionLogoffAll, 280, 256, kQuestionKeys},      {kActionDeleteEntry, 709, 706, kQuestionKeys},
    {kActionPhoneBook, 708, 706, kQuestionKeys},      {kActionEndConference, 906, 907, kConferenceKeys},
    {kActionUnlock, 1160, 1161, kQuestionKeys},
};

bool is_key(const str& key, const char* a, const char* b = nullptr) {
  return key.equals(str(a)) || (b != nullptr && key.equals(str(b)));
}

}  // namespace

void gui_object::enter_on_confirm() {
  // A fresh question starts the password count again; a return from the
  // password prompt keeps it.
  if (previous_state != gui_state::edit) confirm_password_tries = 0;
}

void gui_object::user_input_on_confirm() {}

void gui_object::leave_confirm() {
  // Runs on every way out of the question, so the pending flag is cleared whatever the answer was.
  if (store_ != nullptr) store_->need_reboot_pending = 0;
}

bool gui_object::confirm_still_valid() {
  // Read by goto_best_state when it is not forced. If one of two connected calls ends and
  // conference_active is 0, one is left, the answer is false and the question gives way to the
  // call screen.
  if (confirm_action == kActionEndConference) return is_conference();
  if (confirm_action == kActionTakeOffer)
    return !cc_uri.empty() || find_channel(line_status::calling, line_status::ringback).valid();
  return true;
}

void gui_object::display_on_confirm(bool) {
  // A reset has no question screen: drawing this state checks the password. A mismatch opens the
  // Edit prompt, which names confirm as its return state, and the next drawing checks again.
  if (confirm_action == kActionReset) {
    confirm_password_step();
    return;
  }
  if (confirm_action == kActionTakeOffer || confirm_action == kActionKeepRequest) return;
  question q = {confirm_action, 527, 255, kQuestionKeys};
  for (const question& candidate : kQuestions)
    if (candidate.action == confirm_action) q = candidate;
  draw_plain_call_screen(get_text(q.title), get_text(q.text), str(), q.keys, 0);
  canvas.Flush(*this, true);
}

// The administrator password before a reset: compared exactly; after
// kMaxPasswordTries wrong answers the question is given up.
void gui_object::confirm_password_step() {
  str typed = edit_buffer;
  // Emptied before the comparison, so the typed password is not left behind for the next prompt or
  // another user of the buffer.
  edit_buffer.clear();
  if (typed.equals(setting(sid::admin_mode_password), true)) {
    confirm_password_tries = 0;
    links_.host.request_reboot(true, true);
    goto_state(gui_state::settings);
    return;
  }
  // The counter holds the prompts opened so far. With a limit of 3, the first three mismatches
  // each open a prompt, and the fourth gives up and resets the counter.
  if (confirm_password_tries >= kMaxPasswordTries) {
    confirm_password_tries = 0;
    log_printf(LOG_WARN, LOG_MOD_GUI, "Settings reset refused: wrong administrator password\n");
    goto_state(gui_state::settings);
    return;
  }
  ++confirm_password_tries;
  edit_title = get_text(565);
  // goto_best_state looks this name up to recognise the prompt, and then goes to edit_return_state
  // instead of the home state. The two must be set together.
  edit_name = setting_element_name(sid::reset_settings);
  edit_return_state = gui_state::confirm;
  edit_cursor = 0;
  edit_choice = kMaskedEntry;
  goto_state(gui_state::edit);
}

bool gui_object::key_on_confirm(const str& key) {
  if (is_key(key, "CANCEL", "F_CANCEL") || is_key(key, "CLEAR")) {
    confirm_cancel();
    return false;
  }
  if (is_key(key, "ENTER", "F_OK") || is_key(key, "F_DELETE")) return confirm_accept();
  if (is_key(key, "ONHOOK")) {
    // Hanging up only answers the unlock question; any other question stays open.
    if (confirm_action == kActionUnlock) end_pin_entry(true);
    return false;
  }
  if (is_function_key(key)) {
    inactivity_timer.stop();
    return handle_fkey(key, true);
  }
  return false;
}

void gui_object::confirm_cancel() {
  switch (confirm_action) {
    case kActionLogoffAll:
      if (settings_screen_open) goto_state(gui_state::settings);
      else goto_best_state(true);
      return;
    case kActionDeleteEntry:
    case kActionPhoneBook:
      goto_state(gui_state::addressbook);
      return;
    case kActionTakeOffer:
      // Must precede goto_best_state: an offer still set, with cc_waiting at 0, would send it
      // straight to the call completion screen.
      cc_offered = cc_available = 0;
      call_completion_clear();
      goto_best_state(true);
      return;
    case kActionKeepRequest:
      call_completion_unsubscribe();
      goto_best_state(true);
      return;
    case kActionEndConference:
      goto_best_state(true);
      return;
    case kActionUnlock:
      end_pin_entry(false);
      return;
    default:
      goto_state(gui_state::settings);
  }
}

bool gui_object::confirm_accept() {
  switch (confirm_action) {
    // ENTER does not confirm a reset; the password typed in the prompt does.
    case kActionReset:
      return false;
    case kActionLogoffAll:
      unregister_all_identities(this, nullptr);
      return false;
    case kActionDeleteEntry:
      if (tbook_cursor.valid()) {
        // The id is copied and the cursor moved to the end before the deletion, because the cursor
        // would otherwise be left pointing at a removed entry.
        int id = tbook_cursor->id;
        tbook_cursor = tbook_entries.end();
        tbook_delete_by_id(id);
      }
      goto_state(gui_state::addressbook);
      return true;
    case kActionPhoneBook:
      // The phone-book question has no action of its own.
      goto_state(gui_state::addressbook);
      return true;
    case kActionEndConference:
      // Only connected channels are ended. Held or ringing ones stay and can decide the next
      // screen in goto_best_state.
      for (line_status& channel : channels)
        if (channel.call_state == line_status::connected) channel.terminate(kEndReason);
      // Cleared before the best state is chosen, since is_conference answers true as long as it is
      // set.
      conference_active = 0;
      goto_best_state(true);
      return false;
    case kActionTakeOffer: {
      channel_iterator calling = find_channel(line_status::calling, line_status::ringback);
      // The number is copied into a local because the request is dropped and the calling channels
      // are deleted below. A call being set up takes precedence over the stored cc_uri.
      str target = calling.valid() ? calling->remote : cc_uri;
      call_completion_unsubscribe();
      // With no number at all, the old request is dropped and no new one is made.
      if (!target.empty()) {
        call_completion_subscribe(make_dial_uri(target, current_identity()));
        // The call attempt is ended only after the subscription was requested, as the request
        // replaces the attempt.
        delete_channels(line_status::calling, line_status::ringback, kEndReason);
        cc_subscribed = 1;
      }
      goto_best_state(true);
      return false;
    }
    case kActionKeepRequest:
      goto_best_state(true);
      return false;
    case kActionUnlock:
      // A new PIN, the PIN, or at once without one.
      update_keyboard_lock(true);
      return false;
    default:
      // Reached by each action without a case of its own. The second argument is false here and
      // true for the settings reset in confirm_password_step.
      links_.host.request_reboot(true, false);
      goto_best_state(true);
      return true;
  }
}

// The phone-book entry screen (TBook_entry): one row per field of an entry,
// dialling, deleting, and editing a row as a sequence of Edit prompts (the
// rows and the prompts are the phone book's: gui/phonebook/entry_screen.cpp).

#include "core/log.h"
#include "gui/gui_object.h"
#include "gui/gui_state_table.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kInactivityMs = 60000;
constexpr int kSavedPopupMs = 2000;
constexpr int kDeleteSoftkey = 87;
// Must equal kActionDeleteEntry in gui_state_confirm.cpp, since the number is handed over in
// confirm_action and selects both the question and the deletion.
constexpr int kConfirmDeleteEntry = 3;

bool key_in(const str& key, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (key.equals(str(n))) return true;
  return false;
}

}  // namespace

void gui_object::tbook_entry_timeout(void* gui, void*) {
  gui_object* g = static_cast<gui_object*>(gui);
  // The timeout takes the same way out as the CANCEL key, so an edit in progress is dropped and a
  // call in progress gets its screen back.
  g->key_on_tbook_entry(str("CANCEL"));
  g->DisplayState(true);
}

void gui_object::user_input_on_tbook_entry() {
  TIMEOUT_START(inactivity_timer, kInactivityMs, tbook_entry_timeout, 0, this, nullptr);
}

void gui_object::enter_on_tbook_entry() {
  user_input_on_tbook_entry();
  // During an edit sequence the screen is entered again between prompts, and the list is then left
  // as it is.
  if (!tbook_edit_active) tbook_entry_build_list(true);
}

void gui_object::leave_tbook_entry() {
  // The rows survive leaving for purpose 2 and while field 9 is being edited; otherwise they are
  // emptied here.
  if (addressbook_purpose != 2 && !(tbook_edit_active && tbook_field == 9)) selection_list.clear();
  inactivity_timer.stop();
}

void gui_object::display_on_tbook_entry(bool) {
  // Drawing also drives the edit sequence. When another prompt has taken over, the list is marked
  // as not built, so the rows are made anew once the sequence ends.
  if (tbook_edit_next()) {
    tbook_list_built = false;
    return;
  }
  // The call above may have changed the state even when it returned false, and then this screen
  // must not draw over the new one.
  if (state != gui_state::tbook_entry) return;
  if (!tbook_cursor.valid()) {
    key_on_tbook_entry(str("F_CANCEL"));
    return;
  }
  if (!tbook_list_built) {
    // The id is saved first because a reload can replace the entries the cursor points into. The
    // entry is then looked up again, and if it has gone the screen cancels itself.
    const int id = tbook_cursor->id;
    if (tbook_edit_ended) show_message(get_text(867), get_text(1202), kSavedPopupMs, 0);
    else tbook_reload();
    tbook_edit_ended = false;
    tbook_cursor = tbook_find_by_id(id);
    if (!tbook_cursor.valid()) {
      key_on_tbook_entry(str("F_CANCEL"));
      return;
    }
    tbook_entry_build_list(true);
  }
  if (tbook_entry_kind(*tbook_cursor) == 2) set_softkeys(1, false);
  else set_softkeys(list<int>{1, 2, 0, kDeleteSoftkey}, false);
  selection_list.draw();
}

bool gui_object::key_on_tbook_entry(const str& key) {
  if (key_in(key, {"CANCEL", "F_CANCEL"})) {
    tbook_edit_active = false;
    if (!channels.empty()) {
      goto_best_state(true);
      return false;
    }
    // A return state equal to this screen would lead straight back here, so the address book is
    // used instead.
    gui_state back = tbook_return_state == gui_state::tbook_entry ? gui_state::addressbook : tbook_return_state;
    if (back == gui_state::addressbook && tbook_cursor.valid()) {
      // A member entry is represented by its master. If the reloaded entry is of kind 2, its
      // number list is opened in place of the address book.
      auto shown = get_master_of_member(tbook_cursor);
      if (!shown.valid()) shown = tbook_cursor;
      const int id = shown->id;
      tbook_reload();
      tbook_cursor = tbook_find_by_id(id);
      if (tbook_cursor.valid() && tbook_entry_kind(*tbook_cursor) == 2) {
        tbook_open_number_list(tbook_cursor);
        return false;
      }
    }
    goto_state(back);
    return false;
  }
  if (key_in(key, {"ENTER", "F_OK", "F_EDIT"})) return tbook_start_edit();
  if (key_in(key, {"OFFHOOK", "SPEAKER", "F_DIAL", "HEADSET_OFFHOOK"})) {
    // F_DIAL dials at once. The other keys are offered to the audio handling first and dial only
    // if it declines them.
    if (key.equals(str("F_DIAL")) || !handle_audio_key(key)) tbook_dial_entry(tbook_cursor, key);
    return true;  // consumed: not to the key actions a second time
  }
  if (key_in(key, {"F_UP", "UP"})) {
    selection_list.up(1);
    return true;
  }
  if (key_in(key, {"F_DOWN", "DOWN"})) {
    selection_list.down(1);
    return true;
  }
  if (key_in(key, {"CLEAR", "F_CLEAR", "F_DELETE"})) {
    // The question acts on tbook_cursor when accepted, so the cursor has to stay on this entry
    // until then.
    confirm_action = kConfirmDeleteEntry;
    goto_state(gui_state::confirm);
    return false;
  }
  if (key_in(key, {"LEFT", "F_DLEFT", "RIGHT", "F_RIGHT"})) return false;
  if (is_function_key(key)) {
    inactivity_timer.stop();
    return handle_fkey(key, true);
  }
  return unhandled_key(key);
}


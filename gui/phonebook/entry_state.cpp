// The phone-book entry screen (TBook_entry): one row per field of an entry,
// dialling, deleting, and editing a row as a sequence of Edit prompts (the
// rows and the prompts: entry_screen.cpp).

#include "gui/phonebook/phonebook.h"
#include "gui/audio/audio.h"
#include "gui/base/key_words.h"
#include "settings/language.h"

namespace {

constexpr int kInactivityMs = 60000;
constexpr int kSavedPopupMs = 2000;
constexpr int kDeleteSoftkey = 87;
constexpr int kConfirmDeleteEntry = 3;


}  // namespace

void gui_phonebook::tbook_entry_timeout(void* book, void*) {
  gui_phonebook* b = static_cast<gui_phonebook*>(book);
  // Running out of time takes the same way out as the cancel key, including the choice of the
  // state to return to.
  b->key_on_tbook_entry(str("CANCEL"));
  b->machine_.DisplayState(true);
}

void gui_phonebook::user_input_on_tbook_entry() {
  TIMEOUT_START(inactivity_timer_, kInactivityMs, tbook_entry_timeout, 0, this, nullptr);
}

void gui_phonebook::enter_on_tbook_entry() {
  user_input_on_tbook_entry();
  // During an edit the selection list may hold the group rows, whose selected one tbook_edit_next
  // still has to read; rebuilding here would lose the answer.
  if (!tbook_edit_active) tbook_entry_build_list(true);
}

void gui_phonebook::leave_tbook_entry() {
  // Two followers still need the rows: the number list of a contact (purpose 2) and a member's
  // group prompt (attribute 9).
  if (addressbook_purpose != 2 && !(tbook_edit_active && tbook_field == 9)) selection_list.clear();
  inactivity_timer_.stop();
}

void gui_phonebook::display_on_tbook_entry(bool) {
  // The returned answer is handled before anything is drawn. When another prompt opens, the list
  // is marked as not built, so the rows show the new values once the sequence is over.
  if (tbook_edit_next()) {
    tbook_list_built = false;
    return;
  }
  if (machine_.state != gui_state::tbook_entry) return;
  if (!tbook_cursor.valid()) {
    key_on_tbook_entry(str("F_CANCEL"));
    return;
  }
  if (!tbook_list_built) {
    // The id outlives a reload, while tbook_cursor points into the list that the reload empties;
    // the entry is therefore looked up again by id.
    const int id = tbook_cursor->id;
    // A sequence that ran to its end reports the save and keeps the book as it is; otherwise the
    // book is read again.
    if (tbook_edit_ended) events.raise(&phonebook_events::show_message, get_text(867), get_text(1202), kSavedPopupMs);
    else tbook_reload();
    tbook_edit_ended = false;
    tbook_cursor = tbook_find_by_id(id);
    if (!tbook_cursor.valid()) {
      key_on_tbook_entry(str("F_CANCEL"));
      return;
    }
    tbook_entry_build_list(true);
  }
  if (tbook_entry_kind(*tbook_cursor) == 2) display_.set_softkeys(1, false);
  else display_.set_softkeys(list<int>{1, 2, 0, kDeleteSoftkey}, false);
  selection_list.draw();
}

bool gui_phonebook::key_on_tbook_entry(const str& key) {
  if (key_is_one_of(key, {"CANCEL", "F_CANCEL"})) {
    tbook_edit_active = false;
    if (!calls_.channels.empty()) {
      machine_.goto_best_state(true);
      return false;
    }
    // A return state equal to this screen would lead nowhere, so the book's list takes its place.
    gui_state back = tbook_return_state == gui_state::tbook_entry ? gui_state::addressbook : tbook_return_state;
    if (back == gui_state::addressbook && tbook_cursor.valid()) {
      // A member leads back to its contact. If that is a master, its number list opens instead of
      // the whole book.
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
    machine_.goto_state(back);
    return false;
  }
  if (key_is_one_of(key, {"ENTER", "F_OK", "F_EDIT"})) {
    str item, value;
    selection_list.get_selected(item, value);
    // Only the steps are prepared here; the first prompt opens when the screen is next displayed.
    return tbook_start_edit(value);
  }
  if (key_is_one_of(key, {"OFFHOOK", "SPEAKER", "F_DIAL", "HEADSET_OFFHOOK"})) {
    // F_DIAL dials directly, while the other keys dial only if the audio has not handled them.
    if (key.equals(str("F_DIAL")) || !audio_.handle_audio_key(key)) tbook_dial_entry(tbook_cursor, key);
    return true;  // consumed: not to the key actions a second time
  }
  if (key_is_one_of(key, {"F_UP", "UP"})) {
    selection_list.up(1);
    return true;
  }
  if (key_is_one_of(key, {"F_DOWN", "DOWN"})) {
    selection_list.down(1);
    return true;
  }
  if (key_is_one_of(key, {"CLEAR", "F_CLEAR", "F_DELETE"})) {
    events.raise(&phonebook_events::confirm_requested, kConfirmDeleteEntry);
    machine_.goto_state(gui_state::confirm);
    return false;
  }
  // These keys have no use here and stop at this point, so they reach neither the function keys
  // nor the key_left event.
  if (key_is_one_of(key, {"LEFT", "F_DLEFT", "RIGHT", "F_RIGHT"})) return false;
  if (is_function_key(key)) {
    inactivity_timer_.stop();
    return function_key_pressed(key);
  }
  return events.ask(&phonebook_events::key_left, false, key);
}


// The phone-book screen (Addressbook): the sorted, filtered list of the
// entries with jumping by initial, dialling, the entry editor, deleting,
// favourites and the choice of the list format (the sort choice, picks,
// jumps and dialling: book_screen.cpp).

#include "core/log.h"
#include "gui/base/dial_key.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/display/fkey_enum.h"
#include "gui/identities/identities.h"
#include "gui/phonebook/phonebook.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {
// Runs the phone-book screen from entering to leaving. Entering builds the filters and the list;
// keys move the selection, and tbook_cursor is then set again from the selected row before an
// entry is used. Choices among entries borrow the Edit state: a key fills the list, notes the
// reason in addressbook_purpose and leaves, and on return enter_on_addressbook() recognizes the
// prefix in the edit buffer and completes the action. An inactivity timer, restarted by user
// input, ends the screen.
constexpr int kInactivityMs = 60000;
constexpr int kListFont = 9;
constexpr int kTbookMax = 200;
// Lies outside the entry ids 0 to 199, so the row for a new member cannot be mistaken for an
// entry.
constexpr int kNewMemberValue = 201;
constexpr int kConfirmDeleteEntry = 3;
// Soft keys of the list: sort, edit, delete.
constexpr int kSoftkeySort = 89;
constexpr int kSoftkeyEdit = 9;
constexpr int kSoftkeyDelete = 87;
// An edit buffer beginning with this tells enter_on_addressbook() that a pick has come back, as
// opposed to a fresh opening.
const char* const kEditChoicePrefix = "edit_choice:";
}  // namespace

// ---- Opening, entering and leaving ----

void gui_phonebook::open_addressbook(int view) {
  addressbook_view = view;
  // With no current entry the display does not scroll to one when the list is first drawn.
  tbook_cursor = tbook_entries.end();
  machine_.goto_state(gui_state::addressbook);
}

void gui_phonebook::enter_on_addressbook() {
  // An unset admin_mode counts as true here. View 4 stands for the screen without permission:
  // neither timer nor list is set up for it.
  if (setting(sid::user_admin_mode).equals(str("1")) && parse_bool(setting(sid::admin_mode), true)) {
    addressbook_view = 4;
    return;
  }
  events.raise(&phonebook_events::completion_reset);
  start_inactivity_timeout();
  edit_.input_mode = text_mode::lower;
  // The filters are put together from scratch on each entry, also after a pick, since the
  // favourites key takes one away. The view then decides which filter joins the one for denied
  // contacts.
  tbook_reset_filters();
  tbook_apply_filter(kTbookFilterDeny);
  if (addressbook_view == 1) tbook_apply_filter(kTbookFilterTrue);
  else if (addressbook_view == 0) tbook_apply_filter(kTbookFilterMemberAlias);
  // Must come before the purpose is reset, because finishing the pick depends on it. True means
  // another state has taken over, so the list is not rebuilt here.
  if (edit_.edit_buffer.starts_with(str(kEditChoicePrefix), true) && addressbook_pick_returned()) return;
  addressbook_purpose = 0;
  // Called for its effect on the cursor; the result does not matter, as the list is set up next
  // anyway.
  tbook_sort_changed();
  setup_addressbook_list();
}

// Finishes a pick that the Edit state returned; true when the state was left.
bool gui_phonebook::addressbook_pick_returned() {
  // Cleared at once, so the next entry into this state does not take the same pick for a new one.
  edit_.edit_buffer.clear();
  str item, value;
  selection_list.get_selected(item, value);
  const int id = value.to_int(0);
  // An empty value also converts to 0, which is a valid id, so emptiness has to be tested
  // separately.
  if (!value.empty() && id >= 0 && id < kTbookMax) {
    switch (addressbook_purpose) {
      // Attaches the cursor's entry to the picked one. If the cursor stands on a master, each of
      // its members is moved to the new target instead.
      case 1: {
        auto target = tbook_find_by_id(id);
        if (tbook_cursor.valid() && tbook_entry_kind(*tbook_cursor) == 2) {
          list<tbook_entry> members;
          tbook_collect_members(*tbook_cursor, members);
          // The collected members are copies, so each is looked up by id to reach the entry in the
          // book.
          for (const tbook_entry& m : members) make_member(tbook_find_by_id(m.id), target);
        } else {
          make_member(tbook_cursor, target);
        }
        tbook_changed();
        break;
      }
      case 2:
        tbook_cursor = tbook_find_by_id(id);
        addressbook_purpose = 0;
        tbook_edit_active = false;
        tbook_return_state = gui_state::addressbook;
        machine_.goto_state(gui_state::tbook_entry);
        return true;
      // The picked member is handled as if ENTER had been pressed on it. The selection still
      // stands on its row, from which the key handler sets the cursor again.
      case 3:
        tbook_cursor = tbook_find_by_id(id);
        key_on_addressbook(str("ENTER"));
        addressbook_purpose = 0;
        return true;
      // Makes the picked entry a favourite through attribute 20. False is returned afterwards, so
      // the caller builds the normal list again.
      case 4:
        tbook_cursor = tbook_find_by_id(id);
        tbook_change_number(tbook_cursor, str("true"), 20);
        tbook_changed();
        break;
      default: break;
    }
  } else if (id == kNewMemberValue && addressbook_purpose == 2) {
    // addressbook_details_key() puts the master in the first row, so that row's value is the id
    // the new entry is to be attached to.
    const str first = selection_list.values.empty() ? str() : selection_list.values.front();
    tbook_attach_to = tbook_find_by_id(first.to_int(-1));
    addressbook_purpose = 0;
    addressbook_add_key();
    return true;
  }
  return false;
}

void gui_phonebook::leave_on_addressbook() {
  // Without this the timeout could fire later and pull the user out of another screen.
  inactivity_timer_.stop();
  events.raise(&phonebook_events::completion_stopped);
}

void gui_phonebook::user_input_on_addressbook() { start_inactivity_timeout(); }

void gui_phonebook::start_inactivity_timeout() {
  // Sixty seconds from now. `this` is handed over as the callback's first argument, which
  // inactivity_timeout() casts back, so both must stay the same type.
  TIMEOUT_START(inactivity_timer_, kInactivityMs, inactivity_timeout, 0, this, nullptr);
}

// A static-style callback that works through the passed pointer: it removes closed channels first
// and then lets the state machine choose where to go.
void gui_phonebook::inactivity_timeout(void* book, void*) {
  gui_phonebook* b = static_cast<gui_phonebook*>(book);
  b->calls_.delete_channels(line_status::closed, line_status::closed, 3);
  b->machine_.goto_best_state(true);
}

// ---- The list ----

void gui_phonebook::display_on_addressbook(bool from_start) {
  if (addressbook_view == 4) {
    // A cleared screen with only the title.
    display_.canvas.Clear();
    display_.draw_title(settings_.text_by_key(str("title_no_permission")));
    display_.flush(true);
    return;
  }
  display_.set_softkeys(list<int>{kSoftkeySort, kSoftkeyEdit, kSoftkeyDelete}, from_start);
  if (tbook_cursor.valid()) {
    const str id(tbook_cursor->id, 0);
    // Moves the selection up until it reaches the row of the cursor's entry. The row count bounds
    // the steps, so an entry that the filters hide does not cause an endless loop.
    for (int i = 0; i < selection_list.size(); ++i) {
      str item, value;
      selection_list.get_selected(item, value);
      if (value == id) break;
      selection_list.up(1);
    }
  }
  selection_list.draw();
}

// ---- Keys ----

void gui_phonebook::tbook_search_input_mode() { edit_.input_mode = text_mode::lower; }

// Prepares the entry screen for a new entry. The step fields are zeroed before two of them get
// their starting values, and the cursor is dropped so that no existing entry is current.
bool gui_phonebook::addressbook_add_key() {
  tbook_edit_active = true;
  tbook_new_number = false;
  tbook_field = 0;
  for (int& step : tbook_fields) step = 0;
  tbook_fields[1] = 2;
  tbook_fields[2] = 1;
  tbook_cursor = tbook_entries.end();
  tbook_return_state = gui_state::addressbook;
  machine_.goto_state(gui_state::tbook_entry);
  return false;
}

// Relies on the cursor having just been set from the selected row. Without an entry only the row
// for a new item reacts, recognized by its text.
bool gui_phonebook::addressbook_enter_key(const str& key) {
  str item, value;
  selection_list.get_selected(item, value);
  if (!tbook_cursor.valid()) {
    if (item == settings_.text_by_key(str("tbook_new_item"))) return addressbook_add_key();
    return false;
  }
  // A master is not dialled itself: its members are offered, and purpose 3 makes the returning
  // pick send ENTER again for the chosen one.
  if (tbook_entry_kind(*tbook_cursor) == 2) {
    addressbook_member_rows(*tbook_cursor);
    addressbook_purpose = 3;
    display_.set_softkeys(fkey_enum::ok, false);
    addressbook_pick(str("title_select_entry"));
    return false;
  }
  // With a transfer pending the number is dialled directly, without the check for an existing call
  // that tbook_dial_entry() makes.
  if (transfer_pending()) {
    const str number = tbook_cursor->number;
    events.raise(&phonebook_events::dial_text_set, number);
    calls_.dial(audio_device_of_dial_key(key), number, identities_.usable_identity_address(), str(), false);
    return false;
  }
  tbook_dial_entry(tbook_cursor, key);
  return false;
}

bool gui_phonebook::addressbook_details_key(const str& key) {
  str item, value;
  selection_list.get_selected(item, value);
  if (!tbook_cursor.valid()) {
    if (item == settings_.text_by_key(str("tbook_new_item"))) return addressbook_add_key();
    return false;
  }
  (void)key;
  // An ordinary entry opens at once. Masters and members go on to a pick, because several entries
  // belong together there.
  if (tbook_entry_kind(*tbook_cursor) == 1) {
    tbook_return_state = gui_state::addressbook;
    tbook_edit_active = false;
    for (int& step : tbook_fields) step = 0;
    machine_.goto_state(gui_state::tbook_entry);
    return false;
  }
  auto master = get_master_of_member(tbook_cursor);
  addressbook_member_rows(*tbook_cursor);
  selection_list.extras.clear();
  // The member rows have already replaced the list, so it has to be rebuilt when there is no
  // master to show.
  if (!master.valid()) {
    setup_addressbook_list();
    return true;
  }
  // The master goes first and the row for a new member last. addressbook_pick_returned() reads the
  // first row as the master's id, so this order must hold.
  selection_list.items.push_front(tbook_get_text(*master, 7, false));
  selection_list.values.push_front(str(master->id, 0));
  selection_list.items.push_back(settings_.text_by_key(str("tbook_new_item")));
  selection_list.values.push_back(str(kNewMemberValue, 0));
  selection_list.select(0);
  addressbook_purpose = 2;
  display_.set_softkeys(fkey_enum::ok, false);
  addressbook_pick(str("title_select_entry"));
  return false;
}

// Offers entries for marking as favourite. The filters work on a copy of the book, so nothing is
// removed from tbook_entries.
bool gui_phonebook::addressbook_favorites_key() {
  selection_list.clear();
  list<tbook_entry> shown = tbook_entries;
  // This changes the screen's own filter set, which enter_on_addressbook() builds again when the
  // pick returns.
  tbook_remove_filter(kTbookFilterTrue);
  for (const tbook_filter& f : tbook_filters) tbook_filter_list(shown, f);
  tbook_filter_list(shown, kTbookFilterMemberAlias);
  tbook_filter_list(shown, tbook_filter{20, str("true"), 0});
  list<str> items, values, starts;
  tbook_list_texts(shown, tbook_list_format(), items, values, starts);
  selection_list.setup(0, 10, 128, 44, kListFont, items, values, 0, true, true, 0, true);
  selection_list.extras = starts;
  addressbook_purpose = 4;
  addressbook_pick(str("title_add_to_favorites"));
  return false;
}

// A digit, '#', '*' or '.': the list jumps to the first row starting with
// the letter the key types; the edit buffer is left as it was.
bool gui_phonebook::addressbook_typed_key(const str& key) {
  const bool suggest = key == "#" && edit_.input_mode != text_mode::digits;
  str identity_text;
  edit_.insert_typed_key(false, identity_text, 0);
  if (!identity_text.empty()) {
    log_printf(LOG_INFO, LOG_MOD_GUI, "Dialplan entry with fixed outgoing identity %s matched.\n",
               identity_text.c_str());
    identities_.select_identity_for_address(identity_text);
  }
  str& edit_buffer = edit_.edit_buffer;
  int& edit_cursor = edit_.edit_cursor;
  // Counted in bytes, not characters: an "ä" before the cursor gives 2.
  const int length = gui_display::utf8_last_char_length(edit_buffer.left(edit_cursor));
  const str typed = edit_buffer.substr(edit_cursor - length, length);
  jump_tbook(typed, suggest);
  // Cuts the typed character out again. With "abäc" and the cursor at byte 4, bytes 2 and 3 go,
  // leaving "abc" and cursor 2. The cursor may only move afterwards, as both halves are cut at its
  // old position.
  edit_buffer = edit_buffer.left(edit_cursor - length) + edit_buffer.substr(edit_cursor);
  edit_cursor -= length;
  return true;
}

// Named keys are tested before single characters and function keys, so the first matching branch
// decides. Branches that act on an entry call follow() first.
bool gui_phonebook::key_on_addressbook(const str& key) {
  auto is = [&key](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (key == n) return true;
    return false;
  };
  // The cursor is dropped first, so a row without an entry does not leave the former one current.
  auto follow = [this] {
    tbook_cursor = tbook_entries.end();
    tbook_follow_selection();
  };
  // On the screen without permission every key leaves.
  if (addressbook_view == 4 || is({"CANCEL", "F_CANCEL"})) {
    machine_.goto_best_state(true);
    return false;
  }
  if (key == "ENTER") {
    follow();
    return addressbook_enter_key(key);
  }
  // Consumed here: the key actions must not take the hook or audio key
  // a second time. Without an entry to dial (an empty book, the new-entry
  // row) the key goes off hook, which opens number entry.
  if (is({"OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK"})) {
    // 2 means not taken. A handler that stores another value has dealt with the key, and nothing
    // is dialled here.
    int taken = 2;
    events.raise(&phonebook_events::audio_key, key, taken);
    if (taken != 2) return true;
    follow();
    if (tbook_cursor.valid()) tbook_dial_entry(tbook_cursor, key);
    else events.raise(&phonebook_events::off_hook_key, key);
    return true;
  }
  if (is({"CLEAR", "F_DELETE"})) {
    follow();
    if (!tbook_cursor.valid()) return false;
    // Among the favourites, deleting only takes the favourite mark away and the entry stays in the
    // book. In other views the deletion goes through the confirm screen.
    if (addressbook_view == 1) {
      tbook_change_number(tbook_cursor, str("false"), 20);
      tbook_changed();
      setup_addressbook_list();
      return true;
    }
    events.raise(&phonebook_events::confirm_requested, kConfirmDeleteEntry);
    machine_.goto_state(gui_state::confirm);
    return false;
  }
  if (is({"F_UP", "F_DOWN"})) {
    if (key == "F_UP") selection_list.up(1);
    else selection_list.down(1);
    follow();
    return true;
  }
  if (is({"LEFT", "F_DLEFT"})) {
    int step = static_cast<int>(selection_list.visible_lines());
    const int row = selection_list.selected_index();
    // Stops a page move at the first row: from row 3 with 5 visible lines the step is 3. From row
    // 0 the full step is kept.
    if (row > 0 && row < step) step = row;
    selection_list.up(step);
    follow();
    return true;
  }
  if (is({"RIGHT", "F_RIGHT"})) {
    int step = static_cast<int>(selection_list.visible_lines());
    const int row = selection_list.selected_index();
    const int last = selection_list.size() - 1;
    // The counterpart at the end: from row 8 with last row 10 and 5 visible lines the step shrinks
    // to 2. On the last row itself the full step is kept.
    if (row != last && row + step > last) step = last - row;
    selection_list.down(step);
    follow();
    return true;
  }
  if (is({"F_DETAILS", "F_EDIT"})) {
    follow();
    return addressbook_details_key(key);
  }
  if (key == "TKEY_TB_SORT") {
    open_tbook_sort_choice();
    return false;
  }
  // The pick is under way: the key is used up here.
  if (key == "F_FAVORITES") {
    addressbook_favorites_key();
    return true;
  }
  if (key == "F_NEXT_WIN") return true;
  if (key == "F_ADD") return addressbook_add_key();
  if (key.length() == 1 && (gui_edit::is_dial_char(key) || key == ".")) return addressbook_typed_key(key);
  if (is_function_key(key)) {
    // Stopped before the function runs, so the timeout cannot change the state while that function
    // is at work.
    inactivity_timer_.stop();
    return function_key_pressed(key);
  }
  // Each of these keys advances to the next input mode; the key's name does not select a
  // particular one.
  if (is({"F_URLL", "F_URLU", "F_123", "F_HEB", "F_CYRILLIC"})) {
    edit_.cycle_input_mode();
    return true;
  }
  return false;
}

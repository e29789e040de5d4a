/*
 * Turns the member functions of a screens' class into a constant table of plain function pointers,
 * indexed by state number. gui_state_row wraps each member it is given in a small function that
 * casts an untyped object back to the class and calls the member on it; where it is given nullptr,
 * the entry stays null. Code using the table checks the state with gui_state_has_row, takes the
 * row at the state's number, tests the handler for null and passes the object along. That object
 * must be of the class the table was instantiated for, because the pointer types no longer show
 * it.
 */
#pragma once
// The table of the 32 GUI states: each state's handlers on the screens'
// object, called by the state machine with that object.

#include <type_traits>

#include "core/str.h"
#include "gui/state/gui_state.h"

// Missing handlers are null.
struct gui_state_handlers {
  // Repeats the row's index; gui_state_rows_in_order compares the two to find a misplaced row.
  gui_state state;
  // `screens` must have been converted to void* from a pointer to the very class S of the table. A
  // pointer to a base or derived class may hold another address, and the cast back would not
  // correct it.
  bool (*key)(void* screens, const str& key);
  void (*user_input)(void* screens);
  void (*leave)(void* screens);
  void (*enter)(void* screens);
  void (*display)(void* screens, bool full);
};

// A handler given (a member), not nullptr.
template <auto F>
constexpr bool given = !std::is_null_pointer_v<decltype(F)>;

// A row of the screens' class S, whose members (or nullptr) handle the
// state.
template <class S, auto K, auto I, auto L, auto E, auto D>
constexpr gui_state_handlers gui_state_row(gui_state state) {
  // Every handler starts out null, so the lines below need to fill in only the members that were
  // given.
  gui_state_handlers h{state, nullptr, nullptr, nullptr, nullptr, nullptr};
  // For nullptr, `if constexpr` discards the statement, which would not compile as a member call.
  // K is a template argument, so the lambda captures nothing and converts to a plain function
  // pointer. In the Menu row, h.key(s, key) thus runs key_on_menu(key) on the object, and the
  // member's result is returned as bool.
  if constexpr (given<K>) h.key = [](void* s, const str& key) { return (static_cast<S*>(s)->*K)(key); };
  // Null in the rows of Multicast and Minibrowser_Message although both have a key handler, so
  // each pointer needs its own test before a call.
  if constexpr (given<I>) h.user_input = [](void* s) { (static_cast<S*>(s)->*I)(); };
  if constexpr (given<L>) h.leave = [](void* s) { (static_cast<S*>(s)->*L)(); };
  if constexpr (given<E>) h.enter = [](void* s) { (static_cast<S*>(s)->*E)(); };
  // Minibrowser_Message has an enter handler but no display one: a state can be entered without
  // having anything of its own to draw.
  if constexpr (given<D>) h.display = [](void* s, bool full) { (static_cast<S*>(s)->*D)(full); };
  return h;
}

// The rows of S; row n describes the state numbered n (25 is the one
// number no state has).
template <class S>
constexpr gui_state_handlers gui_state_rows[32] = {
    gui_state_row<S, &S::key_on_menu, &S::user_input_on_menu, &S::leave_menu, &S::enter_on_menu,
                  &S::display_on_menu>(gui_state::menu),
    gui_state_row<S, &S::key_on_registrations, &S::user_input_on_registrations, &S::leave_registrations,
                  &S::enter_on_registrations, &S::display_on_registrations>(gui_state::registrations),
    gui_state_row<S, &S::key_on_addressbook, &S::user_input_on_addressbook, &S::leave_on_addressbook,
                  &S::enter_on_addressbook, &S::display_on_addressbook>(gui_state::addressbook),
    gui_state_row<S, &S::key_on_tbook_entry, &S::user_input_on_tbook_entry, &S::leave_tbook_entry,
                  &S::enter_on_tbook_entry, &S::display_on_tbook_entry>(gui_state::tbook_entry),
    gui_state_row<S, &S::key_on_status_messages, &S::user_input_on_status_messages, &S::leave_status_messages,
                  &S::enter_on_status_messages, &S::display_on_status_messages>(gui_state::status_messages),
    gui_state_row<S, &S::key_on_status_msg_details, &S::user_input_on_status_msg_details, &S::leave_status_msg_details,
                  &S::enter_on_status_msg_details, &S::display_on_status_msg_details>(gui_state::status_msg_details),
    gui_state_row<S, &S::key_on_confirm, &S::user_input_on_confirm, &S::leave_confirm, &S::enter_on_confirm,
                  &S::display_on_confirm>(gui_state::confirm),
    gui_state_row<S, &S::key_on_wizard, &S::user_input_on_wizard, &S::leave_wizard, &S::enter_on_wizard,
                  &S::display_on_wizard>(gui_state::wizard),
    gui_state_row<S, &S::key_on_edit_number, &S::user_input_on_edit_number, &S::leave_edit_number,
                  &S::enter_on_edit_number, &S::display_on_edit_number>(gui_state::edit_number),
    gui_state_row<S, &S::key_on_calling, &S::user_input_on_calling, &S::leave_calling, &S::enter_on_calling,
                  &S::display_on_calling>(gui_state::calling),
    gui_state_row<S, &S::key_on_call_completion, &S::user_input_on_call_completion, &S::leave_call_completion,
                  &S::enter_on_call_completion, &S::display_on_call_completion>(gui_state::call_completion),
    gui_state_row<S, &S::key_on_ringing, &S::user_input_on_ringing, &S::leave_ringing, &S::enter_on_ringing,
                  &S::display_on_ringing>(gui_state::ringing),
    gui_state_row<S, &S::key_on_connected, &S::user_input_on_connected, &S::leave_connected, &S::enter_on_connected,
                  &S::display_on_connected>(gui_state::connected),
    gui_state_row<S, &S::key_on_transfer, &S::user_input_on_transfer, &S::leave_transfer, &S::enter_on_transfer,
                  &S::display_on_transfer>(gui_state::transfer),
    gui_state_row<S, &S::key_on_holding, &S::user_input_on_holding, &S::leave_holding, &S::enter_on_holding,
                  &S::display_on_holding>(gui_state::holding),
    gui_state_row<S, &S::key_on_terminated, &S::user_input_on_terminated, &S::leave_terminated, &S::enter_on_terminated,
                  &S::display_on_terminated>(gui_state::terminated),
    gui_state_row<S, &S::key_on_edit, &S::user_input_on_edit, &S::leave_edit, &S::enter_on_edit,
                  &S::display_on_edit>(gui_state::edit),
    gui_state_row<S, &S::key_on_change_volume, &S::user_input_on_change_volume, &S::leave_change_volume,
                  &S::enter_on_change_volume, &S::display_on_change_volume>(gui_state::change_volume),
    gui_state_row<S, &S::key_on_ringtone, &S::user_input_on_ringtone, &S::leave_ringtone, &S::enter_on_ringtone,
                  &S::display_on_ringtone>(gui_state::ringtone),
    gui_state_row<S, &S::key_on_settings, &S::user_input_on_settings, &S::leave_settings, &S::enter_on_settings,
                  &S::display_on_settings>(gui_state::settings),
    gui_state_row<S, &S::key_on_mwi, &S::user_input_on_mwi, &S::leave_mwi, &S::enter_on_mwi,
                  &S::display_on_mwi>(gui_state::mwi),
    gui_state_row<S, &S::key_on_info, &S::user_input_on_info, &S::leave_info, &S::enter_on_info,
                  &S::display_on_info>(gui_state::info),
    gui_state_row<S, &S::key_on_auto_redial, &S::user_input_on_auto_redial, &S::leave_auto_redial,
                  &S::enter_on_auto_redial, &S::display_on_auto_redial>(gui_state::auto_redial),
    gui_state_row<S, &S::key_on_conference, &S::user_input_on_conference, &S::leave_conference, &S::enter_on_conference,
                  &S::display_on_conference>(gui_state::conference),
    gui_state_row<S, &S::key_on_change_presence, &S::user_input_on_change_presence, &S::leave_change_presence,
                  &S::enter_on_change_presence, &S::display_on_change_presence>(gui_state::change_presence),
    gui_state_row<S, nullptr, nullptr, nullptr, nullptr, nullptr>(static_cast<gui_state>(25)),
    gui_state_row<S, &S::key_on_dialog, &S::user_input_on_dialog, &S::leave_dialog, &S::enter_on_dialog,
                  &S::display_on_dialog>(gui_state::dialog),
    gui_state_row<S, &S::key_on_multicast, nullptr, &S::leave_multicast, &S::enter_on_multicast,
                  &S::display_on_multicast>(gui_state::multicast),
    gui_state_row<S, &S::key_on_minibrowser_message, nullptr, &S::leave_minibrowser_message,
                  &S::enter_on_minibrowser_message, nullptr>(gui_state::minibrowser_message),
    gui_state_row<S, &S::key_on_idle, &S::user_input_on_idle, &S::leave_idle, &S::enter_on_idle,
                  &S::display_on_idle>(gui_state::idle),
    gui_state_row<S, nullptr, nullptr, nullptr, nullptr, nullptr>(gui_state::none),
    gui_state_row<S, nullptr, nullptr, nullptr, nullptr, nullptr>(gui_state::minibrowser),
};

// Can be evaluated at compile time, so a static_assert for a concrete S can stop the build when a
// row is out of place. The position is what counts for a lookup: with the Mwi and Info rows
// exchanged, index 20 would hold state 21 and the result is false.
template <class S>
constexpr bool gui_state_rows_in_order() {
  // A row left out is noticed as well. The rows after it move up by one, and the last element is
  // zero-initialised, which makes its state Menu: 0 at index 31.
  for (int i = 0; i < 32; ++i)
    if (gui_state_number(gui_state_rows<S>[i].state) != i) return false;
  return true;
}

// The table's row of a state; false for a value that is no state
// (gui_state::unset).
constexpr bool gui_state_has_row(gui_state state) {
  // True means only that indexing the table is valid, not that there is a handler. Number 25, None
  // and Minibrowser pass, yet their rows hold nothing but null pointers; gui_state::unset, 32,
  // would read past the end and gives false.
  int n = gui_state_number(state);
  return n >= 0 && n < 32;
}

// The table of the 32 GUI states: each state's name and handlers.

#include "gui/gui_state_table.h"

namespace {

using g = gui_object;

// The one number no state has.
constexpr gui_state kUnused = static_cast<gui_state>(25);

constexpr gui_state_handlers kHandlers[32] = {
    {gui_state::menu, "Menu", &g::key_on_menu, &g::user_input_on_menu, &g::leave_menu, &g::enter_on_menu,
     &g::display_on_menu},
    {gui_state::registrations, "Registrations", &g::key_on_registrations, &g::user_input_on_registrations,
     &g::leave_registrations, &g::enter_on_registrations, &g::display_on_registrations},
    {gui_state::addressbook, "Addressbook", &g::key_on_addressbook, &g::user_input_on_addressbook,
     &g::leave_on_addressbook, &g::enter_on_addressbook, &g::display_on_addressbook},
    {gui_state::tbook_entry, "TBook_entry", &g::key_on_tbook_entry, &g::user_input_on_tbook_entry,
     &g::leave_tbook_entry, &g::enter_on_tbook_entry, &g::display_on_tbook_entry},
    {gui_state::status_messages, "Status_messages", &g::key_on_status_messages, &g::user_input_on_status_messages,
     &g::leave_status_messages, &g::enter_on_status_messages, &g::display_on_status_messages},
    {gui_state::status_msg_details, "Status_msg_details", &g::key_on_status_msg_details,
     &g::user_input_on_status_msg_details, &g::leave_status_msg_details, &g::enter_on_status_msg_details,
     &g::display_on_status_msg_details},
    {gui_state::confirm, "Confirm", &g::key_on_confirm, &g::user_input_on_confirm, &g::leave_confirm,
     &g::enter_on_confirm, &g::display_on_confirm},
    {gui_state::wizard, "Wizard", &g::key_on_wizard, &g::user_input_on_wizard, &g::leave_wizard, &g::enter_on_wizard,
     &g::display_on_wizard},
    {gui_state::edit_number, "Edit_number", &g::key_on_edit_number, &g::user_input_on_edit_number,
     &g::leave_edit_number, &g::enter_on_edit_number, &g::display_on_edit_number},
    {gui_state::calling, "Calling", &g::key_on_calling, &g::user_input_on_calling, &g::leave_calling,
     &g::enter_on_calling, &g::display_on_calling},
    {gui_state::call_completion, "Call_completion", &g::key_on_call_completion, &g::user_input_on_call_completion,
     &g::leave_call_completion, &g::enter_on_call_completion, &g::display_on_call_completion},
    {gui_state::ringing, "Ringing", &g::key_on_ringing, &g::user_input_on_ringing, &g::leave_ringing,
     &g::enter_on_ringing, &g::display_on_ringing},
    {gui_state::connected, "Connected", &g::key_on_connected, &g::user_input_on_connected, &g::leave_connected,
     &g::enter_on_connected, &g::display_on_connected},
    {gui_state::transfer, "Transfer", &g::key_on_transfer, &g::user_input_on_transfer, &g::leave_transfer,
     &g::enter_on_transfer, &g::display_on_transfer},
    {gui_state::holding, "Holding", &g::key_on_holding, &g::user_input_on_holding, &g::leave_holding,
     &g::enter_on_holding, &g::display_on_holding},
    {gui_state::terminated, "Terminated", &g::key_on_terminated, &g::user_input_on_terminated, &g::leave_terminated,
     &g::enter_on_terminated, &g::display_on_terminated},
    {gui_state::edit, "Edit", &g::key_on_edit, &g::user_input_on_edit, &g::leave_edit, &g::enter_on_edit,
     &g::display_on_edit},
    {gui_state::change_volume, "Change_volume", &g::key_on_change_volume, &g::user_input_on_change_volume,
     &g::leave_change_volume, &g::enter_on_change_volume, &g::display_on_change_volume},
    {gui_state::ringtone, "Ringtone", &g::key_on_ringtone, &g::user_input_on_ringtone, &g::leave_ringtone,
     &g::enter_on_ringtone, &g::display_on_ringtone},
    {gui_state::settings, "Settings", &g::key_on_settings, &g::user_input_on_settings, &g::leave_settings,
     &g::enter_on_settings, &g::display_on_settings},
    {gui_state::mwi, "Mwi", &g::key_on_mwi, &g::user_input_on_mwi, &g::leave_mwi, &g::enter_on_mwi, &g::display_on_mwi},
    {gui_state::info, "Info", &g::key_on_info, &g::user_input_on_info, &g::leave_info, &g::enter_on_info,
     &g::display_on_info},
    {gui_state::auto_redial, "Auto_redial", &g::key_on_auto_redial, &g::user_input_on_auto_redial,
     &g::leave_auto_redial, &g::enter_on_auto_redial, &g::display_on_auto_redial},
    {gui_state::conference, "Conference", &g::key_on_conference, &g::user_input_on_conference, &g::leave_conference,
     &g::enter_on_conference, &g::display_on_conference},
    {gui_state::change_presence, "Change_presence", &g::key_on_change_presence, &g::user_input_on_change_presence,
     &g::leave_change_presence, &g::enter_on_change_presence, &g::display_on_change_presence},
    {kUnused, "", nullptr, nullptr, nullptr, nullptr, nullptr},
    {gui_state::dialog, "Dialog", &g::key_on_dialog, &g::user_input_on_dialog, &g::leave_dialog, &g::enter_on_dialog,
     &g::display_on_dialog},
    {gui_state::multicast, "Multicast", &g::key_on_multicast, nullptr, &g::leave_multicast, &g::enter_on_multicast,
     &g::display_on_multicast},
    {gui_state::minibrowser_message, "Minibrowser_Message", &g::key_on_minibrowser_message, nullptr,
     &g::leave_minibrowser_message, &g::enter_on_minibrowser_message, nullptr},
    {gui_state::idle, "Idle", &g::key_on_idle, &g::user_input_on_idle, &g::leave_idle, &g::enter_on_idle,
     &g::display_on_idle},
    {gui_state::none, "None", nullptr, nullptr, nullptr, nullptr, nullptr},
    {gui_state::minibrowser, "Minibrowser", nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Row n describes the state numbered n.
constexpr bool rows_in_order() {
  for (int i = 0; i < 32; ++i)
    if (gui_state_number(kHandlers[i].state) != i) return false;
  return true;
}
static_assert(rows_in_order());

}  // namespace

const gui_state_handlers* state_handlers(gui_state state) {
  int n = gui_state_number(state);
  return n >= 0 && n < 32 ? &kHandlers[n] : nullptr;
}

#include "phone/web_gui_view.h"

#include "gui/base/text_forms.h"
#include "gui/gui.h"
#include "gui/lists/contact_list_screens.h"

// ---- web_calls --------------------------------------------------------------

void phone_web_gui::web_remote_command(const str& command, const str& number, const str& identity,
                                       const str& extra) {
  gui_.web_commands_component().web_remote_command(command, number, identity, extra);
}
str phone_web_gui::remote_command(int type, const str& call_id, const str& second_call_id, const str& target,
                                  const str& calling_identity) {
  return gui_.web_commands_component().remote_command(type, call_id, second_call_id, target, calling_identity);
}
bool phone_web_gui::outgoing_call_id(int& id) {
  auto channel = gui_.calls_component().find_channel(line_status::ringback, line_status::calling);
  if (!channel.valid()) return false;
  id = channel->id;
  return true;
}
void phone_web_gui::terminate_all_channels() { gui_.calls_component().terminate_all_channels(); }
void phone_web_gui::play_web_ringer(int index, bool by_identity) {
  gui_.audio_component().play_web_ringer(index, by_identity);
}
void phone_web_gui::push_web_line_state() { gui_.web_push_component().push_web_line_state(); }
CallLists& phone_web_gui::call_lists() { return gui_.call_lists; }
void phone_web_gui::clear_call_list_screens() { gui_.call_list_screen().ClearLists(); }
list<str> phone_web_gui::contact_display_texts(const str& party) {
  return gui_.phonebook_component().contact_display_texts(party);
}

// ---- web_identities ---------------------------------------------------------

str phone_web_gui::identity_address(int n) { return gui_.identities_component().identity_address(n); }
int phone_web_gui::identity_for_address(const str& address, bool exact_only) {
  return gui_.identity_for_address(address, exact_only);
}
void phone_web_gui::select_identity_for_address(const str& address) {
  gui_.identities_component().select_identity_for_address(address);
}
str phone_web_gui::usable_identity_address() { return gui_.identities_component().usable_identity_address(); }
bool phone_web_gui::any_identity_usable() { return gui_.identities_component().any_identity_usable(); }
void phone_web_gui::switch_identity(int previous) { gui_.identities_component().switch_identity(previous); }
str phone_web_gui::identity_address_of_line(const str& text, int& n) {
  return gui_.identities_component().identity_address_of_line(text, n);
}
WebUri phone_web_gui::identity_photo_uri(int identity) { return gui_.identity_photo_uri(identity); }
bool phone_web_gui::identity_registered(int identity) {
  return gui_.identities_component().identities[identity - 1].registration_state == reg_state::registered;
}
str phone_web_gui::make_dial_uri(const str& text, int identity) { return gui_.make_dial_uri(text, identity); }
str phone_web_gui::normalize_uri(const str& uri) { return gui_text::normalize_uri(uri); }
str phone_web_gui::registrations_html(int index, int) { return gui_.web_status_component().registrations_html(index); }
str phone_web_gui::html_identities_dump() { return gui_.web_status_component().html_identities_dump(); }

// ---- web_phonebook ----------------------------------------------------------

list<tbook_entry>& phone_web_gui::tbook_entries() { return gui_.phonebook_component().tbook_entries; }
list<list<str>>& phone_web_gui::tbook_upload_rows() { return gui_.phonebook_component().tbook_upload_rows; }
list<tbook_entry>::iterator phone_web_gui::tbook_find_by_number(const str& number, bool no_partial) {
  return gui_.phonebook_component().tbook_find_by_number(number, no_partial);
}
list<tbook_entry>::iterator phone_web_gui::tbook_find_by_id(int id) {
  return gui_.phonebook_component().tbook_find_by_id(id);
}
str phone_web_gui::tbook_get_attribute(const tbook_entry& entry, int type, bool follow_master) {
  return gui_.phonebook_component().tbook_get_attribute(entry, type, follow_master);
}
int phone_web_gui::tbook_entry_kind(const tbook_entry& entry) {
  return gui_.phonebook_component().tbook_entry_kind(entry);
}
void phone_web_gui::tbook_collect_members(const tbook_entry& entry, list<tbook_entry>& members) {
  gui_.phonebook_component().tbook_collect_members(entry, members);
}
void phone_web_gui::tbook_filter_list(list<tbook_entry>& entries, int attribute, const str& text,
                                      bool keep_matching) {
  gui_.phonebook_component().tbook_filter_list(entries, attribute, text, keep_matching);
}
void phone_web_gui::tbook_list_texts(const list<tbook_entry>& entries, int style, list<str>& items,
                                     list<str>& values, list<str>& extras) {
  gui_.phonebook_component().tbook_list_texts(entries, style, items, values, extras);
}
void phone_web_gui::tbook_apply_web_form(const str& form) {
  gui_phonebook& book = gui_.phonebook_component();
  book.tbook_apply_web_form(book.tbook_upload_rows, form);
}
bool phone_web_gui::tbook_find_or_make_record(const str& number, list<tbook_entry>::iterator& entry,
                                              const str& outgoing) {
  return gui_.phonebook_component().tbook_find_or_make_record(number, entry, outgoing);
}
int phone_web_gui::tbook_change_number(list<tbook_entry>::iterator entry, const str& value, int kind) {
  return gui_.phonebook_component().tbook_change_number(entry, value, kind);
}
void phone_web_gui::make_member(list<tbook_entry>::iterator member, list<tbook_entry>::iterator master) {
  gui_.phonebook_component().make_member(member, master);
}
bool phone_web_gui::tbook_delete_by_id(int id) { return gui_.phonebook_component().tbook_delete_by_id(id); }
void phone_web_gui::tbook_delete_all() { gui_.phonebook_component().tbook_delete_all(); }
void phone_web_gui::tbook_changed() { gui_.phonebook_component().tbook_changed(); }
str phone_web_gui::dump_contacts(const str& manager_type_name, int identity_number) {
  return gui_.contact_list_screen().DumpContacts(manager_type_name, identity_number);
}

// ---- web_screen -------------------------------------------------------------

void phone_web_gui::on_key(const str& key, bool pressed, bool function_key) {
  gui_.keys_component().key_is_function_key = function_key ? 1 : 0;
  gui_.keys_component().on_key(key, pressed, false);
  gui_.keys_component().key_is_function_key = 0;
}
void phone_web_gui::display_state() { gui_.state_machine().DisplayState(false, false); }
void phone_web_gui::goto_best_state(bool force) { gui_.state_machine().goto_best_state(force); }
void phone_web_gui::start_logon_wizard() {
  gui_.screens_component().wizard_step = 10;
  gui_.state_machine().goto_state(gui_state::wizard);
}
str phone_web_gui::state_name(int number) { return gui_state_machine::state_name(gui_state_of_number(number)); }
str phone_web_gui::html_state_dump() { return gui_.html_state_dump(); }
Canvas& phone_web_gui::canvas() { return gui_.display_component().canvas; }
TimerManager& phone_web_gui::timers() { return gui_.links().timers; }
void phone_web_gui::mb_open_url(const str& source, bool new_context, const WebUri& uri) {
  gui_.MbOpenUrl(source, new_context, uri);
}
void phone_web_gui::mb_fetch_document(const WebUri& uri) { gui_.MbFetchDocument(uri); }
bool phone_web_gui::mb_shows_context() { return gui_.mb_shows_context(); }
void phone_web_gui::mb_release_key_busy() { gui_.mb_release_key_busy(); }
int phone_web_gui::mb_stack_size() { return gui_.mb_stack_size(); }
int phone_web_gui::mb_url_history_size() { return gui_.mb_url_history_size(); }
int phone_web_gui::mb_softkey_count() { return gui_.mb_softkey_count(); }

// ---- web_device -------------------------------------------------------------

FkeyDefinition* phone_web_gui::get_fkey(int index, int group) { return gui_.keys_component().get_fkey(index, group); }
bool phone_web_gui::fkey_store(int index, int group, str& type, str& state, list<str>& variables,
                               list<str>& arrays) {
  return gui_.keys_component().fkey_store(index, group, type, state, variables, arrays);
}
str phone_web_gui::fkey_identity_text(int key) { return gui_.fkey_identity_text(key); }
fkey_definition_host& phone_web_gui::key_host() { return gui_.dialing_component().key_definitions(); }
const str& phone_web_gui::expansion_module_type() { return gui_.keys_component().expansion_module_type; }
int phone_web_gui::expansion_module_count() { return gui_.keys_component().expansion_module_count; }
const str& phone_web_gui::lan_port_speed_text() { return gui_.web_status_component().lan_port_speed_text; }
const str& phone_web_gui::pc_port_speed_text() { return gui_.web_status_component().pc_port_speed_text; }
const str& phone_web_gui::lan_port_link_text() { return gui_.web_status_component().lan_port_link_text; }
const str& phone_web_gui::pc_port_link_text() { return gui_.web_status_component().pc_port_link_text; }
int phone_web_gui::gui_language_count() { return gui_.screens_component().gui_languages.count(); }
int phone_web_gui::web_language_count() { return gui_.screens_component().web_languages.count(); }
bool phone_web_gui::admin_mode() { return gui_.web_commands_component().admin_mode; }
void phone_web_gui::set_firmware_update_uri(const str& uri) { gui_.fetch_component().firmware_update_uri = uri; }
void phone_web_gui::software_update() { gui_.fetch_component().software_update(); }
void phone_web_gui::send_action_url(const str& event, const str& text1, const str& text2, int) {
  gui_.action_urls_component().send_action_url(event, text1, text2);
}
void phone_web_gui::load_settings_manually(const str& text) {
  gui_.links().provisioning.host = &gui_;
  on_settings_fetched(gui_, WebUri(), str("load_settings_manually"), 200, text);
}

// The GUI's phone book: the answers to its events and the
// phone-book and remote-party members of gui_object, which forward to the
// component, and dialling an entry.

#include "gui/gui_phonebook.h"

#include "fkeys/key_handler.h"
#include "gui/gui_object.h"
#include "models/presence.h"
#include "sip/sip_interface.h"
#include "gui/lists/contact_list_screens.h"
#include "webclient/xcapclient.h"

// ---- The answers to its events ------------------------------------------------

void gui_phonebook_reactions::book_changed() { gui_.links().xcap.TbookChanged(); }
void gui_phonebook_reactions::entry_deleted(const str& entry_id) { gui_.links().xcap.DeleteEntry(entry_id); }

void gui_phonebook_reactions::search_typed(const str& text, bool suggest, bool& suggested) {
  suggested = gui_.dialing_component().complete_search(text, suggest);
}
void gui_phonebook_reactions::dial_text_set(const str& text) { gui_.dialing_.dial_text = text; }
void gui_phonebook_reactions::completion_reset() { gui_.dialing_component().reset_completion(); }
void gui_phonebook_reactions::completion_stopped() { gui_.dialing_.url_guess_timer.stop(); }
void gui_phonebook_reactions::guesses_dropped() { gui_.dialing_component().drop_guesses(); }
void gui_phonebook_reactions::guess_numbers_dropped() { gui_.dialing_.guess_numbers.clear(); }
void gui_phonebook_reactions::dial_uri(const str& number, unsigned identity, bool plus, bool strip_tel, bool rewrite,
                                       str& uri) {
  uri = gui_.make_dial_uri(number, identity, plus, strip_tel, rewrite);
}
void gui_phonebook_reactions::last_key(str& key) { key = gui_.keys_component().last_key.key; }
void gui_phonebook_reactions::function_key(const str& key, bool& is_function_key) {
  is_function_key = gui_.is_function_key(key);
}
void gui_phonebook_reactions::function_key_pressed(const str& key, bool& handled) {
  handled = gui_.handle_fkey(key, true);
}
void gui_phonebook_reactions::key_left(const str& key, bool& handled) {
  handled = gui_.keys_component().unhandled_key(key);
}
void gui_phonebook_reactions::transfer_pending(bool& pending) {
  pending = gui_.call_features_component().transfer_pending();
}
void gui_phonebook_reactions::audio_key(const str& key, int& taken) {
  KeyHandler& handler = gui_.links().key_handler;
  taken = handler.HandleAudioKey(handler.ActionByName(key), 0, gui_.key_glue);
}
void gui_phonebook_reactions::off_hook_key(const str& key) {
  KeyHandler& handler = gui_.links().key_handler;
  handler.HandleOnOffKey(handler.ActionByName(key), 1, gui_.key_glue);
}
void gui_phonebook_reactions::confirm_requested(int action) { gui_.screens_component().confirm_action = action; }
void gui_phonebook_reactions::show_message(const str& title, const str& text, int ms) {
  gui_.show_message(title, text, ms, 0);
}

// ---- Records ----------------------------------------------------------------

int gui_object::tbook_entry_kind(const tbook_entry& entry) { return phonebook_.tbook_entry_kind(entry); }
list<tbook_entry>::iterator gui_object::tbook_find_by_id(int id) { return phonebook_.tbook_find_by_id(id); }
int gui_object::tbook_free_id() { return phonebook_.tbook_free_id(); }
void gui_object::tbook_normalize_group(str& type, str& group) { phonebook_.tbook_normalize_group(type, group); }
list<tbook_entry>::iterator gui_object::tbook_find_by_number(const str& number, bool no_partial, const str* context) {
  return phonebook_.tbook_find_by_number(number, no_partial, context);
}
list<tbook_entry>::iterator gui_object::get_master(const str& number) { return phonebook_.get_master(number); }
void gui_object::tbook_collect_members(const tbook_entry& entry, list<tbook_entry>& members) {
  phonebook_.tbook_collect_members(entry, members);
}
str gui_object::tbook_get_attribute(const tbook_entry& entry, int type, bool follow_master) {
  return phonebook_.tbook_get_attribute(entry, type, follow_master);
}
str gui_object::tbook_get_text(const tbook_entry& entry, int kind, bool follow_master) {
  return phonebook_.tbook_get_text(entry, kind, follow_master);
}
void gui_object::tbook_reload() { phonebook_.tbook_reload(); }
void gui_object::tbook_changed() { phonebook_.tbook_changed(); }
void gui_object::tbook_clear_marks() { phonebook_.tbook_clear_marks(); }
WebUri gui_object::identity_photo_uri(int identity) { return phonebook_.identity_photo_uri(identity); }

// ---- Editing ----------------------------------------------------------------

list<tbook_entry>::iterator gui_object::tbook_make_record(const str& number) {
  return phonebook_.tbook_make_record(number);
}
bool gui_object::tbook_find_or_make_record(const str& number, list<tbook_entry>::iterator& entry, const str& outgoing) {
  return phonebook_.tbook_find_or_make_record(number, entry, outgoing);
}
bool gui_object::tbook_find_or_make_record(const str& number, list<tbook_entry>::iterator& entry) {
  return phonebook_.tbook_find_or_make_record(number, entry);
}
int gui_object::tbook_change_number(list<tbook_entry>::iterator entry, const str& value, int kind) {
  return phonebook_.tbook_change_number(entry, value, kind);
}
void gui_object::make_member(list<tbook_entry>::iterator member, list<tbook_entry>::iterator master) {
  phonebook_.make_member(member, master);
}
bool gui_object::tbook_delete_by_id(int id) { return phonebook_.tbook_delete_by_id(id); }
void gui_object::tbook_delete_all() { phonebook_.tbook_delete_all(); }
void gui_object::tbook_straiten() { phonebook_.tbook_straiten(); }

// ---- Web import, callers and the XCAP view --------------------------------------

void gui_object::tbook_apply_web_form(const str& form) {
  phonebook_.tbook_apply_web_form(phonebook_.tbook_upload_rows, form);
}
list<str> gui_object::contact_display_texts(const str& party) { return phonebook_.contact_display_texts(party); }
bool gui_object::caller_in_phone_book(const str& caller_uri, const str& local_uri, str& contact_type) {
  return phonebook_.caller_in_phone_book(caller_uri, local_uri, contact_type);
}
tbook_records& gui_object::xcap_records() { return phonebook_.xcap_records(); }

// ---- Remote parties ------------------------------------------------------------

ContactId gui_object::contact_id_for_numbers(const list<str>& numbers, int identity, bool always_new) {
  return phonebook_.contact_id_for_numbers(numbers, identity, always_new);
}
void gui_object::store_remote_party(const str& address, const str& display_name, const ContactId& id,
                                    bool set_source) {
  phonebook_.store_remote_party(address, display_name, id, set_source);
}
list<str> gui_object::contact_display_texts(const ContactId& id, bool no_line_prefix) {
  return phonebook_.contact_display_texts(id, no_line_prefix);
}
str gui_object::call_for_text(const line_status& channel) { return phonebook_.call_for_text(channel); }
str gui_object::format_remote_identity(const str& party) { return phonebook_.format_remote_identity(party); }
str gui_object::format_remote_identity(const str& identity, bool exact, const str& separator, const str& number,
                                       const str& name) {
  return phonebook_.format_remote_identity(identity, exact, separator, number, name);
}

// ---- The list's filters and rows ----

void gui_object::tbook_filter_list(list<tbook_entry>& entries, const tbook_filter& filter) {
  phonebook_.tbook_filter_list(entries, filter);
}
void gui_object::tbook_filter_list(list<tbook_entry>& entries, int attribute, const str& text, bool keep_matching) {
  phonebook_.tbook_filter_list(entries, attribute, text, keep_matching);
}
void gui_object::tbook_list_texts(const list<tbook_entry>& entries, int mode, list<str>& items, list<str>& values,
                                  list<str>& starts) {
  phonebook_.tbook_list_texts(entries, mode, items, values, starts);
}

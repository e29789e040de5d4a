/*
 * Connects the call lists with the rest of the GUI: it answers their questions about identities,
 * party names, contacts and the time, and carries out what the user picks in a list. Each request
 * goes through gui_ to the component that owns the data, and the class keeps no call data of its
 * own. Texts and results are returned by value or through reference arguments. Dialling, editing a
 * number and transferring end in the calls, the state machine and the call features.
 */
#include "gui/gui_call_lists.h"

#include "core/sip_text.h"
#include "gui/base/text_forms.h"
#include "gui/gui.h"
#include "settings/settings.h"

gui_call_lists::gui_call_lists(gui_object& gui) : gui_(gui) {}

// The address of a call comes as a name-address, "<sip:...>" included.
int gui_call_lists::call_list_identity(const str& local_address) {
  // Identities count from 1, so a smaller result means not found. The address is then taken out of
  // its name-address form, "<sip:anna@pbx>" becoming "sip:anna@pbx", and looked up again. If
  // parsing yields nothing new, the first result stands, as a second lookup would repeat it.
  const int n = gui_.identity_for_address(local_address, false);
  if (n >= 1) return n;
  str display, uri, params;
  parse_contact(local_address, display, uri, params, false);
  if (uri.empty() || uri == local_address) return n;
  return gui_.identity_for_address(uri, false);
}
str gui_call_lists::call_list_identity_address(int index) {
  return gui_.identities_component().stored_identity_address(index);
}
str gui_call_lists::call_list_normalize(const str& address) { return gui_text::normalize_uri(address); }
void gui_call_lists::call_list_now(str& time_text, str& date_text) { gui_.screens_component().local_date_time(time_text, date_text); }

str gui_call_lists::call_list_party_name(const ContactId& contact, const str& remote) {
  // Without a valid contact the name is empty, and the remote address is not used instead. It
  // serves as the fallback only for a valid contact that has no display texts.
  if (!contact.IsValid()) return str();
  str name;
  for (const str& line : gui_.phonebook_component().contact_display_texts(contact, false)) name += line + " ";
  if (!name.empty()) return name;
  return gui_.phonebook_component().format_remote_identity(remote, false, str(" "), str(), str());
}

void gui_call_lists::call_list_split_party(const str& party, str& display, str& uri) {
  str params;
  // Both results are emptied first, so nothing the caller had in them survives if the party has no
  // such part.
  display = str();
  uri = str();
  parse_contact(party, display, uri, params, false);
}

void gui_call_lists::call_list_missed_seen() { gui_.screens_component().update_missed_calls_counter(1); }

void gui_call_lists::call_list_missed_call(int identity_index) {
  // The index counts from 0 here. An identity of 0, meaning none, becomes -1 when converted and is
  // ignored by this check.
  if (identity_index >= 0 && identity_index < gui_identities::kIdentities)
    ++gui_.identities_component().identities[identity_index].missed_calls;
}

ContactManagerRegistry& gui_call_lists::call_list_contacts() { return gui_.links().contacts; }
settings* gui_call_lists::call_list_settings() { return gui_.store(); }
// The settings' store writes the newest entries into the call records first.
void gui_call_lists::call_lists_store() {
  if (settings* set = gui_.store()) set->RequestStoreToFlash(false);
}

void gui_call_lists::show_message(const str& title, const str& text, int ms) { gui_.show_message(title, text, ms, 0); }
void gui_call_lists::now(str& time_text, str& date_text) { gui_.screens_component().local_date_time(time_text, date_text); }

void gui_call_lists::party_text(const str& party, str& text) {
  text = gui_.phonebook_component().format_remote_identity(party, false, str(" "), str(), str());
}

void gui_call_lists::entry_name(const ContactId& contact, const str& remote, str& name) {
  name = call_list_party_name(contact, remote);
}

void gui_call_lists::save_to_phone_book(const str& name, const str& uri) {
  list<tbook_entry>::iterator entry;
  // The name is written only when the lookup returns false and leaves a valid entry; a true result
  // ends the save without a change.
  if (gui_.phonebook_component().tbook_find_or_make_record(uri, entry) || !entry.valid()) return;
  gui_.phonebook_component().tbook_change_number(entry, name, 1);
  gui_.phonebook_component().tbook_changed();
}

void gui_call_lists::identity_for_address(const str& address, int& identity) { identity = call_list_identity(address); }

void gui_call_lists::make_call(const str& local, const str& number) {
  // A list entry without a local address is dialled from the usable identity.
  gui_.calls_component().dial(3, number, local.empty() ? gui_.identities_component().usable_identity_address() : local,
                              str(), false);
}

void gui_call_lists::prepare_to_dial(const str& number) {
  // The editor and the dialling each hold a copy of the number. Both are set before the state
  // changes, so the edit_number screen opens with them in agreement.
  gui_.edit_component().edit_buffer = number;
  gui_.dialing_.dial_text = number;
  gui_.edit_component().edit_cursor = number.length();
  gui_.state_machine().goto_state(gui_state::edit_number);
}

void gui_call_lists::transfer(const str& number, const str&, bool& done) {
  // A held call is transferred in preference to a ringing one. With neither, done is left
  // untouched, so the caller has to set it beforehand.
  gui_calls::channel_iterator channel = gui_.calls_component().find_channel(line_status::holding);
  if (!channel.valid()) channel = gui_.calls_component().find_channel(line_status::ringing);
  if (!channel.valid()) return;
  done = gui_.call_features_component().blind_transfer_channel(&channel, number);
}

void gui_call_lists::missed_calls_seen() { gui_.screens_component().update_missed_calls_counter(1); }

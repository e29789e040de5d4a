#pragma once
// The GUI's phone book: the local entries (singles, masters and their
// members) with their lookups, attribute and display texts, the editing
// rules of masters and members, the repair after a load or an import, the
// import of an uploaded table, the list format the sort setting picks, the
// phone book's word on a caller, the view the XCAP exchange works on, and
// the contacts of the calls' remote parties with their lookups and texts.
// It owns the book, its current entry and flags and the pending lookups.
// It reads the contact store and presence from the services, the
// identities, text entry and calls it is handed, and fills the list widget
// it is handed; what the XCAP client, the number entry and the keys need
// to hear of it, it raises as events.
//
// Its operations live in one file per facet:
//   book_entries.cpp  kinds, ids, lookups, texts, loading and the sort choice
//   editing.cpp       new entries, attribute writes, removal and repair
//   web_import.cpp    the import of an uploaded table, a party's lines
//   caller_class.cpp  the phone-book entry of a caller
//   xcap_records.cpp  the view of the XCAP exchange
//   rows.cpp          the list's filters and row texts
//   entry_edit.cpp    the entry screen's rows and the start of an edit
//   entry_screen.cpp  the entry screen's list, a contact's numbers, the prompts
//   book_screen.cpp   the book's screen's sort choice, picks, jumps and dialling
//   remote_party.cpp  the contacts of remote parties, their texts and lookups
//   remote_party_events.cpp  what the SIP stack tells of a call's far party
//   party_texts.cpp   a remote party's name-address as the display method shows it
//   phonebook_call_answers.cpp what the calls ask of the book and its contacts

#include <memory>
#include <optional>

#include "contacts/contact.h"
#include "contacts/contact_manager.h"
#include "contacts/contact_manager_registry.h"
#include "contacts/tbook_records.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "core/uri.h"
#include "Common/eventloop/timer.h"
#include "gui/audio/audio_events.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/phonebook/phonebook_events.h"
#include "gui/phonebook/tbook_filter.h"
#include "gui/state/gui_state.h"
#include "gui/state/state_machine.h"
#include "models/presence.h"
#include "gui/base/services.h"
#include "gui/base/selection_list.h"
#include "gui/base/settings_screen.h"
#include "gui/base/text_forms.h"
#include "settings/setting_ids.h"
#include "settings/tbook_entry.h"

class ContactUtils;
class Presence;
class gui_audio;
class gui_identities;
class settings;

// A prompt of the Edit screen as the book's screens open it: the title,
// the text with its cursor (-1: left where it is) and hint (unset: left as
// it is), the setting it edits (empty: none), the editor (4 text, 5
// choice, 6 selection, 9 on/off), the input mode, where the screen
// returns, and the choices (not set: the Edit screen's stay).
struct tbook_prompt {
  str title;
  str buffer;
  int cursor = -1;
  std::optional<str> hint;
  str name;
  int editor = 0;
  text_mode input_mode = text_mode::digits;
  gui_state return_state = gui_state::tbook_entry;
  bool sets_choices = true;
  const setting_choice* choices = nullptr;
  int choice_count = 0;
};

class gui_phonebook {
 public:
  using entry_it = list<tbook_entry>::iterator;

  // The services (the phone's host, the contact store, presence, the SIP
  // stack), the state machine, the display and the list widget the book's
  // screens fill, the identities (their addresses and the one in use), the
  // text entry (the Edit screen's prompt and the typed text), the audio
  // (the audio keys) and the calls (their channels, the memos of their
  // remote parties, the ticker, the calls dialled) and the contact-list
  // screens (the directory's answer to a typed search) and the screens'
  // inactivity timer, which the book's screens run while they show,
  // outlive the component. `presence_changed` is handed to presence with
  // each watch the remote parties start.
  gui_phonebook(gui_settings_view& settings, gui_services& services, gui_state_machine& machine,
                gui_display& display, SelectionListCtx& selection, gui_identities& identities, gui_edit& edit,
                gui_audio& audio, gui_calls& calls, ContactUtils& contact_lists, timeout& inactivity_timer,
                Presence::change_callback presence_changed);
  gui_phonebook(const gui_phonebook&) = delete;
  gui_phonebook& operator=(const gui_phonebook&) = delete;
  ~gui_phonebook();

  // "Member_Alias": the first name that marks a member.
  static const str kMemberAlias;

  // ---- Records (book_entries.cpp) ----
  // 1 single, 2 master, 3 member.
  int tbook_entry_kind(const tbook_entry& entry);
  entry_it tbook_find_by_id(int id);
  // The lowest free id; -1 when the book is full.
  int tbook_free_id();
  static str tbook_normalize_number(const str& number);
  void tbook_normalize_group(str& type, str& group);
  // With a context, only the entries that serve it take part (empty or
  // "active": the entries for any identity and for the current one).
  entry_it tbook_find_by_number(const str& number, bool no_partial, const str* context = nullptr);
  // Text 7 of the entry found for the number; empty when none.
  str tbook_name_for_number(const str& number, bool no_partial);
  bool tbook_has_number(const str& number);
  // The first entry that is not a member with this number; end when none.
  entry_it get_master(const str& number);
  // A member's master (marked "MASTER"), any other entry itself.
  entry_it get_master_of_member(entry_it entry);
  void tbook_collect_members(const tbook_entry& entry, list<tbook_entry>& members);
  // The first entry (a master skipped) whose number holds `typed`, else
  // whose name does (with `next`, the first such after `shown`): "name
  // <number>" and where `typed` is in it; `guess` untouched without one.
  void tbook_guess(const str& typed, const str& shown, bool next, str& guess, int& offset);
  // Attribute 1 to 22 (1 name, 2 number, 4 contact type ...).
  str tbook_get_attribute(const tbook_entry& entry, int n, bool follow_master);
  // The display text of a row kind 1 to 27 (empty for others).
  str tbook_get_text(const tbook_entry& entry, int kind, bool follow_master);
  // Empties the book and reads it from flash, unless a change is not stored yet.
  void tbook_reload();
  // The book changed: marked dirty, stored to flash, the XCAP client told.
  void tbook_changed();
  void tbook_clear_marks();
  // The photo of identity 1 to 12's own entry on the web server; unset when none.
  WebUri identity_photo_uri(int identity);
  // True when tbook_sort differs (ignoring case) from the value seen at the
  // previous call (the first call only remembers it); the current entry is
  // then cleared.
  bool tbook_sort_changed();
  // The list format tbook_sort selects: 1 to 13, 1 for anything else.
  int tbook_list_format();

  // ---- Editing (editing.cpp) ----
  // A new single entry for the number; end when empty or the book is full.
  entry_it tbook_make_record(const str& number);
  // True when found, false when made (or the book is full: entry is end).
  bool tbook_find_or_make_record(const str& number, entry_it& entry, const str& outgoing);
  bool tbook_find_or_make_record(const str& number, entry_it& entry);
  bool tbook_number_is_unique(entry_it entry);
  void tbook_change_master_number(const str& number, entry_it master);
  // 1 when the attribute was written, 0 when refused (logged).
  int tbook_change_number(entry_it entry, const str& value, int n);
  // After a name change: the memory contact of the number takes the new name.
  void tbook_update_contact(entry_it entry);
  void make_member(entry_it member, entry_it master);
  // Removes one entry with its master and member rules; `entry` then
  // points to the entry after it.
  void tbook_remove_entry(entry_it& entry);
  bool tbook_delete_by_id(int id);
  void tbook_delete_all();
  // Restores the rules of masters and members after a load or an import.
  void tbook_straiten();

  // ---- Web import (web_import.cpp) ----
  // Applies an import form (field0, field1 ... column meanings of the
  // uploaded rows, or a delete); rows without a number leave the table.
  void tbook_apply_web_form(list<list<str>>& table, const str& form);
  // The display lines of a call party (name, number).
  list<str> contact_display_texts(const str& party);

  // ---- Callers (caller_class.cpp) ----
  // The entry of a caller ("user@host") on the called address: true with
  // the entry's contact type ("deny", "vip" ...) when one matches; the
  // entry becomes tbook_cursor.
  bool caller_in_phone_book(const str& caller_uri, const str& local_uri, str& contact_type);
  // The user, host and port of a party (name-addr or URI).
  static void split_party(const str& text, str& user, str& host, str& port);
  // "user@host" of a party (name-addr or URI); the part there is alone
  // (party_address.cpp).
  static str user_at_host(const str& party);

  // ---- The XCAP exchange's view (xcap_records.cpp) ----
  tbook_records& xcap_records();

  // ---- The list's filters and rows (rows.cpp) ----
  // Every filter slot free.
  void tbook_reset_filters();
  // The slot of the filter's field takes its value, else a free slot the
  // filter; logged when all five are taken.
  void tbook_apply_filter(const tbook_filter& filter);
  void tbook_remove_filter(const tbook_filter& filter);
  // Keeps the entries whose attribute equals the value when the flag is
  // set, else those whose attribute differs; field 0 keeps all.
  void tbook_filter_list(list<tbook_entry>& entries, const tbook_filter& filter);
  void tbook_filter_list(list<tbook_entry>& entries, int attribute, const str& text, bool keep_matching);
  // The row text of list format 1 to 13; a sort key other than the text
  // upper-cased goes to `key`.
  str tbook_row_text(const tbook_entry& entry, int mode, str& key);
  // The rows sorted by their keys with the entries' ids as values, and the
  // first row of each initial's group (month for the birthdays).
  void tbook_list_texts(const list<tbook_entry>& entries, int mode, list<str>& items, list<str>& values,
                        list<str>& starts);

  // ---- The entry screen's edit sequence (entry_edit.cpp) ----
  // The label of row kind 1 to 27 with its ':' (empty for a row without
  // one), the title of an attribute's prompt.
  str tbook_field_label(int kind);
  str tbook_field_title(int attribute);
  // Starts the edit of the row whose list value is `value`: the row kind's
  // attributes become the steps; "newItem" asks for a number and a name of
  // a new entry of the shown entry's contact.
  bool tbook_start_edit(const str& value);

  // ---- The book's screen (book_screen.cpp) ----
  // The value editor over the list formats for the setting tbook_sort.
  void open_tbook_sort_choice();
  // The list as a pick on the Edit screen, titled by the text key.
  void addressbook_pick(const str& title_key);
  // The list jumps to the first row of the text's initial; with `suggest`
  // the completion server's first answer becomes the dial text, else a
  // completion request starts (or the proxy is asked for first).
  void jump_tbook(const str& text, bool suggest);
  // Dials the entry's number unless a call to it is under way; false then.
  bool tbook_dial_entry(entry_it entry, const str& key);

  // ---- The entry screen (entry_screen.cpp) ----
  // The rows of the current entry, filled ones first, with its title and
  // soft keys.
  void tbook_entry_build_list(bool redraw);
  // The numbers of a contact as a pick list of the Edit screen.
  void tbook_open_number_list(entry_it contact);
  // Stores the answer of the step that ran and opens the next prompt; true
  // when the Edit screen was opened.
  bool tbook_edit_next();
  // The prompt of attribute t; `stored`: the step before stored its answer.
  bool tbook_open_prompt(int t, bool stored);

  // ---- The entry screen's handlers (entry_state.cpp) ----
  bool key_on_tbook_entry(const str& key);
  void user_input_on_tbook_entry();
  void leave_tbook_entry();
  void enter_on_tbook_entry();
  void display_on_tbook_entry(bool full);
  // The inactivity timer's end: the screen is cancelled.
  static void tbook_entry_timeout(void* book, void*);

  // ---- The book's screen's handlers (book_state.cpp) ----
  // Opens the Addressbook state: view 0 the whole book, 1 the favourites.
  void open_addressbook(int view);
  bool key_on_addressbook(const str& key);
  // The inactivity timer started again, for the book's screen and the
  // screens' menu-like ones; at its end the closed calls go and the phone
  // takes its best state.
  void start_inactivity_timeout();
  static void inactivity_timeout(void* book, void*);
  void user_input_on_addressbook();
  void leave_on_addressbook();
  void enter_on_addressbook();
  void display_on_addressbook(bool from_start);
  // Finishes a pick that the Edit state returned; true when the state was left.
  bool addressbook_pick_returned();
  void tbook_search_input_mode();
  bool addressbook_add_key();
  bool addressbook_enter_key(const str& key);
  bool addressbook_details_key(const str& key);
  bool addressbook_favorites_key();
  bool addressbook_typed_key(const str& key);

  // ---- The list of the book's screen (rows.cpp) ----
  // The filtered rows in the list format with their groups, and the new
  // entry's row on the whole book while a free id is left.
  void fill_addressbook_list();
  // Filled, the first row selected, the view's title.
  void setup_addressbook_list();
  // The entry of the selected row becomes the current one (none for a
  // row without an id).
  void tbook_follow_selection();
  // The member rows of the entry's master, under the selected row's text.
  void addressbook_member_rows(const tbook_entry& entry);
  // The current entry one on (from none: the first) and one back (from
  // the first: none; from none: the last); a step on ends a pick.
  bool tbook_cursor_next();
  bool tbook_cursor_prev();

  // ---- Remote parties (remote_party.cpp, remote_party_events.cpp, party_texts.cpp) ----
  using channel_iterator = gui_calls::channel_iterator;
  // One pending directory lookup: its search kind (ContactSearchType), the
  // channel id it is for (empty: none) and the contact to complete.
  struct request_info {
    int kind = 0;
    str channel_id;
    ContactId contact;
  };
  // The contact of the number in identity's memory store (a fresh one
  // when none has it); of the first of the numbers one has, renewed.
  ContactId contact_id_for_number(const str& number, int identity);
  ContactId contact_id_for_numbers(const list<str>& numbers, int identity, bool always_new);
  // The caller's contact of an incoming call (a fresh one), with the
  // caller's address, name and reply-to number stored.
  ContactId incoming_caller_contact(const str& caller, const str& reply_to, int identity);
  // The far party's address (as its numbers) and name on the contact.
  void store_remote_party(const str& address, const str& display_name, const ContactId& id, bool set_source);
  // The numbers worked out for the address; the last two addresses are kept.
  remote_numbers_memo& remote_numbers_of(const str& address);
  // A contact met again loses what the last call asserted, its lookup
  // marks, the phone book's and directory's details, and its names unless
  // they are cached.
  void renew_contact(const ContactId& id, int identity);
  void renew_contact_details(Contact& contact, int identity);
  // The asserted identities' details go.
  void drop_sourced_details(const ContactId& id);
  // Whether a value (any detail, ignoring case) is there; true for a
  // contact that cannot be read.
  bool contact_has_value(const ContactId& id, const str& text);
  bool contact_lacks_value(const ContactId& id, const str& text);
  // What the SIP stack tells of a call's far party while the call lives.
  void if_remote_party(const str& call_id, const str& remote, const str& asserted_number, const str& asserted_name,
                       int new_party_flag, int replace, int asserted, int diversion);
  void if_sipfrag_to(const str& call_id, const str& to);

  // Kind 0 name, 1 number, 2 address; a name already selected from the
  // contact may be handed in.
  str contact_text(const Contact& contact, int kind, const ContactDetail* name = nullptr);
  // The lines the call screens show for the contact, by display method.
  list<str> contact_display_texts(const ContactId& id, bool no_line_prefix);
  // The call-for / on-behalf-of line of a call screen.
  str call_for_text(const line_status& channel);

  // The details a presence entry's contact has, copied to this one.
  list<ContactDetail> presence_contact_details(const Contact& contact, int category, int sub_category);
  // A number of the contact is looked up unless the directory named it;
  // true when a lookup went out.
  bool lookup_contact_name(const Contact& contact);
  // The number that lookup would ask for; false when none would go out.
  bool name_lookup_number(const Contact& contact, str& number);
  // The display lines of contact_display_texts for a contact read.
  list<str> display_texts_of(const Contact& c, bool no_line_prefix, const ContactDetail* name = nullptr);
  // The phone book's name joins the contact at once; the directory (or a
  // presence search) answers later.
  void request_number_lookup(const str& number, const request_info& request);
  void lookup_result(ListContact& results, unsigned request_id);
  void add_tbook_details(const str& number, const ContactId& id, bool for_ringing_call);
  // The identity (a name-address) as the display method shows it; number
  // and name override what the identity says.
  str format_remote_identity(const str& party);
  str format_remote_identity(const str& identity, bool exact, const str& separator, const str& number,
                             const str& name);
  str party_display_name(const str& identity, const str& number, bool exact);
  str party_name_from_uri(const str& uri, const str& identity, const str& number, bool exact);
  static str party_number_text(const str& identity);

  // What the phone book tells and asks the number entry, the function
  // keys, the call features and the messages (phonebook_events.h).
  phonebook_event_list events;

  // ---- State ----
  list<tbook_entry> tbook_entries;  // the local phone book
  entry_it tbook_cursor;
  int tbook_sort = 0;
  // Set while the XCAP exchange applies the server's contacts.
  bool tbook_syncing = false;
  str tbook_sort_seen;
  bool tbook_sort_seen_once = false;
  // The list's filter slots.
  tbook_filter tbook_filters[5];
  // The screens': where the entry screen returns to, the list's view (0
  // whole book, 1 favourites, 4 no permission) and the purpose of a pick
  // (1 join, 2 open, 3 dial, 4 favourite).
  gui_state tbook_return_state = gui_state::addressbook;
  int addressbook_view = 0;
  int addressbook_purpose = 0;
  // The entry screen's edit sequence: tbook_fields (0, then up to nine
  // attributes) at step tbook_field.
  bool tbook_edit_active = false;
  bool tbook_edit_ended = false;  // the last sequence ended with its last answer stored
  bool tbook_new_number = false;  // the number prompt started empty: a new entry
  bool tbook_list_built = false;
  entry_it tbook_attach_to;
  int tbook_field = 0;
  int tbook_fields[10] = {};
  // How remote parties are shown: 1 name, 2 number, 3 name and number, 4
  // number and name, 0 another text.
  int display_method = 1;
  smap<unsigned, request_info> pending_requests;
  // The rows of the last uploaded phone-book file (the pending import),
  // each a list of fields.
  list<list<str>> tbook_upload_rows;

 private:
  // The attribute setters with rules of their own; 0 when refused (logged).
  int tbook_refuse(const tbook_entry& entry, const char* why);
  int tbook_set_number(entry_it entry, const str& value);
  int tbook_set_type(entry_it entry, const str& value);
  int tbook_set_group(entry_it entry, const str& value, entry_it master);
  void tbook_set_birthday(tbook_entry& entry, const str& value);
  bool tbook_is_bria();
  // The steps of tbook_straiten, in order.
  void tbook_drop_unusable();
  void tbook_pick_masters(list<str>& handled);
  void pick_marked_master(const str& reference);
  void tbook_settle_masters();
  void tbook_settle_orphans(list<str>& handled);
  void tbook_drop_duplicates();
  void tbook_check_photos();
  // A row's values into an entry, indexed by attribute number (1 to 22).
  void tbook_import_row_fields(entry_it entry, const str* values, bool member);
  void tbook_master_from_single(entry_it single, const str* values);

  // The host's answers under the names the moved code uses.
  settings* store() { return settings_.store(); }
  str setting(sid::setting_name id) { return settings_.setting(id); }
  str setting(aid::array_setting_name id, int index) { return settings_.setting(id, index); }
  int current_identity() { return settings_.current_identity(); }
  int current_identity_number() { return settings_.current_identity() + 1; }
  str identity_display_text(int identity);
  // What the events answer: a dial URI, whether a key is a function key
  // and one pressed (false: left to the generic action), and whether a
  // transfer waits for its target.
  str dial_uri(const str& number, unsigned identity, bool plus, bool strip_tel, bool rewrite);
  bool is_function_key(const str& key);
  bool function_key_pressed(const str& key);
  bool transfer_pending();
  static str normalize_uri(const str& uri) { return gui_text::normalize_uri(uri); }
  static str uri_user_or_host(const str& uri) { return gui_text::uri_user_or_host(uri); }
  bool setting_bool(int id, int index = -1) { return settings_.setting_bool(id, index); }
  ContactManagerRegistry& contact_registry() { return services_.contacts; }

  gui_settings_view& settings_;
  gui_services& services_;
  gui_state_machine& machine_;
  gui_display& display_;
  SelectionListCtx& selection_list;
  gui_identities& identities_;
  gui_edit& edit_;
  gui_audio& audio_;
  gui_calls& calls_;
  ContactUtils& contact_lists_;
  timeout& inactivity_timer_;
  Presence::change_callback presence_changed_;
  std::unique_ptr<tbook_records> xcap_records_;
  // The Edit screen takes the prompt; going to its state opens it.
  void set_edit_prompt(const tbook_prompt& prompt);

  // The phone book's answer to the audio: a caller's group and category,
  // subscribed for the phone book's lifetime (phonebook_audio_answers.cpp).
  class audio_answers final : public audio_events {
   public:
    audio_answers(gui_phonebook& book, gui_audio& audio);
    void phone_book_caller(const str& remote, audio_phone_book_caller& caller) override;

   private:
    gui_phonebook& book_;
    audio_events_registration registration_;
  };
  audio_answers audio_answers_{*this, audio_};
  // What the calls ask of the book and the remote parties' contacts, and
  // the parties they met (phonebook_call_answers.cpp).
  class calls_answers final : public calls_events {
   public:
    explicit calls_answers(gui_phonebook& book) : book_(book) {}
    void remote_party_named(const str& address, const str& name, const ContactId& id) override;
    void contact_texts(const ContactId& id, bool no_line_prefix, list<str>& texts) override;
    void call_for_text(const line_status& channel, str& text) override;
    void party_text(const str& party, str& text) override;
    void contact_for_numbers(const list<str>& numbers, int identity, bool always_new, ContactId& id) override;
    void caller_in_phone_book(const str& caller, const str& local_address, str& caller_class, bool& found) override;
    void incoming_caller_contact(const str& caller, const str& reply_to, int identity, ContactId& id) override;

   private:
    gui_phonebook& book_;
  };
  calls_answers calls_answers_{*this};
  calls_events_registration calls_subscription_;
};

// Registers the screens of the states this component owns (phonebook_states.cpp).
class gui_screen_stack;
void register_phonebook_states(gui_screen_stack& stack, gui_phonebook& phonebook);

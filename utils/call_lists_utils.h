#pragma once
// The call lists on the display and the web pages: the `$` functions and
// commands of the call-list documents, the store of the newest entries in
// the call-record settings and the web call-list section. The GUI installs
// its side (call_list_screens) once at start.

#include "contacts/call_lists.h"
#include "core/str.h"

class settings;

// What the screens need of the GUI.
class call_list_screens {
 public:
  virtual ~call_list_screens() = default;
  virtual CallLists& lists() = 0;
  virtual settings* store() = 0;
  // --- the minibrowser ---------------------------------------------------------
  virtual bool has_function(const str& name) = 0;
  virtual void add_function(const str& name, str (*function)(const str& argument)) = 0;
  // Opens a built-in document in the current context; the list's
  // selection changes are reported to `listener`.
  virtual bool open_document(const str& path, const str& fragment,
                             void (*listener)(int arg, const str& selected_value)) = 0;
  // A document is shown: the file name of its first URL (percent-decoded)
  // and its whole URL; empty when none is shown.
  virtual bool document_shown(str& file_name, str& url) = 0;
  virtual void close_document() = 0;
  virtual void refresh_document() = 0;
  virtual str selected_item_id() = 0;
  virtual void select_item_by_id(const str& id) = 0;
  virtual void show_message(const str& title, const str& text, int ms) = 0;
  // --- texts -----------------------------------------------------------------------
  virtual str text_by_key(const str& key) = 0;
  virtual str web_text_by_key(const str& key) = 0;
  virtual void now(str& time_text, str& date_text) = 0;
  // The party as the display method shows it (blank separator).
  virtual str format_party(const str& party) = 0;
  virtual str normalize(const str& address) = 0;
  virtual void split_party(const str& party, str& display, str& uri) = 0;
  // --- contacts and the phone book ---------------------------------------------
  virtual str entry_name(const ContactId& contact, const str& remote) = 0;
  // The name of a readable contact (display name, else first and last).
  virtual str contact_name(const ContactId& contact) = 0;
  // The number a call to the contact uses: its last InputForCall number;
  // empty when none.
  virtual str contact_call_number(const ContactId& contact) = 0;
  // The address presence is asked for; empty when the contact has none.
  virtual str contact_presence_address(const ContactId& contact) = 0;
  // A new phone-book record with the name for a number not yet in the book.
  virtual void save_to_phone_book(const str& name, const str& uri) = 0;
  virtual int identity_for_address(const str& address) = 0;
  // --- calls -----------------------------------------------------------------------
  virtual void make_call(const str& local, const str& number) = 0;
  // Number entry with the text.
  virtual void prepare_to_dial(const str& number) = 0;
  // Transfers the held (else the ringing) call; false when there is none.
  virtual bool transfer(const str& number, const str& local) = 0;
  // The presence state of the address (Presence::Request).
  virtual int request_presence(int identity, const str& address, void (*changed)(unsigned, const str&, unsigned)) = 0;
  virtual void missed_calls_seen() = 0;
};

struct CallListsUtils {
  // The GUI's side; null uninstalls.
  static void Install(call_list_screens* screens);

  static void OpenCallLists(int type, bool transfer = false);
  static void RegisterFunctions(int type, bool transfer);
  static bool IsCallListScreenOpen();
  // The same, with the type of the list the screens opened last.
  static bool IsCallListScreenOpen(int& type);
  // Writes the newest entries into the call-record settings.
  static void ClearLists();
  static str WebCallListsHtml();
  static void PresenceRefresh(unsigned, const str&, unsigned);

  // The commands of the documents.
  static void OnCallListDial(const str& value);
  static void OnCallListPrepare2Dial(const str& value);
  static void OnCallListTransfer(const str& value);
  static void OnCallListClear(const str& value);
  static void OnCallListDelete(const str& value);
  static void OnCallListSave(const str& value);

  // The `$` functions.
  static str GetCallList(const str& type_name);
  static str EntryDetailText(const str& argument);
  static str GetCallListPresence(const str& argument);

  static str EntryName(const call_list_entry& entry);
  static void OnListInform(int arg, const str& selected_value);
  static void OnRefreshTimer(void*, void*);

  static bool transfer_mode;
};

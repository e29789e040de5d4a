#pragma once
// The call lists on the display and the web pages: the `$` functions and
// commands of the call-list documents, the store of the newest entries in
// the call-record settings and the web call-list section. The GUI hands
// its side (call_list_screens) in at construction.

#include <functional>
#include <memory>

#include "Common/eventloop/timer.h"
#include "contacts/call_lists.h"
#include "core/str.h"
#include "core/alive_guard.h"

class settings;

// What the screens need of the GUI.
class call_list_screens {
 public:
  virtual ~call_list_screens() = default;
  virtual CallLists& lists() = 0;
  virtual settings* store() = 0;
  // --- the minibrowser ---------------------------------------------------------
  virtual bool has_function(const str& name) = 0;
  virtual void add_function(const str& name, std::function<str(const str& argument)> function) = 0;
  // Opens a built-in document in the current context; the list's
  // selection changes are reported to `listener`.
  virtual bool open_document(const str& path, const str& fragment,
                             std::function<void(int arg, const str& selected_value)> listener) = 0;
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
  virtual int request_presence(int identity, const str& address,
                               std::function<void(unsigned, const str&, unsigned)> changed) = 0;
  virtual void missed_calls_seen() = 0;
};

// The call-list screens of one GUI.
class CallListsUtils {
 public:
  explicit CallListsUtils(call_list_screens& screens);
  ~CallListsUtils();
  CallListsUtils(const CallListsUtils&) = delete;
  CallListsUtils& operator=(const CallListsUtils&) = delete;

  void OpenCallLists(int type, bool transfer = false);
  void RegisterFunctions(int type, bool transfer);
  bool IsCallListScreenOpen();
  // The same, with the type of the list the screens opened last.
  bool IsCallListScreenOpen(int& type);
  // Writes the newest entries into the call-record settings.
  void ClearLists();
  str WebCallListsHtml();
  void PresenceRefresh();

  // The commands of the documents.
  void OnCallListDial(const str& value);
  void OnCallListPrepare2Dial(const str& value);
  void OnCallListTransfer(const str& value);
  void OnCallListClear(const str& value);
  void OnCallListDelete(const str& value);
  void OnCallListSave(const str& value);

  // The `$` functions.
  str GetCallList(const str& type_name);
  str EntryDetailText(const str& argument);
  str GetCallListPresence(const str& argument);

  str EntryName(const call_list_entry& entry);
  void OnListInform(int arg, const str& selected_value);

  bool transfer_mode = false;

 private:
  static void OnRefreshTimer(void* self, void*);
  // The item text of an entry in the list documents.
  static str ItemText(CallLists::iterator it, int type, int, void* self);
  static str WebRow(CallLists::iterator it, int type, int, void* self);
  int EntryId(const str& id_text);
  bool FindEntry(const str& value, int& type, call_list_entry& entry);
  str WhenText(const call_list_entry& e, bool detail);
  // A handler that runs while these screens live.
  template <typename F>
  auto while_alive(F f) {
    return alive_.wrap(f);
  }

  call_list_screens& screens_;
  alive_guard<CallListsUtils> alive_{*this};
  timeout refresh_timer_;
};

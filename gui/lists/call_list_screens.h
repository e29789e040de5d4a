#pragma once
// The call lists on the display and the web pages: the `$` functions and
// commands of the call-list documents, the store of the newest entries in
// the call-record settings and the web call-list section. The GUI hands
// them the lists, the settings, the contacts and presence in at construction; what
// the screens ask of the components above them are events.

#include <functional>
#include <memory>

#include "Common/eventloop/timer.h"
#include "contacts/call_lists.h"
#include "core/event_list.h"
#include "core/str.h"
#include "core/alive_guard.h"

class Contact;
class ContactManagerRegistry;
class Presence;
class gui_settings_view;

// What the call-list screens ask of the components above them (the
// minibrowser that shows their documents, the calls, the number entry,
// the phone book, the identities and the screens): each subscribes to
// CallListsUtils::events for its own lifetime. An event does nothing
// unless a subscriber overrides it; a question leaves its answer as it
// found it.
class call_list_events {
 public:
  virtual ~call_list_events() = default;
  // --- the minibrowser ---------------------------------------------------------
  virtual void has_function(const str& /*name*/, bool& /*has*/) {}
  virtual void add_function(const str& /*name*/, std::function<str(const str& argument)> /*function*/) {}
  // Opens a built-in document in the current context; the list's
  // selection changes are reported to `listener`.
  virtual void open_document(const str& /*path*/, const str& /*fragment*/,
                             std::function<void(int arg, const str& selected_value)> /*listener*/, bool& /*opened*/) {}
  // A document is shown: the file name of its first URL (percent-decoded)
  // and its whole URL.
  virtual void document_shown(str& /*file_name*/, str& /*url*/, bool& /*shown*/) {}
  virtual void close_document() {}
  virtual void refresh_document() {}
  virtual void selected_item_id(str& /*id*/) {}
  virtual void select_item_by_id(const str& /*id*/) {}
  virtual void show_message(const str& /*title*/, const str& /*text*/, int /*ms*/) {}
  // --- texts -----------------------------------------------------------------------
  virtual void now(str& /*time_text*/, str& /*date_text*/) {}
  // The party as the display method shows it (blank separator).
  virtual void party_text(const str& /*party*/, str& /*text*/) {}
  // The name an entry with a contact shows.
  virtual void entry_name(const ContactId& /*contact*/, const str& /*remote*/, str& /*name*/) {}
  // --- the phone book, identities and calls --------------------------------------
  // A new phone-book record with the name for a number not yet in the book.
  virtual void save_to_phone_book(const str& /*name*/, const str& /*uri*/) {}
  // The identity number (1 to 12) of a local address; below 1 for none.
  virtual void identity_for_address(const str& /*address*/, int& /*identity*/) {}
  virtual void make_call(const str& /*local*/, const str& /*number*/) {}
  // Number entry with the text.
  virtual void prepare_to_dial(const str& /*number*/) {}
  // Transfers the held (else the ringing) call; `done` stays false when
  // there is none.
  virtual void transfer(const str& /*number*/, const str& /*local*/, bool& /*done*/) {}
  virtual void missed_calls_seen() {}
};

using call_list_event_list = event_list<call_list_events>;
using call_list_events_registration = event_subscription<call_list_events>;

// The call-list screens of one GUI.
class CallListsUtils {
 public:
  // All outlive the screens.
  CallListsUtils(gui_settings_view& settings, CallLists& lists, ContactManagerRegistry& contacts, Presence& presence);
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

  call_list_event_list events;

 private:
  static void OnRefreshTimer(void* self, void*);
  // The item text of an entry in the list documents.
  static str ItemText(CallLists::iterator it, int type, int, void* self);
  static str WebRow(CallLists::iterator it, int type, int, void*);
  int EntryId(const str& id_text);
  bool FindEntry(const str& value, int& type, call_list_entry& entry);
  str WhenText(const call_list_entry& e, bool detail);
  // A handler that runs while these screens live.
  template <typename F>
  auto while_alive(F f) {
    return alive_.wrap(f);
  }

  // The questions to the components above (see call_list_events).
  bool document_shown(str& file_name, str& url);
  str selected_item_id();
  str party_text(const str& party);
  // The contact when it can be read.
  bool read_contact(const ContactId& id, Contact& out);
  str contact_name(const ContactId& contact);
  str contact_call_number(const ContactId& contact);
  str contact_presence_address(const ContactId& contact);

  gui_settings_view& settings_;
  CallLists& lists_;
  ContactManagerRegistry& contacts_;
  Presence& presence_;
  alive_guard<CallListsUtils> alive_{*this};
  timeout refresh_timer_;
};

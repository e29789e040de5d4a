#pragma once
// ContactUtils: the contact-list screens. Contacts of the directories (LDAP,
// OCI-P, ABS) and of the in-memory store are shown through two built-in
// minibrowser documents, xml/gui/contact_list.xml (found contacts, one
// contact's numbers, a group's members) and xml/gui/contact_pool.xml (the
// choice of sources), which read the `$`-functions registered here and run
// the commands "contactdial", "contacttransfer", "contactquery" and
// "collapsegroup".
//
// The GUI owns one. It is handed the settings, the contacts, the SIP
// stack, presence, the call-list screens and the state machine; what it
// asks of the components above it (the minibrowser that shows its
// documents, the text entry, the identities, the calls) are events.
//
// List texts: every field of every item is preceded by "|" and one final
// "|" closes the text. Fields are XML-escaped, and "|" inside a field is
// written as a character reference, since the document's Repeat splits the
// text at "|" and pastes the fields into its markup.

#include <functional>

#include "Common/eventloop/timer.h"
#include "contacts/contact.h"
#include "core/event_list.h"
#include "core/records.h"
#include "core/str.h"
#include "core/alive_guard.h"
#include "gui/base/text_mode.h"

class CallControl;
class CallListsUtils;
class ContactManagerRegistry;
class Presence;
class gui_settings_view;
class gui_state_machine;
class sip_interface;

// What the contact screens ask of the components above them: each
// subscribes to ContactUtils::events for its own lifetime. An event does
// nothing unless a subscriber overrides it; a question leaves its answer
// as it found it.
class contact_list_events {
 public:
  virtual ~contact_list_events() = default;
  // --- the minibrowser ---------------------------------------------------------
  // Opens a built-in document; `opened` stays false when it is missing.
  virtual void open_document(const str& /*path*/, bool /*new_context*/, const str& /*fragment*/, bool /*trusted*/,
                             bool& /*opened*/) {}
  virtual void has_function(const str& /*kind*/, const str& /*name*/, bool& /*has*/) {}
  virtual void add_function(const str& /*kind*/, const str& /*name*/,
                            std::function<str(const str& argument)> /*handler*/) {}
  // Run when the current context closes; one per key.
  virtual void add_close_callback(const ComposedId& /*key*/, std::function<void()> /*callback*/) {}
  virtual void close_context() {}
  // The path of the shown document's file; left empty when none is shown.
  virtual void shown_document(str& /*path*/) {}
  // Re-evaluates the shown document, keeping the selected item.
  virtual void refresh() {}
  // The current context's input text.
  virtual void input_text(str& /*text*/) {}
  // --- text entry and identities -------------------------------------------------
  virtual void text_entry_mode(text_mode& /*mode*/) {}
  virtual void set_text_entry_mode(text_mode /*mode*/) {}
  virtual void identity_registered(int /*identity_number*/, bool& /*registered*/) {}
  // The address calls go out from.
  virtual void usable_identity_address(str& /*address*/) {}
  virtual void show_message(const str& /*title*/, const str& /*text*/) {}
  // --- calls -----------------------------------------------------------------------
  // Transfers the held (else the ringing) call to the number; `done` stays
  // false when there is no such call.
  virtual void transfer(const str& /*number*/, bool& /*done*/) {}
  virtual void delete_offhook_channels() {}
  // A transfer target is awaited.
  virtual void transfer_target_pending(bool& /*pending*/) {}
  virtual void set_transfer_target_pending() {}
};

using contact_list_event_list = event_list<contact_list_events>;
using contact_list_events_registration = event_subscription<contact_list_events>;

class ContactUtils {
 public:
  // All outlive the screens.
  ContactUtils(gui_settings_view& settings, ContactManagerRegistry& contacts, sip_interface& sip, Presence& presence,
               CallControl& call_control, CallListsUtils& call_lists, gui_state_machine& machine);
  ~ContactUtils();
  ContactUtils(const ContactUtils&) = delete;
  ContactUtils& operator=(const ContactUtils&) = delete;

  void OpenContactList(int manager_type, const str& input_default, const str& sort, bool predict, bool transfer,
                       bool lookup, const ListContact& initial_results, unsigned request);
  void ShowContactList(int manager_type, const str& input_default, const str& sort, bool predict, bool transfer,
                       bool lookup);
  // Empties the lists, sets the transfer mode, registers the `$`-functions
  // once; the variables text of the contact-list document.
  str RegisterFunctions(int manager_type, const str& input_default, const str& sort, bool predict, bool transfer,
                        bool lookup);
  void OpenContactPool();

  // The commands of the documents.
  void OnContactDial(const str& value);
  void OnContactTransfer(const str& value);
  str OnContactQuery(const str& backend, int identity_number, unsigned& request);
  void OnCollapseGroup();

  // The result callback of every search.
  void ContactResult(ListContact& found, unsigned request);
  // A presence state the list shows changed: the list is drawn again soon.
  void PresenceRefresh();
  // The presence model's change handler for the list (it does nothing once
  // these screens are gone).
  std::function<void(unsigned, const str&, unsigned)> presence_changed_handler();
  bool HasResults();
  bool IsContactListScreenOpen();

  // Diagnostics: contacts per manager and identity; all contacts of a
  // manager type with their details.
  str StatisticsText();
  str DumpContacts(const str& manager_type_name, int identity_number);
  void DummyGarbage();

  // The `$`-functions.
  str GetContacts(const str& mode);
  str GetContactsSize(const str&);
  str GetContactNumbers(const str& id_text);
  str GetContactDetails(const str& id_text);
  str GetContactDetail(const str& argument);
  str GetContactPresence(const str& id_text);
  str GetSearchPending(const str&);

  static str ContactName(const Contact& contact);
  int ExpandGroup(const Contact& group);
  int Search(const ManagerId& manager, int search_type, const str& text, unsigned& request);

  // The pool's actions.
  str ActionAddressbook(const str&);
  str ActionLdap(const str&);

  const ListContact& Results();

  contact_list_event_list events;

 private:
  void arm_refresh();
  static void on_refresh_timer(void* self, void*);
  // The questions to the components above (see contact_list_events).
  str shown_document();
  str input_text();
  bool transfer_target_pending();
  int entry_search_type();
  int current_identity_number();
  bool read_contact(const str& id_text, Contact& out);
  ListContact all_contacts(int type, int identity);
  // Calls the number from the usable identity; the contact (may be null)
  // becomes the call's remote contact.
  void dial(const str& number, const Contact* contact);
  // The presence state of the address for the current identity (asks for
  // it when unknown); the key under which the presence model keeps it.
  int presence_state(const str& address);
  str presence_key(const str& address);
  // The contact (its id text) the presence model keeps for a key; empty
  // when it keeps none.
  str presence_contact(const str& key);

  gui_settings_view& settings_;
  ContactManagerRegistry& contacts_;
  sip_interface& sip_;
  Presence& presence_;
  CallControl& call_control_;
  CallListsUtils& call_lists_;
  gui_state_machine& machine_;
  ListContact result_list_;
  ListContact group_stack_;  // innermost first
  bool search_pending_ = false;
  bool transfer_mode_ = false;
  timeout refresh_timer_;
  alive_guard<ContactUtils> alive_{*this};
};

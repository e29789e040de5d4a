#pragma once
// ContactUtils: the contact-list screens. Contacts of the directories (LDAP,
// OCI-P, ABS) and of the in-memory store are shown through two built-in
// minibrowser documents, xml/gui/contact_list.xml (found contacts, one
// contact's numbers, a group's members) and xml/gui/contact_pool.xml (the
// choice of sources), which read the `$`-functions registered here and run
// the commands "contactdial", "contacttransfer", "contactquery" and
// "collapsegroup".
//
// The GUI owns one; what the screens need of the GUI comes through the
// contact_list_host it is handed, which outlives it.
//
// List texts: every field of every item is preceded by "|" and one final
// "|" closes the text. Fields are XML-escaped, and "|" inside a field is
// written as a character reference, since the document's Repeat splits the
// text at "|" and pastes the fields into its markup.

#include <functional>

#include "Common/eventloop/timer.h"
#include "contacts/contact.h"
#include "core/records.h"
#include "core/str.h"
#include "core/alive_guard.h"

class ContactManagerRegistry;

// What the contact screens need of the GUI.
class contact_list_host {
 public:
  virtual ~contact_list_host() = default;
  virtual ContactManagerRegistry& registry() = 0;
  // Minibrowser: opens a built-in document; false when it is missing.
  virtual bool open_document(const str& path, bool new_context, const str& fragment, bool trusted) = 0;
  virtual bool has_function(const str& kind, const str& name) = 0;
  virtual void add_function(const str& kind, const str& name, std::function<str(const str& argument)> handler) = 0;
  // Run when the current context closes; one per key.
  virtual void add_close_callback(const ComposedId& key, std::function<void()> callback) = 0;
  virtual void close_context() = 0;
  // The path of the shown document's file; empty when none is shown.
  virtual str shown_document() = 0;
  // Re-evaluates the shown document, keeping the selected item.
  virtual void refresh() = 0;
  // The current context's input text.
  virtual str input_text() = 0;
  // 0 digits, otherwise letters.
  virtual int text_entry_mode() = 0;
  virtual void set_text_entry_mode(int mode) = 0;
  virtual int current_identity_number() = 0;
  virtual bool identity_registered(int identity_number) = 0;
  virtual bool is_ocs_identity(int identity_number) = 0;
  // A scalar setting (sid::) and an identity's setting (aid::).
  virtual str scalar_setting(int id) = 0;
  virtual str identity_setting(int id, int identity_number) = 0;
  virtual str text(int language_item) = 0;
  virtual void show_message(const str& title, const str& text) = 0;
  // Calls the number from the usable identity; the contact (may be null)
  // becomes the call's remote contact.
  virtual void dial(const str& number, const Contact* contact) = 0;
  // Transfers the held (else the ringing) call to the number; false when
  // there is no such call.
  virtual bool transfer(const str& number) = 0;
  virtual void delete_offhook_channels() = 0;
  // The GUI is in the Transfer state / a transfer target is awaited.
  virtual bool in_transfer_state() = 0;
  virtual bool transfer_target_pending() = 0;
  virtual void set_transfer_target_pending() = 0;
  virtual void show_addressbook() = 0;
  // The presence state of the address for the current identity (asks for
  // it when unknown); the key under which the presence model keeps it.
  virtual int presence_state(const str& address) = 0;
  virtual str presence_key(const str& address) = 0;
  // The contact (its id text) the presence model keeps for a key; empty
  // when it keeps none.
  virtual str presence_contact(const str& key) = 0;
  // Lets the pool show the call lists.
  virtual void register_call_list_functions(bool transfer) = 0;
};

class ContactUtils {
 public:
  explicit ContactUtils(contact_list_host& host);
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

 private:
  void arm_refresh();

  contact_list_host& host_;
  ListContact result_list_;
  ListContact group_stack_;  // innermost first
  bool search_pending_ = false;
  bool transfer_mode_ = false;
  timeout refresh_timer_;
  alive_guard<ContactUtils> alive_{*this};
};

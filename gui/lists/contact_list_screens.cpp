/*
 * Drives the contact search list on the display, from opening its document through searching to
 * dialling, transferring or expanding the chosen entry. Opening registers the `$` functions and
 * clears the old results; a query starts a search at a contact manager, whose answer arrives later
 * in ContactResult, replaces the result list and arms a short timer that has the document
 * refreshed. On that refresh the `$` functions turn the result list into bar-separated text with
 * links, and those links carry the values that the dial and transfer commands take apart. The
 * result list, the stack of expanded groups and the transfer flag are the state these steps share.
 * Callbacks given to other components go through the alive guard, while the timer holds a plain
 * pointer and is stopped on destruction.
 */
#include "gui/lists/contact_list_screens.h"

#include "Common/eventloop/timer.h"
#include "contacts/contact_manager_registry.h"
#include "core/log.h"
#include "core/uri.h"
#include "csta/call_control.h"
#include "gui/base/services.h"
#include "gui/lists/call_list_screens.h"
#include "gui/state/state_machine.h"
#include "models/presence.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "xml/xml_tree.h"

namespace {

// Also the text IsContactListScreenOpen looks for in the shown document, so the opening and the
// test stay in step.
const char* const kContactList = "xml/gui/contact_list.xml";
const char* const kContactPool = "xml/gui/contact_pool.xml";
constexpr int kRefreshMs = 250;

// Handed to the managers' Search as a plain int, so the numbers must agree with what they expect.
// OnContactQuery uses -1 for "no search", hence no value here may be negative.
enum search_type { kT9 = 0, kLike = 1, kMatch = 2, kExpandGroup = 3 };

// One field of a list text: "|" and the text, escaped for the markup the
// document pastes it into.
void add_field(str& out, const str& text) {
  // The bar separates fields, so a bar inside the text has to become an entity. It is replaced
  // after xml_escape, as the other order would escape the entity's own ampersand. "A|B" is added
  // as "|A&#124;B"; an empty text still adds its bar and keeps the later fields in position.
  out += '|';
  out += xml_escape(text).replace_all(str("|"), str("&#124;"));
}

str on_off(bool flag) { return flag ? str("on") : str("off"); }

// "id;number" split at the first ";".
void split_value(const str& value, str& id_text, str& number) {
  // "7;123" gives "7" and "123"; "7" alone gives an empty number, which the commands take as
  // "choose from the contact". A later semicolon stays in the number: "7;1;2" gives "1;2".
  const int semicolon = value.find(';');
  id_text = semicolon >= 0 ? value.left(semicolon) : value;
  number = semicolon >= 0 ? value.substr(semicolon + 1) : str();
}

str exit_url(const str& fragment) { return str("qelt://mb_exit#") + fragment; }

// A link to the list document itself, marked trusted just as OpenContactList opens it; used for
// entries that lead on to another view instead of ending in a call.
str list_url(const str& fragment) {
  WebUri uri = file_uri_of_path(str(kContactList));
  uri.SetTrusted();
  uri.SetFragment(fragment);
  return uri.ToString();
}

// Chosen when the link text is built, from the transfer flag of the latest RegisterFunctions. The
// value after the command is "id" or "id;number".
str command(bool transfer_mode) { return transfer_mode ? str("contacttransfer") : str("contactdial"); }

// A label that merely repeats the name of the category tells the user nothing, so the sub-category
// name takes its place. An unqualified number has no such name to offer and keeps its label,
// whatever it is.
str number_label(const ContactDetail& d) {
  if (d.GetSubCategory() == NumberSubCategory::Unqualified) return d.GetLabel();
  const str own = d.GetLabel();
  if (!own.empty() && own != DetailCategory::ToString(DetailCategory::PhoneNumber)) return own;
  return NumberSubCategory::ToString(d.GetSubCategory());
}

str trim_blanks(const str& text) { return text.trim(); }

// Filled up with spaces to 17 characters (UTF-8 characters counted).
str pad17(const str& text) {
  // The blanks must number at least 17, the most that can be asked for, with an empty text. "
  // source: " has 10 characters and gets 7 more; a text of 17 or more is returned uncut, so a long
  // label only shifts its own line.
  static const str spaces("                 ");
  const int length = text.utf8_length();
  return length >= 17 ? text : text + spaces.left(17 - length);
}

str dump_details(const Contact& contact, int category) {
  str out;
  const str category_name = DetailCategory::ToString(category);
  for (const ContactDetail& d : contact.GetDetails(category)) {
    const str label = d.GetLabel();
    // A label of its own is shown with the category in brackets; one equal to the category name is
    // shown once, after "#". The three escaped bytes are a single UTF-8 character, which is why
    // pad17 counts characters and not bytes.
    const str head = label != category_name ? str::format(" \xE2\x80\xA3%s(%s): ", label, category_name)
                                            : str::format(" #%s: ", label);
    out += pad17(head) + d.GetValue() + "\n";
    out += pad17(str("  sub-category: ")) + str(d.GetSubCategory(), 0) + "\n";
    out += pad17(str("  org.manager: ")) + ContactManagers::ToString(d.GetOrigin()) + "\n";
    out += pad17(str("  source: ")) + SourceIndicator::ToString(d.GetSource()) + "\n";
    // The extra value is printed as a lookup flag for phone numbers only; other categories get no
    // such line.
    if (category == DetailCategory::PhoneNumber)
      out += pad17(str("  lookup: ")) + (d.GetExtra() != 0 ? "true" : "false") + "\n";
  }
  return out;
}

}  // namespace

// Keeps references only, so each of these objects has to outlive this one.
ContactUtils::ContactUtils(gui_settings_view& settings, ContactManagerRegistry& contacts, sip_interface& sip,
                           Presence& presence, CallControl& call_control, CallListsUtils& call_lists,
                           gui_state_machine& machine)
    : settings_(settings),
      contacts_(contacts),
      sip_(sip),
      presence_(presence),
      call_control_(call_control),
      call_lists_(call_lists),
      machine_(machine) {}

// The timer callback gets a raw pointer to this object and is not covered by the alive guard, so
// it must not fire after destruction.
ContactUtils::~ContactUtils() { refresh_timer_.stop(); }

// Gathers bursts: while the timer is armed further requests are dropped, so many presence changes
// within 250 ms cost one refresh. The first request sets the moment; later ones don't push it
// back.
void ContactUtils::arm_refresh() {
  if (!refresh_timer_.armed()) TIMEOUT_START(refresh_timer_, kRefreshMs, on_refresh_timer, 0, this, nullptr);
}

void ContactUtils::on_refresh_timer(void* self, void*) {
  ContactUtils& u = *static_cast<ContactUtils*>(self);
  // The list may have been closed while the timer ran, so the document is asked for again at this
  // point. An empty name counts as nothing shown.
  if (!u.shown_document().empty()) u.events.raise(&contact_list_events::refresh);
}

str ContactUtils::shown_document() {
  return events.ask(&contact_list_events::shown_document, str());
}

str ContactUtils::input_text() {
  return events.ask(&contact_list_events::input_text, str());
}

bool ContactUtils::transfer_target_pending() {
  return events.ask(&contact_list_events::transfer_target_pending, false);
}

int ContactUtils::entry_search_type() {
  // Digits is the answer when no subscriber sets a mode, so the search then falls back to T9.
  // Every other mode searches for the text as typed.
  text_mode mode = text_mode::digits;
  events.raise(&contact_list_events::text_entry_mode, mode);
  return mode != text_mode::digits ? kLike : kT9;
}

// Settings count identities from 0, while the managers and the query functions here count from 1.
// The presence and sip calls take the 0-based number, hence the "- 1" at those places: setting 0
// is identity 1 here and 0 again there.
int ContactUtils::current_identity_number() { return settings_.current_identity() + 1; }

// True only when the registry answered AllGood. A malformed id is turned down before the registry
// is asked; callers must not use `out` after false.
bool ContactUtils::read_contact(const str& id_text, Contact& out) {
  ContactId id(id_text);
  if (!id.IsValid()) return false;
  return contacts_.GetContact(id, out) == ContactAccessResult::AllGood;
}

ListContact ContactUtils::all_contacts(int type, int identity) {
  ContactManager& m = contacts_.GetManager(ManagerId(type, identity));
  if (!m.IsValid()) return ListContact();
  // Only managers that are also a ContactStore can list their whole content; for the others the
  // result is empty, the same as for a store without contacts.
  if (auto* store = dynamic_cast<ContactStore*>(&m)) return store->GetAllContacts();
  return ListContact();
}

void ContactUtils::dial(const str& number, const Contact* contact) {
  str local;
  events.raise(&contact_list_events::usable_identity_address, local);
  int call_id = 0;
  // The call id exists only once the call is made, so the contact is attached afterwards. If that
  // fails, the call goes on without it; if the call itself fails, nothing more is done.
  if (call_control_.make_call(local, number, false, call_id) != CallControl::Ok) return;
  if (contact != nullptr) (void)call_control_.update_call_contact(call_id, *contact);
}

int ContactUtils::presence_state(const str& address) {
  // The handler goes along with the request, so that a state arriving later refreshes the list,
  // which then asks again through GetContactPresence.
  return presence_.Request(static_cast<unsigned>(current_identity_number() - 1), address, presence_changed_handler());
}

str ContactUtils::presence_key(const str& address) {
  return presence_.MakeKey(static_cast<unsigned>(current_identity_number() - 1), address);
}

// Gives the id text of the contact kept under a presence key, or an empty text when the key isn't
// found.
str ContactUtils::presence_contact(const str& key) {
  str contact;
  return presence_.Find(key, contact) != 0 ? contact : str();
}

const ListContact& ContactUtils::Results() { return result_list_; }

str ContactUtils::RegisterFunctions(int manager_type, const str& input_default, const str& sort, bool predict,
                                    bool transfer, bool lookup) {
  // Each opening starts without the results and expanded groups of the last one. Callers that
  // bring results must therefore set them after this call.
  result_list_.clear();
  group_stack_.clear();
  // Set on every call, even when the functions are already registered: they read this member when
  // they run and so follow the mode of the latest opening.
  transfer_mode_ = transfer;
  bool registered = false;
  // "contacts" stands for the whole set: if it is there, none of the others is added again. A new
  // function therefore belongs in the block below, next to the rest.
  events.raise(&contact_list_events::has_function, str("$"), str("contacts"), registered);
  if (!registered) {
    auto add = [this](const char* name, str (ContactUtils::*function)(const str&)) {
      // The member pointer is captured by value and the object is supplied by the alive guard, so
      // the stored function holds no bare `this`.
      auto call = [function](ContactUtils& u, const str& argument) { return (u.*function)(argument); };
      events.raise(&contact_list_events::add_function, str("$"), str(name), alive_.wrap(call));
    };
    add("contacts", &ContactUtils::GetContacts);
    add("contactssize", &ContactUtils::GetContactsSize);
    add("contact_numbers", &ContactUtils::GetContactNumbers);
    add("contact_details", &ContactUtils::GetContactDetails);
    add("contact_detail", &ContactUtils::GetContactDetail);
    add("contactpresence", &ContactUtils::GetContactPresence);
    add("contactsearchpending", &ContactUtils::GetSearchPending);
  }
  // The returned text becomes the fragment of the document's URL and hands the document its
  // variables, with flags written as "on" or "off".
  const str minimum = settings_.setting(sid::contactquery_start_length);
  return str::format("var:manager_name=%s&var:input_minimum=%s&var:input_default=%s&var:sort=%s&var:predict=%s"
                     "&var:transfer=%s&var:lookup=%s",
                     ContactManagers::ToString(manager_type), minimum, input_default, sort, on_off(predict),
                     on_off(transfer), on_off(lookup));
}

void ContactUtils::OpenContactList(int manager_type, const str& input_default, const str& sort, bool predict,
                                   bool transfer, bool lookup, const ListContact& initial_results, unsigned request) {
  const str variables = RegisterFunctions(manager_type, input_default, sort, predict, transfer, lookup);
  // Must follow RegisterFunctions, which empties the list. For the same reason `initial_results`
  // has to be a list other than the one Results() returns, or it would already be empty here.
  result_list_ = initial_results;
  search_pending_ = false;
  // Trusted: the built-in document runs the dial and transfer commands of its items.
  bool opened = false;
  events.raise(&contact_list_events::open_document, str(kContactList), false, variables, true, opened);
  // Without a document there is nothing to close or to search for, so no close callback is left
  // behind.
  if (!opened) return;
  if (lookup) events.raise(&contact_list_events::delete_offhook_channels);
  // On closing, DummyGarbage drops the results. The id is made of the manager type and the request
  // number.
  events.raise(&contact_list_events::add_close_callback,
               ComposedId(str("ContactUtils"), ContactManagers::ToString(manager_type), str(request, 0)),
               alive_.wrap([](ContactUtils& u) { u.DummyGarbage(); }));
  // A search starts at once only if there is a default text and the caller brought no results. The
  // query takes its text from the document's input, not from `input_default`, so the document has
  // to be open by now.
  if (!input_default.empty() && initial_results.empty()) {
    unsigned own_request = 0;
    OnContactQuery(ContactManagers::ToString(manager_type), current_identity_number(), own_request);
  }
}

void ContactUtils::ShowContactList(int manager_type, const str& input_default, const str& sort, bool predict,
                                   bool transfer, bool lookup) {
  OpenContactList(manager_type, input_default, sort, predict, transfer, lookup, ListContact(), 0);
}

void ContactUtils::OpenContactPool() {
  // Has to come before the question on the next line, so that a pool opened from the transfer
  // state is answered as a transfer.
  if (machine_.state == gui_state::transfer) events.raise(&contact_list_events::set_transfer_target_pending);
  const bool transfer = transfer_target_pending();
  events.raise(&contact_list_events::add_function, str("Action"), str("addressbook"),
               alive_.wrap([](ContactUtils& u, const str& argument) { return u.ActionAddressbook(argument); }));
  events.raise(&contact_list_events::add_function, str("Action"), str("ldap"),
               alive_.wrap([](ContactUtils& u, const str& argument) { return u.ActionLdap(argument); }));
  // The pool gets the call-list functions too, with the same transfer flag, before its document is
  // opened.
  call_lists_.RegisterFunctions(0, transfer);
  // The pool is the phone's own document, escaped as the lists are: opened
  // trusted, so that its actions run.
  bool opened = false;
  events.raise(&contact_list_events::open_document, str(kContactPool), true, str(), true, opened);
}

str ContactUtils::ActionAddressbook(const str&) {
  machine_.goto_state(gui_state::addressbook);
  return str();
}

str ContactUtils::ActionLdap(const str&) {
  const bool ocs = sip_.is_ocs_identity(current_identity_number() - 1);
  // Set before the list opens: identities on an ocs server start with digits, the others with
  // lower-case letters.
  events.raise(&contact_list_events::set_text_entry_mode, ocs ? text_mode::digits : text_mode::lower);
  // With the setting on, "*" becomes the default input, and a non-empty default is what makes
  // OpenContactList search right away. With it off the list opens empty and waits for input.
  const bool initial = parse_bool(settings_.setting(sid::perform_initial_query_in_ldap_state), false);
  ShowContactList(ContactManagers::Ldap, initial ? str("*") : str(), settings_.setting(sid::ldap_sort_results),
                  parse_bool(settings_.setting(sid::ldap_predict_text), false), transfer_target_pending(), false);
  return str();
}

str ContactUtils::OnContactQuery(const str& backend, int identity_number, unsigned& request) {
  const str text = input_text();
  // An empty input is no search for everything: it empties the list through ContactResult, which
  // also ends the pending state and refreshes the display.
  if (text.empty()) {
    result_list_.clear();
    ListContact none;
    ContactResult(none, request);
    return str();
  }
  const int type = ContactManagers::FromString(backend);
  // Each backend picks its search differently: Abs by the current entry mode, Ldap by its predict
  // setting, Ocip with the typed text. Any other name leaves -1 and ends in the message below,
  // with no search started.
  int search = -1;
  if (backend.equals(str("Abs"), true)) search = entry_search_type();
  else if (backend.equals(str("Ldap"), true))
    search = parse_bool(settings_.setting(sid::ldap_predict_text), false) ? kT9 : kLike;
  else if (backend.equals(str("Ocip"), true)) search = kLike;
  if (search < 0) {
    events.raise(&contact_list_events::show_message, str("Contact query"), str("Unknown backend: ") + backend);
    return str();
  }
  Search(ManagerId(type, identity_number), search, text, request);
  return str();
}

int ContactUtils::Search(const ManagerId& manager, int search_type, const str& text, unsigned& request) {
  // The answer can arrive after these screens are gone; the alive guard then keeps it from
  // reaching them.
  auto found = alive_.wrap([](ContactUtils& u, ListContact& results, unsigned started) {
    u.ContactResult(results, started);
  });
  const int result = contacts_.GetManager(manager).Search(search_type, text, found, request);
  if (result != ContactAccessResult::AllGood) {
    const str qualified = ContactAccessResult::ToQualifiedString(result);
    // Only the part behind the first "::" is shown, so "A::B" reads "B"; a text without colons is
    // shown whole.
    const int colons = qualified.find(str("::"));
    events.raise(&contact_list_events::show_message, get_text(lang_title_error),
                 str::format("%s: %s", ContactManagers::ToString(manager.GetType()),
                                colons >= 0 ? qualified.substr(colons + 2) : qualified));
    return result;
  }
  // Set only for an accepted search. A refused one returns above and leaves both this flag and the
  // shown results as they were.
  search_pending_ = true;
  return result;
}

// Takes the place of the whole list, nothing is appended. The refresh goes through the timer, so
// the document is not redrawn from within the manager's callback.
void ContactUtils::ContactResult(ListContact& found, unsigned) {
  result_list_ = found;
  search_pending_ = false;
  arm_refresh();
}

void ContactUtils::PresenceRefresh() { arm_refresh(); }

// Which address changed and to what is ignored: the whole list is refreshed and each entry asks
// for its state again.
std::function<void(unsigned, const str&, unsigned)> ContactUtils::presence_changed_handler() {
  return alive_.wrap([](ContactUtils& u, unsigned, const str&, unsigned) { u.PresenceRefresh(); });
}

// Shows the members of a group by searching its manager for the group's first mail address.
// Without an address nothing is pushed or searched. The front of the stack is the innermost open
// group, on which GetContactDetail and OnCollapseGroup rely.
int ContactUtils::ExpandGroup(const Contact& group) {
  const list<ContactDetail> mails = group.GetDetails(DetailCategory::EmailAddress);
  if (mails.empty()) return ContactAccessResult::ErrorInvalidArgument;
  group_stack_.push_front(group);
  unsigned request = 0;
  return Search(group.GetManagerId(), kExpandGroup, mails.front().GetValue(), request);
}

void ContactUtils::OnCollapseGroup() {
  if (group_stack_.empty()) return;
  // Leaving the outermost group returns to the plain search, run again with the text now in the
  // input. The group is copied before the pop, since its manager is still needed.
  if (group_stack_.count() == 1) {
    const Contact group = group_stack_.front();
    group_stack_.pop_front();
    unsigned request = 0;
    Search(group.GetManagerId(), entry_search_type(), input_text(), request);
    return;
  }
  // ExpandGroup pushes the group it opens, so the outer one is popped as well before it is opened
  // again. With B open inside A, both come off and A goes back on, leaving A alone.
  group_stack_.pop_front();
  const Contact outer = group_stack_.front();
  group_stack_.pop_front();
  ExpandGroup(outer);
}

void ContactUtils::OnContactDial(const str& value) {
  str id_text, number;
  split_value(value, id_text, number);
  // An explicit number is dialled even if the contact can't be read; the call then just has no
  // contact attached.
  if (!number.empty()) {
    Contact contact;
    const bool known = read_contact(id_text, contact);
    dial(number, known ? &contact : nullptr);
    events.raise(&contact_list_events::close_context);
    return;
  }
  Contact contact;
  if (!read_contact(id_text, contact)) return;
  // A group has no call to make: its members take the place of the list and the context stays
  // open.
  if (contact.GetType() == ContactType::Group) {
    ExpandGroup(contact);
    return;
  }
  const list<ContactDetail> numbers = contact.GetDetails(DetailCategory::PhoneNumber);
  // Nothing to dial, so the list stays open for another choice.
  if (numbers.empty()) return;
  dial(numbers.front().GetValue(), &contact);
  events.raise(&contact_list_events::close_context);
}

void ContactUtils::OnContactTransfer(const str& value) {
  str id_text, number;
  split_value(value, id_text, number);
  Contact contact;
  // The contact is read only when the value brings no number. "7;123" transfers to 123 without a
  // look at contact 7, while "7" uses its first phone number or expands it if it is a group.
  if (number.empty() && read_contact(id_text, contact)) {
    if (contact.GetType() == ContactType::Group) {
      ExpandGroup(contact);
      return;
    }
    const list<ContactDetail> numbers = contact.GetDetails(DetailCategory::PhoneNumber);
    if (numbers.empty()) return;
    number = numbers.front().GetValue();
  }
  if (number.empty()) return;
  // The transfer itself closes the list only when there is a call to
  // transfer; otherwise the list stays open.
  bool done = false;
  events.raise(&contact_list_events::transfer, number, done);
}

bool ContactUtils::HasResults() { return !result_list_.empty(); }

bool ContactUtils::IsContactListScreenOpen() { return shown_document().contains(str(kContactList), true); }

// Runs as the close callback of the list document and frees the results, which nobody shows any
// more.
void ContactUtils::DummyGarbage() {
  if (log_get_level(LOG_MOD_TOOLS) >= 6)
    log_printf(LOG_INFO, LOG_MOD_TOOLS, "ContactUtils::DummyGarbage() was called!\n");
  result_list_.clear();
}

// A display name wins; without one the name is put together from the first and last names, using
// the first entry of each. Empty if the contact has none of them.
str ContactUtils::ContactName(const Contact& contact) {
  const list<ContactDetail> display = contact.GetDetails(DetailCategory::Name, NameSubCategory::DisplayName);
  if (!display.empty()) return display.front().GetValue();
  const list<ContactDetail> first = contact.GetDetails(DetailCategory::Name, NameSubCategory::FirstName);
  const list<ContactDetail> last = contact.GetDetails(DetailCategory::Name, NameSubCategory::LastName);
  str name = first.empty() ? str() : first.front().GetValue();
  if (!last.empty()) name = name + " " + last.front().GetValue();
  return name;
}

// Gives five fields per contact: name, id, link, presence and a fixed "false", then one closing
// bar, as in "|Ann|7|link|42|false|". No results give an empty text without bars.
str ContactUtils::GetContacts(const str& mode) {
  if (result_list_.empty()) return str();
  const bool ocs = settings_.setting(aid::user_server_type, current_identity_number()).equals(str("ocs"));
  const bool force_numbers = mode.equals(str("force_numberview"));
  str out;
  for (const Contact& c : result_list_) {
    const str id = c.id().ToString();
    str url;
    // A group links back to the list, a contact with exactly one number ends the list with the
    // command, and one with none or several leads to the numbers view. "force_numberview" sends
    // the single-number contacts there too.
    if (c.GetType() == ContactType::Group)
      url = list_url(str("var:Group=1&") + command(transfer_mode_) + "=" + id);
    else if (c.GetDetails(DetailCategory::PhoneNumber).count() == 1 && !force_numbers)
      url = exit_url(str("var:Group=0&") + command(transfer_mode_) + "=" + id);
    else
      url = list_url(str("sub=*[@id=\"numbers\"]"));
    add_field(out, ContactName(c));
    add_field(out, id);
    add_field(out, url);
    // Presence is asked for only where the user's server type is ocs, because each question starts
    // a request for that contact; elsewhere the field is a constant.
    add_field(out, ocs ? GetContactPresence(id) : str("42"));
    add_field(out, str("false"));
  }
  out += '|';
  return out;
}

str ContactUtils::GetContactsSize(const str&) { return str(result_list_.count(), 0); }

// True from an accepted search until its result arrives or the input is emptied, so the document
// can tell "still searching" from "nothing found".
str ContactUtils::GetSearchPending(const str&) { return search_pending_ ? str("true") : str("false"); }

str ContactUtils::GetContactNumbers(const str& id_text) {
  ContactId id(id_text);
  if (!id.IsValid()) return str("|||");
  ContactManagerRegistry& registry = contacts_;
  Contact found;
  if (registry.GetContact(id, found) != ContactAccessResult::AllGood) return str("|");
  // Kept in the identity's memory store, so that the numbers' ids outlive
  // the directory's result list.
  ContactManager& memory = registry.GetManager(ManagerId(ContactManagers::Memory, id.GetManagerId().GetInstance()));
  // A contact the presence model already keeps for it is used instead.
  Contact local(ManagerId(ContactManagers::Memory, id.GetManagerId().GetInstance()));
  bool kept = false;
  // The presence details hold the keys GetContactPresence stored. If one of them leads to a
  // contact that can still be read, that contact is reused.
  for (const ContactDetail& d : found.GetDetails(DetailCategory::Presence)) {
    const str known = presence_contact(d.GetValue());
    if (!known.empty() && registry.GetContact(ContactId(known), local) == ContactAccessResult::AllGood) {
      kept = true;
      break;
    }
  }
  // A new memory contact is added only if none was found above; otherwise every look at the
  // numbers would leave another copy in the store.
  if (!kept && memory.AddContact(local) != ContactAccessResult::AllGood) return str("|");
  // `local` is a copy, so the merged details reach the registry only through UpdateContact. From
  // here on the links carry the memory contact's id, not the directory's.
  local.MergeDetails(found);
  registry.UpdateContact(local);
  const str local_id = local.id().ToString();
  str out("|");
  for (const ContactDetail& d : local.GetDetails(DetailCategory::PhoneNumber)) {
    const str number = d.GetValue();
    str text;
    add_field(text, number_label(d) + ": " + number);
    add_field(text, local_id + ";" + number);
    add_field(text, exit_url(command(transfer_mode_) + "=" + local_id + ";" + number));
    // add_field puts a bar in front of each field, while `out` already ends with one, so the first
    // is cut off: "|Work: 123|7;123|link" is added as "Work: 123|7;123|link|".
    out += text.substr(1) + "|";
  }
  return out;
}

str ContactUtils::GetContactDetails(const str& id_text) {
  Contact contact;
  if (!read_contact(id_text, contact)) return str();
  str out;
  for (int category : {static_cast<int>(DetailCategory::Name), static_cast<int>(DetailCategory::PhoneNumber)})
    for (const ContactDetail& d : contact.GetDetails(category)) out += d.GetValue() + "\t\r\n\t\t";
  return out;
}

str ContactUtils::GetContactDetail(const str& argument) {
  // Takes the argument apart as "id;field[category,sub]". "7;Label[A, B]" gives id "7", field
  // "Label", category "A" and, after trimming, sub-category "B". Missing parts stay empty.
  const int semicolon = argument.find(';');
  const str id_text = semicolon >= 0 ? argument.left(semicolon) : argument;
  const str rest = semicolon >= 0 ? argument.substr(semicolon + 1) : str();
  const int bracket = rest.find('[');
  const str field = bracket >= 0 ? rest.left(bracket) : rest;
  str inner = bracket >= 0 ? rest.substr(bracket + 1) : str();
  // Drops the last character, expected to be the closing bracket, without checking it.
  if (!inner.empty()) inner = inner.left(inner.length() - 1);
  const int comma = inner.find(',');
  const str category_name = trim_blanks(comma >= 0 ? inner.left(comma) : inner);
  const str sub_name = trim_blanks(comma >= 0 ? inner.substr(comma + 1) : str());
  Contact contact;
  bool found = read_contact(id_text, contact);
  // While a group is open, an id that can't be read stands for that group, so the document can
  // still show its details.
  if (!found && !group_stack_.empty()) {
    contact = group_stack_.front();
    found = true;
  }
  if (!found) return str();
  const int category = DetailCategory::FromString(category_name);
  list<ContactDetail> details;
  // Names are always filtered by sub-category. Phone numbers are filtered only if the sub-category
  // is valid, else all are taken; other categories ignore it.
  if (category == DetailCategory::Name) {
    details = contact.GetDetails(category, NameSubCategory::FromString(sub_name));
  } else if (category == DetailCategory::PhoneNumber) {
    const int sub = NumberSubCategory::FromString(sub_name);
    details = NumberSubCategory::IsValid(sub) ? contact.GetDetails(category, sub) : contact.GetDetails(category);
  } else {
    details = contact.GetDetails(category);
  }
  str out;
  for (const ContactDetail& d : details) {
    str label = d.GetLabel();
    // A label that only repeats the category is replaced by the sub-category's name, for names and
    // phone numbers.
    if (label == DetailCategory::ToString(category)) {
      if (category == DetailCategory::Name) label = NameSubCategory::ToString(d.GetSubCategory());
      else if (category == DetailCategory::PhoneNumber) label = NumberSubCategory::ToString(d.GetSubCategory());
    }
    // "Label" and "Value" join several details without a separator; "All" gives each two lines,
    // "label:" and "- value". Any other field name adds nothing.
    if (field.equals(str("Label"))) out += label;
    else if (field.equals(str("Value"))) out += d.GetValue();
    else if (field.equals(str("All"))) out += label + ":" + "\r\n" + "- " + d.GetValue() + "\r\n";
  }
  return out;
}

str ContactUtils::GetContactPresence(const str& id_text) {
  Contact contact;
  if (!read_contact(id_text, contact)) return str();
  // Groups and devices have fixed answers and start no presence request.
  if (contact.GetType() == ContactType::Group) return str("13");
  if (contact.GetType() == ContactType::Device) return str("1");
  const list<ContactDetail> dialable = contact.GetDialableNumbers();
  const list<ContactDetail> numbers = contact.GetDetails(DetailCategory::PhoneNumber);
  // The first dialable number is preferred, then the first phone number as stored.
  const str address = !dialable.empty() ? dialable.front().GetValue()
                      : !numbers.empty() ? numbers.front().GetValue()
                                         : str();
  const int presence = presence_state(address);
  if (!address.empty()) {
    ContactDetail d(numbers.empty() ? static_cast<int>(ContactManagers::Unknown) : numbers.front().GetOrigin(),
                    DetailCategory::Presence, 0);
    // Leaves the presence key in the contact, where GetContactNumbers later looks for it.
    // `contact` is a copy, so the update is needed for the key to last.
    d.SetValue(presence_key(address));
    contact.SetDetail(d);
    contacts_.UpdateContact(contact);
  }
  return str(presence, 0);
}

// Builds a table with tabs between the columns: one column per registered identity from 1 to 12,
// one row per manager type. The rows are filled side by side, identity by identity, and joined at
// the end.
str ContactUtils::StatisticsText() {
  str header, rows[5];
  const int types[5] = {ContactManagers::Memory, ContactManagers::Ldap, ContactManagers::Ocip, ContactManagers::Abs,
                        ContactManagers::Vcard};
  for (int n = 1; n <= 12; ++n) {
    bool registered = false;
    events.raise(&contact_list_events::identity_registered, n, registered);
    if (!registered) continue;
    header += str::format("Identity %d:\t", n);
    for (int r = 0; r < 5; ++r) {
      // Abs is shown as 0 without asking its manager.
      const int count =
          types[r] == ContactManagers::Abs ? 0 : contacts_.GetManager(ManagerId(types[r], n)).GetContactCount();
      rows[r] += str::format("%s:\t%d\t", ContactManagers::ToString(types[r]), count);
    }
  }
  str out = str("contacts:\n\n") + header + "\r\n\r\n";
  for (const str& row : rows) out += row + "\r\n";
  return out;
}

str ContactUtils::DumpContacts(const str& manager_type_name, int identity_number) {
  const int type = ContactManagers::FromString(manager_type_name);
  const bool own_store = type == ContactManagers::Memory || type == ContactManagers::Ldap ||
                         type == ContactManagers::Ocip || type == ContactManagers::Vcard;
  // The four types listed are dumped from their own managers; for any other type only the current
  // search results are at hand.
  const ListContact contacts = own_store ? all_contacts(type, identity_number) : result_list_;
  str out;
  for (const Contact& c : contacts) {
    // The search results may come from another manager, so they are filtered by type: asking for
    // Abs while Ldap results are shown gives an empty dump.
    if (c.GetManagerId().GetType() != type) continue;
    out += str::format("\nId %s\n\n", c.id().ToString());
    for (int category = DetailCategory::First(); DetailCategory::IsValid(category);
         category = DetailCategory::Next(category))
      out += dump_details(c, category);
  }
  return out;
}

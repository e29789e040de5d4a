// The contacts that stand for the parties of calls: finding or making the
// contact of a number, storing what the SIP stack learned about the far
// party, the name and number lines the call screens show, and completing
// a contact from the phone book, the directory and presence.

#include <utility>

#include "contacts/contact_manager_memory.h"
#include "contacts/contact_select.h"
#include "core/log.h"
#include "core/records.h"
#include "core/sip_text.h"
#include "core/sip_uri.h"
#include "core/text_util.h"
#include "gui/lists/contact_list_screens.h"
#include "gui/phonebook/phonebook.h"
#include "models/presence.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

namespace {

using R = ContactAccessResult;

constexpr int kLookupMarked = 1;
constexpr int kStaleLookupSecs = 31;
constexpr int kIdentities = 12;

bool starts_with_nocase(const str& text, const char* prefix) {
  str p(prefix);
  return text.length() >= p.length() && text.left(p.length()).equals(p, false);
}

ContactDetail make_detail(int origin, int category, int sub_category, const str& value, bool set_source,
                          int source) {
  ContactDetail d(origin, category, sub_category);
  d.SetValue(value);
  if (set_source) d.SetSource(source);
  return d;
}

// A number a lookup may start from: a dial number, or a bare IP address
// literal as SIP URI.
bool lookup_candidate_value(const str& value) {
  if (is_dial_number(value)) return true;
  SipUri uri;
  if (!uri.Parse(value)) return false;
  return uri.GetHostPort().is_ip &&
         uri.AllPartsEmpty(kSipScheme | kSipUser | kSipUserParams | kSipPassword | kSipPort | kSipUriParams |
                           kSipHeaders);
}

// lookup_candidate_value from the memo when it holds the same value: the
// call screens ask for the same party's numbers again and again.
bool lookup_candidate(const ContactDetail& d, lookup_candidate_memo& memo) {
  if (d.GetExtra() != 0) return false;
  const str value = d.GetValue();
  if (!memo.valid || !memo.value.equals(value, true)) {
    memo.value = str(value.data(), value.length());
    memo.candidate = lookup_candidate_value(value);
    memo.valid = true;
  }
  return memo.candidate;
}

// The address with its own scheme in canonical form.
str canonical_number(const str& address) {
  SipUri canonical(contact_canonical_uri(address));
  SipNameAddr written(address);
  if (!written.GetUri().GetScheme().empty()) canonical.SetScheme(written.GetUri().GetScheme());
  return canonical.ToString(kSipAllParts, true);
}

// The user part of the address (its host when it has none; the ext
// parameter's user or host when it has one) when that is a dial number,
// else empty.
str user_dial_number(const str& address) {
  str scheme, user, host, port, params, headers;
  parse_sip_url(address, scheme, user, host, port, params, headers);
  if (user.empty()) user = host;
  str ext = get_header_param(params, str("ext"), ';');
  if (!ext.empty()) {
    str s2, u2, h2, p2, pa2, he2;
    parse_sip_url(ext, s2, u2, h2, p2, pa2, he2);
    str replacement = !u2.empty() ? u2 : h2;
    if (!replacement.empty()) user = replacement;
  }
  return !user.empty() && is_dial_number(user) ? user : str();
}

}  // namespace

ContactId gui_phonebook::contact_id_for_number(const str& number, int identity) {
  ContactManager& m = contact_registry().GetManager(ManagerId(ContactManagers::Memory, identity));
  if (!m.IsValid()) return ContactId();
  ContactManagerMemory& memory = static_cast<ContactManagerMemory&>(m);
  ContactId found;
  if (memory.FindByNumber(number, found) == R::AllGood) return found;
  Contact fresh;
  memory.AddContact(fresh);
  return fresh.id();
}

ContactId gui_phonebook::contact_id_for_numbers(const list<str>& numbers, int identity, bool always_new) {
  ContactManager& m = contact_registry().GetManager(ManagerId(ContactManagers::Memory, identity));
  if (!m.IsValid()) return ContactId();
  ContactManagerMemory& memory = static_cast<ContactManagerMemory&>(m);
  if (!always_new) {
    for (const str& number : numbers) {
      if (number.empty()) continue;
      ContactId found;
      if (memory.FindByNumber(number, found) != R::AllGood) continue;
      renew_contact(found, identity);
      return found;
    }
  }
  Contact fresh;
  memory.AddContact(fresh);
  return fresh.id();
}

void gui_phonebook::renew_contact(const ContactId& id, int identity) {
  Contact c;
  ContactManagerRegistry& registry = contact_registry();
  if (registry.GetContact(id, c) != R::AllGood) return;
  renew_contact_details(c, identity);
  registry.UpdateContact(c);
}

void gui_phonebook::renew_contact_details(Contact& contact, int identity) {
  contact.RemoveDetailsBySource(SourceIndicator::AssertedTel);
  contact.RemoveDetailsBySource(SourceIndicator::AssertedSip);
  contact.RemoveDetailsBySource(SourceIndicator::InputForCall);
  contact.RemoveDetailsBySource(SourceIndicator::OriginallyCalled);
  for (ContactDetail d : contact.GetDetails(DetailCategory::PhoneNumber)) {
    if (d.GetExtra() == 0) continue;
    d.SetExtra(0);
    contact.SetDetail(d);
  }
  contact.RemoveDetailsByOrigin(ContactManagers::InternalTbook);
  contact.RemoveDetailsByOrigin(ContactManagers::Ldap);
  if (!setting_bool(aid::cache_contact_details, identity)) contact.RemoveDetails(DetailCategory::Name);
}

void gui_phonebook::drop_sourced_details(const ContactId& id) {
  Contact c;
  ContactManagerRegistry& registry = contact_registry();
  if (registry.GetContact(id, c) != R::AllGood) return;
  c.RemoveDetailsBySource(SourceIndicator::AssertedTel);
  c.RemoveDetailsBySource(SourceIndicator::AssertedSip);
  registry.UpdateContact(c);
}

namespace {
bool has_value_nocase(const Contact& c, const str& text) {
  for (int cat = DetailCategory::First(); cat <= DetailCategory::Last(); ++cat)
    for (const ContactDetail& d : c.GetDetails(cat))
      if (d.GetValue().equals(text, false)) return true;
  return false;
}
}  // namespace

bool gui_phonebook::contact_has_value(const ContactId& id, const str& text) {
  Contact c;
  if (contact_registry().GetContact(id, c) != R::AllGood) return true;
  return has_value_nocase(c, text);
}

bool gui_phonebook::contact_lacks_value(const ContactId& id, const str& text) {
  Contact c;
  if (contact_registry().GetContact(id, c) != R::AllGood) return true;
  return !has_value_nocase(c, text);
}

void gui_phonebook::store_remote_party(const str& address_text, const str& display_name, const ContactId& id,
                                    bool set_source) {
  str address = address_text;
  str name = display_name;
  int source = SourceIndicator::AssertedSip;
  if (starts_with_nocase(address, "tel:")) {
    address = address.substr(4);
    source = SourceIndicator::AssertedTel;
  }
  if (address.empty()) return;
  ContactManagerRegistry& registry = contact_registry();
  ContactId target = id;
  remote_numbers_memo& numbers = remote_numbers_of(address);

  if (!numbers.has_uri_number) {
    numbers.uri_number = canonical_number(address);
    numbers.has_uri_number = true;
  }
  registry.AddDetail(target, make_detail(ContactManagers::Sip, DetailCategory::PhoneNumber,
                                         NumberSubCategory::Unqualified, numbers.uri_number, set_source, source));

  const int identity = id.GetManagerId().GetInstance();
  if (name.empty()) {
    if (address.equals(str("sip:anonymous@anonymous.invalid"), false)) name = get_text(1092);
    else if (identity >= 1 && identity <= kIdentities && address.equals(setting(aid::user_mailbox, identity), false))
      name = "Voicemail";
  }
  if (!name.empty()) {
    // A store's contact is read in place; other managers hand a copy.
    Contact copy;
    const Contact* c = registry.PeekContact(id);
    if (c == nullptr) {
      registry.GetContact(id, copy);
      c = &copy;
    }
    bool updated = false;
    for (ContactDetail d : c->GetDetails(DetailCategory::Name, NameSubCategory::DisplayName)) {
      if (d.GetOrigin() != ContactManagers::Sip) continue;
      d.SetValue(name);
      if (set_source) d.SetSource(source);
      registry.UpdateDetail(target, d);
      updated = true;
      break;
    }
    if (!updated)
      registry.AddDetail(target, make_detail(ContactManagers::Sip, DetailCategory::Name, NameSubCategory::DisplayName,
                                             name, set_source, source));
  }

  // Asked again: from SIP log level 4 on the memo starts afresh each time.
  remote_numbers_memo& same = remote_numbers_of(address);
  if (!same.has_user_number) {
    same.user_number = user_dial_number(address);
    same.has_user_number = true;
  }
  if (!same.user_number.empty())
    registry.AddDetail(target, make_detail(ContactManagers::Sip, DetailCategory::PhoneNumber,
                                           NumberSubCategory::Unqualified, same.user_number, set_source, source));
}

// The memo of the address's numbers. Two addresses are kept, the last one
// asked about and the one before: a ringing call stores its identity's own
// address and its caller's in turn. A memo of another address makes way
// for it, emptied. The parses log a malformed address from SIP log level 4
// on: there the memo is emptied every time, so the numbers are worked out
// (and logged) anew.
remote_numbers_memo& gui_phonebook::remote_numbers_of(const str& address) {
  remote_numbers_memo& memo = calls_.remote_numbers;
  if (log_get_level(0) >= 4 || address.empty()) {
    memo = remote_numbers_memo();
    memo.address = str(address.data(), address.length());
    return memo;
  }
  if (!memo.address.empty() && memo.address.equals(address, true)) return memo;
  remote_numbers_memo& before = calls_.remote_numbers_before;
  std::swap(memo, before);
  if (memo.address.empty() || !memo.address.equals(address, true)) {
    memo = remote_numbers_memo();
    memo.address = str(address.data(), address.length());
  }
  return memo;
}

namespace {
// The user part and its user parameters of the contact's preferred
// dialable number.
str dialable_user(const ContactManagerRegistry& ranking, const Contact& contact) {
  ContactDetail d;
  if (select_preferred_detail(ranking, contact, contact.GetDialableNumbers(), d) == 0) return str();
  SipUri uri(d.GetValue());
  return uri.GetUserAndParams();
}
}  // namespace

str gui_phonebook::contact_text(const Contact& contact, int kind, const ContactDetail* name) {
  const ContactManagerRegistry& ranking = contact_registry();
  const int identity = contact.GetManagerId().GetInstance();
  const str fallback = identity >= 1 && identity <= kIdentities
                           ? setting(aid::user_pui_treats_uri_username_as_fallback_for, identity)
                           : str("number");
  switch (kind) {
    case 0: {
      ContactDetail d;
      str value;
      if (name != nullptr) {
        value = name->GetValue();
      } else if (contact.SelectDetail(ranking, DetailCategory::Name, NameSubCategory::DisplayName, d) != 0) {
        value = d.GetValue();
      } else {
        list<ContactDetail> found = presence_contact_details(contact, DetailCategory::Name, NameSubCategory::DisplayName);
        if (!found.empty()) value = found.front().GetValue();
      }
      if (value.empty() && fallback.equals(str("name"), false)) value = dialable_user(ranking, contact);
      return value;
    }
    case 1: {
      ContactDetail d;
      str value;
      if (contact.SelectPlainNumber(ranking, d, true) != 0 ||
          select_preferred_detail(ranking, contact, contact.GetDialableNumbers(), d) != 0) {
        SipNameAddr na(d.GetValue());
        const SipUri& uri = na.GetUri();
        value = uri.IsTelephoneUser() ? uri.GetUserAndParams() : uri.GetUser();
        if (value.empty() && !d.GetValue().empty() && d.GetValue().find('@') < 0 && d.GetValue().find(':') < 0)
          value = d.GetValue();
      }
      if (value.empty() && fallback.equals(str("number"), false)) value = dialable_user(ranking, contact);
      return value;
    }
    case 2: {
      ContactDetail d;
      if (select_preferred_detail(ranking, contact, contact.GetDialableNumbers(), d) == 0) return str();
      return d.GetValue();
    }
    default:
      return str();
  }
}

list<str> gui_phonebook::contact_display_texts(const ContactId& id, bool no_line_prefix) {
  ContactManagerRegistry& registry = contact_registry();
  // Read where it is stored when nothing on the way can change it: no
  // lookup goes out, and its name needs no presence entry (which would be
  // added to the stored contact).
  const Contact* stored = registry.PeekContact(id);
  str number;
  ContactDetail name;
  if (stored != nullptr && !name_lookup_number(*stored, number) &&
      stored->SelectDetail(registry, DetailCategory::Name, NameSubCategory::DisplayName, name) != 0)
    return display_texts_of(*stored, no_line_prefix, &name);
  Contact c;
  if (registry.GetContact(id, c) != R::AllGood) return list<str>(str("unknown"));
  // Only a lookup that went out can have changed the stored contact.
  if (lookup_contact_name(c)) registry.GetContact(id, c);
  return display_texts_of(c, no_line_prefix);
}

list<str> gui_phonebook::display_texts_of(const Contact& c, bool no_line_prefix, const ContactDetail* name) {
  list<str> lines;
  int first = 0, second = 2, fallback = 2;
  bool has_second = true;
  switch (display_method) {
    case 1: first = 0, has_second = false, fallback = 1; break;
    case 2: first = 1, has_second = false, fallback = 0; break;
    case 3: first = 0, second = 1, fallback = 2; break;
    case 4: first = 1, second = 0, fallback = 2; break;
    default: break;
  }
  const str a = contact_text(c, first, name);
  if (!a.empty()) lines.push_back(a);
  if (has_second) {
    const str b = contact_text(c, second, name);
    if (!b.empty() && !b.equals(a, false)) lines.push_back(b);
  }
  if (lines.empty()) {
    const str f = contact_text(c, fallback, name);
    const str address = contact_text(c, 2);
    if (!f.empty()) lines.push_back(f);
    else if (!address.empty()) lines.push_back(address);
  }
  if (lines.empty()) lines.push_back(str("unknown"));
  if (!no_line_prefix && setting_bool(sid::show_local_line))
    lines.front() = "<" + str(c.GetManagerId().GetInstance(), 0) + "> " + lines.front();
  return lines;
}

list<ContactDetail> gui_phonebook::presence_contact_details(const Contact& contact, int category, int sub_category) {
  list<ContactDetail> found;
  const int index = contact.GetManagerId().GetInstance() - 1;
  if (index < 0) return found;
  Presence& presence = services_.presence;
  ContactManagerRegistry& registry = contact_registry();
  for (const ContactDetail& d : contact.GetDialableNumbers()) {
    if (d.GetValue().find(str("user=phone")) >= 0) continue;
    const str canonical = contact_canonical_uri(d.GetValue());
    str known;
    if (presence.Find(presence.MakeKey(static_cast<unsigned>(index), canonical), known) == 0) {
      presence.Request(static_cast<unsigned>(index), canonical, presence_changed_);
      continue;
    }
    ContactId other(known);
    Contact o;
    if (!other.IsValid() || registry.GetContact(other, o) != R::AllGood) continue;
    found = o.GetDetails(category, sub_category);
    if (!found.empty()) break;
  }
  if (found.empty()) return found;
  Contact copy = contact;
  ContactDetail first = found.front();
  copy.AddDetail(first);
  registry.UpdateContact(copy);
  return found;
}

bool gui_phonebook::name_lookup_number(const Contact& contact, str& number) {
  if (contact.AnyDetail([](const ContactDetail& d) {
        return d.GetCategory() == DetailCategory::Name && d.GetOrigin() == ContactManagers::Ldap;
      }))
    return false;
  return contact.AnyDetail([&](const ContactDetail& d) {
    if (d.GetCategory() != DetailCategory::PhoneNumber || !lookup_candidate(d, calls_.lookup_candidate_last))
      return false;
    number = d.GetValue();
    return true;
  });
}

bool gui_phonebook::lookup_contact_name(const Contact& contact) {
  str number;
  if (!name_lookup_number(contact, number)) return false;
  events.raise(&phonebook_events::guesses_dropped);
  request_info request;
  request.kind = ContactSearchType::Match;
  request.contact = contact.id();
  request_number_lookup(number, request);
  return true;
}

void gui_phonebook::request_number_lookup(const str& number, const request_info& request) {
  if (log_get_level(LOG_MOD_GUI) >= LOG_DEBUG0)
    log_printf(LOG_DEBUG0, LOG_MOD_GUI, "Request lookup for number %s\n", number.c_str());
  if (number.empty()) return;
  ContactId contact;
  bool for_ringing = false;
  if (request.contact.IsValid()) {
    contact = request.contact;
    channel_iterator ringing = calls_.find_channel(line_status::ringing);
    for_ringing = ringing.valid() && ringing->first_contact() == contact;
  } else {
    channel_iterator channel = calls_.find_channel_by_id_text(request.channel_id);
    if (channel.valid()) {
      contact = channel->first_contact();
      for_ringing = channel->call_state == line_status::ringing;
    }
  }
  ContactManagerRegistry& registry = contact_registry();
  if (contact.IsValid()) {
    Contact c;
    if (registry.GetContact(contact, c) != R::AllGood) return;
    for (ContactDetail d : c.GetDetails(DetailCategory::PhoneNumber)) {
      if (!d.GetValue().equals(number, false)) continue;
      d.SetExtra(kLookupMarked);
      c.SetDetail(d);
    }
    registry.UpdateContact(c);
    add_tbook_details(number, contact, for_ringing);
  }
  const str server = setting(sid::ldap_server);
  const int start_length = setting(sid::contactquery_start_length).to_int(3);
  if (!server.empty() && number.length() >= start_length) {
    ContactManager& ldap = registry.GetManager(ManagerId(ContactManagers::Ldap, current_identity_number()));
    if (contact_age_seconds(ldap.GetLastUseTime()) >= kStaleLookupSecs) pending_requests.clear();
    if (!pending_requests.empty()) return;
    if (number == "*" && request.kind == ContactSearchType::Match) return;
    unsigned started = 0;
    auto answered = [this](ListContact& results, unsigned request_id) { lookup_result(results, request_id); };
    const int result = ldap.Search(request.kind, number, answered, started);
    if (result == R::AllGood) pending_requests.insert(started, request);
    else events.raise(&phonebook_events::show_message, str("LDAP query"), R::ToQualifiedString(result), 0);
    return;
  }
  const int n = current_identity_number();
  if (setting_bool(sid::presence_lookup_number) && setting_bool(aid::user_presence_subscription, n)) {
    const str buddies = setting(aid::user_presence_buddy_list_uri, n);
    if (buddies.empty()) return;
    const str uri = dial_uri(buddies, static_cast<unsigned>(-1), false, true, false);
    services_.sip.subscribe_presence_search(n - 1, uri, true, number, str(), 0, SubscriptionKey());
  }
}

void gui_phonebook::lookup_result(ListContact& results, unsigned request_id) {
  const request_info* found = pending_requests.find(request_id);
  if (found == nullptr) return;
  const request_info request = *found;
  ContactManagerRegistry& registry = contact_registry();
  if (request.kind == ContactSearchType::Match) {
    for (const Contact& result : results) {
      if (result.GetDetails(DetailCategory::Name, NameSubCategory::DisplayName).empty()) continue;
      Contact local;
      ContactId* slot = nullptr;
      bool fetched = false;
      if (!request.channel_id.empty()) {
        channel_iterator channel = calls_.find_channel_by_id_text(request.channel_id);
        if (!channel.valid()) {
          // The call is gone: the lookup is over all the same.
          pending_requests.erase(request_id);
          return;
        }
        if (channel->contacts.empty()) continue;
        auto entry = request.contact.IsValid() ? channel->contacts.find(request.contact) : channel->contacts.end();
        slot = entry.valid() ? &*entry : &channel->contacts.front();
        fetched = registry.GetContact(*slot, local) == R::AllGood;
      } else if (request.contact.IsValid()) {
        fetched = registry.GetContact(request.contact, local) == R::AllGood;
      }
      if (!fetched) continue;
      local.MergeDetails(result);
      registry.UpdateContact(local);
      if (slot != nullptr) *slot = local.id();
    }
  } else if (!results.empty()) {
    // The directory's answer to a typed search, as a list to choose from.
    contact_lists_.OpenContactList(ContactManagers::Ldap, edit_.edit_buffer, setting(sid::ldap_sort_results),
                                   setting_bool(sid::ldap_predict_text), calls_.marks.awaiting_transfer_target, 1,
                                   results, request_id);
  }
  pending_requests.erase(request_id);
  machine_.DisplayState(false, false);
}

void gui_phonebook::add_tbook_details(const str& number, const ContactId& id, bool for_ringing_call) {
  const int identity = for_ringing_call ? current_identity_number() : id.GetManagerId().GetInstance();
  const str line = "line" + str(identity, 0);
  list<tbook_entry>::iterator entry = tbook_find_by_number(number, false, &line);
  if (!entry.valid()) return;
  ContactManager& m = contact_registry().GetManager(id.GetManagerId());
  if (id.GetManagerId().GetType() != ContactManagers::Memory || !m.IsValid()) return;
  ContactManagerMemory& memory = static_cast<ContactManagerMemory&>(m);
  ContactDetail name(ContactManagers::InternalTbook, DetailCategory::Name, NameSubCategory::DisplayName);
  name.SetValue(tbook_get_text(*entry, 9, true));
  memory.AddDetailById(id, name);
  ContactDetail picture(ContactManagers::InternalTbook, DetailCategory::Url, 0);
  str photo = tbook_get_text(*entry, 23, true);
  picture.SetValue(!photo.empty() ? photo : entry->photo_filename);
  memory.AddDetailById(id, picture);
}

ContactId gui_phonebook::incoming_caller_contact(const str& caller, const str& reply_to, int identity) {
  str display, uri, params;
  if (!caller.empty()) parse_contact(caller, display, uri, params, false);
  list<str> numbers;
  numbers.push_back(uri);
  numbers.push_back(reply_to);
  ContactId id = contact_id_for_numbers(numbers, identity, true);
  if (!id.IsValid()) return id;
  if (!caller.empty()) store_remote_party(uri, display, id, false);
  if (!reply_to.empty()) {
    ContactId target = id;
    ContactDetail d(ContactManagers::Sip, DetailCategory::PhoneNumber, NumberSubCategory::ReplyTo);
    d.SetValue(reply_to);
    contact_registry().AddDetail(target, d);
  }
  return id;
}

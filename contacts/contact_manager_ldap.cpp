#include "contacts/contact_manager_ldap.h"

#include "contacts/contact_server.h"
#include "core/log.h"
#include "core/regex.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {
using R = ContactAccessResult;

void log8(const char* format, const void* self) {
  if (log_get_level(0) >= 8) log_printf(8, LOG_MOD_PHN, format, self);
}

// The server setting is a host, or an LDAP URL of one: "ldap://host" is
// the plain form, "ldaps://host" asks for TLS (by StartTLS).
str server_host(const str& server, bool& tls) {
  str host = server.trim();
  tls = false;
  if (host.starts_with(str("ldaps://"))) {
    tls = true;
    host = host.substr(8);
  } else if (host.starts_with(str("ldap://"))) {
    host = host.substr(7);
  }
  const int slash = host.find('/');
  return slash >= 0 ? host.left(slash) : host;
}

// "tcp:" address ":" port, or empty while the name is not resolved.
str server_address(ldap& client, dns_resolver* dns, const str& server, bool ask, bool& tls) {
  const str host =
      contact_server_host(dns, server_host(server, tls), &ContactManagerLdap::OnServerResolved, &client, ask);
  if (host.empty()) return str();
  str port = client.store().get_value(sid::ldap_port);
  if (port.empty()) port = "389";
  return str("tcp:") + host + ":" + port;
}

int name_sub_category(const str& type) {
  if (type == "gn" || type == "givenName") return NameSubCategory::FirstName;
  if (type == "sn" || type == "surname") return NameSubCategory::LastName;
  return NameSubCategory::Unqualified;
}

int number_sub_category(const str& type) {
  if (type == "homePhone" || type == "homeTelephoneNumber") return NumberSubCategory::Home;
  if (type == "mobile" || type == "mobileTelephoneNumber") return NumberSubCategory::Mobile;
  return NumberSubCategory::Unqualified;
}

str label_of(const settings& store, const str& type) {
  str text = get_text_by_key(&store, type);
  return text.empty() || text == "..." ? type : text;
}

// Adds the items as details and fills their placeholders in the display text.
void add_items(const settings& store, Contact& c, const list<str>& items, int category, bool numbers, const str& templ,
               str& display) {
  for (const str& item : items) {
    str type, value;
    item.split_at(str("="), type, value);
    if (!templ.empty() && !value.empty()) display = display.replace_first(str("%") + type, value);
    ContactDetail d(ContactManagers::Ldap, category, numbers ? number_sub_category(type) : name_sub_category(type));
    d.SetValue(value);
    d.SetLabel(label_of(store, type));
    c.AddDetail(d);
  }
}
}  // namespace

ContactManagerLdap::ContactManagerLdap(int instance, ldap& client, dns_resolver* dns)
    : DirectoryStore(ContactManagers::Ldap, instance), client_(client), dns_(dns) {
  log8("::ContactManagerLdap %p\n", this);
}

ContactManagerLdap::ContactManagerLdap(const ContactManagerLdap& o)
    : DirectoryStore(o), client_(o.client_), dns_(o.dns_) {
  log8("::ContactManagerLdap %p\n", this);
}

ContactManagerLdap::~ContactManagerLdap() {
  log8("::~ContactManagerLdap %p\n", this);
  // The client must not deliver to a manager that is gone.
  if (client_.callback_owner() == this) client_.set_callback(nullptr, nullptr);
}

int ContactManagerLdap::Search(int type, const str& text, ContactSearchCallback cb, unsigned& started) {
  const str server = client_.store().get_value(sid::ldap_server);
  if (cb == nullptr || server.empty()) return R::ErrorNotInitialized;
  callback = cb;
  contacts.clear();
  started = 1;
  client_.set_callback(&ContactManagerLdap::OnEntry, this);
  Connect(server);
  const bool e164 = parse_bool(client_.store().get_value(sid::enable_e164_substitution), false);
  switch (type) {
    case ContactSearchType::T9:
      client_.search(text, e164, true, 2);
      break;
    case ContactSearchType::Like:
      client_.search(text, e164, false, 2);
      break;
    case ContactSearchType::Match:
      client_.search(text, e164, false, 1);
      break;
    default:
      callback = nullptr;
      return R::ErrorInvalidArgument;
  }
  last_use_ = contact_time_now();
  return R::AllGood;
}

void ContactManagerLdap::Connect(const str& server) {
  if (server.empty()) return;
  bool tls = false;
  const str address = server_address(client_, dns_, server, true, tls);
  if (!address.empty()) client_.open(address, tls);
}

void ContactManagerLdap::OnServerResolved(void* resolver, void* data) {
  if (data == nullptr) return;
  ldap& client = *static_cast<ldap*>(data);
  const str server = client.store().get_value(sid::ldap_server);
  if (server.empty()) return;
  bool tls = false;
  const str address = server_address(client, static_cast<dns_resolver*>(resolver), server, false, tls);
  if (!address.empty()) client.open(address, tls);
  else client.abandon_search(str("Could not resolve ") + server_host(server, tls));
}

void ContactManagerLdap::OnEntry(const LdapEntry& entry, void* data) {
  if (data != nullptr) static_cast<ContactManagerLdap*>(data)->AddEntry(entry);
}

void ContactManagerLdap::AddEntry(const LdapEntry& entry) {
  if (entry.is_end()) {
    Complete();
    return;
  }
  Contact c;
  AddContact(c);
  const str templ = client_.store().get_value(sid::ldap_display_name);
  str display = templ;
  add_items(client_.store(), c, entry.names, DetailCategory::Name, false, templ, display);
  add_items(client_.store(), c, entry.numbers, DetailCategory::PhoneNumber, true, templ, display);
  if (!templ.empty()) {
    static compiled_regex placeholder;
    static bool compiled = regex_compile(placeholder, str("[%]\\w*"), true);
    list<str> found;
    while (compiled && regex_exec_captures(display, placeholder, found) && !found.empty() && !found.front().empty())
      display = display.replace_all(found.front(), str());
    ContactDetail d(ContactManagers::Ldap, DetailCategory::Name, NameSubCategory::DisplayName);
    d.SetValue(display == templ ? str() : display);
    d.SetLabel(get_text(lang_user_realname));
    c.AddDetail(d);
  }
  contacts.insert(c.GetLocalId(), c);
}

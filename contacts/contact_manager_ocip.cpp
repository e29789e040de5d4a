#include "contacts/contact_manager_ocip.h"

#include "contacts/ocip_client.h"
#include "core/log.h"
#include "settings/settings.h"
#include "xml/xml_tree.h"

namespace {
using R = ContactAccessResult;

void log8(const char* format, const void* self) {
  if (log_get_level(0) >= 8) log_printf(8, LOG_MOD_PHN, format, self);
}

void add_name(Contact& c, int sub, const str& value) {
  ContactDetail d(ContactManagers::Ocip, DetailCategory::Name, sub);
  d.SetValue(value);
  c.AddDetail(d);
}
}  // namespace

ContactManagerOcip::ContactManagerOcip(int instance, ocip_client* client)
    : DirectoryStore(ContactManagers::Ocip, instance), client_(client) {
  log8("::ContactManagerOcip %p\n", this);
}

ContactManagerOcip::ContactManagerOcip(const ContactManagerOcip& o) : DirectoryStore(o), client_(o.client_) {
  log8("::ContactManagerOcip %p\n", this);
}

ContactManagerOcip::~ContactManagerOcip() {
  log8("::~ContactManagerOcip %p\n", this);
  if (client_ != nullptr && client_->callback_owner() == this) client_->set_callback(nullptr, nullptr);
}

int ContactManagerOcip::Search(int type, const str& text, ContactSearchCallback cb, unsigned& started) {
  if (cb == nullptr || client_ == nullptr || client_->store().get_value(sid::ocip_server).empty())
    return R::ErrorNotInitialized;
  ocip_client& client = *client_;
  if (!client.is_connected()) client.connect_to_server();
  callback = cb;
  contacts.clear();
  started = 1;
  client.set_callback(&ContactManagerOcip::OnDirectoryResponse, this);
  if (type == ContactSearchType::T9 || type == ContactSearchType::Like || type == ContactSearchType::Match) {
    client.lookup(text);
    last_use_ = contact_time_now();
    return R::AllGood;
  }
  callback = nullptr;
  return R::ErrorInvalidArgument;
}

void ContactManagerOcip::OnDirectoryResponse(const xml_tree& response, void* data) {
  if (data != nullptr) static_cast<ContactManagerOcip*>(data)->ProcessDirectory(response);
}

void ContactManagerOcip::ProcessDirectory(const xml_tree& response) {
  list<xml_tree> rows;
  list<str> path{str("command"), str("directoryTable")};
  auto table = response.FindPath(path);
  if (response.GetTagName() == "BroadsoftDocument" && table.valid()) rows = table->GetChildren("row");
  const str hits = client_ != nullptr ? client_->store().get_value(sid::ocip_max_hits) : str();
  const int limit = hits.empty() ? 50 : hits.to_int(0);
  int looked_at = 0;
  for (const xml_tree& row : rows) {
    if (looked_at++ >= limit) break;
    list<xml_tree> cols = row.GetChildren("col");
    if (cols.count() < 4) continue;
    Contact c;
    AddContact(c);
    const str name = cols.at(0)->GetText();
    if (name.empty()) {
      if (log_get_level(0) >= 8) log_printf(8, LOG_MOD_PHN, "Bad directory entry: missing Name. ");
    } else {
      str last, first;
      const bool comma = name.split_at(str(","), last, first);
      add_name(c, NameSubCategory::DisplayName, name);
      add_name(c, NameSubCategory::FirstName, comma ? first : str());
      add_name(c, NameSubCategory::LastName, last);
      const int subs[] = {NumberSubCategory::Home, NumberSubCategory::Office, NumberSubCategory::Mobile};
      for (int i = 1; i <= 3; ++i) {
        const str number = cols.at(i)->GetText();
        if (number.empty()) continue;
        ContactDetail d(ContactManagers::Ocip, DetailCategory::PhoneNumber, subs[i - 1]);
        d.SetValue(number);
        c.AddDetail(d);
      }
    }
    contacts.insert(c.GetLocalId(), c);
  }
  Complete();
}

// The contacts-list subscription of "bria" identities: subscribing and
// unsubscribing the identity's own resource list, and the NOTIFY hook that
// names the changed document.

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/sip.h"
#include "sip/sip_core.h"
#include "sip/sip_host.h"
#include "webclient/xcapclient.h"

namespace {

constexpr int kContactsListExpiry = 3600;
const char kExternalBody[] = "message/external-body";

}  // namespace

str sip::contacts_list_event() {
  static const str event = str("ua-profile;profile-type=application;") + "document=\"contacts-resource-list.xml\";" +
                           "auid=resource-lists";
  return event;
}

str sip::external_body_content_id(const str& body) {
  str value = str::header_value(body, str("Content-ID"));
  int start = 0, end = value.length();
  while (start < end && (value[start] == '<' || value[start] == '>')) ++start;
  while (end > start && (value[end - 1] == '<' || value[end - 1] == '>')) --end;
  value = value.substr(start, end - start);
  if (value.count_char('"') == 2)
    while (!value.empty() && value[value.length() - 1] != '"') value = value.left(value.length() - 1);
  return value;
}

void sip::subscribe_contacts_list(int identity, registration&, bool subscribe) {
  const str event = contacts_list_event();
  list<subscription>::iterator it = subscriptions.begin();
  while (it != subscriptions.end() && !(it->identity == identity && it->event == event)) ++it;

  if (!subscribe) {
    if (it == subscriptions.end()) return;
    send_subscribe(*it, 0);
    subscriptions.erase(it);
    SIP_LOG(6, "Unsubscribed from bria contacts list.\n");
    return;
  }
  if (it == subscriptions.end()) {
    const int id = next_subscription_id++;
    SIP_LOG(6, "Create subscription %d\n", id);
    subscriptions.push_front(subscription());
    subscription& s = subscriptions.front();
    s.id = static_cast<unsigned int>(id);
    s.identity = identity;
    s.remote = get_identity_uri(identity, false);
    s.remote_target = s.remote;
    s.expiry = kContactsListExpiry;
    s.event = event;
    s.accept = str(kExternalBody);
    s.content_type = str(kExternalBody);
    s.call_id = make_unique_id();
    SIP_LOG(6, "Created bria contacts list subscription\n");
    it = subscriptions.begin();
  }
  send_subscribe(*it, it->expiry);
}

bool sip::get_mime_part_by_content_id(const str& call_id, const str&, const str& body) {
  if (call_id.empty()) return false;
  list<subscription>::iterator it = subscriptions.begin();
  while (it != subscriptions.end() && !it->call_id.equals(call_id, true)) ++it;
  if (it == subscriptions.end()) return false;
  const int identity = it->identity;
  if (!(sip_array_setting(aid::user_server_type, identity + 1) == "bria")) return false;
  const str content_id = external_body_content_id(body);
  host().xcap_notify(content_id, identity);
  return true;
}

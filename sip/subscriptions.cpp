// Outgoing subscriptions (RFC 6665): the SUBSCRIBE of a record with its
// dialog and route set, the answers to it, refresh, retry, delayed start,
// the end with Expires 0 and the removal of records; and the NOTIFY that
// the phone sends as a notifier.
//
// Records live by value in sip::subscriptions; their timers carry the
// stack and the record's id, and a fire looks the record up again, so a
// removed record never sees its timer.

#include <cstdint>

#include "core/random.h"
#include "core/uri.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "sip/sip_contact.h"

namespace {

const str kLineSeize("line-seize");
const str kCallInfo("call-info");
const str kCallCompletion("call-completion");
const str kAsFeatureEvent("as-feature-event");

void* id_arg(unsigned id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
unsigned id_of(void* arg) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(arg)); }

str purpose_of(const subscription& s) { return get_header_param(s.event, str("purpose"), ';'); }

// The refresh of an established subscription: half to three quarters of
// the granted time, 30 to 50 s for short ones.
int refresh_window(int expiry) {
  if (expiry >= 61) return random_int(expiry / 2, expiry * 3 / 4);
  return random_int(30, 50);
}

int identity_expiry(const sip& s, int identity) {
  return s.sip_array_setting(aid::user_subscription_expiry, identity + 1).to_int(3600);
}

list<subscription>::iterator find_by_id(list<subscription>& subscriptions, unsigned id) {
  for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it)
    if (it->id == id) return it;
  return subscriptions.end();
}

}  // namespace

void sip::start_subscription_timer(subscription& s, int seconds) {
  SIP_LOG(7, "SIP: refresh subscription %d in %d sec\n", static_cast<int>(s.id), seconds);
  const unsigned secs = timeout_limit_secs(static_cast<unsigned>(seconds));
  timeout::start(s.refresh_timer, __FILE__, __LINE__, __func__, static_cast<int>(secs * 1000), on_subscription_timer,
                 0, this, id_arg(s.id));
}

// Route set of a request built here (RFC 3261 12.2.1.1): a dialog's route
// set, else the creator's route URIs; strict routing when the first route
// has no "lr".
void sip::route_by_set(sip_message& m, list<from_to_spec>& route_set, const list<str>& key_routes) {
  if (route_set.empty()) {
    for (const str& uri : key_routes) route_set.push_back(from_to_spec(str("<") + uri + ">"));
  }
  if (route_set.empty()) return;
  apply_dialog_route_set(m, route_set);
}

subscription& sip::new_subscription() {
  subscriptions.push_front(subscription());
  subscription& s = subscriptions.front();
  s.id = static_cast<unsigned>(next_subscription_id++);
  SIP_LOG(6, "Create subscription %d\n", static_cast<int>(s.id));
  return s;
}

subscription& sip::new_subscription(int identity, const str& event, const from_to_spec& target, int expiry) {
  subscription& s = new_subscription();
  s.identity = identity;
  s.event = event;
  s.remote = target;
  s.remote_target = target;
  s.expiry = expiry;
  s.call_id = make_unique_id();
  return s;
}

void sip::send_subscribe(subscription& s, int expiry) {
  if (s.restart) {
    s.call_id = make_unique_id();
    if (!s.key.contact.empty()) s.remote_target = from_to_spec(s.key.contact);
    s.route_set_learned = false;
    s.route_set.clear();
    s.remote.remove_tag(name_coding());
    s.local.clear();
  }
  if (s.local.uri.empty()) s.local = get_identity_uri(s.identity, false);
  give_local_tag(s.local, name_coding());
  if (s.remote_target.uri.empty()) {
    if (!s.key.contact.empty()) s.remote_target = from_to_spec(s.key.contact);
    if (s.remote_target.uri.empty()) s.remote_target = s.remote;
  }
  if (s.remote_target.uri.empty()) {
    SIP_LOG(1,
            "sip::send_subscribe: ERROR: cannot send subscription cause lost information were to send it to "
            "(from: %s - type: %s)\n",
            s.local.to_string(name_coding()).c_str(), s.event.c_str());
    return;
  }
  ++s.cseq;
  sip_message m(1, s.local, s.remote, s.call_id, str(s.cseq, 0), sip_names::SUBSCRIBE);
  m.request_uri = s.remote_target.uri;
  m.contact.push_back(make_contact(s.identity, true, expiry == 0));
  route_by_set(m, s.route_set, s.key.routes);
  if (!s.content_type.empty()) m.content_type = s.content_type;
  if (!s.body.empty()) m.body = s.body;
  m.expires = str(expiry, 0);
  if (!s.event.empty()) m.set_header(str("Event"), str("o"), s.event);
  if (!s.accept.empty()) m.set_header(str("Accept"), str(), s.accept);
  if (!s.require.empty()) m.set_header(str("Require"), str(), s.require);
  if (s.eventlist && (s.event == "dialog" || s.event == "presence"))
    m.set_header(str("Supported"), str("k"), str("eventlist"));
  m.set_header(str("User-Agent"), str(), get_user_agent());
  if (s.appearance_index > 0) {
    const str host = host_of_host_port(sip_array_setting(aid::user_host, s.identity + 1));
    m.set_header(str("Call-Info"), str(), str("<sip:") + host + ">;appearance-index=" + str(s.appearance_index, 0));
  }
  m.identity = s.identity;
  send_packet(m);

  // The wait for a first answer, the refresh, or the removal after an end.
  int wait;
  if (expiry == 0) wait = 30;
  else if (!s.established) wait = random_int(300, 360);
  else wait = refresh_window(s.expiry);
  if (s.event == kLineSeize) wait = expiry != 0 ? expiry * 3 / 4 : 15;
  if (expiry == 0) {
    from_to_spec own;
    own.uri = make_sip_url(str("sip"), sip_array_setting(aid::user_name, s.identity + 1),
                           host_of_host_port(sip_array_setting(aid::user_host, s.identity + 1)),
                           port_of_host_port(sip_array_setting(aid::user_host, s.identity + 1)), str(), str());
    own.normalize(name_coding());
    s.local = own;
    recreate_subscription(s);
    s.expiry = 0;
    s.refresh_timer.stop();
    s.established = false;
    forget_monitored_entities(s);
  }
  start_subscription_timer(s, wait);
}

void sip::learn_route_set(const sip_message& m, from_to_spec& target, list<from_to_spec>& routes) {
  routes.clear();
  for (const from_to_spec& rr : m.record_route) {
    if (m.is_request) routes.push_back(rr);
    else routes.push_front(rr);
  }
  if (m.contact.empty()) target.clear();
  else target = m.contact.front();
}

void sip::process_subscription_response(const sip_message& response) {
  auto it = subscriptions.begin();
  while (it != subscriptions.end() && !(it->call_id == response.call_id)) ++it;
  if (it == subscriptions.end()) return;
  // The answer to an earlier SUBSCRIBE (a late one, or the time-out of a
  // transaction that a newer request replaced) changes nothing.
  if (response.cseq_number.to_int(0) < it->cseq) {
    SIP_LOG(6, "SIP: subscription %d ignores the answer to CSeq %s\n", static_cast<int>(it->id),
            response.cseq_number.c_str());
    return;
  }
  if (response.status >= 200 && response.status < 300) it->remote = response.to;
  else it->remote.remove_tag(name_coding());
  process_subscription_packet(it, response);
}

void sip::process_subscription_packet(list<subscription>::iterator& it, const sip_message& r) {
  subscription& s = *it;
  const int status = r.status;
  if (s.event == kAsFeatureEvent) on_as_feature_event_response(r);
  if (status >= 200 && status < 300) {
    if (r.expires.is_number()) {
      s.expiry = r.expires.to_int(0);
      if (!s.route_set_learned) {
        learn_route_set(r, s.remote_target, s.route_set);
        s.route_set_learned = true;
      } else if (!r.contact.empty()) {
        s.remote_target = r.contact.front();
      } else {
        return;
      }
    }
    int wait;
    if (s.event == kLineSeize) {
      if (s.seize_refreshes >= 4 || s.expiry == 0) return;
      ++s.seize_refreshes;
      wait = s.expiry * 3 / 4;
    } else if (s.expiry != 0) {
      wait = refresh_window(s.expiry);
    } else {
      forget_monitored_entities(s);
      if (s.event == kCallInfo) it = subscriptions.erase(it);
      return;
    }
    start_subscription_timer(s, wait);
    s.established = true;
    s.restart = false;
    return;
  }
  if (status < 300) return;
  s.established = false;
  s.restart = true;
  if (status < 400) return;

  int retry = r.get_retry_after();
  if (s.event == dialog_package::kEvent || s.event == dialog_package::kSharedLineEvent) {
    forget_monitored_entities(s);
  } else if (s.event == kLineSeize) {
    // A refused seizure is not tried again: the call cannot use the line.
    const str name = s.name;
    if (status == 480) {
      if (connection* leg = connections.find_by_call_id(name)) {
        events().raise(&call_events::if_shared_line_state, queries().shared_line_uris(r.to.uri),
                       str(leg->appearance_index, 0), str("idle"));
      }
      it = subscriptions.erase(it);
      gui_unreach(name, get_text_by_key(config().store(), str("temp_unavail")), str("busy"));
    } else {
      it = subscriptions.erase(it);
      gui_busy(name, str("Line Seize Failed"), str("busy"));
    }
    return;
  }
  if (retry <= 0) retry = sip_array_setting(aid::retry_after_failed_subscribe, s.identity + 1).to_int(0);
  if (retry <= 0) retry = random_int(600, 660);
  start_subscription_timer(s, retry);
  s.established = true;
}

bool sip::refresh_subscription_as_needed(list<subscription>::iterator it, bool wanted, bool& remove) {
  subscription& s = *it;
  const str purpose = purpose_of(s);
  if ((!s.established && purpose == kCallCompletion) || s.expiry == 0) {
    remove = true;
    return false;
  }
  remove = false;
  if (!(s.event == kLineSeize)) s.expiry = identity_expiry(*this, s.identity);
  if (!wanted) {
    if (s.established && !s.restart) send_subscribe(s, 0);
    return false;
  }
  if (s.refresh_timer.armed()) return true;
  if (purpose == kCallCompletion) {
    send_subscribe(s, s.expiry);
    return true;
  }
  const int delay = sip_setting(sid::subscription_delay).to_int(0);
  const int r = static_cast<int>(random() & 0x7fffffff);
  const int wait = static_cast<int>(static_cast<int64_t>(delay) * r / 2147483648LL) + 1;
  SIP_LOG(5, "Subscription_refresh delay: rnd_delay: %d, delay: %d\n", wait, delay);
  const unsigned secs = timeout_limit_secs(static_cast<unsigned>(wait));
  timeout::start(s.refresh_timer, __FILE__, __LINE__, __func__, static_cast<int>(secs * 1000), on_subscription_start,
                 0, this, id_arg(s.id));
  return true;
}

void sip::stop_subscription(int identity) {
  if (identity < 0 || identity > 11) return;
  for (subscription& s : subscriptions) {
    if (s.identity != identity) continue;
    SIP_LOG(6, "SIP: stop subscription %d/%s\n", identity, s.call_id.c_str());
    s.restart = true;
    s.remote_target.clear();
    s.refresh_timer.stop();
    s.established = false;
    if (!s.call_id.empty()) stop_subscription_retransmissions(identity, s.call_id);
  }
}

void sip::recreate_subscription(subscription& s) {
  if (!s.persistent) return;
  subscription copy;
  copy.name = s.name;
  copy.key = s.key;
  copy.event = s.event;
  copy.accept = s.accept;
  copy.content_type = s.content_type;
  copy.body = s.body;
  copy.expiry = s.expiry;
  copy.identity = s.identity;
  copy.persistent = s.persistent;
  copy.eventlist = s.eventlist;
  copy.remote = s.remote;
  copy.remote.remove_tag(name_coding());
  copy.local = s.local;
  copy.local.remove_tag(name_coding());
  copy.remote_target = s.key.contact.empty() ? s.remote_target : from_to_spec(s.key.contact);
  s.persistent = false;
  subscription& fresh = new_subscription();
  const unsigned id = fresh.id;
  fresh = copy;
  fresh.id = id;
  fresh.call_id = make_unique_id();
}

void sip::on_subscription_start(void* self, void* id) {
  sip* stack = static_cast<sip*>(self);
  auto it = find_by_id(stack->subscriptions, id_of(id));
  if (it == stack->subscriptions.end()) return;
  stack->send_subscribe(*it, it->expiry);
}

void sip::on_subscription_timer(void* self, void* id) {
  sip* stack = static_cast<sip*>(self);
  auto it = find_by_id(stack->subscriptions, id_of(id));
  if (it == stack->subscriptions.end()) return;
  subscription& s = *it;
  if ((!s.established && purpose_of(s) == kCallCompletion) || s.expiry == 0) {
    stack->subscriptions.erase(it);
    return;
  }
  if (!(s.event == kLineSeize)) s.expiry = identity_expiry(*stack, s.identity);
  // A refresh carries no feature-event request.
  if (s.event == kAsFeatureEvent) s.body = str();
  stack->send_subscribe(s, s.expiry);
}

void sip::send_notify(int identity, const from_to_spec& remote_target, const list<from_to_spec>& route_set,
                      const from_to_spec& from, const from_to_spec& to, const str& call_id,
                      const from_to_spec& contact, int cseq, const str& event, const str& content_type,
                      const str& body, str subscription_state) {
  from_to_spec local = from;
  if (local.tag.empty()) {
    local.tag = make_random_tag();
    local.normalize(name_coding());
  }
  sip_message m(1, local, to, call_id, str(cseq, 0), sip_names::NOTIFY);
  m.request_uri = remote_target.uri;
  if (!event.empty()) m.set_header(str("Event"), str("o"), event);
  if (!subscription_state.empty()) m.set_header(str("Subscription-State"), str(), subscription_state);
  m.contact.push_back(contact);
  m.identity = identity;
  if (!content_type.empty()) m.content_type = content_type;
  else m.expires = str("0");
  list<from_to_spec> routes = route_set;
  route_by_set(m, routes, list<str>());
  m.body = body;
  send_packet(m);
}

// After a successful registration: the identity's subscriptions are
// refreshed where the identity still wants them and ended where not; what
// it wants and has none of is created.
void sip::refresh_identity_subscriptions(int identity, const str& aor) {
  const int idx = identity + 1;
  const bool ocs = is_ocs_identity(identity);
  const str mailbox = sip_array_setting(aid::user_mailbox, idx);
  const str buddy_uri = sip_array_setting(aid::user_presence_buddy_list_uri, idx);
  const str presence_uri = sip_array_setting(aid::user_presence_uri, idx);
  bool shared = queries().is_shared_line(idx);
  bool mwi = !mailbox.empty() && !ocs;
  bool buddy = !ocs && !buddy_uri.empty() && sip_array_setting_on(aid::user_presence_subscription, idx);
  bool contacts = sip_array_setting(aid::user_server_type, idx) == "bria";
  bool features = sip_array_setting_on(aid::dfks, idx);
  bool presence = !presence_uri.empty();
  const str contacts_event = contacts_list_event();
  auto with_sip = [](const str& uri) { return uri.starts_with(str("sip:")) ? uri : str("sip:") + uri; };

  for (auto it = subscriptions.begin(); it != subscriptions.end();) {
    subscription& s = *it;
    if (s.identity != identity) {
      ++it;
      continue;
    }
    bool keep = true;
    bool* flag = nullptr;
    if (s.event == kCallInfo) {
      keep = shared;
      flag = &shared;
    } else if (s.event == "message-summary") {
      keep = mwi;
      flag = &mwi;
    } else if (s.event == contacts_event) {
      keep = contacts;
      flag = &contacts;
    } else if (s.event == "presence") {
      const str target = s.key.target.field(0, ';');
      if (!ocs && !presence_uri.empty() && target == with_sip(presence_uri)) {
        keep = presence;
        flag = &presence;
      } else if (!buddy_uri.empty() && target == with_sip(buddy_uri)) {
        keep = buddy;
        flag = &buddy;
      }
    } else if (s.event == kAsFeatureEvent) {
      keep = features;
      flag = &features;
    } else if (s.event.contains(str(";"))) {
      ++it;
      continue;
    }
    bool remove = false;
    if (refresh_subscription_as_needed(it, keep, remove) && flag != nullptr) *flag = false;
    if (remove) {
      SIP_LOG(8, "SIP: remove subscription %d/%s\n", identity, it->event.c_str());
      it = subscriptions.erase(it);
    } else {
      ++it;
    }
  }
  if (shared) subscribe_call_info(from_to_spec(str("<sip:") + aor + ">"), identity);
  if (mwi)
    subscribe_message_summary(identity, str("mwi") + str(identity, 0),
                              from_to_spec(queries().make_dial_uri(mailbox, identity)).uri);
  if (buddy) subscribe_presence_search(identity, queries().make_dial_uri(buddy_uri, identity));
  if (contacts) subscribe_contacts_list(identity, registrations[identity], true);
  if (presence) subscribe_presence_search(identity, queries().make_dial_uri(presence_uri, identity));
  if (features) subscribe_as_feature_event(identity, get_identity_uri(identity, false), true);
}

void sip::take_challenged_cseq(const sip_message& response, int cseq) {
  if (response.cseq_method == sip_names::SUBSCRIBE) {
    auto it = find_subscription_by_call_id(response.call_id);
    if (it != subscriptions.end() && it->cseq < cseq) it->cseq = cseq;
  } else if (response.cseq_method == sip_names::NOTIFY) {
    for (dialog_subscription& d : dialog_subscriptions)
      if (d.call_id == response.call_id && d.cseq < cseq) d.cseq = cseq;
  }
}

int sip::subscription_identity(const str& call_id) {
  if (call_id.empty()) return -1;
  auto it = find_subscription_by_call_id(call_id);
  return it == subscriptions.end() ? -1 : it->identity;
}

// The phone as watcher of the dialog event package (RFC 4235): dialog
// subscriptions for busy-lamp keys, call completion and a shared-line
// peer; the reading of dialog-info NOTIFYs into one summary state (idle,
// ringing, talking) with the pickup data; and the shared-line appearance
// of "broadsoft" and "metaswitch" servers ("call-info", "line-seize").

#include <cstdint>

#include "core/random.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "xml/xml_tree.h"

namespace dialog_package {
const str kEvent("dialog");
const str kSharedLineEvent("dialog;sla;include-session-description");
const str kContentType("application/dialog-info+xml");
const str kListAccept("application/dialog-info+xml,application/rlmi+xml,multipart/related");
const str kMonitoringRealm("qelt-extension-monitoring-group");
}  // namespace dialog_package

namespace {

const str kCallCompletion("call-completion");
const str kLineSeize("line-seize");
const str kCallInfo("call-info");
constexpr int kBusyRefreshMs = 900000;

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int id_of(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

int identity_expiry(const sip& s, int identity) {
  return s.sip_array_setting(aid::user_subscription_expiry, identity + 1).to_int(3600);
}

// A name-addr text: the quoted display name and a blank when there is one.
str name_addr_text(const str& display, const str& uri) {
  str out;
  if (!display.empty()) out = quote_string(display) + " ";
  return out + "<" + uri + ">";
}

bool active_state(const str& state) { return state == "proceeding" || state == "early" || state == "confirmed"; }

// One <dialog> element as the watcher keeps it.
monitored_dialog read_dialog(const xml_tree& d) {
  monitored_dialog out;
  out.id = d.GetAttribute(str("id"));
  out.state = d.GetChild(str("state")).GetText();
  out.local_tag = d.GetAttribute(str("local-tag"));
  out.remote_tag = d.GetAttribute(str("remote-tag"));
  out.direction = d.GetAttribute(str("direction"));
  out.call_id = d.GetAttribute(str("call-id"));

  const xml_tree remote = d.GetChild(str("remote"));
  out.remote_uri = remote.GetChild(str("target")).GetAttribute(str("uri"));
  if (out.remote_uri.empty()) {
    out.remote_uri = d.GetAttribute(str("remote-uri"));
    if (!out.remote_uri.empty()) SIP_LOG(5, "Dialog: Received dialog information in old format\n");
  }
  const xml_tree remote_identity = remote.GetChild(str("identity"));
  str uri = remote_identity.GetText().trim();
  if (uri.empty()) uri = out.remote_uri;
  out.remote_name = name_addr_text(remote_identity.GetAttribute(str("display")), uri);

  const xml_tree local = d.GetChild(str("local"));
  const xml_tree target = local.GetChild(str("target"));
  if (out.local_uri.empty()) out.local_uri = target.GetAttribute(str("uri"));
  const xml_tree param = target.GetChild(str("param"));
  out.held = (param.GetAttribute(str("pname")) == "+sip.rendering" && param.GetAttribute(str("pvalue")) == "no") ||
             (param.GetAttribute(str("pname")) == "sip.rendering" && param.GetAttribute(str("pval")) == "no");
  const xml_tree local_identity = local.GetChild(str("identity"));
  uri = local_identity.GetText().trim();
  if (uri.empty()) uri = d.GetAttribute(str("local-uri"));
  out.local_name = name_addr_text(local_identity.GetAttribute(str("display")), uri);
  if (out.local_uri.empty()) out.local_uri = uri;
  return out;
}

void merge_dialog(list<monitored_dialog>& dialogs, const monitored_dialog& d) {
  const bool ended = d.state == "terminated";
  for (auto it = dialogs.begin(); it != dialogs.end(); ++it) {
    if (!(it->id == d.id)) continue;
    if (ended) dialogs.erase(it);
    else *it = d;
    return;
  }
  if (!ended) dialogs.push_back(d);
}

}  // namespace

list<subscription>::iterator sip::find_subscription_by_call_id(const str& call_id) {
  auto it = subscriptions.begin();
  while (it != subscriptions.end() && !(it->call_id == call_id)) ++it;
  return it;
}

void sip::subscribe_dialog_state(const str& name, const str& target, const str& purpose, const int& identity,
                                 bool persistent, bool eventlist, const str& contact, const SubscriptionConfig& key_in) {
  SubscriptionConfig key = key_in;
  if (key.identity == 0 || key.target.empty() || key.contact.empty() || key.event.empty()) {
    key.identity = identity + 1;
    key.event = dialog_package::kEvent;
    key.contact = contact;
    key.target = target;
  }
  str event = dialog_package::kEvent;
  if (!purpose.empty()) event += (purpose == kCallCompletion ? str(";purpose=") : str(";")) + purpose;
  for (const subscription& s : subscriptions)
    if (s.key == key && s.expiry != 0) return;
  if (from_to_spec(key.target).uri.empty()) return;

  subscription& s = new_subscription();
  s.key = key;
  s.remote = from_to_spec(key.target);
  s.local = get_identity_uri(identity, false);
  s.local.tag = make_random_tag();
  s.local.normalize(name_coding());
  s.remote_target = key.contact.empty() ? s.remote : from_to_spec(key.contact);
  s.name = name;
  const bool completion = purpose == kCallCompletion;
  s.expiry = completion ? 60 : identity_expiry(*this, identity);
  s.event = event;
  s.accept = eventlist ? dialog_package::kListAccept : dialog_package::kContentType;
  s.identity = identity;
  s.call_id = make_unique_id();
  s.persistent = persistent;
  s.eventlist = eventlist;

  const int delay = completion ? 0 : sip_setting(sid::subscription_delay).to_int(0);
  const bool registered = identity >= 0 && identity < 12 && registrations[identity].registered;
  if (delay <= 0) {
    if (registered) send_subscribe(s, s.expiry);
    return;
  }
  const int r = static_cast<int>(random() & 0x7fffffff);
  SIP_LOG(5, "subscription_delay: rnd: %d, rnd_delay: %d, delay: %d\n", r, r % delay, delay);
  const unsigned secs = timeout_limit_secs(static_cast<unsigned>(r % delay));
  timeout::start(s.refresh_timer, __FILE__, __LINE__, __func__, static_cast<int>(secs * 1000), on_subscription_start,
                 0, this, reinterpret_cast<void*>(static_cast<uintptr_t>(s.id)));
}

void sip::stop_dialog_subscription(const str& name, const str& purpose) {
  str event = dialog_package::kEvent;
  if (!purpose.empty()) event += (purpose == "sla" ? str(";") : str(";purpose=")) + purpose;
  for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it) {
    if (it->event == event && it->name == name) {
      resubscribe_or_remove(it);
      return;
    }
  }
}

void sip::resubscribe_or_remove(list<subscription>::iterator it) {
  it->persistent = false;
  if (it->established) send_subscribe(*it, 0);
  else subscriptions.erase(it);
}

void sip::forget_monitored_entities(subscription& s) {
  for (auto it = dialog_states.begin(); it != dialog_states.end();) {
    if (!(it->call_id == s.call_id)) {
      ++it;
      continue;
    }
    events().raise(&call_events::if_dialog_key_state, s.key, str("idle"), str(), str(), str(), str(), str());
    it = dialog_states.erase(it);
  }
}

bool sip::handle_dialog_notify(list<subscription>::iterator sub, const str& call_id, const str& cseq,
                               const sip_message& notify, const str& body, const str& part_id) {
  if (sub == subscriptions.end()) {
    SIP_LOG(8, "Received unsolicited NOTIFY for dialog state\n");
    return true;
  }
  subscription& s = *sub;
  if (s.name.empty()) s.name = s.call_id;
  auto found = dialog_states.begin();
  while (found != dialog_states.end() && !(found->call_id == call_id)) ++found;
  if (found == dialog_states.end()) {
    monitored_entity fresh;
    fresh.id = next_monitored_entity_id++;
    fresh.identity = s.identity;
    fresh.call_id = call_id;
    fresh.name = s.name;
    found = dialog_states.push_front(fresh);
  }
  monitored_entity& e = *found;

  if (!cseq.empty()) {
    const unsigned n = cseq.to_unsigned();
    if (n < e.last_cseq) {
      SIP_LOG(4, "Received outdated packet with CSeq %s \n", cseq.c_str());
      sip_message r;
      make_response(r, notify, 500, str("Server Internal Error"));
      send_packet(r);
      return false;
    }
    e.last_cseq = n;
  }

  const xml_tree doc(body, true);
  if (!body.equals(e.last_body, true)) {
    e.last_body = body;
    events().raise(&call_events::if_fkey_notify, doc, part_id);
  }
  if (doc.GetName(false) == "dialog-info") {
    if (doc.GetAttribute(str("state")) == "full") {
      e.dialogs.clear();
      SIP_LOG(8, "Received full dialog information\n");
    } else {
      SIP_LOG(8, "Received partial dialog information\n");
    }
    for (const xml_tree& child : doc.GetChildList()) {
      const str& tag = child.GetTagName();
      if (tag.empty() || tag[0] == '!' || tag[0] == '?' || !(child.GetName(false) == "dialog")) continue;
      merge_dialog(e.dialogs, read_dialog(child));
    }
  }
  report_dialog_summary(s, e, doc);
  return true;
}

// The summary of an entity's dialogs and the pickup data of the last one
// that qualifies, reported to the keys (or to call completion).
void sip::report_dialog_summary(subscription& s, monitored_entity& e, const xml_tree& doc) {
  const int identity = e.identity;
  const bool peer = identity >= 0 && identity < 12 && registrations[identity].shared_line_peer;
  str state("idle");
  bool skipped = false;
  bool held = false;
  str caller, callee, pickup_uri, replaces;
  for (const monitored_dialog& d : e.dialogs) {
    const bool own = is_own_uri(d.remote_uri);
    if (active_state(d.state) && !own) {
      const bool recipient = d.direction == "recipient";
      caller = recipient ? d.remote_name : d.local_name;
      callee = recipient ? d.local_name : d.remote_name;
      pickup_uri = recipient ? d.remote_uri : d.local_uri;
      const str& to_tag = recipient ? d.remote_tag : d.local_tag;
      const str& from_tag = recipient ? d.local_tag : d.remote_tag;
      replaces = str("Replaces: ") + d.call_id;
      if (!to_tag.empty()) replaces += str(";to-tag=") + to_tag;
      if (!from_tag.empty()) replaces += str(";from-tag=") + from_tag;
    }
    if (own && !peer) {
      SIP_LOG(8, "Skipping dialog state for %s\n", d.remote_uri.c_str());
      skipped = true;
      continue;
    }
    if (d.held) held = true;
    if ((d.state == "trying" || d.state == "proceeding" || d.state == "early") && state == "idle")
      state = (d.direction == "initiator" || d.direction.empty()) ? str("talking") : str("ringing");
    else if (d.state == "confirmed")
      state = str("talking");
  }
  if (skipped && state == "idle") state = str("dummy");
  if (state == "idle") e.refresh_timer.stop();
  else
    timeout::start(e.refresh_timer, __FILE__, __LINE__, __func__, kBusyRefreshMs, on_dialog_state_timeout, 0, this,
                   id_arg(e.id));

  if (peer) {
    registration& reg = registrations[identity];
    reg.shared_line_busy = !(state == "idle");
    if (connections.find_by_identity(identity) != nullptr) return;
    if (held) {
      reg.shared_line_busy = 0;
      state = str("ringing");
    }
  } else if (held) {
    state = str("ringing");
  }

  const str parameter = s.event.field(1, ';').field(1, '=');
  str entity;
  if (s.accept == dialog_package::kListAccept)
    entity = queries().make_dial_uri(doc.GetAttribute(str("entity")), identity);
  if (parameter == kCallCompletion) events().raise(&call_events::if_dialog, s.name, state, entity);
  else events().raise(&call_events::if_dialog_key_state, s.key, state, entity, caller, callee, replaces, pickup_uri);
}

void sip::on_dialog_state_timeout(void* self, void* id) {
  sip* stack = static_cast<sip*>(self);
  for (monitored_entity& e : stack->dialog_states) {
    if (e.id != id_of(id)) continue;
    auto s = stack->find_subscription_by_call_id(e.call_id);
    if (s != stack->subscriptions.end()) stack->send_subscribe(*s, s->expiry);
    return;
  }
}

// --- shared-line appearances --------------------------------------------------

void sip::subscribe_call_info(const from_to_spec& target, const int& identity) {
  for (const subscription& s : subscriptions)
    if (s.event == kCallInfo && s.identity == identity && s.expiry > 0) return;
  if (target.uri.empty()) return;
  subscription& s = new_subscription(identity, kCallInfo, target, identity_expiry(*this, identity));
  if (identity >= 0 && identity < 12 && registrations[identity].registered) send_subscribe(s, s.expiry);
}

void sip::reject_no_channel(const str& call_id, bool& seize, int appearance_index) {
  const bool wanted = seize;
  seize = false;
  if (connections.find_by_call_id(call_id) != nullptr) return;
  connection& leg = connections.add_new();
  const int identity = leg.identity;
  leg.call_id = call_id;
  leg.outgoing = 1;
  leg.setup_rtp_port();
  leg.local_party = get_identity_uri(identity, false);
  leg.set_dialog_state(dialog_phase::idle);
  leg.sip_call_id = make_unique_id();
  leg.appearance_index = appearance_index;
  const from_to_spec local = leg.local_party;
  if (wanted) {
    subscribe_line_seize(call_id, local, identity, appearance_index, 15);
    seize = true;
  }
  if (!queries().is_shared_line(identity + 1)) return;
  if (registrations[identity].shared_line_busy) gui_busy(call_id, str("No Channel Available"), str("busy"));
  else events().raise(&call_events::set_fkey_dialog_state, local.uri, str("talking"));
}

void sip::subscribe_line_seize(const str& name, const from_to_spec& target, int identity, int appearance_index,
                               int expiry) {
  if (end_line_seize_subscriptions(identity)) return;
  subscription& s = new_subscription(identity, kLineSeize, target, expiry);
  s.name = name;
  s.appearance_index = appearance_index;
  if (identity >= 0 && identity < 12 && registrations[identity].registered) send_subscribe(s, s.expiry);
}

bool sip::end_line_seize_subscriptions(int identity) {
  bool found = false;
  for (subscription& s : subscriptions) {
    if (!(s.event == kLineSeize) || s.identity != identity || s.expiry == 0) continue;
    send_subscribe(s, 0);
    found = true;
  }
  return found;
}

bool sip::has_line_seize_subscription(int identity) {
  for (const subscription& s : subscriptions)
    if (s.event == kLineSeize && s.identity == identity) return true;
  return false;
}

bool sip::release_line_seize(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return false;
  if (leg->conference) leave_conference(call_id);
  leg = connections.find_by_call_id(call_id);
  if (leg == nullptr || leg->dialog_state == dialog_phase::terminated) return false;
  const int identity = leg->identity;
  leg->set_dialog_state(dialog_phase::terminated);
  return end_line_seize_subscriptions(identity);
}

// A call that takes over a dialog of a watched entity: no remote-party
// updates, and the dialog's id where a REFER would carry its Referred-By.
void sip::bind_call_to_watched_dialog(const str& call_id, const str& dialog_id, const str& entity_uri) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  leg->watched_entity = entity_uri;
  leg->remote_party_updates = 0;
  leg->referred_by = dialog_id;
}

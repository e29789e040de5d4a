// Presence subscriptions of function keys, directory searches and the
// registration, and the presence NOTIFY bodies (PIDF and resource lists)
// that update the watched entities.

#include "core/uri.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "xml/xml_tree.h"

namespace {

// The namespace of the hosted PBX's search extension.
const char* const kSearchNamespace = "urn:telepo:params:xml:ns:search";
const char* const kPresenceAccept = "application/pidf+xml, application/rlmi+xml, multipart/related";

bool complete(const SubscriptionKey& k) {
  return k.identity != 0 && !k.target.empty() && !k.contact.empty() && !k.event.empty();
}

str search_body(const str& query) {
  str out;
  xml_escape(out, query);
  return str("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<search xmlns=\"") + kSearchNamespace + "\" query=\"" +
         out + "\"></search>";
}

bool is_element(const xml_tree& t) {
  const str& n = t.GetTagName();
  return t.IsValid() && !n.empty() && n[0] != '?' && n[0] != '!';
}

// The child of that full name, or the empty tree.
const xml_tree& child(const xml_tree& parent, const char* name) {
  auto it = parent.FindChild(str(name));
  return it.valid() ? *it : xml_tree::kEmptyTree;
}

}  // namespace

// --- subscriptions ----------------------------------------------------------------

void sip::subscribe_key(const SubscriptionKey& key) {
  const int identity = key.identity - 1;
  if (key.event == "dialog" || key.event == "dialog-list") {
    subscribe_dialog_state(str(), str(), str(), identity, true, key.event == "dialog-list", str(), key);
  } else if (key.event == "presence") {
    subscribe_presence_search(identity, str(), true, str(), str(), 1, key);
  }
}

void sip::unsubscribe_key(const SubscriptionKey& key) {
  const bool ocs = key.identity >= 1 && key.identity <= 12 && is_ocs_identity(key.identity - 1);
  for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it) {
    if (ocs && it->event == "presence") continue;
    if (it->key == key) {
      resubscribe_or_remove(it);
      return;
    }
  }
  if (!ocs) SIP_LOG(3, "Could not retrieve subscription that phone would like to unsubscribe\n");
}

void sip::subscribe_presence_search(int identity, const str& uri) {
  subscribe_presence_search(identity, uri, true, str(), str(), 0, SubscriptionKey());
}

void sip::subscribe_presence_search(int identity, const str& target, bool create, const str& query,
                                    const str& contact, int, const SubscriptionKey& key) {
  SubscriptionKey k = key;
  if (!complete(k)) {
    k.identity = identity + 1;
    k.event = str("presence");
    k.contact = contact;
    k.target = target;
  }
  const int index = k.identity - 1;
  if (index < 0 || index > 11 || is_ocs_identity(index)) return;
  const from_to_spec to(k.target);
  auto it = subscriptions.begin();
  while (it != subscriptions.end() && !(it->key == k)) ++it;

  if (!create) {
    if (it == subscriptions.end()) return;
    send_subscribe(*it, 0);
    subscriptions.erase(it);
    return;
  }
  presence_search_active = !query.empty();
  const bool may_send = registrations[index].registered != 0;
  if (it == subscriptions.end()) {
    if (to.uri.empty()) return;
    subscription& s = new_subscription();
    s.key = k;
    s.remote = to;
    s.local = get_identity_uri(index, false);
    give_local_tag(s.local, name_coding());
    s.remote_target = k.contact.empty() ? to : from_to_spec(k.contact);
    s.expiry = sip_array_setting(aid::user_subscription_expiry, index + 1).to_int(3600);
    s.event = str("presence");
    s.accept = str(kPresenceAccept);
    s.identity = index;
    s.call_id = make_unique_id();
    s.persistent = true;
    if (!query.empty()) {
      s.content_type = str("application/searchfilter+xml");
      s.body = search_body(query);
    }
    if (may_send) send_subscribe(s, s.expiry);
    return;
  }
  if (query.empty()) {
    send_subscribe(*it, it->expiry);
    return;
  }
  it->content_type = str("application/searchfilter+xml");
  it->body = search_body(query);
  if (may_send) send_subscribe(*it, it->expiry);
  it->content_type = str();
  it->body = str();
}

void sip::forget_notify_bodies() {
  for (monitored_entity& e : dialog_states) e.last_body = str();
  last_feature_event_body = str();
}

// --- statuses -----------------------------------------------------------------------

str sip::presence_status_glyph(const str& status) const {
  if (status == "Available" || status == "open" || presence_activity_available(status))
    return str::utf16_from_codepoint(0x0865);
  if (status == "closed" || status.empty()) return str::utf16_from_codepoint(0x0866);
  if (status == "Busy") return str::utf16_from_codepoint(0x0850);
  return str::utf16_from_codepoint(0x0866) + " " + status;
}

// The state as the screen words it, in the language of the GUI.
str sip::presence_state_text(const watched_entity& entity) {
  const str& status = entity.status;
  if (status == "Available" || status == "open" || presence_activity_available(status))
    return get_text(lang_presence_online);
  if (status == "closed" || status.empty()) return get_text(lang_presence_offline);
  if (status == "Busy") return get_text(lang_presence_busy);
  return get_text(lang_presence_offline) + " " + status;
}

// --- NOTIFY bodies ------------------------------------------------------------------

namespace {

// What a tuple (of a dazuze server: its summary or person element) says,
// for the presence keys.
void report_presence(call_event_list& events, const xml_tree& root, const xml_tree& element, const str& entity) {
  str presentity = child(root, "presentity").GetAttribute(str("id"));
  const xml_tree& status = child(element, "status");
  str value = child(status, "value").GetText();
  str note = child(element, "note").GetInnerXml();
  const str user_input = child(element, "rp:user-input").GetInnerXml();
  str activity;
  const xml_tree& activities = child(element, "rp:activities");
  for (auto it = activities.ChildrenBegin(); it.valid(); ++it)
    if (is_element(*it)) {
      activity = it->GetTagName();
      break;
    }
  if (value.empty()) value = child(status, "basic").GetText();
  if (presentity.empty()) presentity = entity;
  if (note.empty()) note = activity;
  if (!value.empty() && !presentity.empty())
    events.raise(&call_events::if_presence, value, presentity, note, user_input);
}

}  // namespace

void sip::process_presence_notify(const str& call_id, const from_to_spec& from, const str& body, const str& type,
                                  const str& part_headers) {
  auto s = subscriptions.begin();
  while (s != subscriptions.end() && !(s->call_id.equals(call_id, true) && s->event == "presence")) ++s;
  if (s == subscriptions.end()) return;
  const xml_tree root(body, true);
  if (!body.equals(last_feature_event_body)) {
    last_feature_event_body = body;
    events().raise(&call_events::if_fkey_notify, root, part_headers);
  }
  const int identity = s->identity;
  if (identity < 0 || identity > 11) return;
  const int idx = identity + 1;
  const str server_type = sip_array_setting(aid::user_server_type, idx);
  const bool ocs = server_type == "ocs";
  const str root_name = root.GetName(false);
  list<watched_entity>& watched = registrations[identity].watched;

  if (!ocs && (type == "application/pidf+xml" || type == "application/cpim-pidf+xml") && root_name == "presence") {
    list<watched_entity> work = presence_search_active ? search_results : watched;
    const str entity = root.GetAttribute(str("entity"));
    for (auto el = root.ChildrenBegin(); el.valid(); ++el) {
      if (!is_element(*el)) continue;
      const str tag = el->GetTagName();
      if (!(tag == "tuple" || tag == "dm:person")) continue;
      if (server_type == "dazuze" ? el->GetAttribute(str("id")) == "summary" || tag == "dm:person" : tag == "tuple")
        report_presence(events(), root, *el, entity);
      const str activity_id = child(child(*el, "rpid:activities"), "telepo:activity").GetText();
      const str preferred = child(*el, "telepo:preferred-uri").GetInnerXml();
      const str text = activity_id.empty() ? str() : presence_activity_text(activity_id);
      auto found = registration::find_watched_entity_in(entity, work);
      if (found != work.end()) {
        watched_entity e = *found;
        if (!preferred.empty()) e.preferred_uri = preferred;
        e.status = !text.empty() ? text : child(child(*el, "status"), "basic").GetText();
        work.erase(found);
        work.push_back(e);
      } else if (!text.empty()) {
        const from_to_spec own(sip_array_setting(aid::user_presence_uri, idx));
        if (!own.uri.empty() && own.uri == from.uri) {
          if (settings* store = config().store()) store->set_array_value(aid::presence_state, idx, text);
        }
      }
    }
    if (presence_search_active) search_results = work;
    else watched = work;
  } else if (type == "application/rlmi+xml" && root_name == "list") {
    if (!presence_search_active && !ocs) {
      // The list replaces the entities; their dialogs stay with them.
      list<watched_entity> kept;
      kept.splice(kept.end(), watched);
      for (auto r = root.ChildrenBegin(); r.valid(); ++r) {
        if (!is_element(*r) || !(r->GetName(false) == "resource")) continue;
        auto old = registration::find_watched_entity_in(r->GetAttribute(str("uri")).to_lower(), kept);
        if (old != kept.end()) watched.push_back(*old);
      }
    }
    for (auto r = root.ChildrenBegin(); r.valid(); ++r) {
      if (!is_element(*r) || !(r->GetName(false) == "resource")) continue;
      watched_entity e;
      e.uri = r->GetAttribute(str("uri")).to_lower();
      e.name = xml_unescape(child(*r, "name").GetInnerXml());
      if (e.name.empty()) {
        const int colon = e.uri.find(':');
        str user = colon >= 0 ? e.uri.substr(colon + 1) : e.uri;
        const int at = user.find('@');
        e.name = at >= 0 ? user.left(at) : user;
      }
      if (presence_search_active) {
        search_results.push_back(e);
        presence_search_pending = 1;
        continue;
      }
      auto found = registration::find_watched_entity_in(e.uri, watched);
      if (found != watched.end()) found->name = e.name;
      else if (!ocs) watched.push_back(e);
    }
  }
  events().raise(&call_events::if_presence_updated, identity);
}

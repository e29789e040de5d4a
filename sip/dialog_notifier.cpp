// The phone as notifier of the dialog event package (RFC 4235): the
// incoming SUBSCRIBE, one dialog_subscription per accepted subscriber, the
// dialog-info documents of the phone's calls, the final NOTIFYs, and the
// answers to the phone's NOTIFYs.

#include <cstdint>

#include "core/encode.h"
#include "core/random.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "sip/sip_contact.h"
#include "xml/xml_tree.h"

namespace {

// Timers carry a record's number in their pointer argument, never an address, so a callback that
// fires after the record has gone finds nothing instead of touching freed memory.
void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int id_of(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

// Every text in the document that came from a message or a setting is
// escaped, attribute values and URIs alike.
str esc(const str& text) { return xml_escape(text); }

// `dialogs` is finished markup and goes in as it stands, so its builders must have escaped their
// texts; only the entity is escaped here.
str dialog_document(int version, bool full, const str& entity, const str& dialogs) {
  return str("<?xml version=\"1.0\"?>\n<dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"") +
         str(version, 0) + "\" state=\"" + (full ? "full" : "partial") + "\" entity=\"" + esc(entity) + "\">" +
         dialogs + "</dialog-info>\n";
}

str identity_xml(const from_to_spec& party) {
  str out("<identity");
  // xml_quote_attribute brings the quotes along, hence none around the value here.
  if (!party.display.empty()) out += str(" display=") + xml_quote_attribute(party.display);
  return out + ">" + esc(party.uri) + "</identity>";
}

// Name and reason are written unescaped: pass fixed words only, not text from a message.
str state_xml(const str& name, const str& reason = str()) {
  if (reason.empty()) return str("<state>") + name + "</state>";
  return str("<state reason=\"") + reason + "\">" + name + "</state>";
}

// The seconds of an Expires value: a number, else a SIP date; 0 when it
// cannot be read.
int expiry_seconds(const str& value) {
  if (value.trim().empty()) return 0;
  // "3600" gives 3600; text that is no number is read as a date, and a negative result becomes 0.
  int e = value.is_number() ? value.to_int(0) : get_sip_date(value);
  return e < 0 ? 0 : e;
}

// Expires is delta-seconds (RFC 3261, 20.19): a leading minus is no value.
bool negative_expiry(const str& value) { return value.trim().starts_with(str("-")); }

}  // namespace

str sip::dialog_id_of(connection& leg) {
  // Made once and kept on the leg, so successive documents describe the same dialog under the same
  // id.
  if (leg.dialog_id.empty()) {
    str bytes = random_bytes(16);
    for (int i = 0; i < bytes.length(); ++i) {
      // The values 0x00 and 0xff are drawn again until another comes, so neither "00" nor "ff"
      // appears as a byte of the id.
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      while (b == 0x00 || b == 0xff) b = static_cast<unsigned char>(random_bytes(1)[0]);
      bytes.set_at(i, static_cast<char>(b));
    }
    leg.dialog_id = hex_encode(bytes).to_lower();
  }
  return leg.dialog_id;
}

str sip::dialog_attributes_xml(connection& leg) {
  return str(" direction=\"") + (leg.outgoing ? "initiator" : "recipient") + "\" call-id=\"" + esc(leg.sip_call_id) +
         "\" local-tag=\"" + esc(leg.local_party.tag) + "\" remote-tag=\"" + esc(leg.remote_party.tag) + "\"";
}

str sip::rendering_param_xml(const connection& leg) {
  if (leg.dialog_state != dialog_phase::confirmed) return str();
  // A held leg gives "no", except a conference leg of an ocs identity, which gives "yes" even
  // while held. Legs that are not confirmed get no parameter at all.
  const bool rendered = !leg.local_hold || (is_ocs_identity(leg.identity) && leg.conference);
  return str("<param pname=\"+sip.rendering\" pvalue=\"") + (rendered ? "yes" : "no") + "\" />";
}

// Unlike dialog_element_xml, this also describes terminated legs, which is how a subscriber learns
// that a call ended. A leg without a SIP Call-ID is reported with its id and state alone.
str sip::dialog_element_xml_notify(connection& leg) {
  str out = str("<dialog id=\"") + dialog_id_of(leg) + "\"";
  const bool with_call_id = !leg.sip_call_id.empty();
  if (with_call_id) out += dialog_attributes_xml(leg);
  out += ">";
  out += state_xml(leg.get_state_name());
  if (with_call_id) {
    out += str("<local>") + identity_xml(leg.local_party) + "<target uri=\"" +
           esc(make_contact(leg.identity, true, false).uri) + "\"><param pname=\"x-line-id\" pvalue=\"" +
           str(leg.identity, 0) + "\" />" + rendering_param_xml(leg) + "</target></local>";
    if (!leg.remote_party.uri.empty())
      out += str("<remote>") + identity_xml(leg.remote_party) + "<target uri=\"" + esc(leg.remote_target.uri) +
             "\"/></remote>";
  }
  return out + "</dialog>";
}

str sip::dialog_element_xml(connection& leg) {
  // Ended calls and legs without a SIP Call-ID yield an empty text, which ComposePublication
  // relies on to tell whether there is something to report.
  if (leg.dialog_state == dialog_phase::terminated || leg.sip_call_id.empty()) return str();
  str out = str("<dialog id=\"") + dialog_id_of(leg) + "\"" + dialog_attributes_xml(leg) + ">";
  out += state_xml(leg.get_state_name(), leg.watched_entity.empty() ? str() : str("replaced"));
  if (leg.dialog_state == dialog_phase::confirmed) {
    out += str("<local>") + identity_xml(leg.local_party) + "<target uri=\"" +
           esc(make_contact(leg.identity, true, false).uri) + "\">" + rendering_param_xml(leg) + "</target></local>";
    // An asserted identity with a display name replaces the remote party entirely. Failing that, a
    // watched_remote name is shown with the asserted URI, or with the remote party's URI when none
    // was asserted. With neither, the remote party stands as it is.
    from_to_spec remote = leg.remote_party;
    if (!leg.asserted_identity.display.empty()) {
      remote = leg.asserted_identity;
    } else if (!leg.watched_remote.empty()) {
      remote.uri = leg.asserted_identity.uri.empty() ? leg.remote_party.uri : leg.asserted_identity.uri;
      remote.display = leg.watched_remote;
    }
    out += str("<remote>") + identity_xml(remote) + "<target uri=\"" + esc(leg.remote_target.uri) + "\"/></remote>";
  }
  return out + "</dialog>";
}

str sip::dialog_element_xml_brief(connection& leg) {
  // The range test guards the registrations index below.
  if (leg.identity < 0 || leg.identity > 11 || leg.watched_entity.empty()) return str();
  registration& reg = registrations[leg.identity];
  auto entity = reg.find_watched_entity(leg.watched_entity);
  // referred_by serves here as the id of the dialog that was replaced; it is reported only if the
  // watched entity really lists it.
  if (entity == reg.watched.end() || !entity->dialogs.contains(leg.referred_by)) return str();
  return str("<dialog id=\"") + esc(leg.referred_by) + "\">" + state_xml(str("terminated"), str("replaced")) +
         "</dialog>";
}

// --- incoming SUBSCRIBE ------------------------------------------------------------

// Whether the subscriber may watch the identity: the monitoring group, or
// by default the identity's registrar and proxies as they are, anyone
// else with the identity's own credentials. Sets the challenge realm for a
// refusal that asks for credentials.
bool sip::dialog_subscriber_authorised(sip_message& request, int identity, bool& allowed, str& realm) {
  // The setting arrays count from 1 and identities from 0: identity 2 reads element 3.
  const str group = sip_array_setting(aid::extension_monitoring_group, identity + 1);
  realm = str();
  if (group.empty()) {
    // An identity without registrar or proxy has no servers to trust.
    const bool has_servers = !registrations[identity].trusted.empty() ||
                             !sip_array_setting(aid::user_host, identity + 1).empty() ||
                             !sip_array_setting(aid::user_outbound, identity + 1).empty();
    if (has_servers && is_trusted_source(identity, request.transport, request.source, str())) return true;
    if (process_authorization(request)) return true;
    const bool has_secret = !sip_array_setting(aid::user_pass, identity + 1).empty() ||
                            !sip_array_setting(aid::user_hash, identity + 1).empty();
    // With no password or hash configured there is nothing to check credentials against, so
    // clearing `allowed` makes the caller answer 403 instead of a 401 challenge.
    if (!has_secret) allowed = false;
    // Not sent as a realm: the caller builds the identity's own challenge for every value other
    // than kMonitoringRealm.
    realm = str("identity");
    return false;
  }
  // With nothing but braces and blanks, as in "{}", a subscriber gets in when its From URI is
  // among the identity's watched entities. Other text between the braces refuses everyone. Either
  // refusal clears `allowed`, so the answer is 403 without a challenge.
  if (group[0] == '{') {
    const str rest = group.trim(str("{} "));
    registration& reg = registrations[identity];
    const bool watched = registration::find_watched_entity_in(request.from.uri, reg.watched) != reg.watched.end();
    allowed = watched && rest.empty();
    return allowed;
  }
  if (process_authorization(request)) return true;
  realm = dialog_package::kMonitoringRealm;
  return false;
}

void sip::process_subscribe(const sip_message& msg) {
  // A copy, because the identity is written into it before the authorisation check receives it.
  sip_message request = msg;
  from_to_spec to = request.to;
  // A first SUBSCRIBE has no To tag. The one made here goes into both the stored record and the
  // answer; if they differed, the subscriber could not match our NOTIFYs to its dialog.
  if (to.tag.empty()) {
    to.tag = make_random_tag();
    to.normalize(name_coding());
  }
  // "o" is the compact name of the Event header. Only the part before the first semicolon chooses
  // the package, while the whole value is kept for the NOTIFYs.
  const str event = request.get_header(str("Event"), str("o"));
  const str package = event.field(0, ';').trim();

  const int identity = identity_from_uri(request.request_uri);
  const bool found = identity >= 0 && identity < 12;
  bool allowed = false;
  bool authorised = false;
  str realm;
  if (found) {
    request.identity = identity;
    allowed = sip_array_setting_on(aid::user_allow_inc_dialog_subscribe, identity + 1);
    if (allowed) authorised = dialog_subscriber_authorised(request, identity, allowed, realm);
  }
  const bool has_contact = !request.contact.empty();
  // The Contact's expires parameter counts only when the request has no Expires header, both in
  // the check for a negative value and in the choice of the duration below.
  const str contact_expires = has_contact ? request.contact.front().get_param(str("expires")) : str();
  const bool bad_expiry =
      negative_expiry(request.expires) || (request.expires.empty() && negative_expiry(contact_expires));
  const bool accepted = package == dialog_package::kEvent && allowed && authorised && !bad_expiry;

  // With no duration in either place this stays 0, so the SUBSCRIBE is handled as a fetch or an
  // end.
  int expiry = expiry_seconds(request.expires);
  if (has_contact && accepted && request.expires.empty() && !contact_expires.empty())
    expiry = expiry_seconds(contact_expires);

  list<dialog_subscription>::iterator record = dialog_subscriptions.end();
  if (has_contact && accepted) {
    // The Call-ID alone decides between a new subscriber and a refresh. A refresh keeps the id,
    // version, CSeq, tags and event of the record and takes only the new Contact, route set and
    // expiry.
    record = dialog_subscriptions.begin();
    while (record != dialog_subscriptions.end() && !(record->call_id == request.call_id)) ++record;
    if (record == dialog_subscriptions.end()) {
      dialog_subscription fresh;
      fresh.id = next_dialog_subscription_id++;
      fresh.call_id = request.call_id;
      fresh.local = to;
      fresh.remote = request.from;
      fresh.identity = identity;
      fresh.event = event;
      // From here on `record` names the stored element, so the timer below starts in the list's
      // copy and not in the local one.
      record = dialog_subscriptions.push_front(fresh);
    }
    record->remote_target = request.contact.front();
    record->route_set = request.record_route;
    if (expiry != 0) {
      // The extra 30 s give a late refresh some room: Expires 3600 runs 3630 s, or 3630000 ms. The
      // limit is applied before the conversion to int milliseconds, where 32 bits hold no more
      // than 2147483 s.
      const unsigned secs = timeout_limit_secs(static_cast<unsigned>(expiry) + 30);
      timeout::start(record->expiry_timer, __FILE__, __LINE__, __func__, static_cast<int>(secs * 1000),
                     on_dialog_subscription_expired, 0, this, id_arg(record->id));
    } else {
      // A fetch or an end: one final NOTIFY, before the answer.
      record->active = false;
      // `active` had to be cleared first, because this call reads it to write "terminated". The
      // record must also still be listed, as it is looked up by id.
      send_full_dialog_info_notify(record->id);
      dialog_subscriptions.erase(record);
      // Marks the record as gone, so the code after the answer does not use an erased element.
      record = dialog_subscriptions.end();
    }
  }

  sip_message r(0, request.from, to, request.call_id, request.cseq_number, request.cseq_method);
  r.via = request.via;
  r.record_route = request.record_route;
  // -1 stands for a request URI that matches no identity.
  r.identity = found ? identity : -1;
  if (accepted) {
    r.status = 200;
    r.reason = str("OK");
    r.expires = str(expiry, 0);
    if (has_contact) r.contact.push_back(make_contact(identity, true, false));
  } else if (bad_expiry) {
    r.status = 400;
    r.reason = str("Bad Request");
  } else if (!found) {
    r.status = 404;
    r.reason = str("Not Found");
  } else if (!allowed) {
    r.status = 403;
    r.reason = str("Forbidden");
  } else if (authorised) {
    r.status = 489;
    r.reason = str("Bad Event");
  } else {
    r.status = 401;
    r.reason = str("Unauthorized");
    const str challenge = realm == dialog_package::kMonitoringRealm ? make_digest_challenge(realm)
                                                                     : make_identity_digest_challenge(identity);
    r.set_header(str("WWW-Authenticate"), str(), challenge);
  }
  send_packet(r);

  // The initial NOTIFY follows the 200, and a refresh gets a full document too. Refusals, fetches
  // and ends stop here.
  if (!accepted || expiry <= 0 || record == dialog_subscriptions.end()) return;
  send_full_dialog_info_notify(record->id);
  registration& reg = registrations[identity];
  if (!sip_array_setting_on(aid::user_shared_line, identity + 1)) {
    reg.shared_line_peer = 0;
    return;
  }
  // A peer of a shared line: watch it back.
  reg.shared_line_peer = 1;
  const str contact_uri = request.contact.front().uri;
  // "dialog;sla;include-session-description" leaves "sla;include-session-description", so the
  // subscription back asks with the peer's own parameters.
  const str parameters = event.contains(str(";")) ? event.substr(event.find(';') + 1).trim() : str();
  const str target = queries().make_dial_uri(contact_uri, -1);
  str name = queries().shared_line_uris(contact_uri);
  // Without shared-line URIs the identity's number serves as the name.
  if (name.empty()) name = str(identity, 0);
  subscribe_dialog_state(name, target, parameters, identity, false, false);
}

// --- NOTIFYs to the subscribers ----------------------------------------------------

void sip::notify_dialog_subscriber(dialog_subscription& d, const str& document, const str& state) {
  // Raised after the caller has composed the document with the old value, so the first document
  // carries version 0 and its NOTIFY CSeq 1. Compose the document before calling this.
  d.version++;
  d.cseq++;
  send_notify(d.identity, d.remote_target, d.route_set, d.local, d.remote, d.call_id, make_contact(d.identity, true, false),
              d.cseq, d.event, dialog_package::kContentType, document, state);
}

void sip::send_full_dialog_info_notify(int id) {
  for (dialog_subscription& d : dialog_subscriptions) {
    if (d.id != id) continue;
    str dialogs;
    // Gathers every leg of the subscriber's identity, which is what makes the document "full";
    // with no legs it is still sent, with no dialogs in it.
    for (connection& leg : connections.legs)
      if (leg.identity == d.identity) dialogs += dialog_element_xml_notify(leg);
    const str document = dialog_document(d.version, true, d.local.uri, dialogs);
    notify_dialog_subscriber(d, document, d.active ? str("active") : str("terminated"));
    return;
  }
}

void sip::end_dialog_of_call(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  // A leg that has already ended is left alone, so its end is not set a second time.
  if (leg == nullptr || leg->dialog_state == dialog_phase::terminated) return;
  leg->set_dialog_state(dialog_phase::terminated);
}

void sip::send_dialog_info_notify(connection& leg) {
  // With a single call, this leg's element is the whole picture. With more, the document covers
  // just one of them and is marked "partial". The count spans all identities, so two calls on
  // different identities also give "partial".
  const bool full = connections.count(true) == 1;
  for (dialog_subscription& d : dialog_subscriptions) {
    if (d.identity != leg.identity) continue;
    const str document = dialog_document(d.version, full, d.local.uri, dialog_element_xml_notify(leg));
    notify_dialog_subscriber(d, document, d.active ? str("active") : str("terminated"));
  }
}

void sip::terminate_dialog_subscribers_probation() {
  for (dialog_subscription& d : dialog_subscriptions) {
    if (d.call_id.empty()) continue;
    // An empty full document tells the subscriber that no dialogs remain, and retry-after asks it
    // to wait 120 s before subscribing again.
    notify_dialog_subscriber(d, dialog_document(d.version, true, d.local.uri, str()),
                             str("terminated;reason=probation;retry-after=120"));
    // The records stay in the list; only their expiry timers end.
    d.expiry_timer.stop();
  }
}

void sip::terminate_dialog_subscribers_deactivated(int identity) {
  for (auto it = dialog_subscriptions.begin(); it != dialog_subscriptions.end();) {
    if (it->identity != identity || it->call_id.empty()) {
      ++it;
      continue;
    }
    // Sent while the record still exists, since its addresses, tags and CSeq make up the NOTIFY;
    // the record is erased right after, unlike in the probation case.
    notify_dialog_subscriber(*it, dialog_document(it->version, true, it->local.uri, str()),
                             str("terminated;reason=deactivated"));
    it = dialog_subscriptions.erase(it);
  }
}

void sip::on_dialog_subscription_expired(void* self, void* id) {
  sip* stack = static_cast<sip*>(self);
  for (auto it = stack->dialog_subscriptions.begin(); it != stack->dialog_subscriptions.end(); ++it) {
    // The timer brings the number, so a record erased in the meantime simply matches nothing.
    if (it->id != id_of(id)) continue;
    it->active = false;
    // Watched dialog states stored under the same Call-ID go with the subscription.
    for (auto e = stack->dialog_states.begin(); e != stack->dialog_states.end();) {
      if (e->call_id == it->call_id) e = stack->dialog_states.erase(e);
      else ++e;
    }
    // `active` is false by now, so this final NOTIFY says "terminated"; it must precede the erase
    // because it finds the record by id.
    stack->send_full_dialog_info_notify(it->id);
    stack->dialog_subscriptions.erase(it);
    return;
  }
}

void sip::process_dialog_subscriber_response(const sip_message& response) {
  for (auto it = dialog_subscriptions.begin(); it != dialog_subscriptions.end(); ++it) {
    if (!(it->call_id == response.call_id)) continue;
    // 481 means the subscriber no longer knows the subscription, so the record goes without a
    // further NOTIFY.
    if (response.status == 481) dialog_subscriptions.erase(it);
    else process_notify_packet(it, response);
    return;
  }
}

// The answer to one of our NOTIFYs: its copy in the received memory goes
// after 5 s; the subscriber stays whatever the status.
void sip::process_notify_packet(list<dialog_subscription>::iterator, const sip_message& response) {
  for (received_packet& p : received_packets) {
    // The NOTIFY that this response belongs to is found by its transaction; with no match nothing
    // is started.
    if (!p.mark.same_transaction(response)) continue;
    timeout::startCoarse(p.expiry, __FILE__, __LINE__, __func__, 5000, remove_received_packet, this, id_arg(p.id));
    return;
  }
}

str sip::dialog_subscription_table_html() {
  str out;
  for (const dialog_subscription& d : dialog_subscriptions) {
    if (d.call_id.empty()) continue;
    // The record keeps no end time of its own, so the remaining time is taken from the running
    // expiry timer.
    out.append(subscription_table_row(d.local, d.remote, d.event, subscription_remaining(d.expiry_timer)));
  }
  return out;
}

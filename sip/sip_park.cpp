// The call park request: a new leg without media whose INVITE carries a
// park request naming the connected (or held) call.

#include "core/random.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "sip/sip_contact.h"
#include "xml/xml_tree.h"

namespace {

const char* const kParkContentType = "application/ms-call-park+xml";
const char* const kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
const char* const kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
// The call-park namespace that the server's park protocol expects.
const char* const kCallParkNamespace = "http://schemas.qelt.invalid/2007/call-park";

// The target as the park request names it: without the angle brackets and
// what follows them.
str park_target(const str& text) {
  // Text that has at most two characters or does not open with "<" comes back as it stands.
  // "<sip:100@pbx>;x=1" gives "sip:100@pbx"; if no ">" follows, only the leading "<" is dropped.
  if (text.length() <= 2 || text[0] != '<') return text;
  str t = text.substr(1);
  const int close = t.find('>', 0);
  if (close > 0) t = t.substr(0, close);
  return t;
}

}  // namespace

str sip::park_request_body() {
  // An empty id skips the lookup. An empty id and an id without a leg both end in an empty body.
  const str call_id = queries().connected_channel_call_id(true);
  connection* parked = call_id.empty() ? nullptr : connections.find_by_call_id(call_id);
  if (parked == nullptr) return str();
  str body("<?xml version=\"1.0\"?>");
  body.append(str::format(
      "<park-request xmlns:xsi=\"%S\" xmlns:xsd=\"%S\" xmlns=\"%S\" version=\"1.0\" request-id=\"1\">",
      kSchemaInstanceNamespace, kSchemaNamespace, kCallParkNamespace));
  body.append("<audio><dialog-info>");
  // These three values name the dialog of the parked call, not that of the new leg. The from-tag
  // is our own tag and the to-tag the peer's, whichever side placed the call. They are escaped
  // because a "&" or "<" in them would break the XML.
  body.append(str("<call-id>") + xml_escape(parked->sip_call_id) + "</call-id>");
  body.append(str("<from-tag>") + xml_escape(parked->local_party.tag) + "</from-tag>");
  body.append(str("<to-tag>") + xml_escape(parked->remote_party.tag) + "</to-tag>");
  body.append("</dialog-info>");
  body.append(str("<target>") + xml_escape(park_target(parked->remote_target.text)) +
              "</target></audio></park-request>");
  return body;
}

str sip::connected_call_conversation_id() {
  const str call_id = queries().connected_channel_call_id(false);
  connection* leg = call_id.empty() ? nullptr : connections.find_by_call_id(call_id);
  // An empty result tells park_call to draw a fresh id, so the park request shares the
  // conversation of the connected call only when there is one.
  return leg == nullptr ? str() : leg->ms_conversation_id;
}

void sip::park_call(int identity) {
  connection& leg = connections.add_new();
  // The counter runs downwards and is shared with the legs of incoming calls, so both kinds draw
  // their ids from one sequence.
  leg.call_id = str(--incoming_call_id_counter, 0);
  leg.outgoing = 1;
  leg.media_ready = 1;
  leg.skip_stats = 1;
  leg.rtp_wait = 0;
  leg.identity = identity;
  leg.local_party = get_identity_uri(identity, false);
  leg.ms_conversation_id = connected_call_conversation_id();
  if (leg.ms_conversation_id.empty()) leg.ms_conversation_id = random_uuid(false);
  leg.initial_invite = 1;
  leg.sip_call_id = make_unique_id();
  // Raised before send_park_invite reads it: the INVITE and ack_cseq must carry the same number.
  ++leg.local_cseq;
  leg.content_type = str(kParkContentType);
  give_local_tag(leg.local_party, name_coding());
  leg.asserted_identity = active_call_remote_party();
  // The park service is reached through the identity's own server.
  leg.remote_target = get_identity_uri(identity, false);
  // Both start as the identity's plain URI, fetched again instead of copied from local_party,
  // which give_local_tag has already worked on for our side of the dialog.
  leg.remote_party = leg.remote_target;
  send_park_invite(leg);
}

void sip::send_park_invite(connection& leg) {
  sip_message m(1, leg.local_party, leg.remote_party, leg.sip_call_id, str(leg.local_cseq, 0), sip_names::INVITE);
  m.set_header(str("Ms-Conversation-ID"), str(), leg.ms_conversation_id);
  // Request-URI and To both come from remote_target; this To replaces the one the constructor took
  // from remote_party.
  m.request_uri = leg.remote_target.uri;
  m.to = leg.remote_target.to_string(name_coding());
  // "z9hG4bK" is the fixed start RFC 3261 demands of a branch; the random part tells this
  // transaction from others.
  m.branch = str(";branch=z9hG4bK-") + random_string(12, false);
  if (m.route.empty() && leg.route_set_valid) set_route_header(leg, m);
  m.contact.push_back(make_contact(leg.identity, true, false));
  m.identity = leg.identity;
  m.set_header(str("User-Agent"), str(), get_user_agent());
  m.set_header(kAllowHeader, str(), kAllowValue);
  for (const char* tag : {"ms-dialog-route-set-update", "timer", "histinfo", "ms-safe-transfer", "ms-sender",
                          "ms-early-media"})
    m.add_header(str("Supported"), str("k"), str(tag));
  m.add_header(str("ms-keep-alive"), str(), str("UAC;hop-hop=yes"));
  str subnet;
  if (get_local_network_address(config(), subnet)) m.add_header(str("ms-subnet"), str(), subnet);
  m.content_type = leg.content_type;
  m.body = park_request_body();
  // Stored before sending, since the ACK of an error response is built from last_request when the
  // sent request itself can no longer be found.
  leg.last_request = m;
  leg.invite_completed = 0;
  // The ACK of an INVITE repeats the INVITE's CSeq number, so it is noted here before local_cseq
  // moves on.
  leg.ack_cseq = leg.local_cseq;
  m.gui_call_id = leg.call_id;
  send_packet(m);
  monitor_dialog(leg, m);
}

// Every INVITE that reaches a call leg: the checks, the session timer,
// Replaces, the offer, and the report of a new call to the GUI.

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "core/message.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/codecs/codecs.h"
#include "sip/sip.h"
#include "xml/xml_tree.h"

namespace {

// Header and parameter names read from each INVITE.
const str kSessionExpires("Session-Expires");
const str kSessionExpiresShort("x");
const str kRefresher("refresher");
const str kMinSe("Min-SE");
const str kHistoryInfo("History-Info");
const str kIndex("index");
const str kMsLineType("ms-line-type");
const str kMsRetargetReason("ms-retarget-reason");
const str kReferredBy("Referred-By");
const str kReferredByShort("b");
const str kRequire("Require");
const str kAccept("Accept");
const str kAnonymous("anonymous");
const str kUser("user");
const str kCallInfo("Call-Info");
const str kAnswerAfter("answer-after");
const str kIcon("icon");
const str kPurpose("purpose");
const str kCwi("cwi");
const str kAppearanceIndex("appearance-index");
const str kAlertInfo("Alert-Info");
const str kInfo("info");
const str kDelay("delay");
const str kHttp("http:");
const str kReplyTo("Reply-To");
const str kDiversionInhibited("diversion-inhibited");
const str kMsConversationId("ms-conversation-id");
const str kSubject("Subject");
const str kSubjectShort("s");
const str kMsFocusUri("ms-focus-uri");
const str kDiversion("Diversion");
const str kReplaces("Replaces");
const str kBroadsoft("broadsoft");
const str kIncomingCall("incoming_call");

// Identities run from 0 to 11. The array settings are read at identity + 1, so identity 0 uses
// entry 1, and an identity outside the range must never reach such a read. Callers test it first
// and skip the setting otherwise.
bool valid_identity(int identity) { return identity >= 0 && identity < 12; }

// With ';' as separator, "application/sdp;charset=x" gives "application/sdp".
str first_field(const str& value, char sep) { return get_nth_param(value, 0, sep).trim(); }

bool has_body(const connection& leg) { return !leg.message.body.empty(); }

// The offer of the leg's INVITE, or the formats of the identity without
// one. False when the INVITE was answered.
bool take_offer(sip& s, connection& leg, bool reinvite) {
  // A CSTA leg has skip_stats set, so its body is not read as an offer even when there is one. On
  // this path nothing can refuse the INVITE: the leg gets the identity's own formats and the
  // result is true.
  if (!has_body(leg) || leg.skip_stats) {
    leg.offer_pending = 0;
    // A packet size the leg already has is kept; only an empty one is filled from the identity.
    if (leg.packet_size.empty() && valid_identity(leg.identity))
      leg.packet_size = s.sip_array_setting(aid::codec_size, leg.identity + 1);
    if (valid_identity(leg.identity) && s.config().store() != nullptr)
      leg.codecs = getInternalSdpFmts(leg.identity, *s.config().store());
    if (reinvite && valid_identity(leg.identity) &&
        s.sip_array_setting_on(aid::sip_force_sendrecv_on_invite_wo_sdp, leg.identity + 1))
      leg.set_hold_state(3);
    return true;
  }
  leg.offer_pending = 1;
  // The identity's formats; the SDP processing narrows them to the common
  // ones.
  if (leg.codecs.empty() && valid_identity(leg.identity) && s.config().store() != nullptr)
    leg.codecs = getInternalSdpFmts(leg.identity, *s.config().store());
  // Here the refusal is sent at once, so a caller that gets false must return without a second
  // response.
  if (s.process_sdp(leg) == 0) {
    s.send_488(leg);
    return false;
  }
  return true;
}

}  // namespace

// Returns the required tags other than the four known ones, trimmed and in their order; empty
// entries are dropped. "timer, foo" gives "foo", and invite_acceptable answers any non-empty
// result with 420.
list<str> sip::unsupported_option_tags(const list<str>& required) {
  list<str> out;
  for (const str& raw : required) {
    str v = raw.trim();
    if (v.empty()) continue;
    if (v == "timer" || v == "replaces" || v == "100rel" || v == "join") continue;
    out.push_back(v);
  }
  return out;
}

// Works out the interval and the refresher from the INVITE's headers and stores them on the leg
// together with the header text for the answer. False means no session timer: the old timer is
// stopped and session_expires_text is empty, while the other timer fields keep their former
// values.
bool sip::negotiate_session_timer(connection& leg) {
  leg.timer.stop();
  leg.session_expires_text.clear();
  // Switching the setting off is not enough to refuse the timer: the server type must match as
  // well. With any other server type the header is still negotiated.
  if (!sip_setting_on(sid::timer_support) && leg.server_type_is(kBroadsoft)) return false;
  str se = leg.message.get_header(kSessionExpires, kSessionExpiresShort);
  if (se.trim().empty()) return false;
  bool peer_timer = false;
  for (const str& v : leg.message.get_header_values(kSupportedHeader, kSupportedShort, ','))
    if (first_field(v, ';') == "timer") peer_timer = true;
  // For "1800;refresher=uac" the interval is 1800 and the refresher "uac". Without a semicolon the
  // refresher stays empty, which counts below as "not uas".
  long interval = first_field(se, ';').to_long();
  int semi = se.find(';', 0);
  str refresher = semi < 0 ? str() : get_header_param(se.substr(semi + 1), kRefresher, ';').trim();
  str min_se = leg.message.get_header(kMinSe, str()).trim();
  // A missing or non-numeric Min-SE leaves the leg's earlier minimum in force.
  if (min_se.is_number()) leg.min_se = min_se.to_int(0);
  const long limit = get_session_timer();
  // The order decides which bound wins. With 1800 offered, an own limit of 600 and a Min-SE of
  // 900, the interval drops to 600 and is then raised to 900, so the peer's minimum beats our
  // limit. The fixed upper bound comes last and beats both, which also keeps the cast to int in
  // range at the top.
  if (limit > 0 && limit < interval) interval = limit;
  if (leg.min_se > 0 && interval < leg.min_se) interval = leg.min_se;
  if (interval > 2147483) interval = 2147483;
  leg.session_expires = static_cast<int>(interval);
  leg.terminated = 0;
  if (!valid_identity(leg.identity))
    SIP_LOG(4, "processing invite on a connection that has no valid identity set.\n");
  // In the answer "uac" names the sender of this INVITE, so the peer refreshes and refresher_local
  // is 0. The phone refreshes if the peer asked for "uas" or does not list "timer" as supported;
  // in the latter case the timer is not marked as required either.
  if (peer_timer && !(refresher == "uas")) {
    leg.session_expires_text = str(static_cast<int>(interval), 0) + ";refresher=uac";
    leg.timer_required = 1;
    leg.refresher_local = 0;
  } else {
    leg.session_expires_text = str(static_cast<int>(interval), 0) + ";refresher=uas";
    leg.timer_required = peer_timer ? 1 : 0;
    leg.refresher_local = 1;
  }
  return true;
}

// Looks up the leg that a Replaces header names by its call id and both tags, leaving out the leg
// that carries the header. Null means no match, which process_invite answers with 481.
connection* sip::find_replaced_call(const str& replaces, const connection& leg) {
  if (replaces.trim().empty()) return nullptr;
  str call_id = get_nth_param(replaces, 0, ';').trim();
  str from_tag, to_tag;
  bool early_only = false;
  // "abc;to-tag=1;from-tag=2" has two semicolons and so three pieces. Piece 0 is the call id, so
  // the parameters start at 1 and may come in any order.
  const int pieces = replaces.count_char(';') + 1;
  for (int i = 1; i < pieces; ++i) {
    str token = get_nth_param(replaces, i, ';').trim();
    if (token.empty()) continue;
    str name = first_field(token, '=');
    int eq = token.find('=', 0);
    str value = eq < 0 ? str() : token.substr(eq + 1).trim();
    if (name == "from-tag") from_tag = value;
    else if (name == "to-tag") to_tag = value;
    else if (name == "early-only") early_only = true;
  }
  // Both tags must be given: the to-tag names our side of the dialog, the
  // from-tag the peer's.
  if (from_tag.empty() || to_tag.empty()) return nullptr;
  for (connection& c : connections.legs) {
    if (&c == &leg) continue;
    // With early-only the header may replace only a call that is not yet confirmed, so confirmed
    // and terminated legs are passed over even if their ids match.
    if (early_only && (c.dialog_state == dialog_phase::confirmed || c.dialog_state == dialog_phase::terminated))
      continue;
    if (!(c.sip_call_id == call_id)) continue;
    if (!(c.local_party.tag == to_tag) || !(c.remote_party.tag == from_tag)) continue;
    // The lookup is not a pure query: the leg found has report_end cleared before the takeover
    // starts.
    c.report_end = 0;
    return &c;
  }
  return nullptr;
}

// Ends the replaced call and puts this leg in its place. A result of 1 means the INVITE has been
// dealt with and the caller must stop; 0 means it goes on like any other INVITE, either because
// the id is unknown or because the replaced call was still ringing here.
int sip::take_over_replaced_call(const str& replaced_call_id, connection& leg, const str& number,
                                 const str& display, bool) {
  connection* r = connections.find_by_call_id(replaced_call_id);
  if (r == nullptr) return 0;
  // Worked out now because it is needed after the leg has been removed.
  const bool unanswered_incoming = !r->outgoing && !r->received_definitive_response && !r->sent_ok;
  // How the old call ends depends on how far it got: an answered one gets a BYE, our own
  // unanswered one a CANCEL, an unanswered incoming one a 487. A dialogless leg gets no message
  // and is just removed.
  if (!r->dialogless) {
    if (r->received_definitive_response || r->sent_ok) {
      if (sip_setting_on(sid::replace_header_fire_action_url))
        events().raise(&call_events::send_action_url, str("disconnected"), r->call_id, str(), 0);
      send_bye(*r);
    } else if (r->outgoing) {
      send_cancel(*r);
    } else {
      // An unanswered incoming call is ended by a final response.
      send_487(*r);
      gui_disconnected(replaced_call_id, str(), str("Call was replaced"), str(), -1);
    }
  }
  connections.remove_by_sip_call_id(r->sip_call_id);
  r = nullptr;
  if (unanswered_incoming) return 0;  // the caller takes the offer once and rings

  str new_id = replaced_call_id.field(1, ':');
  if (new_id.empty()) new_id = replaced_call_id;
  else new_id = new_id.field(0, ':');
  if (new_id.empty()) new_id = replaced_call_id;
  leg.call_id = new_id;
  events().raise(&call_events::if_remote_party, leg.call_id, leg.remote_party.to_string(name_coding()), str(), str(), 1,
                 0, 0, 65535);
  if (!sip_setting_on(sid::ignore_asserted_in_gui) &&
      (!leg.asserted_identity.uri.empty() || !number.empty() || !display.empty()))
    events().raise(&call_events::if_remote_party, leg.call_id, leg.asserted_identity.to_string(name_coding()), number,
                   display, 0, 0, leg.asserted_identity.uri.empty() ? 0 : 1, 65535);
  if (sip_setting_on(sid::replace_header_fire_action_url))
    events().raise(&call_events::send_action_url, kIncomingCall, leg.call_id, str(), 0);
  // On false the 488 has already gone, so the result is still 1: the INVITE is finished with.
  if (!take_offer(*this, leg, false)) return 1;
  // An offer that was processed but left no common format is refused. Without a body an empty list
  // is let through, as there was nothing to compare.
  if (leg.codecs.empty() && has_body(leg)) {
    send_415(leg);
    return 1;
  }
  events().raise(&call_events::if_connected, replaced_call_id, leg.srtp ? 1 : 0, 1);
  // The media port, the SRTP state and the hold state are brought up to date before the 200 is
  // sent. With rtp_wait set no 200 goes out here; rtp_wait_200 is set instead, and the caller
  // still gets 1.
  leg.setup_rtp_port();
  if (leg.srtp) leg.reset_srtp();
  leg.apply_hold_state();
  if (leg.rtp_wait) leg.rtp_wait_200 = 1;
  else send_ok_invite(leg);
  return 1;
}

namespace {

bool sdp_body(const sip_message& m) {
  str type = first_field(m.content_type, ';');
  return type == "application/sdp" || type == "application/gw-sdp";
}

// The offer repeats the session the phone knows (same origin id and version).
bool same_session(const sip_message& m, const sdp& own, sdp& offered) {
  // A body that does not parse counts as a different session. The parsed offer is handed back
  // through offered because the caller logs its id and version next to ours.
  if (offered.parse(m.body) != sdp_status::ok) return false;
  return offered.session_id == own.session_id && offered.version == own.version;
}

}  // namespace

// Answers a re-INVITE on a leg tied to music on hold, without negotiating media: an offer that
// repeats the known session gets a 200, everything else a 403. Each path sends one response, so
// process_invite returns right after the call.
void sip::answer_moh_reinvite(connection& leg) {
  const sip_message& m = leg.message;
  sdp offered;
  // Two cases: with the prefix, held_call_id is the SIP call id of another leg, and that leg must
  // be in service state 6; without it, this leg itself must be in that state.
  if (leg.held_call_id.matches_at(kMohPrefix, 0, true)) {
    connection* moh = connections.find_by_sip_call_id(leg.held_call_id);
    if (moh != nullptr && moh->service_state == 6) {
      if (sdp_body(m)) {
        // The offer is compared with this leg's own SDP, not with that of the other leg. If ours
        // has id 5 and version 2, an offer of 5/2 is accepted and one of 5/3 refused.
        if (same_session(m, leg.local_sdp, offered)) {
          send_ok_invite(leg, true);
          return;
        }
        SIP_LOG(3, "SIP: Reject Moh-Reinvite, wrong sdp version %ld/%ld, %ld/%ld\n",
                static_cast<long>(offered.session_id), static_cast<long>(leg.local_sdp.session_id),
                static_cast<long>(offered.version), static_cast<long>(leg.local_sdp.version));
      } else {
        SIP_LOG(3, "SIP: Reject Moh-Reinvite, wrong content-type\n");
      }
    }
    SIP_LOG(3, "SIP: Reject Moh-Reinvite(%d/%d)\n", moh != nullptr ? 1 : 0, moh != nullptr ? moh->service_state : -1);
    send_status_response(leg, str("403 Already holding"));
    return;
  }
  if (sdp_body(m) && leg.service_state == 6) {
    if (same_session(m, leg.local_sdp, offered)) {
      send_ok_invite(leg, true);
      return;
    }
    SIP_LOG(3, "SIP: Reject moh-Reinvite, wrong sdp version %ld/%ld, %ld/%ld\n",
            static_cast<long>(offered.session_id), static_cast<long>(leg.local_sdp.session_id),
            static_cast<long>(offered.version), static_cast<long>(leg.local_sdp.version));
  }
  send_status_response(leg, str("403 ReInvite on MOH-Callleg forbidden"));
}

// Turns the call center XML into one line of "label: value" pieces, the labels coming from the
// language texts. XML that is not valid gives an empty text.
str call_center_info_text(const settings* texts, const str& xml) {
  xml_tree doc(xml, true);
  if (!doc.IsValid()) return str();
  str queue;
  list<str> parts;
  for (const xml_tree& e : doc.GetChildList()) {
    const str name = e.GetName(false);
    if (name.empty() || name == "callCenterName" || name == "ccUserId") continue;
    // The queue length is held apart so that it leads the line wherever it stands in the document;
    // the other elements keep their order.
    if (name == "numCallsInQueue") {
      queue = get_text_by_key(texts, name) + ": " + e.GetText();
    } else if (get_lang_id(name) != lang_no_item) {
      parts.push_back(get_text_by_key(texts, name) + ": " + e.GetText());
    }
  }
  return queue + ", " + str::join(parts, str(", "));
}

// Finds the call center part of a multipart/mixed INVITE and returns its text for the ringing
// display. Any other content type, a missing boundary or no matching part gives an empty text, so
// the call rings without it.
str get_call_center_info(const settings* texts, const connection& leg) {
  const sip_message& m = leg.message;
  if (!(first_field(m.content_type, ';').to_lower() == "multipart/mixed")) return str();
  // The content type 'multipart/mixed; boundary="abc"' leaves 'boundary="abc"' here, and then abc
  // once the quotes are cut off.
  str rest = m.content_type.field(1, ';', true).trim();
  int eq = rest.find('=', 0);
  str boundary = eq < 0 ? str() : rest.substr(eq + 1).trim().trim_char('"');
  if (boundary.empty()) return str();
  for (const str& part : mime_split_parts(m.body, boundary)) {
    // A negative end means the part has no end of headers: all of it is then searched as headers,
    // and its XML is taken as empty.
    const int end = message_header_end(part);
    const str headers = end < 0 ? part : part.substr(0, end);
    const str type = first_field(str::header_value(headers, str("Content-Type"), str("c")), ';');
    if (!(type == "application/x-broadworks-call-center+xml")) continue;
    return call_center_info_text(texts, end < 0 ? str() : part.substr(end));
  }
  return str();
}

// Sorts the History-Info entries into the list, derives the redirection value from the first one
// and returns the text shown with the call. It also sets retarget_private on the leg and, for some
// delegated calls, on whose behalf the call was made.
str sip::process_history_info(connection& leg, int& redirection, list<str>& entries) {
  const sip_message& m = leg.message;
  // 65535 stands for "nothing set yet" and has all sixteen bits on, so or-ing a kind into it would
  // change nothing. It therefore counts as 0 here, while a value such as 4096 is kept:
  // "forwarding" gives 1 in the first case and 4097 in the second.
  const int base = redirection == 65535 ? 0 : redirection;
  entries.clear();
  struct entry {
    str value, index, uri, params;
  };
  std::vector<entry> found;
  for (const str& raw : m.get_header_values(kHistoryInfo, str(), ',')) {
    entry e;
    e.value = raw.trim();
    if (e.value.empty()) continue;
    str display;
    parse_contact(e.value, display, e.uri, e.params, true);
    e.index = get_header_param(e.params, kIndex, ';');
    found.push_back(e);
  }
  // The entry with the lowest index decides everything below, whatever the order of the headers.
  // The sort is stable, so entries with equal indexes stay as received.
  std::stable_sort(found.begin(), found.end(),
                   [](const entry& a, const entry& b) { return str::less_nocase(a.index, b.index); });
  for (const entry& e : found) entries.push_back(e.value);
  leg.retarget_private = 0;
  str text, reason;
  if (!found.empty()) {
    const entry& first = found.front();
    const int n = static_cast<int>(found.size());
    text = first.uri;
    const str line_type = get_header_param(first.params, kMsLineType, ';');
    reason = get_header_param(first.params, kMsRetargetReason, ';');
    // The reason tests below start again from base, so a known reason replaces the 5 set here
    // instead of adding to it; retarget_private stays set either way.
    if (line_type == "private") {
      redirection = base | 5;
      leg.retarget_private = 1;
    }
    if (reason == "forwarding") {
      redirection = base | 1;
    } else if (reason == "team-call") {
      // A single entry adds 256: a team call with one entry and base 0 gives 259, with two entries
      // 3.
      redirection = (base | 3) + (n == 1 ? 256 : 0);
    } else if (reason == "delegation") {
      redirection = (base | 2) + (n == 1 ? 256 : 0);
      str referred_by = m.get_header(kReferredBy, kReferredByShort);
      // Referred-By is used only for an incoming call with more than one entry, that is, just when
      // the 256 is not added.
      if (!leg.outgoing && n != 1 && !referred_by.empty()) leg.set_on_behalf_of(referred_by);
    } else if (reason == "acd") {
      redirection = base | 4;
    } else if (reason.empty() && redirection == 65535) {
      redirection = 0;
    }
  }
  // Applies to responses only: a 181 says the call is being forwarded even when no entry gives a
  // reason.
  if (reason.empty() && !m.is_request && m.status == 181) redirection = base | 1;
  // The first entry's URI survives only for a private line; otherwise the To address replaces it,
  // also when there is no history at all.
  if (!leg.retarget_private) text = str("<") + m.to.uri + ">";
  return text;
}

// The setting can lower the built-in maximum but not raise it; empty or "off" means the maximum. A
// limit of 0 makes invite_acceptable refuse each new call, since zero calls already reach it.
int sip::simultaneous_call_limit() {
  const str setting = sip_setting(sid::number_simultaneous_calls).trim();
  if (setting.empty() || setting.equals(str("off"), false)) return kMaxSimultaneousCalls;
  // As for the GUI's channels: a value without digits reads as 0.
  const unsigned n = setting.to_unsigned();
  return n < static_cast<unsigned>(kMaxSimultaneousCalls) ? static_cast<int>(n) : kMaxSimultaneousCalls;
}

// Counts the other incoming calls from the same source address that are not yet confirmed. The
// leg's caller_address must be set before the call, and the comparison by "less than" relies on
// the phases being declared in the order of a call's life.
int sip::ringing_calls_from(const connection& leg) const {
  int n = 0;
  for (const connection& c : connections.legs)
    if (&c != &leg && !c.outgoing && !c.dialogless && !c.sip_call_id.empty() &&
        c.dialog_state < dialog_phase::confirmed && c.caller_address.equals(leg.caller_address, true))
      ++n;
  return n;
}

// Counts calls in both directions that have not ended. The leg in question is left out because
// process_invite has already given it a SIP call id and it would count itself; CSTA legs are left
// out because they carry no call.
int sip::calls_in_progress(const connection& besides) const {
  int n = 0;
  for (const connection& c : connections.legs)
    if (&c != &besides && !c.dialogless && !c.sip_call_id.empty() && c.dialog_state < dialog_phase::terminated &&
        !(c.content_type == "application/csta+xml"))
      ++n;
  return n;
}

namespace {

// How the caller is shown: the From or the Contact, the asserted identity
// and the number to reply to.
struct caller_shown {
  from_to_spec shown;
  // reply_number may come from the caller's phone URI in present_caller; a Reply-To header
  // replaces it in ring_new_call.
  str asserted_number, asserted_display, reply_number;
  bool show_asserted = false;
};

// The checks of a new INVITE or a re-INVITE: glare, options, accepted and
// offered types, the identity's voice service, anonymous callers and the
// number of calls. False when the request was answered with a refusal.
bool invite_acceptable(sip& s, connection& leg, bool reinvite, bool had_tag, bool& csta) {
  sip_message& m = leg.message;
  // Glare. An outgoing call whose INVITE was answered is past its set-up:
  // only a re-INVITE of ours still unanswered collides with the peer's.
  const bool set_up = leg.outgoing && leg.received_definitive_response;
  if (set_up ? (leg.service_state >= 1 && leg.service_state <= 3) : (leg.initial_invite && had_tag)) {
    const bool in_setup = leg.dialog_state >= dialog_phase::trying && leg.dialog_state <= dialog_phase::early;
    // process_invite stores request_uri only once these checks have passed. If it is still empty
    // and the dialog is not being set up, there is nothing to collide with and the answer is 481
    // instead of 491.
    if (!set_up && leg.request_uri.empty() && !in_setup) s.send_481(leg);
    else s.send_491(leg);
    return false;
  }
  if (!s.unsupported_option_tags(m.get_header_values(kRequire, str(), ',')).empty()) {
    s.send_420(leg);
    return false;
  }
  list<str> accept = m.get_header_values(kAccept, str(), ',');
  if (!accept.empty()) {
    bool ok = false;
    for (const str& a : accept) {
      str t = first_field(a, ';');
      if (t == "application/sdp" || t == "*/*") ok = true;
    }
    if (!ok) {
      s.send_400(leg);
      return false;
    }
  }
  // Splitting at semicolons also yields the parameters: "multipart/mixed;boundary=x" gives two
  // tokens, and one known token is enough.
  list<str> types = m.content_type.tokenize(str(";"), str(" \t"), true);
  // The leg remembers its CSTA type, so a later INVITE counts as CSTA even without that content
  // type.
  csta = leg.content_type == "application/csta+xml";
  for (const str& t : types)
    if (t == "application/csta+xml") csta = true;
  if (!types.empty() && !csta) {
    bool ok = false;
    for (const str& t : types)
      if (t == "application/sdp" || t == "multipart/mixed" || t == "multipart/alternative") ok = true;
    if (!ok) {
      SIP_LOG(9, "Denying invite due to unsupported content type: %s\n", m.content_type.c_str());
      s.send_415(leg);
      return false;
    }
  }
  // process_invite has already filled empty parties and the call id from the message, so a gap
  // here means that the request itself lacks them.
  if (leg.sip_call_id.empty() || leg.local_party.uri.empty() || leg.remote_party.uri.empty()) {
    s.send_400(leg);
    return false;
  }
  // Must come before the voice check: skip_stats is what lets a CSTA leg through on an identity
  // without voice service.
  if (csta) {
    leg.skip_stats = 1;
    leg.content_type = str("application/csta+xml");
  }
  if (valid_identity(leg.identity) && !s.sip_array_setting_on(aid::is_voice_identity, leg.identity + 1) &&
      !leg.skip_stats) {
    s.send_final_response(leg, str("480 Voice service not available"));
    return false;
  }
  if (s.sip_setting_on(sid::privacy_in) && m.from.uri.contains(kAnonymous)) {
    s.send_486(leg);
    return false;
  }
  // Each call holds media ports in lid until it ends: a new one beyond what
  // the phone can carry is busy, as the GUI would refuse its channel.
  if (!reinvite) {
    const int calls = s.calls_in_progress(leg);
    // The leg itself is not in the count: with a limit of 2, one other call lets this one in and
    // two refuse it.
    if (calls >= s.simultaneous_call_limit()) {
      SIP_LOG(2, "SIP: %d calls at present, new call refused\n", calls);
      s.send_status_response(leg, str("486 Busy Here"));
      return false;
    }
    // ringing_calls_from compares this address, so it is set first. A re-INVITE does not come here
    // and keeps the address of the first INVITE.
    leg.caller_address = m.source.address;
    // The identity's registrar and proxies carry every caller's calls: only
    // other sources are held to a few ringing calls each.
    const int ringing = s.ringing_calls_from(leg);
    if (ringing >= sip::kMaxRingingPerSource && !s.is_trusted_source(leg.identity, m.transport, m.source, str())) {
      SIP_LOG(2, "SIP: %d calls from %s ring already, new call refused\n", ringing, leg.caller_address.c_str());
      s.send_status_response(leg, str("486 Busy Here"));
      return false;
    }
  }
  return true;
}

// Gathers what the GUI shows of the caller, starting from the From party. The asserted identities
// are also stored on the leg, so this must run before the steps that report them.
caller_shown present_caller(sip& s, connection& leg) {
  sip_message& m = leg.message;
  caller_shown c;
  c.shown = leg.remote_party;
  if (valid_identity(leg.identity) &&
      s.sip_array_setting(aid::remote_contact_header_field, leg.identity + 1).to_upper() == "CONTACT" &&
      !leg.remote_target.uri.empty())
    c.shown = leg.remote_target;
  // An INVITE without an asserted identity leaves the one from an earlier request on the leg.
  if (!m.asserted_sip.uri.empty()) leg.asserted_identity = m.asserted_sip;
  if (!m.asserted_tel.uri.empty()) leg.asserted_identity_tel = m.asserted_tel;
  // With the setting on, the asserted fields stay empty and show_asserted stays false, although
  // the leg still holds the identities.
  if (!s.sip_setting_on(sid::ignore_asserted_in_gui)) {
    if (!leg.asserted_identity_tel.uri.empty()) c.asserted_number = tel_uri_number(leg.asserted_identity_tel);
    c.asserted_display = leg.asserted_identity_tel.display;
    c.show_asserted = !leg.asserted_identity.uri.empty() || !leg.asserted_identity_tel.uri.empty();
  }
  // Without an asserted identity to show, the user part of a "user=phone" address serves as the
  // number to call back.
  if (!c.show_asserted && s.is_ocs_identity(leg.identity) &&
      get_uri_param(leg.remote_party.uri, kUser) == "phone") {
    str scheme, user, host, port, params, headers;
    parse_sip_url(leg.remote_party.uri, scheme, user, host, port, params, headers);
    c.reply_number = user;
  }
  return c;
}

// Finishes a re-INVITE whose offer take_offer has already accepted: it renews the peer's contact,
// reports the parties to the GUI, applies the hold state and sends the 200.
void answer_reinvite(sip& s, connection& leg, const caller_shown& c) {
  sip_message& m = leg.message;
  if (!m.contact.empty()) leg.remote_target = m.contact.front();
  s.events().raise(&call_events::if_remote_party, leg.call_id, leg.remote_party.to_string(s.name_coding()), str(),
                   str(), 0, 0, 0, 65535);
  if (!s.sip_setting_on(sid::ignore_asserted_in_gui) &&
      (!leg.asserted_identity.uri.empty() || !c.asserted_number.empty() || !c.asserted_display.empty()))
    s.events().raise(&call_events::if_remote_party, leg.call_id, leg.asserted_identity.to_string(s.name_coding()),
                     c.asserted_number, c.asserted_display, 0, 0, leg.asserted_identity.uri.empty() ? 0 : 1, 65535);
  leg.rtp->audibility_changed = false;
  if (leg.srtp) leg.reset_srtp();
  // With this flag set, neither the hold state nor the 200 is handled here.
  if (leg.rtp_wait_200) return;
  leg.apply_hold_state();
  // The far end holds the call, or takes it back: the GUI shows it.
  s.update_hold_state(leg);
  s.send_ok_invite(leg, false);
}

// A new call: 100, the Call-Info and Alert-Info of the ringing, the history
// and diversions, then the GUI rings.
void ring_new_call(sip& s, connection& leg, caller_shown c, int redirection, const str& subject) {
  sip_message& m = leg.message;
  s.send_100(leg);
  leg.appearance_index = 0;
  str answer_after, icon, cwi, appearance;
  // For each parameter the first Call-Info value that has it wins; later values only fill what is
  // still empty.
  for (const str& v : m.get_header_values(kCallInfo, str(), ',')) {
    if (v.trim().empty()) continue;
    int semi = v.find(';', 0);
    str params = semi < 0 ? str() : v.substr(semi + 1);
    if (answer_after.empty()) answer_after = get_header_param(params, kAnswerAfter, ';');
    if (icon.empty()) {
      icon = get_header_param(params, kIcon, ';');
      // The icon may be a parameter of its own or the URI of a value marked "purpose=icon".
      if (icon.empty() && get_header_param(params, kPurpose, ';') == "icon")
        icon = from_to_spec(first_field(v, ';')).uri;
    }
    if (cwi.empty()) cwi = get_header_param(params, kCwi, ';');
    if (appearance.empty()) {
      appearance = get_header_param(params, kAppearanceIndex, ';');
      if (!appearance.empty()) leg.appearance_index = appearance.to_int(0);
    }
  }
  str alert_by_url;
  for (const str& v : m.get_header_values(kAlertInfo, str(), ',')) {
    str display, uri, params;
    parse_contact(v.trim(), display, uri, params, false);
    str info = get_header_param(params, kInfo, ';');
    if (info == "alert-autoanswer") {
      // The delay of Alert-Info is only a fallback for answer-after, which is why the Call-Info
      // loop runs first. The leg is marked as intercom in either case.
      if (answer_after.empty()) answer_after = get_header_param(params, kDelay, ';');
      leg.intercom = 1;
    }
    s.events().raise(&call_events::if_alert_info, uri, info);
    if (uri.starts_with(kHttp)) alert_by_url = str("1");
  }
  s.events().raise(&call_events::if_incoming_call_info, leg.call_id, answer_after, cwi, appearance);
  // The shown party may be the Contact, which need not have a tag; it then borrows that of the
  // From. c is a copy, so the caller's record does not change.
  if (c.shown.tag.empty()) c.shown.tag = leg.remote_party.tag;
  from_to_spec reply(m.get_header(kReplyTo, str()));
  if (!reply.uri.empty()) c.reply_number = reply.to_string(s.name_coding());
  list<str> history;
  // Runs even if the history is not to be shown, because redirection, retarget_private and
  // diversion_inhibited depend on it. Only afterwards is the list cleared for the GUI.
  const str history_text = s.process_history_info(leg, redirection, history);
  if (!history.empty() && history.front().contains(kDiversionInhibited)) leg.diversion_inhibited = 1;
  if (!s.sip_setting_on(sid::show_history_info)) history.clear();
  if (!leg.diversions.empty()) {
    if (leg.diversions.front().contains(kDiversionInhibited)) leg.diversion_inhibited = 1;
    // The diversions replace the history in the list, they are not added to it.
    if (s.sip_setting_on(sid::show_diversion)) history = leg.diversions;
  }
  s.gui_ring(leg, history_text, c.shown.to_string(s.name_coding()), icon, c.reply_number, alert_by_url, redirection,
             history, subject, get_call_center_info(s.config().store(), leg));
  if (c.show_asserted)
    s.events().raise(&call_events::if_remote_party, leg.call_id, leg.asserted_identity.to_string(s.name_coding()),
                     c.asserted_number, c.asserted_display, 0, 0, leg.asserted_identity.uri.empty() ? 0 : 1, 65535);
  leg.set_remote_on_behalf_of(m.get_header(kOnBehalfOfHeader, str()));
}

// True when both have the same display name, URI, tag and parameters, byte
// for byte: then their header texts are the same too.
bool written_alike(const from_to_spec& a, const from_to_spec& b) {
  // Equal parameter counts let the second iterator advance in step with the loop without passing
  // its end. The same parameters in another order count as different.
  if (!a.display.equals(b.display, true) || !a.uri.equals(b.uri, true) || !a.tag.equals(b.tag, true) ||
      a.params.count() != b.params.count())
    return false;
  auto other = b.params.begin();
  for (const name_value& nv : a.params) {
    if (!nv.name.equals(other->name, true) || !nv.value.equals(other->value, true)) return false;
    ++other;
  }
  return true;
}

}  // namespace

// Takes an INVITE from the first bookkeeping to its answer or to the ringing. The special cases
// (Replaces, CSTA, music on hold) come before the ordinary offer, and an early return means that
// the request was answered or, with rtp_wait, that its 200 was put off.
void sip::process_invite(connection& leg) {
  sip_message& m = leg.message;
  leg.invite_completed = 1;
  leg.ack_cseq = 0;
  // The field comparison comes first and spares building both header texts when nothing changed.
  // The party is replaced only if the texts differ too.
  if (leg.remote_party.uri.empty() || (!written_alike(leg.remote_party, m.from) &&
                                       !(leg.remote_party.to_string(name_coding()) == m.from.to_string(name_coding()))))
    leg.remote_party = m.from;
  if (leg.local_party.uri.empty()) leg.local_party = m.to;
  if (leg.local_party.display.empty() && valid_identity(leg.identity) &&
      sip_array_setting_on(aid::user_send_local_name, leg.identity + 1)) {
    leg.local_party.display = sip_array_setting(aid::user_realname, leg.identity + 1);
    leg.local_party.normalize(name_coding());
  }
  // An empty SIP call id marks a new call. It has to be read before the next line fills it, or
  // each INVITE would look like a re-INVITE.
  const bool reinvite = !leg.sip_call_id.empty();
  if (!reinvite) leg.sip_call_id = m.call_id;
  leg.invite_vias = leg.request_vias;
  leg.ms_conversation_id = m.get_header(kMsConversationId, str());
  // Read before give_local_tag: afterwards the tag no longer tells a first INVITE from a repeated
  // one, and the glare check needs that difference.
  const bool had_tag = !leg.local_party.tag.empty();
  give_local_tag(leg.local_party, name_coding());

  bool csta = false;
  if (!invite_acceptable(*this, leg, reinvite, had_tag, csta)) return;
  const str subject = m.get_header(kSubject, kSubjectShort);
  // 65535 means no redirection is known; process_history_info may replace it or add its kind to
  // the 4096 of a focus.
  int redirection = 65535;
  str focus = m.get_header(kMsFocusUri, str());
  if (!focus.empty()) {
    redirection = 4096;
    leg.focus = focus;
    leg.cccp = 1;
  }
  leg.diversions = m.get_header_values(kDiversion, str(), ',');
  leg.request_uri = m.request_uri;
  // The result is not needed: a call without a session timer goes on as well.
  negotiate_session_timer(leg);

  const caller_shown c = present_caller(*this, leg);

  str replaces = m.get_header(kReplaces, str());
  if (!replaces.trim().empty()) {
    connection* replaced = find_replaced_call(replaces, leg);
    if (replaced == nullptr) {
      send_481(leg);
      return;
    }
    // On 0 the replaced call was still ringing here and is gone now, so this INVITE carries on
    // below and rings in its place.
    if (take_over_replaced_call(replaced->call_id, leg, c.asserted_number, c.asserted_display, reinvite) == 1) return;
  }

  if (csta) {
    // An INVITE without a body has no CSTA request to run. Noting its CSeq as handled makes the
    // next test skip csta_request, and the 200 goes out with the cleared response.
    if (m.body.empty()) {
      leg.csta_response.clear();
      leg.csta_cseq = leg.remote_cseq;
    }
    // A request is run once per CSeq: 6 after 5 runs it and stores the response, and a repeated 6
    // sends the stored one again. A CSeq of 0 cannot be told apart from a repeat and is run each
    // time.
    if (leg.remote_cseq == 0 || leg.remote_cseq != leg.csta_cseq) {
      leg.csta_response = csta_request(leg);
      leg.csta_cseq = leg.remote_cseq;
    }
    send_ok_invite(leg, true);
    return;
  }

  // Stands before take_offer so that the formats of a leg on hold music are not negotiated anew.
  if (!leg.held_call_id.empty() && has_body(leg) && !leg.skip_stats) {
    answer_moh_reinvite(leg);
    return;
  }
  if (!take_offer(*this, leg, reinvite)) return;
  if (leg.codecs.empty() && has_body(leg)) {
    send_415(leg);
    return;
  }

  if (reinvite) {
    answer_reinvite(*this, leg, c);
    return;
  }
  ring_new_call(*this, leg, c, redirection, subject);
}

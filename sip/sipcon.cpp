// Messages of a call leg: the responses to the peer's requests, the
// INVITE, and the requests that end a call or act inside it.

#include <cstdint>
#include <utility>

#include "core/log.h"
#include "core/random.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/codecs/codecs.h"
#include "sip/sip.h"
#include "sip/sip_contact.h"
#include "sip/sip_host.h"

namespace {

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

// Identities run from 0 to 11, while the per-line settings count from 1; that is why the lookups
// below pass identity + 1.
bool valid_identity(int identity) { return identity >= 0 && identity < 12; }

// Variant 0 is the regular description; the ICE offer in invite_body also asks for variant 1.
str sdp_text(const sdp& d) { return sdp::serialize(d, 0); }

// The body of an INVITE: the offer (two alternative ones for the first
// INVITE of an ICE call), the given body, or none.
void invite_body(const connection& leg, bool explicit_body, const str& body, str& content_type, str& content) {
  // Tested first, so the first INVITE of an ICE call carries the two offers even when the caller
  // gave an explicit body.
  if (leg.remote_ice && leg.initial_invite) {
    // Two alternative offers: the older variant for peers of the fallback
    // disposition, then the regular one.
    const str boundary = str("next_part_") + random_string(16, false);
    // The boundary announced here must be exactly the one used in the delimiters below, or the
    // peer cannot split the parts.
    content_type = str("multipart/alternative;boundary=\"") + boundary + "\"";
    content = str("--") + boundary + "\r\nContent-Type: application/sdp\r\nContent-Transfer-Encoding: 7bit\r\n" +
              "Content-Disposition: session; handling=optional; ms-proxy-2007fallback\r\n\r\n" +
              sdp::serialize(leg.local_sdp, 1) + "\r\n--" + boundary +
              "\r\nContent-Type: application/sdp\r\nContent-Transfer-Encoding: 7bit\r\n" +
              "Content-Disposition: session; handling=optional\r\n\r\n" + sdp_text(leg.local_sdp) + "\r\n--" +
              boundary + "--\r\n";
  } else if (!explicit_body) {
    // The type comes from the leg and need not be SDP; send_invite drops the content again for
    // application/csta+xml.
    content_type = leg.content_type;
    content = sdp_text(leg.local_sdp);
  } else if (!body.empty()) {
    // With an explicit but empty body neither output is touched, so the INVITE goes out without
    // type or body, that is, without an offer.
    content_type = str("application/sdp");
    content = body;
  }
}

// Fills in a missing display name only; the name held by the registration goes before the
// configured one. Call it before leg_response, which puts the leg's local party into the message.
void set_local_display_name(sip& s, connection& leg) {
  if (!leg.local_party.display.empty() || !valid_identity(leg.identity)) return;
  if (!s.sip_array_setting_on(aid::user_send_local_name, leg.identity + 1)) return;
  str name = s.registrations[leg.identity].user_realname;
  if (name.empty()) name = s.sip_array_setting(aid::user_realname, leg.identity + 1);
  if (name.empty()) return;
  leg.local_party.display = name;
  leg.local_party.normalize(s.name_coding());
}

// "SIP;cause=..;text=\"..\"" of the leg, empty when it has no reason.
str reason_value(const connection& leg, bool cancel) {
  // Either half may be missing: cause 200 alone gives SIP;cause=200, and a text is added in
  // quotes. A reason set on the leg goes before the default below.
  if (!leg.reason_cause.empty() || !leg.reason_text.empty()) {
    str v("SIP");
    if (!leg.reason_cause.empty()) v += str(";cause=") + leg.reason_cause;
    if (!leg.reason_text.empty()) v += str(";text=\"") + leg.reason_text + "\"";
    return v;
  }
  // This default is only for a CANCEL; a BYE asks with cancel false and then gets no Reason
  // header.
  if (cancel && leg.cancelled) return str("SIP;cause=487;text=\"Request terminated by user\"");
  return str();
}

// Leaves the header out altogether when there is no value, instead of sending an empty one.
void add_if(sip_message& m, const char* name, const str& value) {
  if (!value.empty()) m.add_header(str(name), str(), value);
}

}  // namespace

// --- responses ------------------------------------------------------------------

sip_message sip::leg_response(connection& leg, int code, const str& reason, int cseq, const str& method,
                              bool use_invite_vias, bool record_route, bool contact) {
  // The response repeats the From and To of the peer's request, so the remote party comes first
  // here, the reverse of leg_request.
  sip_message r(0, leg.remote_party, leg.local_party, leg.sip_call_id, str(cseq, 0), method);
  r.status = code;
  r.reason = reason;
  // A response must return the Via list of its own request. The INVITE may stay open while other
  // requests arrive on the leg, so its list is kept apart from theirs.
  r.via = use_invite_vias ? leg.invite_vias : leg.request_vias;
  if (record_route) r.record_route = leg.record_routes;
  if (contact) r.contact.push_back(make_contact(leg.identity, true, false));
  r.identity = leg.identity;
  r.gui_call_id = leg.call_id;
  return r;
}

// The display name is set before the response is built, since the message takes its local party
// from the leg at that moment.
void sip::send_100(connection& leg) {
  set_local_display_name(*this, leg);
  static const str kTrying("Trying");
  send_packet(leg_response(leg, 100, kTrying, leg.invite_cseq, sip_names::INVITE, true, true, true));
}

// Rings with SDP when the leg can prepare media now, and without it for ICE legs whose peer lacks
// 100rel, for skip_stats legs or when an offer is pending. While rtp_wait is set, the first two
// cases send nothing and only note that ringing is due.
void sip::send_180(connection& leg) {
  bool with_sdp = false;
  if (leg.remote_ice && !leg.peer_100rel) {
    if (leg.rtp_wait) {
      leg.ringing_deferred = 1;
      return;
    }
    events().raise(&call_events::if_ring_ice_ok, leg.call_id);
  } else if (!leg.skip_stats && !leg.offer_pending) {
    if (leg.rtp_wait) {
      leg.ringing_deferred = 1;
      return;
    }
    prepare_local_media(leg);
    with_sdp = true;
  }
  set_local_display_name(*this, leg);
  static const str kRinging("Ringing");
  sip_message r = leg_response(leg, 180, kRinging, leg.invite_cseq, sip_names::INVITE, true, true, true);
  // A reliable 180 takes the next RSeq: with leg.rseq at 7 it carries 8. The number is also kept
  // in r.rseq because message_repetition compares that field with the RAck of the PRACK to stop
  // the retransmissions.
  if (sip_setting_on(sid::require_prack) && leg.peer_100rel) {
    r.set_header(str("Require"), str(), str("100rel"));
    r.rseq = str(++leg.rseq, 0);
    r.add_header(str("RSeq"), str(), r.rseq);
    leg.set_prack_state(1);
  }
  add_call_info_icon(config(), r, leg.identity, queries());
  add_allow_headers(r);
  if (with_sdp) {
    // Having sent SDP here is remembered in provisional_sent, which lets send_ok_invite leave it
    // out of the 200.
    r.content_type = str("application/sdp");
    r.body = sdp_text(leg.local_sdp);
    leg.provisional_sent = 1;
  }
  // The step is taken before the send, because r is moved from and must not be read afterwards.
  const dialog_step step = dialog_step_of(r);
  send_packet(std::move(r));
  monitor_dialog(leg, step);
}

// Unlike the 180, this response always carries SDP, so it is put off entirely while rtp_wait is
// set.
void sip::send_183(connection& leg) {
  if (leg.rtp_wait) {
    leg.progress_deferred = 1;
    return;
  }
  leg.AdjustCodecsToAvailableBandwidth();
  set_sdp_rtcp_address(leg);
  // Tells send_ok_invite that the description has already gone to the peer.
  leg.provisional_sent = 1;
  sip_message r =
      leg_response(leg, 183, str("Session Progress"), leg.invite_cseq, sip_names::INVITE, true, true, true);
  if (sip_setting_on(sid::require_prack) && leg.peer_100rel) {
    // The counter is shared with send_180, so a 183 after a reliable 180 with RSeq 8 carries 9.
    r.set_header(str("Require"), str(), str("100rel"));
    r.rseq = str(++leg.rseq, 0);
    r.add_header(str("RSeq"), str(), r.rseq);
  }
  r.set_header(str("User-Agent"), str(), get_user_agent());
  add_call_info_icon(config(), r, leg.identity, queries());
  add_allow_headers(r);
  add_supported_header(config(), r);
  r.content_type = str("application/sdp");
  r.body = sdp_text(leg.local_sdp);
  const dialog_step step = dialog_step_of(r);
  send_packet(std::move(r));
  monitor_dialog(leg, step);
}

// Answers a first INVITE or a re-INVITE. The flags left by earlier responses decide whether the
// 200 carries SDP and whether the media description is built, completed or reused.
void sip::send_ok_invite(connection& leg, bool keep_media) {
  // While a reliable provisional response waits for its PRACK the 200 is held back; ok_pending
  // records that it is still owed.
  if (leg.prack.state != 0) {
    leg.prack.ok_pending = 1;
    SIP_LOG(4, "wait for prack, after that send connect\n");
    return;
  }
  bool with_sdp = true;
  if (leg.provisional_sent) {
    // The flag counts for one 200 only. Once it is cleared, the answer to a later re-INVITE
    // carries SDP again.
    leg.provisional_sent = 0;
    with_sdp = sip_setting_on(sid::sdp_forced_in_200_response);
  } else if (keep_media && !leg.local_sdp.absent) {
    // The description in use is sent again as it stands, without a new version, because the media
    // has not changed.
    leg.offer_pending = 0;
  } else {
    // A changed description needs a higher version, since a peer may ignore one whose version it
    // has already seen.
    bump_sdp_version(leg);
    if (!leg.skip_stats) {
      if (!leg.offer_pending) {
        prepare_local_media(leg);
      } else {
        leg.offer_pending = 0;
        // The checks start only with the first 200. sent_ok must therefore keep its old value
        // until this block is done.
        if (!leg.sent_ok) leg.start_answer_checks();
        set_sdp_rtcp_address(leg);
      }
    }
  }
  leg.sent_ok = 1;
  sip_message r = leg_response(leg, 200, str("Ok"), leg.invite_cseq, sip_names::INVITE, true, true, true);
  if (!leg.session_expires_text.empty()) {
    if (leg.timer_required) r.set_header(str("Require"), str(), str("timer"));
    r.set_header(str("Session-Expires"), str("x"), leg.session_expires_text);
    int d = leg.session_expires;
    // The side that refreshes must act well before the session expires: with 1800 seconds the
    // timer runs for 900 when this phone refreshes, and for the full 1800 when the peer does.
    if (leg.refresher_local) d /= 2;
    SIP_LOG(6, "SIP: session refresh %d/%s within %d secs\n", leg.id, leg.sip_call_id.c_str(), d);
    // A negative time counts as 0, and the limit is applied to the seconds before they become
    // milliseconds, so 900 turns into 900000.
    timeout::start(leg.timer, __FILE__, __LINE__, __func__,
                   static_cast<int>(timeout_limit_secs(static_cast<unsigned>(d < 0 ? 0 : d)) * 1000),
                   clear_connection, 0, this, id_arg(leg.id));
  }
  r.set_header(str("User-Agent"), str(), get_user_agent());
  // The content type also decides the body below: if it stays empty, the 200 goes out without one.
  if (with_sdp && !(leg.content_type == "application/ms-conf-invite+xml")) r.content_type = leg.content_type;
  add_call_info_icon(config(), r, leg.identity, queries());
  add_allow_headers(r);
  add_supported_header(config(), r);
  leg.add_ice_diagnostics(r);
  if (!leg.on_behalf_of.empty()) r.set_header(kOnBehalfOfHeader, str(), leg.on_behalf_of);
  if (r.content_type == "application/csta+xml") r.body = leg.csta_response;
  else if (!r.content_type.empty()) r.body = sdp_text(leg.local_sdp);
  const dialog_step step = dialog_step_of(r);
  send_packet(std::move(r));
  monitor_dialog(leg, step);
}

// In-dialog requests such as NOTIFY have their own CSeq and Via list, so remote_cseq and the
// request's vias are used, not those of the INVITE.
void sip::send_ok_notify(connection& leg) {
  send_packet(leg_response(leg, 200, str("Ok"), leg.remote_cseq, sip_names::NOTIFY, false, true, true));
}

void sip::send_ok_message(connection& leg) {
  send_packet(leg_response(leg, 200, str("Ok"), leg.remote_cseq, sip_names::MESSAGE, false, true, true));
}

void sip::send_ok_update(connection& leg) {
  sip_message r = leg_response(leg, 200, str("Ok"), leg.remote_cseq, sip_names::UPDATE, false, true, true);
  r.set_header(str("User-Agent"), str(), get_user_agent());
  // An UPDATE with a body is an offer and needs an SDP answer with a new version; one without a
  // body only refreshes the session and gets a plain 200.
  if (!leg.message.body.empty()) {
    bump_sdp_version(leg);
    leg.offer_pending = 0;
    set_sdp_rtcp_address(leg);
    r.content_type = str("application/sdp");
    r.body = sdp_text(leg.local_sdp);
  }
  add_supported_header(config(), r);
  // Session timer headers are repeated only once the leg is past its first INVITE and an interval
  // is known.
  if (!leg.initial_invite && !leg.session_expires_text.empty()) {
    if (leg.timer_required) r.set_header(str("Require"), str(), str("timer"));
    r.set_header(str("Session-Expires"), str("x"), leg.session_expires_text);
  }
  send_packet(r);
}

// A CANCEL carries the CSeq number of the INVITE it cancels but has a Via of its own, hence
// invite_cseq together with the request's vias.
void sip::send_ok_cancel(connection& leg) {
  static const str kOk("OK");
  send_packet(leg_response(leg, 200, kOk, leg.invite_cseq, sip_names::CANCEL, false, false, false));
}

// Takes the status as one text: "486 Busy Here" gives code 486 and reason "Busy Here", while "486"
// alone gives an empty reason.
void sip::send_response(connection& leg, const str& status_line, int cseq, const str& method, const str& body) {
  const int code = status_line.field(0, ' ').to_int(0);
  int blank = status_line.find_first_of(" \t");
  str reason = blank < 0 ? str() : status_line.substr(blank + 1);
  sip_message r = leg_response(leg, code, reason, cseq, method, method == sip_names::INVITE, false, true);
  if (code == 415) r.set_header(str("Accept"), str(), str("application/sdp"));
  // The warning tells the peer why the media was refused; end codes 370 and 371 have their own
  // texts, and any other code reports unsupported media.
  if (code == 488) {
    const char* w = leg.end_code == 370   ? "370 {x-qelt-adr} \"Insufficient bandwidth\""
                    : leg.end_code == 371 ? "371 {x-qelt-adr} \"Redirect requested\""
                                          : "304 {x-qelt-adr} \"No supported media type found\"";
    r.set_header(str("Warning"), str(), str(w));
  }
  if (code == 420) {
    // Reads the Require header of leg.message, so that must still be the request being refused.
    list<str> bad = unsupported_option_tags(leg.message.get_header_values(str("Require"), str(), ','));
    if (!bad.empty()) r.set_header(str("Unsupported"), str(), str::join(bad, str(", ")));
  }
  r.body = body;
  // A CSTA leg keeps its type even with an empty body; otherwise a type is set only when there is
  // a body to describe.
  if (leg.content_type == "application/csta+xml") r.content_type = leg.content_type;
  else if (!body.empty()) r.content_type = str("application/sdp");
  const dialog_step step = dialog_step_of(r);
  send_packet(std::move(r));
  monitor_dialog(leg, step);
}

void sip::send_status_response(connection& leg, const str& status_line, const str& body) {
  const bool invite = leg.message.cseq_method == sip_names::INVITE;
  // The INVITE keeps its own counter, as remote_cseq belongs to the other requests of the dialog.
  send_response(leg, status_line, invite ? leg.invite_cseq : leg.remote_cseq, leg.message.cseq_method, body);
}

// For refusing an INVITE: once the response has been handed over, the leg gives up its RTP
// destination and codecs, so the leg must not be expected to carry media afterwards.
void sip::send_final_response(connection& leg, const str& status_line) {
  send_response(leg, status_line, leg.invite_cseq, sip_names::INVITE, str());
  leg.rtp.set_destination(str());
  leg.codecs.clear();
}

// --- the INVITE -----------------------------------------------------------------

// The emergency call's location goes along as a second MIME part that the
// Geolocation header points at.
void sip::add_emergency_location(connection& leg, sip_message& m, str& content_type, str& content) {
  if (!host().has_emergency_location()) return;
  const str uri = leg.local_party.uri;
  // The content id is the URI without its scheme: sip:user@host becomes user@host. A URI without a
  // colon is used whole.
  const int colon = uri.find(str(":"), true);
  const str cid = colon >= 0 ? uri.substr(colon + 1) : uri;
  const str part = location_body_part(leg.identity, uri, cid, true);
  // Returns before anything is changed, so the Geolocation header cannot point at a part that is
  // not there.
  if (part.empty()) return;
  m.add_header(str("Supported"), str(), str("geolocation"));
  m.set_header(str("Geolocation"), str(), str("<cid:") + cid + ">;inserted-by=\"" + uri + "\"");
  const str boundary = random_string(16, false);
  // Wraps the existing body as the first part under its old content type, so this must run before
  // content_type is replaced below.
  content = str("--") + boundary + "\r\nContent-Type: " + content_type + "\r\n\r\n" + content + "\r\n--" + boundary +
            "\r\n" + part + "\r\n--" + boundary + "--\r\n";
  content_type = str("multipart/mixed;boundary=\"") + boundary + "\"";
}

// With explicit_body the given body is used, even an empty one, and the codec and media
// preparation is skipped. With repeat the leg's existing SDP is kept if it has one.
void sip::send_invite(connection& leg, bool explicit_body, bool repeat, const str& body) {
  // Comes first because the identity is used below to pick settings.
  if (!valid_identity(leg.identity)) {
    SIP_LOG(0, "sip::send_invite: No line selected\n");
    return;
  }
  const bool short_form = sip_setting_on(sid::short_form);
  const str server_type = sip_array_setting(aid::user_server_type, leg.identity + 1);
  // Only a leg without a Call-ID gets a new one; a re-INVITE has to stay in its dialog.
  if (leg.sip_call_id.empty()) leg.sip_call_id = make_unique_id();
  if (!explicit_body) {
    if (leg.packet_size.empty()) leg.packet_size = sip_array_setting(aid::codec_size, leg.identity + 1);
    if (config().store() != nullptr) leg.codecs = getInternalSdpFmts(leg.identity, *config().store());
    if (!(server_type == "ocs")) leg.srtp = sip_array_setting_on(aid::user_srtp, leg.identity + 1);
    if (!leg.skip_stats && (!repeat || leg.local_sdp.absent)) prepare_local_media(leg);
  }
  const str request_uri = leg.remote_target.uri;
  if (leg.local_party.uri.empty()) leg.local_party = get_identity_uri(leg.identity, true);

  str content_type, content;
  invite_body(leg, explicit_body, body, content_type, content);

  leg.privacy = sip_setting_on(sid::privacy_out);
  if ((leg.privacy || server_type == "ocs") && leg.preferred_identity.uri.empty())
    leg.preferred_identity = get_identity_uri(leg.identity, true);
  if (leg.privacy && leg.outgoing) {
    // The assignment below replaces the whole party, tag included. A re-INVITE must keep its tag,
    // or the peer could not match it to the dialog.
    str tag = leg.local_party.tag;
    leg.local_party = str("\"Anonymous\" <sip:anonymous@anonymous.invalid>");
    if (!leg.initial_invite && !tag.empty()) {
      leg.local_party.tag = tag;
      leg.local_party.normalize(name_coding());
    }
  }
  // Comes after the switch to the anonymous party, which would otherwise wipe out the new tag.
  if (leg.initial_invite) give_local_tag(leg.local_party, name_coding());
  if (leg.remote_party.uri.empty()) leg.remote_party = leg.remote_target;

  // Each new INVITE needs a higher CSeq than the request before it: 1 becomes 2. The CANCEL and
  // ACK for it reuse that number.
  ++leg.local_cseq;
  sip_message m(1, leg.local_party, leg.remote_party, leg.sip_call_id, str(leg.local_cseq, 0), sip_names::INVITE);
  m.identity = leg.identity;
  if (leg.emergency) m.set_header(str("Priority"), str(), str("emergency"));
  if (server_type == "ocs") {
    str scheme, user, host, port, params, headers;
    parse_sip_url(leg.remote_target.uri, scheme, user, host, port, params, headers);
    if (get_header_param(params, str("opaque"), ';') == "app:voicemail")
      m.set_header(str("Ms-Exchange-Command"), str(), str("skip-pin"));
    // Made once and kept on the leg, so later INVITEs of the same call carry the same conversation
    // id.
    if (leg.ms_conversation_id.empty()) leg.ms_conversation_id = random_uuid(false);
    m.set_header(str("Ms-Conversation-ID"), str(), leg.ms_conversation_id);
    str subnet;
    if (get_local_network_address(config(), subnet)) m.add_header(str("ms-subnet"), str(), subnet);
  }
  if (!short_form) m.set_header(str("X-Serialnumber"), str(), sip_setting(sid::mac));
  // Only the first INVITE is timed; a repeated one keeps the original start.
  if (leg.initial_invite && leg.invite_time.zero()) leg.invite_time = time_value::now();
  leg.sva = str("NR");
  m.request_uri = request_uri;
  // A fresh branch starts a new transaction. send_cancel and send_error_ack later copy it from the
  // stored request, so it must be set before last_request is saved.
  m.branch = make_branch();
  // These lines serve a single INVITE; clearing them keeps them out of the next re-INVITE.
  if (!leg.extra_headers.empty()) {
    m.add_header_lines(leg.extra_headers);
    leg.extra_headers.clear();
  }
  leg.add_preferred_identity(m);
  leg.add_ice_diagnostics(m);
  if (!leg.moh_call_id.empty()) m.set_header(str("X-MOH-CallID"), str(), leg.moh_call_id);
  if (!short_form) m.set_header(str("P-Key-Flags"), str(), str("resolution=\"31x13\", keys=\"4\""));
  if (m.route.empty() && leg.route_set_valid) set_route_header(leg, m);
  // Ensures exactly one Contact, whatever the message held before.
  m.contact.clear();
  m.contact.push_back(make_contact(leg.identity, true, false));
  if (!leg.referred_by.empty() && leg.watched_entity.empty())
    m.set_header(str("Referred-By"), str("b"), leg.referred_by);
  list<str> diversions = leg.message.get_header_values(str("Diversion"), str(), ',');
  if (!diversions.empty()) m.add_header_values(str("Diversion"), diversions);
  m.set_header(str("User-Agent"), str(), get_user_agent());
  m.set_header(str("Accept"), str(), leg.content_type);
  add_call_info_icon(config(), m, leg.identity, queries());
  add_alert_info(config(), m, leg);
  add_allow_headers(m);
  add_supported_header(config(), m);
  if (server_type == "ccm") {
    if (leg.hold_state == 2) m.set_header(str("Call-Info"), str(), str("<urn:x-cisco-remotecc:hold>"));
    else if (leg.resume_pending) m.set_header(str("Call-Info"), str(), str("<urn:x-cisco-remotecc:resume>"));
  }
  // An appearance index of 0 means that none is assigned; the header is sent only for shared
  // lines.
  if (leg.appearance_index > 0 && queries().is_shared_line(leg.identity)) {
    str value = str("<sip:") + host_of_host_port(sip_array_setting(aid::user_host, leg.identity + 1)) +
                ">;appearance-index=" + str(leg.appearance_index, 0);
    if (leg.held_private) value += ";appearance-state=held-private";
    m.set_header(str("Call-Info"), str(), value);
  }
  if (!leg.sip_call_id.matches_at(kMohPrefix, 0, true) && sip_setting_on(sid::timer_support)) {
    if (leg.session_expires_text.empty()) leg.session_expires_text = str(get_session_timer(), 0);
    if (leg.timer_required && !(server_type == "broadsoft")) m.set_header(str("Require"), str(), str("timer"));
    // Keeps only the interval, since the stored text may carry a refresher: "1800;refresher=uas"
    // is cut to 1800 and the role is written anew. The sender of this request is the uac, so a
    // local refresher means uac.
    str interval = leg.session_expires_text.field(0, ';');
    m.set_header(str("Session-Expires"), str("x"),
                 interval + (leg.refresher_local ? ";refresher=uac" : ";refresher=uas"));
    if (leg.min_se > 0) m.set_header(str("Min-SE"), str(), str(leg.min_se, 0));
  }
  // Must follow invite_body, whose output it wraps, and precede the copy into the message. Only
  // the first INVITE of an emergency call carries the location.
  if (leg.emergency && leg.initial_invite) add_emergency_location(leg, m, content_type, content);
  if (!content_type.empty()) {
    m.content_type = content_type;
    // A CSTA INVITE announces its type but sends no body.
    if (!(content_type == "application/csta+xml")) m.body = content;
  }
  if (!leg.on_behalf_of.empty()) m.set_header(kOnBehalfOfHeader, str(), leg.on_behalf_of);

  // Stored as the model for a later CANCEL. The copy is taken before gui_call_id is set, which is
  // why send_cancel fills in that field from the leg.
  leg.last_request = m;
  // Until this flag is set again, send_cancel only notes that a CANCEL is wanted.
  leg.invite_completed = 0;
  leg.ack_cseq = leg.local_cseq;
  m.gui_call_id = leg.call_id;
  send_packet(m);
  monitor_dialog(leg, m);
}

// --- ending calls and other requests --------------------------------------------

namespace {

// Builds a request inside the leg's dialog. The caller raises local_cseq beforehand where the
// method needs a new number; with common false it also adds Contact, identity and User-Agent
// itself as needed.
sip_message leg_request(sip& s, connection& leg, const str& method, int cseq, bool common) {
  sip_message m(1, leg.local_party, leg.remote_party, leg.sip_call_id, str(cseq, 0), method);
  m.request_uri = leg.remote_target.uri;
  m.identity = leg.identity;
  if (leg.route_set_valid) s.set_route_header(leg, m);
  if (common) {
    leg.add_preferred_identity(m);
    m.contact.push_back(s.make_contact(leg.identity, true, false));
    m.set_header(str("User-Agent"), str(), get_user_agent());
  }
  return m;
}

}  // namespace

void sip::send_bye(connection& leg, const str& also, int flag, bool past_dirty_host) {
  ++leg.local_cseq;
  sip_message m = leg_request(*this, leg, sip_names::BYE, leg.local_cseq, true);
  // The flag lasts only until a transport error, when on_transport_error clears it before the
  // packet is sent again.
  if (past_dirty_host) m.ignore_dirty_host = 1;
  add_if(m, "Also", also);
  add_if(m, "Reason", reason_value(leg, false));
  add_if(m, "RTP-RxStat", leg.rtp_rx_stat);
  add_if(m, "RTP-TxStat", leg.rtp_tx_stat);
  leg.bye_time = time_value::now();
  send_packet(m, flag != 0);
  monitor_dialog(leg, m);
}

// Ends an outgoing call by whichever means fits its progress: dropping an INVITE not yet sent, a
// BYE after a final response, a CANCEL noted for later, or a CANCEL now.
void sip::send_cancel(connection& leg) {
  for (const str& t : transfers)
    if (t == leg.call_id) {
      // A call with a transfer under way has a second leg, found by the prefixed call id; it is
      // cancelled first, and then this leg goes on below.
      if (connection* target = connections.find_by_call_id(kTransferPrefix + leg.call_id)) send_cancel(*target);
      break;
    }
  // An incoming leg has no INVITE of this phone to cancel.
  if (!leg.outgoing) return;
  // A negative post_dial_delay counts the call as a failed setup of its line; the identity check
  // guards the array index.
  if (valid_identity(leg.identity) && leg.post_dial_delay < 0) ++failed_setups[leg.identity];
  // The INVITE was still held back, so clearing the flag is enough and nothing goes to the
  // network.
  if (leg.invite_deferred) {
    leg.invite_deferred = 0;
    return;
  }
  // A CANCEL has no effect once the INVITE has its final response, so the call is ended with a
  // BYE.
  if (leg.received_definitive_response) {
    send_bye(leg);
    return;
  }
  // SIP allows a CANCEL only after a provisional response has arrived, so the wish is kept in
  // cancel_pending.
  if (!leg.invite_completed) {
    SIP_LOG(6, "No response received yet, sending CANCEL later\n");
    leg.cancel_pending = 1;
    return;
  }
  const sip_message& invite = leg.last_request;
  // The peer finds the INVITE by matching these values, so parties, CSeq number, URI, route and
  // branch are copied, not made anew: INVITE 3 is cancelled by CANCEL 3.
  sip_message m(1, invite.from, invite.to, leg.sip_call_id, invite.cseq_number, sip_names::CANCEL);
  m.request_uri = invite.request_uri;
  m.route = invite.route;
  m.route_set_applied = invite.route_set_applied;
  m.use_request_uri = invite.use_request_uri;
  add_if(m, "Reason", reason_value(leg, true));
  add_if(m, "RTP-RxStat", leg.rtp_rx_stat);
  add_if(m, "RTP-TxStat", leg.rtp_tx_stat);
  m.identity = invite.identity;
  m.branch = invite.branch;
  m.gui_call_id = leg.call_id;
  for (pending_packet* q : pending_packets.with_call_id(leg.sip_call_id)) {
    pending_packet& p = *q;
    if (p.is_request() && p.call_id() == leg.sip_call_id && p.cseq_number() == invite.cseq_number &&
        p.cseq_method() == sip_names::INVITE) {
      // Sends the CANCEL to the transport, host and port that the INVITE really went to, as a new
      // route lookup could choose another server. The INVITE itself need not be repeated any more.
      if (p.dest_port > 0) m.route_plan = p.dest_transport + " " + p.dest_host + " " + str(p.dest_port, 0);
      p.retransmit_timer.stop();
      break;
    }
  }
  send_packet(m);
  monitor_dialog(leg, m);
}

void sip::send_ack(connection& leg, const str& content_type, const str& body) {
  // In this state the number to acknowledge is the one kept in service_cseq, so it replaces that
  // of the current message.
  if (leg.service_state == 5) leg.message.cseq_number = str(leg.service_cseq, 0);
  sip_message m = leg_request(*this, leg, sip_names::ACK, 0, false);
  // The 0 is only a filler; an ACK carries the CSeq number of the INVITE it acknowledges, set on
  // the next line.
  m.cseq_number = leg.message.cseq_number;
  leg.add_preferred_identity(m);
  m.contact.push_back(make_contact(leg.identity, true, false));
  // A body goes along only when its type is known too.
  if (!content_type.empty() && !body.empty()) {
    m.content_type = content_type;
    m.body = body;
  }
  m.gui_call_id = leg.call_id;
  send_packet(m);
}

// Acknowledges a refused INVITE. Such an ACK belongs to the INVITE's own transaction, so it reuses
// branch, route and URI, while To comes from the response because that holds the peer's tag.
void sip::send_error_ack(const sip_message& response, const sip_message& invite) {
  sip_message m(1, invite.from, response.to, invite.call_id, response.cseq_number, sip_names::ACK);
  m.request_uri = invite.request_uri;
  m.route = invite.route;
  m.route_set_applied = invite.route_set_applied;
  m.use_request_uri = invite.use_request_uri;
  m.contact = invite.contact;
  str privacy = invite.get_header(str("Privacy"), str());
  if (!privacy.empty()) m.set_header(str("Privacy"), str(), privacy);
  str ppi = invite.get_header(str("P-Preferred-Identity"), str());
  if (!ppi.empty()) m.set_header(str("P-Preferred-Identity"), str(), ppi);
  m.route_plan = invite.route_plan;
  m.branch = invite.branch;
  m.identity = invite.identity;
  m.gui_call_id = invite.gui_call_id;
  send_packet(m);
}

// Compares the branch in the topmost Via with the request's stored form, which includes the
// prefix: "SIP/2.0/UDP host;branch=z9hG4bK1;rport" yields ";branch=z9hG4bK1".
bool sip::same_branch(const sip_message& request, const sip_message& response) {
  if (response.via.empty()) return false;
  const str& v = response.via.front();
  int at = v.find(str("branch="), true);
  if (at <= 0) return false;
  str after = v.substr(at + 7);
  // A second branch in the same Via value makes the match ambiguous, so it counts as different.
  if (after.find(str("branch="), true) >= 0) return false;
  int semi = after.find(';', 0);
  str branch = str(";branch=") + (semi < 0 ? after : after.substr(0, semi));
  return branch == request.branch;
}

bool sip::transaction_alive(const time_value& sent) const {
  // Without a send time no age can be worked out, and the transaction counts as alive.
  if (sent.zero()) return true;
  time_value now = time_value::now();
  // The microsecond difference may be negative and still adds up: 2 s and -300000 us give 1700000
  // us, which rounds to 1700 ms.
  const long us = (now.sec - sent.sec) * 1000000L + (now.usec - sent.usec);
  const long ms = (us + 500) / 1000;
  return ms < static_cast<long>(get_sip_retry_t1(config())) * get_sip_request_timeout(config());
}

void sip::send_prack(connection& leg) {
  // The PRACK is addressed to the peer's contact, so without one nothing is sent and local_cseq
  // stays unchanged.
  if (leg.remote_target.uri.empty()) {
    SIP_LOG(3, "PRACK: No contact available\n");
    return;
  }
  ++leg.local_cseq;
  // The parties come from the provisional response in leg.message, including the tag that names
  // its early dialog.
  sip_message m(1, leg.message.from, leg.message.to, leg.sip_call_id, str(leg.local_cseq, 0), sip_names::PRACK);
  m.request_uri = leg.remote_target.uri;
  m.identity = leg.identity;
  // Names the response being acknowledged: RSeq 8 for INVITE number 2 gives "8 2 INVITE".
  // leg.message must therefore still be that response.
  m.set_header(str("RAck"), str(), leg.message.rseq.trim() + " " + leg.message.cseq_number + " " +
                                       leg.message.cseq_method);
  if (leg.route_set_valid) set_route_header(leg, m);
  leg.add_preferred_identity(m);
  add_allow_headers(m);
  m.contact.push_back(make_contact(leg.identity, true, false));
  m.gui_call_id = leg.call_id;
  send_packet(m);
}

// The kind selects the form: CMC and Record send the value as a header, and any other kind is
// taken as the content type with the value as body.
void sip::send_info(connection& leg, const str& kind, const str& value) {
  ++leg.local_cseq;
  sip_message m = leg_request(*this, leg, sip_names::INFO, leg.local_cseq, true);
  if (kind == "CMC") {
    m.add_header(str("X-ClientCode"), str(), value);
  } else if (kind == "Record") {
    m.add_header(kind, str(), value);
  } else {
    m.content_type = kind;
    m.body = value;
  }
  m.gui_call_id = leg.call_id;
  send_packet(m);
}

void sip::send_update(connection& leg) {
  ++leg.local_cseq;
  // The RTCP address and the version must be brought up to date before the description is written
  // into the body below.
  set_sdp_rtcp_address(leg);
  bump_sdp_version(leg);
  sip_message m = leg_request(*this, leg, sip_names::UPDATE, leg.local_cseq, false);
  m.contact.push_back(make_contact(leg.identity, true, false));
  m.set_header(str("User-Agent"), str(), get_user_agent());
  m.content_type = str("application/sdp");
  m.body = sdp_text(leg.local_sdp);
  m.gui_call_id = leg.call_id;
  send_packet(m);
}

void sip::send_ok_bye(connection& leg) {
  sip_message r = leg_response(leg, 200, str("OK"), leg.remote_cseq, sip_names::BYE, false, true, true);
  r.set_header(str("User-Agent"), str(), get_user_agent());
  add_if(r, "RTP-RxStat", leg.rtp_rx_stat);
  add_if(r, "RTP-TxStat", leg.rtp_tx_stat);
  // The 200 for the BYE goes out before the 487 that may follow for the INVITE.
  send_packet(r);
  // A BYE in the early dialog of a call not yet answered ends its INVITE
  // too: the caller's transaction still needs its final response.
  if (!leg.outgoing && !leg.sent_ok && !leg.dialogless) send_487(leg);
}

void sip::send_302(connection& leg, const str& target) {
  // The phone's own Contact is left out, because in a 302 the Contact names the target the caller
  // should try instead.
  sip_message r = leg_response(leg, 302, str("Moved Temporarily"), leg.invite_cseq, sip_names::INVITE, true, true,
                               false);
  r.contact.push_back(from_to_spec(target));
  for (const str& d : leg.diversions) r.add_header(str("Diversion"), str(), d);
  const dialog_step step = dialog_step_of(r);
  send_packet(std::move(r));
  monitor_dialog(leg, step);
  // The call goes elsewhere, so the leg drops its media just as send_final_response does.
  leg.rtp.set_destination(str());
  leg.codecs.clear();
}

// A 202 says only that the REFER was accepted, not that the transfer succeeded; it uses the
// REFER's own CSeq and vias.
void sip::send_202(connection& leg) {
  send_packet(leg_response(leg, 202, str("Accepted"), leg.remote_cseq, sip_names::REFER, false, true, true));
}

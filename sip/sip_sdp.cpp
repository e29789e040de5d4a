// The SDP of a leg's received message: the part taken from a multipart
// body, the media description chosen, codecs, SRTP, the hold state and the
// answer to an offer.

#include "sip/sip_sdp.h"

#include "core/encode.h"
#include "core/ip.h"
#include "core/message.h"
#include "core/random.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/codecs/codecs.h"
#include "sip/sip.h"

namespace {

constexpr const char* kSuite80 = "AES_CM_128_HMAC_SHA1_80";
constexpr const char* kSuite32 = "AES_CM_128_HMAC_SHA1_32";

str media_type(const str& content_type) { return content_type.field(0, ';').trim(); }

str attribute_name(const str& a) {
  const int colon = a.find(':');
  return colon < 0 ? a : a.left(colon);
}
str attribute_value(const str& a) {
  const int colon = a.find(':');
  return colon < 0 ? str() : a.substr(colon + 1);
}

bool is_savp(const str& profile) { return profile == "RTP/SAVP" || profile == "TCP/RTP/SAVP"; }

sdp_media with_port_zero(const sdp_media& m) {
  sdp_media copy = m;
  copy.port = "0";
  return copy;
}

}  // namespace

str random_nonzero_bytes(int n) {
  str out;
  while (out.length() < n) {
    const str chunk = random_bytes(n);
    for (int i = 0; i < chunk.length() && out.length() < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(chunk[i]);
      if (c != 0x00 && c != 0xFF) out.append(static_cast<char>(c));
    }
  }
  return out;
}

str codec_display_name(const str& item) {
  str number, name;
  if (!item.split_at(StrConst::kColon, number, name)) number = item;
  const int pt = number.trim().to_int(-1);
  for (const sdp_codec& c : sdp_codec_table())
    if (c.pt == pt && c.encoding.equals(name.trim())) return c.display;
  return str();
}

const char* media_setup_name(int role) {
  switch (role) {
    case 1: return "active";
    case 2: return "passive";
    case 3: return "actpass";
    case 4: return "holdconn";
    default: return "";
  }
}

const char* media_connection_name(int mode) {
  switch (mode) {
    case 1: return "new";
    case 2: return "existing";
    default: return "";
  }
}

bool sip::has_sdp_body(const connection& leg) {
  const str type = media_type(leg.message.content_type);
  return type == "application/sdp" || type == "application/gw-sdp";
}

bool sip::process_mime(connection& leg) {
  sip_message& m = leg.message;
  const str content_type = m.content_type;
  const str type = media_type(content_type);
  const int at = content_type.find(str("boundary="), true, 1);
  if (at < 0) return false;
  const str boundary = content_type.substr(at + 1).field(0, ';');
  if (!type.empty() && !(type == "multipart/mixed") && !(type == "multipart/alternative") &&
      !(type == "multipart/related"))
    return false;
  list<str> wanted;
  wanted.push_back(str("application/sdp"));
  if (type == "multipart/mixed") wanted.push_back(str("multipart/alternative"));
  str body = m.body;
  str part, part_type, headers;
  str search_boundary = boundary;
  while (mime_extract_part(part, body, search_boundary, part_type, wanted, headers)) {
    if (media_type(part_type) == "multipart/alternative") {
      // Search inside the alternatives.
      const int inner = part_type.find(str("boundary="), true, 1);
      if (inner < 0) return false;
      search_boundary = part_type.substr(inner + 1).field(0, ';');
      body = part;
      list<str> only_sdp;
      only_sdp.push_back(str("application/sdp"));
      wanted = only_sdp;
      continue;
    }
    SIP_LOG(5, "process_mime: ctype=%s\n", part_type.c_str());
    const bool has_ufrag = part.find(str("a=ice-ufrag:"), true) >= 0;
    str rest = body, next_part, next_type, next_headers;
    const bool last = !mime_extract_part(next_part, rest, search_boundary, next_type, wanted, next_headers);
    if (has_ufrag == (leg.remote_ice != 0) || last) {
      m.content_type = part_type;
      m.body = part;
      return true;
    }
  }
  return false;
}

str sip::select_crypto_attribute(const sdp_media& m, connection& leg) {
  for (const str& a : m.attributes) {
    const str name = attribute_name(a);
    const bool scale = name == "cryptoscale";
    if (!scale && !(name == "crypto")) continue;
    const list<str> f = attribute_value(a).tokenize(" ", str(), true);
    auto field = [&](int i) {
      int n = 0;
      for (const str& s : f)
        if (n++ == i) return s;
      return str();
    };
    const str tag = field(0);
    str suite, params;
    if (scale) {
      if (!(field(1) == "server")) continue;
      suite = field(2);
      params = field(3);
    } else {
      suite = field(1);
      params = field(2);
    }
    if (!params.starts_with(str("inline:"), true)) continue;
    if (!suite.equals(str(kSuite80), true) && !suite.equals(str(kSuite32), true)) continue;
    leg.crypto_tag = tag.to_int(0);
    leg.client_ssrtp = scale ? 1 : 0;
    const str key_params = params.substr(7);
    const str mki = key_params.field(2, '|');
    if (!mki.empty()) {
      leg.mki_value = mki.field(0, ':').to_int(0);
      leg.mki_length = mki.field(1, ':').to_int(0);
    }
    const bool is80 = suite.equals(str(kSuite80), true);
    leg.srtp_tag_length = is80 ? 10 : 4;
    SIP_LOG(8, is80 ? "SRTP tag=%i, cipher=aes_cm_80, mki=%s, client SSRTP=%s\n"
                    : "SRTP tag=%i, cipher=aes_cm_32, mki=%s, client SSRTP=%s\n",
            leg.crypto_tag, mki.c_str(), scale ? "true" : "false");
    return base64_decode(key_params.field(0, '|'));
  }
  return str();
}

bool sip::get_sdp_ice_attributes(const sdp_media& m, str& ufrag, str& pwd, list<str>& remote_candidates,
                                 list<str>& candidates) {
  remote_candidates = list<str>();
  candidates = list<str>();
  for (const str& a : m.ice_attributes) {
    const str name = attribute_name(a);
    if (name == "candidate") candidates.push_back(a);
    else if (name == "remote-candidate" || name == "remote-candidates") remote_candidates.push_back(a);
    else if (name == "ice-ufrag") ufrag = attribute_value(a);
    else if (name == "ice-pwd") pwd = attribute_value(a);
  }
  return !candidates.empty();
}

int sip::get_remote_media_setup(const sdp_media& m) {
  for (const str& a : m.attributes) {
    if (!(attribute_name(a) == "setup")) continue;
    const str v = attribute_value(a).trim();
    for (int role = 1; role <= 4; ++role)
      if (v == media_setup_name(role)) return role;
    break;
  }
  SIP_LOG(1, "No MediaSetup Type found\n");
  return 5;
}

int sip::get_remote_media_connection(const sdp_media& m) {
  for (const str& a : m.attributes) {
    if (!(attribute_name(a) == "connection")) continue;
    const str v = attribute_value(a).trim();
    if (v == "new") return 1;
    if (v == "existing") return 2;
    break;
  }
  SIP_LOG(1, "No Media Connection Type found\n");
  return 3;
}

void sip::update_hold_state(connection& leg) {
  if (leg.hold_state == leg.reported_hold_state) return;
  leg.set_reported_hold_state(leg.hold_state);
  if (leg.hold_state <= 1) events().raise(&call_events::if_hold, leg.call_id);
  else events().raise(&call_events::if_talkagain, leg.call_id, call_security_flags(leg));
}

namespace {

// The answer line to an accepted remote media description.
sdp_media answer_line(sip& s, connection& leg, const sdp& remote, const sdp_media& m, const str& prefix,
                      const payload_format_map& negotiated) {
  const int line = leg.identity + 1;
  sdp_media answer;
  build_answer_formats(answer, leg.codecs, negotiated, leg.rtp.get_ptime(),
                       s.sip_array_setting(aid::user_dtmf_info, line) == "sip_info_only");
  // Before lid has opened the ports the line's port is left open; the
  // builder of the response fills it in (set_sdp_rtcp_address).
  const int own_port = leg.rtp.get_rtp_port();
  if (own_port > 0) answer.port = str(own_port, 0);
  answer.profile = prefix + "RTP/AVP";
  if (leg.srtp) {
    if (!remote.crypto_key.empty()) {
      if (leg.local_sdp.crypto_key.empty()) leg.local_sdp.crypto_key = random_nonzero_bytes(30);
      const char* suite = leg.srtp_tag_length == 4 ? kSuite32 : kSuite80;
      str a = leg.client_ssrtp ? str("cryptoscale:") + str(leg.crypto_tag, 0) + " client "
                               : str("crypto:") + str(leg.crypto_tag, 0) + " ";
      a += str(suite) + " inline:" + base64_encode(leg.local_sdp.crypto_key);
      bool savp = is_savp(m.profile);
      if (s.is_ocs_identity(leg.identity)) {
        leg.srtp_flag1 = 1;  // own MKI length
        leg.srtp_flag2 = 1;  // own MKI value
        a += "|2^31|1:1";
        savp = true;
      }
      answer.attributes.push_back(a);
      if (savp) answer.profile = prefix + "RTP/SAVP";
    } else if (!remote.key.empty()) {
      leg.srtp_tag_length = 0;
      if (leg.local_sdp.key.empty()) leg.local_sdp.key = random_nonzero_bytes(32);
    }
  }
  if (s.sip_array_setting_on(aid::user_symmetrical_rtp, line)) answer.attributes.push_back(str("direction:both"));
  if (prefix == "TCP/") {
    answer.attributes.push_back(str("connection:") + media_connection_name(leg.choose_tcp_connection_mode()));
    answer.attributes.push_back(str("setup:") + media_setup_name(leg.choose_setup_role()));
  }
  if (leg.media_bypass) {
    answer.attributes.push_back(str("x-bypass"));
    leg.content_type = str("application/gw-sdp");
  }
  return answer;
}

// The ICE attributes of the accepted line: remote ICE with its candidates,
// or only the candidates of a peer without ICE; none read, no ICE.
void take_ice_attributes(connection& leg, const sdp_media& m, const str& peer) {
  str ufrag, pwd;
  list<str> remote_candidates, candidates;
  if (!sip::get_sdp_ice_attributes(m, ufrag, pwd, remote_candidates, candidates)) {
    leg.ice = 0;
    leg.remote_ice = 0;
    return;
  }
  // A user fragment picks the standard path, none the older one.
  leg.remote_ice = ufrag.empty() ? 0 : 1;
  const str default_address = peer + ":" + m.port;
  if (leg.remote_ice) {
    leg.ProcessIceCandidates(ufrag, pwd, remote_candidates, candidates, default_address);
  } else {
    leg.bandwidth_managed = 0;
    leg.process_remote_candidates(remote_candidates, candidates, default_address);
  }
}

// The first negotiated codec on the port and the channel, the media
// destination; all formats kept when the full answer is asked for.
void take_codec(const sip& s, call_event_list& events, connection& leg, const str& formats, const str& destination) {
  const str first = formats.field(0, ' ');
  leg.codecs = first;
  const int pt = first.field(0, ':').to_int(0);
  if (pt != leg.rtp->codec || !leg.rtp->codec_set) leg.rtp->changed = true;
  leg.rtp->codec = pt;
  leg.rtp->codec_set = true;
  leg.rtp->codec_text = first;
  events.raise(&call_events::if_set_channel_text, leg.call_id, codec_display_name(first));
  leg.rtp.set_destination(!leg.destination_override.empty() ? leg.destination_override : destination);
  if (s.sip_array_setting_on(aid::user_full_sdp_answer, leg.identity + 1)) leg.codecs = formats;
}

// The hold state from the remote direction, or from a held address in an
// INVITE without one.
void take_remote_direction(connection& leg, const str& d, const str& peer, bool ocs, const str& server_type) {
  const sip_message& msg = leg.message;
  if (ocs) leg.direction_significant = 1;
  if (leg.direction_significant || !d.empty()) {
    leg.direction_significant = 1;
    int state;
    if (d == "inactive") state = 0;
    else if (d == "sendonly") state = leg.local_hold ? 0 : 1;
    else if (d == "recvonly") state = 2;
    else if (leg.local_hold) state = 2;
    else if (server_type == "metaswitch" && peer == "0.0.0.0")
      state = (leg.hold_state == 3 || leg.hold_state == 1) ? 1 : 0;
    else state = 3;
    leg.set_hold_state(state);
  } else if (msg.is_request && msg.method == "INVITE") {
    if (peer == "0.0.0.0") leg.set_hold_state((leg.hold_state == 3 || leg.hold_state == 1) ? 1 : 0);
    else leg.set_hold_state((leg.hold_state == 2 || leg.hold_state == 0) ? 2 : 3);
  }
}

// The line's alternative addresses (for the ICE checks) and its RTCP
// destination.
void take_alternative_and_rtcp(connection& leg, const sdp_media& m, const str& peer) {
  for (const str& a : m.attributes) {
    const str name = attribute_name(a);
    const str value = attribute_value(a);
    if (name == "alt") {
      // Alternative addresses are probed by the ICE checks only.
      if (leg.ice) leg.rtp.add_alternative_address(host_port_text(value.field(5, ' '), value.field(6, ' ')));
    } else if (name == "rtcp") {
      const str port = value.field(0, ' ');
      const str family = value.field(2, ' ');
      const str address = (family == "IP4" || family == "IP6") ? value.field(3, ' ') : peer;
      leg.rtp.set_rtcp_destination(!leg.rtcp_destination_override.empty() ? leg.rtcp_destination_override
                                                                          : address + ":" + port);
    }
  }
}

// The same session and version as the description taken before, where
// the version check applies.
bool unchanged_version(const sip& s, const connection& leg, const sdp& remote, const str& server_type, bool ocs) {
  return !(server_type == "broadsoft") && !(server_type == "dazuze") && !ocs &&
         s.sip_setting_on(sid::sdp_version_check) && !leg.remote_sdp.absent &&
         remote.session_id == leg.remote_sdp.session_id && remote.version == leg.remote_sdp.version;
}

// RTP over TCP: the profile prefix and the remote setup and connection.
struct media_transport {
  str prefix;
  int setup_role = 0, connection_mode = 0, transport_mode = 1;
};

media_transport read_media_transport(const sdp_media& m) {
  media_transport t;
  if (m.profile == "TCP/RTP/AVP" || m.profile == "TCP/RTP/SAVP") {
    t.prefix = "TCP/";
    t.setup_role = sip::get_remote_media_setup(m);
    t.connection_mode = sip::get_remote_media_connection(m);
    t.transport_mode = 2;
  }
  return t;
}

void apply_media_transport(connection& leg, media_transport t) {
  if (t.transport_mode == 2 && (leg.rtp.get_tcp_state() == 1 || leg.rtp.get_tcp_state() == 3)) t.connection_mode = 2;
  leg.rtp.set_remote_setup_role(t.setup_role);
  leg.rtp.set_remote_connection_mode(t.connection_mode);
  leg.rtp.set_remote_transport_mode(t.transport_mode);
}

// What the SRTP choice of a line depends on.
struct srtp_offer {
  bool answering, ocs, mandatory, optional;
};

// SRTP for a line whose crypto attribute is in remote.crypto_key: switched
// on again, kept or switched off; whether the line stays acceptable.
bool take_srtp(connection& leg, const sdp& remote, const str& kept_crypto_key, const srtp_offer& offer,
               bool& switched_off, bool acceptable) {
  if (!remote.crypto_key.empty() || (!remote.key.empty() && offer.answering)) {
    if (offer.ocs) acceptable = true;
    if (switched_off) {
      leg.srtp = 1;
      switched_off = false;
    }
    if (!(remote.crypto_key == kept_crypto_key)) leg.rtp->changed = true;
    SIP_LOG(8, "SRTP enabled, crypto:'%s'\n", hex_encode(remote.crypto_key).c_str());
    if (offer.optional) acceptable = true;
  } else if (offer.mandatory) {
    acceptable = false;
  } else {
    if (leg.srtp) switched_off = true;
    leg.srtp = 0;
    leg.rtp.set_srtp_keys(false, str(), str(), -1, -1, -1, -1, -1);
    SIP_LOG(8, "SRTP disabled\n");
  }
  return acceptable;
}

}  // namespace

namespace {

// One pass over the media lines of a remote description: what the lines
// are weighed against and what the pass has taken so far.
struct sdp_pass {
  sdp_pass(sip& s, connection& l, sdp& r, const sdp& kept, const srtp_offer& o, bool answer, bool identity, bool ice,
           bool ocs_identity, const str& type, settings* settings_store)
      : stack(s),
        leg(l),
        remote(r),
        kept_remote(kept),
        offer(o),
        answering(answer),
        identity_ok(identity),
        ice_enabled(ice),
        ocs(ocs_identity),
        server_type(type),
        store(settings_store),
        peer(r.address) {}
  sip& stack;
  connection& leg;
  sdp& remote;
  const sdp& kept_remote;
  const srtp_offer& offer;
  const bool answering;
  const bool identity_ok;
  const bool ice_enabled;
  const bool ocs;
  const str server_type;
  settings* store;
  str peer;
  bool accepted = false;
  bool earlier_answered = false;  // the audio line taken up before got an answer line
  sdp_media earlier;              // that line, with port 0
  bool srtp_switched_off = false;
};

// The line as the answer takes it when it is not the audio line used:
// port 0 (a refused line in the answer, an extra line otherwise). False
// when the line is to be weighed as the audio line.
bool set_aside(sdp_pass& p, const sdp_media& m) {
  if (m.port == "0") {
    if (p.answering) p.leg.local_sdp.media.push_back(m);
    return true;
  }
  const bool audio = m.media == "audio";
  if (!audio || (!((p.offer.mandatory || p.offer.optional) && m.profile == "RTP/SAVP") && p.accepted)) {
    const sdp_media off = with_port_zero(m);
    if (!p.leg.local_sdp.has_media(off)) p.leg.local_sdp.media.push_back(off);
    return true;
  }
  return false;
}

// Takes an acceptable audio line: its address, ICE, codec, direction,
// transport, answer line and RTCP.
void take_audio_line(sdp_pass& p, const sdp_media& m, const str& formats, const media_transport& transport,
                     const payload_format_map& negotiated) {
  connection& leg = p.leg;
  if (!m.address.empty()) p.peer = m.address;
  const bool ice = p.ice_enabled && !leg.media_bypass;
  if (leg.media_bypass) {
    leg.ice = 0;
    leg.remote_ice = 0;
    leg.bandwidth_managed = 0;
  }
  if (ice && leg.ice) take_ice_attributes(leg, m, p.peer);
  for (const str& a : m.attributes)
    if (attribute_name(a) == "x-bypass") leg.media_bypass = 1;
  leg.remote_sdp = p.remote;
  take_codec(p.stack, p.stack.events(), leg, formats, host_port_text(p.peer, m.port));

  if (p.stack.find_transfer(leg.call_id) == p.stack.transfers.end())
    take_remote_direction(leg, p.remote.direction, p.peer, p.ocs, p.server_type);
  leg.local_sdp.direction = sdp_direction_name(leg.hold_state);

  apply_media_transport(leg, transport);

  if (p.answering) {
    leg.local_sdp.media.push_back(answer_line(p.stack, leg, p.remote, m, transport.prefix, negotiated));
    p.earlier_answered = true;
  }
  take_alternative_and_rtcp(leg, m, p.peer);
  p.accepted = true;
}

// Codec negotiation for an identity: the port's payload formats become the
// accepted ones and its packet time the remote's ptime.
str negotiate_port_codecs(payload_format_map& formats, const sdp_media& remote, int identity, settings& set,
                          rtp_port& port) {
  int ptime = port.get_ptime();
  str items = negotiate_codecs(formats, remote, identity_codec_list(set, identity), &ptime);
  port.set_payload_formats(formats);
  port.set_ptime(ptime);
  return items;
}

// One media line of the remote description.
void weigh_media_line(sdp_pass& p, const sdp_media& m) {
  if (set_aside(p, m)) return;
  connection& leg = p.leg;
  // A further audio line considered: the earlier one's answer turns into a refusal.
  if (p.earlier_answered && p.answering && !leg.local_sdp.media.empty()) leg.local_sdp.media.back() = p.earlier;
  p.earlier = with_port_zero(m);
  p.earlier_answered = false;

  payload_format_map negotiated;
  const str formats = p.store != nullptr && p.identity_ok
                          ? negotiate_port_codecs(negotiated, m, leg.identity, *p.store, leg.rtp)
                          : str();
  const media_transport transport = read_media_transport(m);
  const bool savp_line = is_savp(m.profile);
  bool acceptable = p.offer.mandatory ? savp_line : (leg.srtp ? true : !savp_line);
  if (leg.srtp || p.srtp_switched_off) {
    p.remote.crypto_key = p.stack.select_crypto_attribute(m, leg);
    acceptable = take_srtp(leg, p.remote, p.kept_remote.crypto_key, p.offer, p.srtp_switched_off, acceptable);
  }
  if (formats.empty() || !acceptable) {
    // The answer keeps one line per offered line.
    if (p.answering) leg.local_sdp.media.push_back(p.earlier);
    return;
  }
  take_audio_line(p, m, formats, transport, negotiated);
}

}  // namespace

int sip::process_sdp(connection& leg) {
  sip_message& msg = leg.message;
  if (msg.body.empty()) return leg.remote_sdp.absent ? 0 : 1;
  // The first offer of an incoming call: ICE as the identity says.
  if (!leg.outgoing && !leg.media_ready && leg.remote_sdp.absent) leg.choose_ice();
  const str kept_type = msg.content_type;
  const str kept_body = msg.body;
  if (!has_sdp_body(leg) && !process_mime(leg)) {
    SIP_LOG(3, "SIP: Invalid Content-Type or mime body\n");
    return 0;
  }
  sdp remote{sdp::unparsed{}};
  if (remote.parse(msg.body) != sdp_status::ok) return 0;
  const bool identity_ok = leg.identity >= 0 && leg.identity < 12;
  const int line = leg.identity + 1;
  const str server_type = identity_ok ? sip_array_setting(aid::user_server_type, line) : str();
  const bool ocs = is_ocs_identity(leg.identity);
  // The phone's answer is due when the SDP at hand is an offer.
  const bool answering = leg.offer_pending != 0;
  if (unchanged_version(*this, leg, remote, server_type, ocs)) return 2;
  const bool ice_enabled = identity_ok && sip_array_setting_on(aid::user_ice, line);
  const sdp kept_remote = leg.remote_sdp;
  const rtp_port kept_port = leg.rtp;
  const int kept_hold = leg.hold_state;
  if (remote.address.empty()) return 0;
  list<sdp_media> saved_media;
  if (answering) {
    leg.local_sdp.timing = remote.timing;
    saved_media = leg.local_sdp.media;
    leg.local_sdp.media = list<sdp_media>();
  }
  const bool policy = !(leg.service_state == 2 && !ocs);
  const str savp_setting = identity_ok ? sip_array_setting(aid::user_savp, line) : str();
  const srtp_offer offer{answering, ocs, policy && leg.srtp && savp_setting == "mandatory",
                         policy && leg.srtp && savp_setting == "optional"};

  sdp_pass pass(*this, leg, remote, kept_remote, offer, answering, identity_ok, ice_enabled, ocs, server_type,
                config().store());
  for (const sdp_media& m : remote.media) weigh_media_line(pass, m);

  if (answering && !pass.accepted) {
    if (leg.media_bypass) {
      SIP_LOG(6, "SIP: sip::process_sdp: bypass SDP is not acceptable. Retrying with regular SDP.\n");
      leg.media_bypass = 0;
      msg.content_type = kept_type;
      msg.body = kept_body;
      process_mime(leg);
      return process_sdp(leg);
    }
    // Nothing taken: the answer refuses the offer, the leg is as before.
    if (!saved_media.empty()) leg.local_sdp.media = saved_media;
    else if (leg.local_sdp.media.empty() && !remote.media.empty())
      leg.local_sdp.media.push_back(with_port_zero(remote.media.front()));
    leg.remote_sdp = kept_remote;
    leg.rtp = kept_port;
    leg.hold_state = kept_hold;
  }
  return pass.accepted ? 1 : 0;
}

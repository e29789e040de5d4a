// The phone's own session description: the audio line of an offer with
// its codecs, SRTP, TCP and bypass attributes, and its address and ports.

#include "core/encode.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/codecs/codecs.h"
#include "sip/sip.h"
#include "sip/sip_sdp.h"

namespace {

bool valid_identity(int identity) { return identity >= 0 && identity < 12; }

str identity_setting(const sip& s, int id, int identity) {
  return valid_identity(identity) ? s.sip_array_setting(id, identity + 1) : str();
}

// The phone's media address: the stored one; without it the address of the
// interface the signalling leaves from, the Contact's, filled in when the
// message is sent.
str media_address(sip& s) {
  const str stored = s.stored_address();
  return stored.empty() ? str("{x-qelt-adr}") : stored;
}

str attribute_name(const str& a) {
  const int colon = a.find(':');
  return colon < 0 ? a : a.left(colon);
}

}  // namespace

int get_media_transport_offer(const sip_config& config, int identity) {
  if (!valid_identity(identity)) return 3;
  const str v = config.array_setting(aid::user_media_transport_offer, identity + 1).trim();
  if (v == "tcp") return 2;
  if (v == "udp") return 1;
  return 3;
}

int get_media_setup_offer(const sip_config& config, int identity) {
  if (!valid_identity(identity)) return 1;
  const str v = config.array_setting(aid::user_media_setup_offer, identity + 1).trim();
  if (v == "passive") return 2;
  if (v == "any") return 3;
  return 1;
}

void sip::prepare_local_media(connection& leg) {
  int transport = leg.rtp.get_transport_mode();
  if (transport == 0 || transport == 3) transport = get_media_transport_offer(config(), leg.identity);
  leg.local_sdp.media = list<sdp_media>();
  if (transport == 1) build_local_media(leg, str(), str());
  else if (transport == 2)
    build_local_media(leg, str("TCP/"), str(media_setup_name(get_media_setup_offer(config(), leg.identity))));
  else return;
  leg.AdjustCodecsToAvailableBandwidth();
}

void sip::build_local_media(connection& leg, const str& prefix, const str& setup_role) {
  sdp& local = leg.local_sdp;
  local.timing = "0 0";
  sdp_media m;
  m.media = "audio";
  m.profile = prefix + "RTP/AVP";
  const str savp_setting = identity_setting(*this, aid::user_savp, leg.identity);
  bool savp_wanted = !savp_setting.empty() && !(savp_setting == "off");
  bool savp_optional = false;
  str crypto;
  if (leg.srtp && local.key.empty()) {
    savp_optional = savp_setting == "optional";
    if (local.crypto_key.empty()) local.crypto_key = random_nonzero_bytes(30);
    const bool auth_tag_32 = !valid_identity(leg.identity) || sip_array_setting_on(aid::user_auth_tag, leg.identity + 1);
    const char* suite = auth_tag_32 ? "AES_CM_128_HMAC_SHA1_32" : "AES_CM_128_HMAC_SHA1_80";
    crypto = leg.client_ssrtp ? str("cryptoscale:") + str(leg.crypto_tag, 0) + " client "
                              : str("crypto:") + str(leg.crypto_tag, 0) + " ";
    crypto += str(suite) + " inline:" + base64_encode(local.crypto_key);
    if (is_ocs_identity(leg.identity)) {
      leg.srtp_flag1 = 1;  // own MKI length
      leg.srtp_flag2 = 1;  // own MKI value
      crypto += "|2^31|1:1";
      if (leg.dialog_state >= dialog_phase::confirmed) savp_wanted = true;
    }
    m.attributes.push_back(crypto);
    if (savp_wanted) m.profile = prefix + "RTP/SAVP";
  }
  if (valid_identity(leg.identity) && sip_array_setting_on(aid::user_symmetrical_rtp, leg.identity + 1))
    m.attributes.push_back(str("direction:both"));
  if (settings* store = config().store(); store != nullptr && valid_identity(leg.identity)) {
    payload_format_map formats = leg.rtp->formats;
    filter_codecs_by_ptime(m, formats, identity_codec_list(*store, leg.identity), identity_ptime(*store, leg.identity),
                           identity_setting(*this, aid::user_dtmf_info, leg.identity) == "sip_info_only");
    leg.rtp.set_payload_formats(formats);
    leg.codec_map = formats;
  }
  if (!setup_role.empty()) {
    m.attributes.push_back(str(leg.rtp.get_tcp_state() == 3 ? "connection:existing" : "connection:new"));
    m.attributes.push_back(str("setup:") + setup_role);
  }
  if (leg.media_bypass) m.attributes.push_back(str("x-bypass"));
  local.direction = sdp_direction_name(leg.hold_state);
  local.media.push_back(m);
  if (savp_optional && !crypto.empty()) {
    sdp_media plain = m;
    plain.profile = prefix + "RTP/AVP";
    list<str> kept;
    for (const str& a : plain.attributes)
      if (!(a == crypto)) kept.push_back(a);
    plain.attributes = kept;
    local.media.push_back(plain);
  }
  set_sdp_rtcp_address(leg);
}

void sip::set_sdp_rtcp_address(connection& leg) {
  str address = media_address(*this);
  int rtp = leg.rtp.get_rtp_port();
  int rtcp = leg.rtp.get_rtcp_port();
  if (leg.ice) {
    if (leg.remote_ice && leg.ice_instance != nullptr) {
      const host_port a1 = IceEngine::GetActiveCandidate(*leg.ice_instance, 1, leg.remote_party.tag);
      const host_port a2 = IceEngine::GetActiveCandidate(*leg.ice_instance, 2, leg.remote_party.tag);
      if (a1.port > 0) {
        address = ip_to_text(a1.address);
        rtp = a1.port;
      }
      if (a2.port > 0) rtcp = a2.port;
    } else if (const TransportAddressPair* selected = leg.selected_pair()) {
      // The own path announces the local candidate of its chosen pair.
      const media_candidate& local = *selected->local;
      if (local.rtp_address.port > 0) {
        address = ip_to_text(local.rtp_address.address);
        rtp = local.rtp_address.port;
      }
      if (local.rtcp_address.port > 0) rtcp = local.rtcp_address.port;
    }
  } else if (!identity_setting(*this, aid::stun_server, leg.identity).empty()) {
    const str public_address = leg.rtp.get_public_address();
    const str host = host_of_host_port(public_address);
    const int port = port_of_host_port(public_address).to_int(0);
    if (!host.empty() && port > 0) {
      address = host;
      rtp = port;
    }
  }
  sdp& local = leg.local_sdp;
  local.absent = false;
  local.origin_address = address;
  if (leg.hold_state == 1 || leg.hold_state == 3) {
    local.address = address;
  } else if (leg.direction_significant) {
    const str type = identity_setting(*this, aid::user_server_type, leg.identity);
    local.address = (type == "dazuze" || type == "sylantro") ? str("0.0.0.0") : address;
  } else {
    local.address = "0.0.0.0";
  }
  const bool support_rtcp = sip_setting_on(sid::support_rtcp);
  const str xr = sip_setting(sid::rtcp_xr);
  for (sdp_media& m : local.media) {
    if (m.port == "0") continue;
    m.port = str(rtp, 0);
    // Filled anew on every call, so a repeated answer carries each line once.
    list<str> kept;
    for (const str& a : m.attributes) {
      const str name = attribute_name(a);
      if (!(name == "rtcp") && !(name == "rtcp-xr")) kept.push_back(a);
    }
    m.attributes = kept;
    if (support_rtcp && rtcp != 0 && (rtcp != rtp + 1 || leg.ice)) m.attributes.push_back(str("rtcp:") + str(rtcp, 0));
    if (!xr.empty()) m.attributes.push_back(str("rtcp-xr:") + xr);
    set_additional_addresses(leg, m.ice_attributes, m.ice_attributes2);
  }
}

void sip::set_additional_addresses(connection& leg, list<str>& ice_attributes, list<str>& ice_attributes2) {
  SIP_LOG(7, "SIP: set_additional_addresses\n");
  if (!leg.ice) return;
  list<str> kept;
  for (const str& a : ice_attributes) {
    const str name = attribute_name(a);
    // The engine's values are written anew each time as well.
    if (!(name == "candidate") && !(name == "remote-candidate") && !(name == "srcadr") && !(name == "ice-ufrag") &&
        !(name == "ice-pwd") && !(name == "remote-candidates"))
      kept.push_back(a);
  }
  ice_attributes = kept;
  const bool with_rtcp = sip_setting_on(sid::support_rtcp);
  const TransportAddressPair* selected = leg.selected_pair();
  if (leg.remote_ice) {
    // The engine's candidates go into the alternative list, its credentials
    // into the first.
    append_candidate_attributes(leg.local_candidates, ice_attributes2, selected, with_rtcp);
    if (leg.ice_instance != nullptr)
      IceEngine::GetCredentialAttributes(*leg.ice_instance, ice_attributes, leg.remote_party.tag);
    return;
  }
  append_candidate_attributes(leg.local_candidates, ice_attributes, selected, with_rtcp);
  if (selected != nullptr) append_candidate_attributes(leg.remote_candidates, ice_attributes, selected, false);
}

void sip::append_candidate_attributes(list<media_candidate>& candidates, list<str>& out,
                                      const TransportAddressPair* selected, bool with_rtcp) {
  for (auto it = candidates.begin(); it != candidates.end(); ++it) {
    if (selected != nullptr && !it->active) continue;
    auto announced = it;
    if (it->is_peer_derived()) {
      // A peer-derived candidate is announced by its base, found after it.
      const str base = it->get_base_id();
      auto b = it;
      for (++b; b != candidates.end() && !(b->get_id().equals(base, true)); ++b) {
      }
      if (b == candidates.end()) {
        SIP_LOG(5, "Generating Candidate not found!\n");
        continue;
      }
      announced = it = b;
    }
    out.push_back(announced->attribute_line(1));
    if (with_rtcp) out.push_back(announced->attribute_line(2));
    if (selected != nullptr) return;
  }
}

void sip::bump_sdp_version(connection& leg) { ++leg.local_sdp.version; }

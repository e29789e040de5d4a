// Answers to 401 and 407 challenges of the phone's own requests.

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/connection_list.h"
#include "sip/sip.h"
#include "sip/sip_core.h"

namespace {

// The realm parameter of a credential or challenge value.
str realm_of(const str& value) {
  str params = value.field_by_set(1, str(" \t\r\n"), true);
  for (int i = 0; i < params.field_count(',', true); ++i) {
    str p = params.field(i, ',', false, true).trim();
    if (p.starts_with(str("realm="))) return p.substr(6).trim().trim_char('"');
  }
  return str();
}

// The nonce parameter of a credential value.
str nonce_of(const str& value) { return get_digest_param(value.field_by_set(1, str(" \t\r\n"), true), str("nonce")); }

bool tags_agree(const str& a, const str& b) { return a.empty() || b.empty() || a.equals(b, true); }

// Answers to stale challenges in a row beyond sip_max_challenges: a server
// that calls every answer stale goes the failure path, with its back-off.
constexpr int kMaxStaleAnswers = 3;

}  // namespace

int sip::process_challenge(const sip_message& response, const sip_message& request, int& counter) {
  if (response.cseq_number.to_unsigned() < request.cseq_number.to_unsigned()) return 1;
  const str agent = response.get_header(str("User-Agent"), str());
  const bool pingtel = agent.field(0, '/').trim() == "Pingtel";

  list<name_value> found;
  for (const name_value& h : response.headers)
    if (h.name == "WWW-Authenticate" || h.name == "Proxy-Authenticate") found.push_back(h);
  if (found.empty()) {
    SIP_LOG(5, "sip::process_challenge:No nonce found on response\n");
    return 6;
  }
  list<name_value> work;
  for (const name_value& h : found) {
    if (h.value.trim().field_by_set(0, str(" \t")) == "TLS-DSK") work.push_front(h);
    else work.push_back(h);
  }

  sip_message next = request;
  const int max_challenges = sip_setting_int(sid::sip_max_challenges, 1);
  bool answered = false;
  for (const name_value& ch : work) {
    const str answer_name = ch.name == "WWW-Authenticate" ? str("Authorization") : str("Proxy-Authorization");
    str realm, user, uri, nonce, digest, qop, nc, cnonce, opaque;
    int stale = 0;
    if (request.identity < 0 || request.identity > 11) continue;
    if (!process_auth(static_cast<unsigned>(request.identity), ch.value.trim(), response.cseq_method,
                      request.request_uri, realm, user, uri, nonce, digest, qop, nc, cnonce, opaque, &stale,
                      pingtel))
      continue;
    if (response.cseq_method == "CANCEL") {
      next.cseq_number = str(counter, 0);
    } else {
      next.branch = str();
      ++counter;
      next.cseq_number = str(counter, 0);
    }
    next.body = request.body;
    if (next.method == "INVITE") next.branch = str(";branch=z9hG4bK-") + random_string(12, false);

    list<name_value> earlier;
    for (const name_value& h : request.headers)
      if (h.name == "Authorization" || h.name == "Proxy-Authorization") earlier.push_back(h);
    next.remove_header(str("Authorization"), str());
    next.remove_header(str("Proxy-Authorization"), str());
    for (const name_value& h : earlier) {
      if (realm_of(h.value).equals(realm)) {
        // Stale counts once per new nonce (RFC 2617 3.2.1), and only so often.
        const bool new_nonce = stale && !nonce_of(h.value).equals(nonce, true) &&
                               request.challenge_count < max_challenges + kMaxStaleAnswers;
        if (!new_nonce && request.challenge_count >= max_challenges) return 8;
        continue;
      }
      next.add_header(h.name, str(), h.value);
    }
    next.challenge_count = static_cast<uint16_t>(request.challenge_count + 1);

    // Every quoted value is quoted again: the challenge's values come back
    // unescaped, and a quote or backslash in them must not end the string.
    str value = str("Digest username=") + quote_string(user) + ",realm=" + quote_string(realm) +
                ",nonce=" + quote_string(nonce) + ",uri=" + quote_string(uri);
    if (!qop.empty()) value += str(",qop=") + qop + ",nc=" + nc + ",cnonce=" + quote_string(cnonce);
    value += str(",response=") + quote_string(digest);
    if (!opaque.empty()) value += str(",opaque=") + quote_string(opaque);
    value += ",algorithm=MD5";
    next.add_header(answer_name, str(), value);
    answered = true;
  }
  if (!answered) return 7;

  if (next.method == "INVITE") {
    for (connection& leg : connections.legs) {
      if (!(leg.sip_call_id == next.call_id)) continue;
      if (!tags_agree(next.from.tag, leg.local_party.tag) || !tags_agree(next.to.tag, leg.remote_party.tag))
        continue;
      leg.last_request = next;
      leg.local_cseq = next.cseq_number.to_int(0);
      if (leg.dialog_state == dialog_phase::early && !leg.remote_party.tag.empty()) {
        leg.remote_party.remove_tag(name_coding());
        leg.set_dialog_state(dialog_phase::trying);
      }
      send_packet(next);
      return 0;
    }
    return 3;
  }
  if (next.method == "REGISTER" && next.identity >= 0 && next.identity < 12)
    registrations[next.identity].last_register = next;
  send_packet(next);
  return 0;
}

bool sip::try_challenge(const sip_message& response, const sip_message& request, int& counter) {
  return process_challenge(response, request, counter) < 5;
}

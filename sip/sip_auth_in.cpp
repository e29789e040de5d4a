// Digest authentication of requests addressed to the phone: challenges
// with single-use nonces and the check of Authorization headers.

#include "core/encode.h"
#include "core/ip.h"
#include "core/random.h"
#include "crypto/digest.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/sip.h"

namespace {

// Upper limit of open challenges. The 17th pushes out the oldest, and an answer to that one is
// then treated as unknown and challenged anew.
constexpr int kMaxNonces = 16;
const str kMonitoringGroupRealm("qelt-extension-monitoring-group");

// A nonce handed out with a challenge and the realm it was issued for.
struct issued_nonce {
  str nonce;
  str realm;
};

// One list for all identities, built on first use. make_digest_challenge fills it and
// process_authorization takes entries out.
list<issued_nonce>& issued_nonces() {
  static list<issued_nonce> nonces;
  return nonces;
}

}  // namespace

// Eight random bytes give a nonce of 16 hex digits, remembered with its realm so that the answer
// can be held against both. No qop is offered, which is why the check computes its digest with
// empty qop, nc and cnonce.
str sip::make_digest_challenge(const str& realm) {
  str nonce = hex_encode(random_bytes(8)).to_lower();
  list<issued_nonce>& nonces = issued_nonces();
  while (nonces.count() >= kMaxNonces) nonces.pop_front();
  nonces.push_back(issued_nonce{nonce, realm});
  return str("Digest realm=\"") + realm + "\", nonce=\"" + nonce + "\", algorithm=MD5";
}

// The realm is the host part of the identity's server setting. An IPv6 address loses its brackets,
// so "[::1]" becomes "::1". An identity out of range or without a host gets the fixed name.
str sip::make_identity_digest_challenge(int identity) {
  str realm;
  if (identity >= 0 && identity < 12) {
    realm = host_of_host_port(sip_array_setting(aid::user_host, identity + 1));
    if (realm.length() >= 2 && realm[0] == '[') realm = realm.substr(1, realm.length() - 2);
  }
  if (realm.empty()) realm = str("qelt");
  return make_digest_challenge(realm);
}

// Tries the Authorization headers one after another and succeeds at the first that verifies. A
// header that fails any step is passed over, so several may be present, for example for different
// realms.
bool sip::process_authorization(const sip_message& request) {
  if (static_cast<unsigned>(request.identity) >= 12) return false;
  const int index = request.identity + 1;
  for (const name_value& h : request.headers) {
    if (!(h.name == "Authorization")) continue;
    const str value = h.value.trim();
    if (!(value.field_by_set(0, str(" \t")) == "Digest")) continue;
    const str params = value.field_by_set(1, str(" \t"), true);
    const str nonce = get_digest_param(params, str("nonce"));
    const str realm = get_digest_param(params, str("realm"));
    list<issued_nonce>& nonces = issued_nonces();
    bool known = false;
    str issued_realm;
    for (auto it = nonces.begin(); it != nonces.end(); ++it) {
      if (it->nonce.equals(nonce, true)) {
        // The realm is copied before the erase destroys the entry. The nonce is used up even if
        // the response turns out wrong, so each attempt needs a fresh challenge and a repeated
        // header fails. Leaving the loop at once matters, because the iterator is no longer valid.
        issued_realm = it->realm;
        nonces.erase(it);
        known = true;
        break;
      }
    }
    if (!known) continue;
    // The answer must be for the realm the nonce was issued for.
    if (!issued_realm.equals(realm, true)) continue;
    str password, ha1;
    // The realm chooses the secret: the monitoring group has a password of its own, other realms
    // use the identity's password or stored hash.
    if (realm == kMonitoringGroupRealm) {
      password = sip_array_setting(aid::extension_monitoring_group, index);
    } else {
      password = sip_array_setting(aid::user_pass, index);
      ha1 = sip_array_setting(aid::user_hash, index);
    }
    // Without a secret nothing can be verified: refuse.
    if (password.empty() && ha1.empty()) continue;
    str uri = get_digest_param(params, str("uri"));
    if (uri.empty()) uri = request.request_uri;
    const str user = get_digest_param(params, str("username"));
    // The password is preferred; the hash serves when there is none. The hash already covers user,
    // realm and password, so that branch does not need the user name.
    const str expected =
        password.empty()
            ? md5_digest_response_from_ha1(nonce, ha1, request.method, uri, str(), str(), str())
            : md5_digest_response(nonce, user, realm, password, request.method, uri, str(), str(), str());
    if (expected == get_digest_param(params, str("response"))) return true;
  }
  return false;
}

// Returns true just for a verified request. On false a response has already been sent, so the
// caller must not send another: 403 if the identity is out of range or has neither password nor
// hash, since no answer could then succeed, otherwise 401 with a new challenge.
bool sip::check_request_authorization(sip_message& request) {
  const int identity = request.identity;
  const bool in_range = identity >= 0 && identity < 12;
  if (!in_range || (sip_array_setting(aid::user_pass, identity + 1).empty() &&
                    sip_array_setting(aid::user_hash, identity + 1).empty())) {
    SIP_LOG(2, "SIP: Reject %s/%d, no user passwd/hash given\n", request.method.c_str(), identity);
    sip_message r;
    make_response(r, request, 403, str("Forbidden"));
    send_packet(r);
    return false;
  }
  if (process_authorization(request)) {
    request.authorized = 1;
    return true;
  }
  SIP_LOG(6, "SIP: Challenge %s \n", request.method.c_str());
  sip_message r;
  make_response(r, request, 401, str("Unauthorized"));
  r.set_header(str("WWW-Authenticate"), str(), make_identity_digest_challenge(identity));
  send_packet(r);
  return false;
}

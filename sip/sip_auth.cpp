// Answers to Digest challenges.

#include "core/encode.h"
#include "core/log.h"
#include "core/random.h"
#include "crypto/digest.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/sip.h"

namespace {

// A challenge with this realm is answered with the identity's extension monitoring group password
// instead of the user's own password or hash.
const str kMonitoringRealm("qelt-extension-monitoring-group");

}  // namespace

// Returns 2 with all the outputs filled in, or 0 when the identity is out of range, the scheme is
// not Digest or there is no secret to use. On 0 the output strings are untouched, though *stale
// may already be set.
int sip::process_auth(unsigned identity, const str& challenge, const str& method, const str& request_uri,
                      str& realm_out, str& user_out, str& uri_out, str& nonce_out, str& response_out,
                      str& qop_out, str& nc_out, str& cnonce_out, str& opaque_out, int* stale,
                      bool user_at_host) {
  if (identity >= 12) return 0;
  SIP_LOG(9, "sip::process_auth Identity=%d, %s\n", static_cast<int>(identity), challenge.c_str());
  str scheme = challenge.field_by_set(0, str(" \t\r\n"));
  str params = challenge.field_by_set(1, str(" \t\r\n"), true);
  if (!(scheme == "Digest")) {
    SIP_LOG(3, "Challenge: Unknown scheme %s\n", scheme.c_str());
    return 0;
  }
  str realm = get_digest_param(params, str("realm"));
  str nonce = get_digest_param(params, str("nonce"));
  str offered_qop = get_digest_param(params, str("qop"));
  str opaque = get_digest_param(params, str("opaque"));
  if (stale != nullptr) *stale = get_digest_param(params, str("stale")) == "true" ? 1 : 0;

  // Of the offered list just "auth" is taken: "auth-int, auth" gives "auth". If it is not offered,
  // qop stays empty and the digest is computed without it. The loop stops at the first empty
  // field.
  str qop;
  for (int i = 0;; ++i) {
    str f = offered_qop.field(i, ',').trim();
    if (f.empty()) break;
    if (f == "auth") qop = str("auth");
  }
  str nc("00000001");
  // Four random bytes make eight hex digits. The same nc and cnonce go into the digest and the
  // outputs, since the server repeats the calculation with what it receives.
  str cnonce = hex_encode(random_bytes(4));
  // 32 hex digits are 128 bits. Another length is just logged and the challenge is still answered.
  if (nonce.length() != 32) SIP_LOG(4, "SIP: process_registrar_packet: 401 needs 128 bit nonce\n");

  const registration& reg = registrations[identity];
  const bool monitoring = realm == kMonitoringRealm;
  // The realm is any word the server chose (a PBX often names itself): the
  // challenge is answered because it came in a response to a request of
  // this identity (the caller matched the transaction), whatever it says.
  str host = reg.user_host;
  // A separate authentication name wins. Otherwise the user name is used, with the host added if
  // the caller wants it: 100 becomes 100@host.
  str user = reg.user_pname;
  if (user.empty()) {
    user = reg.user_name;
    if (user_at_host) user = user + "@" + host;
  }
  str password, hash;
  if (monitoring) {
    password = sip_array_setting(aid::extension_monitoring_group, identity + 1);
  } else {
    password = reg.user_pass;
    hash = reg.user_hash;
  }
  SIP_LOG(5, "SIP: process auth:Match challenge for user=%s, realm=%s\n", user.c_str(), realm.c_str());
  // The digest covers the Request-URI the request was sent to.
  str uri = request_uri;
  str response;
  // A password takes precedence over the stored hash. With the challenge_response setting off, a
  // response is computed even from an empty password; with it on, the hash is tried next and
  // without one there is no answer.
  if (!password.empty() || !sip_setting_on(sid::challenge_response)) {
    response = md5_digest_response(nonce, user, realm, password, method, uri, qop, nc, cnonce);
  } else if (!hash.empty()) {
    response = md5_digest_response_from_ha1(nonce, hash, method, uri, qop, nc, cnonce);
  } else {
    return 0;
  }
  realm_out = realm;
  user_out = user;
  uri_out = uri;
  nonce_out = nonce;
  response_out = response;
  qop_out = qop;
  nc_out = nc;
  cnonce_out = cnonce;
  opaque_out = opaque;
  return 2;
}

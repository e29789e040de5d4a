#include "webclient/ws_security.h"

#include <ctime>

#include "core/encode.h"
#include "core/log.h"
#include "core/random.h"
#include "core/uri.h"
#include "crypto/digest.h"
#include "crypto/hmac.h"
#include "tls/tls_services.h"
#include "tls/x509.h"
#include "webclient/web_service_names.h"
#include "xml/xml_tree.h"

namespace {

long (*clock_fn)() = nullptr;

long now_s() { return clock_fn != nullptr ? clock_fn() : static_cast<long>(time(nullptr)); }

str quoted(const char* value) { return str("\"") + value + "\""; }

// "<Reference URI=...>" with the SHA-1 digest of the text.
str reference(const char* uri, const str& text) {
  str digest = base64_encode(sha1_digest(text), false);
  return str("<Reference URI=") + quoted(uri) + "><Transforms><Transform Algorithm=" + quoted(ws::kExcC14n) +
         "></Transform></Transforms><DigestMethod Algorithm=" + quoted(ws::kDsigSha1) + "></DigestMethod><DigestValue>" +
         digest + "</DigestValue></Reference>";
}

// Whether the audience (scheme, host, port, path) covers the URL.
bool audience_covers(const str& audience, const str& url) {
  WebUri a(audience, false, true);
  WebUri u(url, false, true);
  if (!a.IsSet() || !u.IsSet() || a.GetHost().empty()) return false;
  if (a.GetScheme() != u.GetScheme() || a.GetHost() != u.GetHost() || a.GetPort() != u.GetPort()) return false;
  str prefix = "/" + a.GetPathQuery();
  str path = "/" + u.GetPathQuery();
  if (prefix == "/" || path.equals(prefix, true)) return true;
  if (!path.starts_with(prefix, true)) return false;
  return prefix.ends_with("/", true) || path[prefix.length()] == '/' || path[prefix.length()] == '?';
}

str local_name(const xml_tree& element) { return element.GetName(false); }

}  // namespace

// --- SecurityToken -------------------------------------------------------------

void SecurityToken::SetClock(long (*now)()) { clock_fn = now; }

str SecurityToken::UtcTimeText(int offset_s) {
  time_t t = static_cast<time_t>(now_s() + offset_s);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char date[16], clock[16];
  strftime(date, sizeof date, "%Y-%m-%d", &tm);
  strftime(clock, sizeof clock, "%H:%M:%S", &tm);
  return str::format("%ST%SZ", date, clock);
}

str SecurityToken::MakeTimestamp() {
  return str("<wsu:Timestamp xmlns:wsu=") + quoted(ws::kUtility) + " wsu:Id=\"timestamp\"><wsu:Created>" +
         UtcTimeText(0) + "</wsu:Created><wsu:Expires>" + UtcTimeText(300) + "</wsu:Expires></wsu:Timestamp>";
}

str SecurityToken::MakeSignedInfo(const str& to_element, const str& timestamp, const char* algorithm) {
  str references;
  if (!timestamp.empty()) references += reference("#timestamp", timestamp);
  if (!to_element.empty()) references += reference("#to", to_element);
  return str("<SignedInfo xmlns=") + quoted(ws::kDsig) + "><CanonicalizationMethod Algorithm=" +
         quoted(ws::kExcC14n) + "></CanonicalizationMethod><SignatureMethod Algorithm=" + quoted(algorithm) +
         "></SignatureMethod>" + references + "</SignedInfo>";
}

str SecurityToken::MakeSecurityHeader(const str& timestamp, const str& signed_info,
                                      const str& signature_value) const {
  str signature = str("<Signature xmlns=") + quoted(ws::kDsig) + ">" + signed_info + "<SignatureValue>" +
                  signature_value + "</SignatureValue><KeyInfo>" + key_info_ + "</KeyInfo></Signature>";
  return str("<wsse:Security soap:mustUnderstand=\"1\" xmlns:wsse=") + quoted(ws::kSecext) + ">" + timestamp +
         security_token_ + signature + "</wsse:Security>";
}

// --- WebTicket -------------------------------------------------------------------

void WebTicket::SetKeySize(const str& text) {
  if (text.is_number()) key_size = text.trim().to_int(key_size);
}

void WebTicket::Reset() {
  context = client_entropy = server_entropy_ = expires_ = str();
  security_token_ = key_info_ = proof_key = str();
}

str WebTicket::GetProofKey() {
  if (proof_key.empty() && !client_entropy.empty() && !server_entropy_.empty()) {
    int n = key_size / 8;
    if (n > 0) proof_key = p_sha1(client_entropy, server_entropy_, n).left(n);
  }
  return proof_key;
}

str WebTicket::GetSecurityHeader(const str&) {
  if (sign == 0)
    return str("<wsse:Security soap:mustUnderstand=\"1\" xmlns:wsse=") + quoted(ws::kSecext) + ">" + security_token_ +
           "</wsse:Security>";
  str timestamp = MakeTimestamp();
  str signed_info = MakeSignedInfo(str(), timestamp, ws::kDsigHmacSha1);
  str value = base64_encode(hmac_sha1(GetProofKey(), signed_info), false);
  return MakeSecurityHeader(timestamp, signed_info, value);
}

str WebTicket::MakeRequestSecurityToken() {
  Reset();
  context = random_uuid(true);
  client_entropy = random_bytes(32);
  str claims;
  if (!claims_uri.empty())
    claims = str("<wst:Claims Dialect=") + quoted("urn:component:Microsoft.Rtc.WebAuthentication.2010:authclaims") +
             "><auth:ClaimType xmlns:auth=" + quoted(ws::kAuthorization) + " Uri=" + quoted(ws::kUriClaim) +
             "><auth:Value>" + xml_escape(claims_uri) + "</auth:Value></auth:ClaimType></wst:Claims>";
  return str("<wst:RequestSecurityToken xmlns:wst=") + quoted(ws::kTrust) + " Context=\"" + context + "\">" +
         "<wst:TokenType>" + ws::kSaml11 + "</wst:TokenType>" + "<wst:RequestType>" + ws::kTrustIssue +
         "</wst:RequestType>" + "<wsp:AppliesTo xmlns:wsp=" + quoted(ws::kPolicy) +
         "><wsa:EndpointReference xmlns:wsa=" + quoted(ws::kAddressing) + "><wsa:Address>" +
         xml_escape(endpoint_reference_) + "</wsa:Address></wsa:EndpointReference></wsp:AppliesTo>" +
         "<wst:Entropy><wst:BinarySecret>" + base64_encode(client_entropy, false) +
         "</wst:BinarySecret></wst:Entropy>" + "<wst:KeyType>" + ws::kTrustSymmetricKey + "</wst:KeyType>" + claims +
         "</wst:RequestSecurityToken>";
}

bool WebTicket::IsValid(const str& endpoint) const {
  if (log_get_level() >= LOG_INFO)
    log_printf(LOG_INFO, LOG_MOD_PHN,
               "WebTicket::IsValid: endpoint_reference(input)=%s, expires_=%s, security_token_.is_empty()=%d, "
               "server_entropy_.is_empty()=%d, key_info_.is_empty()=%d, endpoint_reference_(ticket)=%s\n",
               endpoint.c_str(), expires_.c_str(), security_token_.empty() ? 1 : 0, server_entropy_.empty() ? 1 : 0,
               key_info_.empty() ? 1 : 0, endpoint_reference_.c_str());
  if (expires_.empty() || security_token_.empty() || server_entropy_.empty() || key_info_.empty() ||
      endpoint_reference_.empty())
    return false;
  if (!audience_covers(endpoint_reference_, endpoint)) return false;
  return str::less_nocase(UtcTimeText(0), expires_);
}

bool WebTicket::SetResponseParams(const str& context_, const str& security_token, const str& key_info,
                                  const str& server_entropy, const str& expires) {
  if (context_ != context) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "WebTicket::SetResponseParams: unexpected context %s\n", context_.c_str());
    return false;
  }
  security_token_ = security_token;
  key_info_ = key_info;
  server_entropy_ = server_entropy;
  expires_ = expires;
  if (IsValid(endpoint_reference_)) return true;
  log_printf(LOG_WARN, LOG_MOD_PHN,
             "WebTicket::SetResponseParams: data missing -> security_token_.is_set()=%d, key_info_=.is_set()=%d, "
             "server_entropy_.is_set()=%d, expires_=%s\n",
             security_token_.empty() ? 0 : 1, key_info_.empty() ? 0 : 1, server_entropy_.empty() ? 0 : 1,
             expires_.c_str());
  return false;
}

bool WebTicket::ParseResponse(const str& body_xml, const str& raw_response) {
  xml_tree root(body_xml, false);
  if (!root.IsValid()) return false;
  if (local_name(root) != "RequestSecurityTokenResponseCollection") {
    log_printf(LOG_WARN, LOG_MOD_PHN, "WebTicket::ParseResponse: unexpected label %s\n", root.GetTagName().c_str());
    return false;
  }
  for (const xml_tree& response : root.GetChildList()) {
    if (!response.IsValid() || response.GetTagName().empty()) continue;
    str response_context = response.GetAttribute("Context");
    if (local_name(response) != "RequestSecurityTokenResponse" || response_context != context) {
      log_printf(LOG_WARN, LOG_MOD_PHN, "WebTicket::ParseResponse: unexpected label %s or context %s\n",
                 response.GetTagName().c_str(), response_context.c_str());
      continue;
    }
    for (const xml_tree& child : response.GetChildList()) {
      str name = local_name(child);
      if (name == "RequestedSecurityToken") {
        xml_tree token(child.GetInnerXml(), false);
        str tag = token.GetTagName();
        int s = raw_response.find("<" + tag, true);
        int e = raw_response.find(tag + ">", true, s < 0 ? 0 : s + 1);
        if (s < 1 || e < 0 || tag.empty()) {
          log_printf(LOG_WARN, LOG_MOD_PHN, "WebTicket::ParseResponse: failed to extract security token\n");
          return false;
        }
        e += s + 1;  // find counts from its start
        security_token_ = raw_response.substr(s, e + tag.length() + 1 - s);
        xml_tree::const_child_iterator first = child.ChildrenBegin();
        while (first.valid() && first->GetTagName().empty()) ++first;
        if (!first.valid()) {
          log_printf(LOG_WARN, LOG_MOD_PHN, "WebTicket::ParseResponse: RequestedSecurityToken is empty\n");
          return false;
        }
        if (local_name(*first) != "Assertion") {
          log_printf(LOG_WARN, LOG_MOD_PHN, "WebTicket::ParseResponse: unexpected token type: %s\n",
                     first->GetTagName().c_str());
          return false;
        }
        for (const xml_tree& conditions : first->GetChildList()) {
          if (local_name(conditions) != "Conditions") continue;
          for (const xml_tree& restriction : conditions.GetChildList()) {
            if (local_name(restriction) != "AudienceRestrictionCondition") continue;
            for (const xml_tree& audience : restriction.GetChildList())
              if (local_name(audience) == "Audience") endpoint_reference_ = audience.GetText();
          }
        }
      } else if (name == "RequestedAttachedReference") {
        key_info_ = child.GetInnerXml();
      } else if (name == "RequestedProofToken") {
        xml_tree proof(child.GetInnerXml(), false);
        if (local_name(proof) != "ComputedKey" || proof.GetText() != ws::kTrustPsha1) {
          log_printf(LOG_WARN, LOG_MOD_PHN, "WebTicket::ParseResponse: unexpected proof token: %s, value=%s\n",
                     proof.GetTagName().c_str(), proof.GetText().c_str());
          return false;
        }
      } else if (name == "Entropy") {
        xml_tree secret(child.GetInnerXml(), false);
        if (local_name(secret) != "BinarySecret") {
          log_printf(LOG_WARN, LOG_MOD_PHN, "WebTicket::ParseResponse: unexpected entropy: %s\n",
                     secret.GetTagName().c_str());
          return false;
        }
        server_entropy_ = base64_decode(secret.GetText());
      } else if (name == "Lifetime") {
        for (const xml_tree& e : child.GetChildList())
          if (local_name(e) == "Expires") expires_ = e.GetText();
      }
    }
    if (IsValid(endpoint_reference_)) return true;
    log_printf(LOG_WARN, LOG_MOD_PHN,
               "WebTicket::ParseResponse: data missing -> security_token_.is_set()=%d, key_info_=.is_set()=%d, "
               "server_entropy_.is_set()=%d, expires_=%s\n",
               security_token_.empty() ? 0 : 1, key_info_.empty() ? 0 : 1, server_entropy_.empty() ? 0 : 1,
               expires_.c_str());
  }
  return false;
}

// --- X509v3Certificate -----------------------------------------------------------

bool X509v3Certificate::Load(const str& pem_text) {
  str der = pem_block(pem_text, "BEGIN CERTIFICATE", "END CERTIFICATE", true);
  if (!der.empty()) {
    security_token_ = str("<wsse:BinarySecurityToken wsu:Id=\"binarySecurityToken\" ValueType=") +
                      quoted(ws::kX509v3) + " EncodingType=" + quoted(ws::kBase64Binary) + " xmlns:wsu=" +
                      quoted(ws::kUtility) + " xmlns:wsse=" + quoted(ws::kSecext) + ">" + base64_encode(der, false) +
                      "</wsse:BinarySecurityToken>";
    key_info_ = str("<wsse:SecurityTokenReference xmlns:wsse=") + quoted(ws::kSecext) +
                "><wsse:Reference ValueType=" + quoted(ws::kX509v3) +
                " URI=\"#binarySecurityToken\"/></wsse:SecurityTokenReference>";
    certificate = der;
  }
  str key = pem_block(pem_text, "BEGIN RSA PRIVATE KEY", "END RSA PRIVATE KEY", true);
  if (certificate.empty() || key.empty()) return false;
  str n, e, d, p, q;
  return tls::ReadRsaKey(key, private_key, n, e, d, p, q) == 1;
}

str X509v3Certificate::GetSecurityHeader(const str& to_element) {
  str timestamp = MakeTimestamp();
  str signed_info = MakeSignedInfo(to_element, timestamp, ws::kDsigRsaSha1);
  str signature;
  rsa_sha1_sign(signature, sha1_digest(signed_info), private_key);
  return MakeSecurityHeader(timestamp, signed_info, base64_encode(signature, false));
}

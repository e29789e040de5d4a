#pragma once
// WS-Security tokens of the web-service client and the signed SOAP headers
// they produce. All XML is built as text from fixed templates and every
// digest is taken over the text exactly as built; nothing is canonicalised.
//
// WebTicket: a SAML 1.1 token issued through WS-Trust 1.3 with a symmetric
// proof key (P_SHA-1 of the two entropies); its header is signed with the
// proof key (HMAC-SHA1) or carries the token alone (bearer).
// X509v3Certificate: the identity's client certificate and RSA key from a
// PEM text; its header carries the certificate and is signed with RSA-SHA1.

#include "core/str.h"
#include "crypto/rsa.h"

class SecurityToken {
 public:
  SecurityToken() = default;
  SecurityToken(const SecurityToken&) = default;
  SecurityToken& operator=(const SecurityToken&) = default;
  virtual ~SecurityToken() = default;

  // The whole wsse:Security element for one request; to_element is the
  // request's wsa:To element (signed by the certificate token).
  virtual str GetSecurityHeader(const str& to_element) = 0;

  // The UTC time plus offset seconds as "YYYY-MM-DDThh:mm:ssZ".
  static str UtcTimeText(int offset_s);
  // wsu:Timestamp valid for 300 s.
  static str MakeTimestamp();
  // SignedInfo with a Reference to "#timestamp" (when given) and "#to"
  // (when given), each with the SHA-1 digest of the text.
  static str MakeSignedInfo(const str& to_element, const str& timestamp, const char* algorithm);
  str MakeSecurityHeader(const str& timestamp, const str& signed_info, const str& signature_value) const;

  const str& Token() const { return security_token_; }
  const str& KeyInfo() const { return key_info_; }

  // Test hook: the clock UtcTimeText reads (seconds since 1970); null is the
  // system clock.
  static void SetClock(long (*now)());

 protected:
  str security_token_;
  str key_info_;
};

class WebTicket : public SecurityToken {
 public:
  WebTicket() = default;
  ~WebTicket() override = default;

  // 1: timestamp and HMAC-SHA1 signature with the proof key; 0: bearer.
  int sign = 1;

  str GetSecurityHeader(const str& to_element) override;

  // A decimal text sets the key size in bits; anything else changes nothing.
  void SetKeySize(const str& text);
  int KeySize() const { return key_size; }
  void SetEndpointReference(const str& endpoint) { endpoint_reference_ = endpoint; }
  const str& EndpointReference() const { return endpoint_reference_; }
  void SetClaimsUri(const str& uri) { claims_uri = uri; }
  const str& Context() const { return context; }
  const str& Expires() const { return expires_; }

  // A fresh WS-Trust RequestSecurityToken body: new context and client
  // entropy, the previous token dropped.
  str MakeRequestSecurityToken();
  // Reads the issuer's RequestSecurityTokenResponseCollection (body_xml)
  // and takes the assertion byte for byte from the raw response. True when
  // the ticket is complete and valid afterwards.
  bool ParseResponse(const str& body_xml, const str& raw_response);
  bool SetResponseParams(const str& context_, const str& security_token, const str& key_info,
                         const str& server_entropy, const str& expires);
  // Usable now for a request to that URL: complete, not expired, and the
  // URL has the audience's scheme, host and port and lies below its path.
  bool IsValid(const str& endpoint) const;
  // P_SHA-1(client entropy, server entropy), key_size / 8 bytes; kept once
  // made; empty while an entropy is missing.
  str GetProofKey();
  void Reset();
  void Clear() {
    key_size = 256;
    Reset();
  }

 private:
  int key_size = 256;
  str context;
  str endpoint_reference_;
  str claims_uri;
  str client_entropy;
  str server_entropy_;
  str expires_;
  str proof_key;
};

class X509v3Certificate : public SecurityToken {
 public:
  X509v3Certificate() = default;
  ~X509v3Certificate() override = default;

  str GetSecurityHeader(const str& to_element) override;
  // The certificate and its PKCS #1 RSA private key from a PEM text; true
  // when both were read and the key accepted.
  bool Load(const str& pem_text);
  const str& Certificate() const { return certificate; }

 private:
  rsa_key private_key{};
  str certificate;
};

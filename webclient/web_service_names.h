#pragma once
// The namespace and algorithm identifiers of the web-service client, each
// the exact text its standard publishes.

namespace ws {

inline constexpr const char* kWsdl = "http://schemas.xmlsoap.org/wsdl/";
inline constexpr const char* kWsdlSoap = "http://schemas.xmlsoap.org/wsdl/soap/";
inline constexpr const char* kAddressing = "http://www.w3.org/2005/08/addressing";
inline constexpr const char* kAnonymous = "http://www.w3.org/2005/08/addressing/anonymous";
inline constexpr const char* kPolicy = "http://schemas.xmlsoap.org/ws/2004/09/policy";
inline constexpr const char* kUtility =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
inline constexpr const char* kSecext =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kTransferGet = "http://schemas.xmlsoap.org/ws/2004/09/transfer/Get";
inline constexpr const char* kDsig = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* kDsigSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
inline constexpr const char* kDsigHmacSha1 = "http://www.w3.org/2000/09/xmldsig#hmac-sha1";
inline constexpr const char* kDsigRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr const char* kExcC14n = "http://www.w3.org/2001/10/xml-exc-c14n#";
inline constexpr const char* kX509v3 =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
inline constexpr const char* kBase64Binary =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";
inline constexpr const char* kTrust = "http://docs.oasis-open.org/ws-sx/ws-trust/200512";
inline constexpr const char* kTrustIssue = "http://docs.oasis-open.org/ws-sx/ws-trust/200512/Issue";
inline constexpr const char* kTrustSymmetricKey = "http://docs.oasis-open.org/ws-sx/ws-trust/200512/SymmetricKey";
inline constexpr const char* kTrustPsha1 = "http://docs.oasis-open.org/ws-sx/ws-trust/200512/CK/PSHA1";
inline constexpr const char* kSaml11 = "http://docs.oasis-open.org/wss/oasis-wss-saml-token-profile-1.1#SAMLV1.1";
inline constexpr const char* kAuthorization = "http://schemas.xmlsoap.org/ws/2006/12/authorization";
inline constexpr const char* kUriClaim = "http://schemas.xmlsoap.org/ws/2005/05/identity/claims/uri";

}  // namespace ws

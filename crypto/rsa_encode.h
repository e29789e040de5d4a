#pragma once
// RSA keys and certificate requests in DER and PEM.

#include "core/str.h"
#include "crypto/rsa.h"

// PKCS#1 RSAPublicKey or RSAPrivateKey in DER, or as PEM text (one base64
// line between the armour lines, CR LF after the begin line and the body).
str rsa_key_to_der(str& out, const rsa_key& key, bool private_key, bool pem);
// X.509 SubjectPublicKeyInfo (rsaEncryption); empty for a null key.
str rsa_public_key_info(str& out, const rsa_key* key);
// A Name holding one commonName (UTF8String) attribute.
str x509_name_common_name(str& out, const str& common_name);
// PKCS#10 CertificationRequest for the name, signed with SHA-1 and the key.
str rsa_certificate_request(str& out, const str& common_name, const rsa_key& key);
// The DER INTEGER of a non-negative value.
str der_integer(const bigint& value);

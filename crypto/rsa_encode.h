#pragma once
// RSA keys and certificate requests in DER and PEM.

#include "core/str.h"
#include "crypto/rsa.h"

// PKCS#1 RSAPublicKey or RSAPrivateKey in DER, or as PEM text (one base64
// line between the armour lines, CR LF after the begin line and the body).
str rsa_key_to_der(str& out, const rsa_key& key, bool private_key, bool pem);
// A public key from DER, as an X.509 SubjectPublicKeyInfo of rsaEncryption
// or a PKCS#1 RSAPublicKey, or from either in PEM armour ("-----BEGIN
// PUBLIC KEY-----", "-----BEGIN RSA PUBLIC KEY-----") or as bare base64.
// 0 (and the key cleared) when it holds no RSA public key.
int rsa_public_key_from_der(const str& der, rsa_key& key);
int rsa_public_key_from_text(const str& text, rsa_key& key);
// X.509 SubjectPublicKeyInfo (rsaEncryption); empty for a null key.
str rsa_public_key_info(str& out, const rsa_key* key);
// A Name holding one commonName (UTF8String) attribute.
str x509_name_common_name(str& out, const str& common_name);
// PKCS#10 CertificationRequest for the name, signed with SHA-1 and the key.
str rsa_certificate_request(str& out, const str& common_name, const rsa_key& key);
// The DER INTEGER of a non-negative value.
str der_integer(const bigint& value);

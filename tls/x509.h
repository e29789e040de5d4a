#pragma once
// X.509 certificates parsed from DER into a plain record, the small codecs
// the parser is built from, and PEM armour.
//
// The parser never refuses to build a record: `valid` says whether the
// certificate and tbsCertificate structure could be split. Fields it
// cannot read stay empty (a log line at level 5 says which).

#include "core/str.h"

struct distinguished_name {
  str country;
  str state;
  str locality;
  str organization;
  str common_name;
  str email;  // not filled by the parser

  // "Country: ..; State: ..; Locality ..; Organization: ..; Common Name: ..;
  // eMail: .. " (the system's one-line form, as log lines show it).
  str text() const;
  // Scans the content of one RDN SET for the id-at attributes above.
  void parse_attributes(const str& set_content);
};

struct x509_certificate {
  str der;        // the whole certificate as passed in
  str tbs;        // the complete tbsCertificate TLV
  int version = 0;  // 0 for v1, 2 for v3
  str serial;
  str signature;
  str signature_algorithm;  // dotted OID text
  str not_before;           // DD/MM/YY; empty unless a UTCTime
  str not_after;
  str key_algorithm;
  str modulus;   // INTEGER content octets
  str exponent;
  str subject_key;  // lower-case hex SHA-1 of the subject Name content
  str issuer_key;
  distinguished_name issuer;
  distinguished_name subject;
  bool valid = false;
  // From the basicConstraints extension (2.5.29.19), when present.
  bool has_basic_constraints = false;
  bool is_ca = false;

  x509_certificate() = default;
  explicit x509_certificate(const str& der_bytes);

  void parse();
  void parse_tbs(const str& element);
  void parse_signature_algorithm(const str& element);
  void parse_signature_value(const str& element);
  void parse_extensions(const str& element);
};

// UTCTime content to "DD/MM/YY"; empty (and a log line) for 10 characters
// or fewer.
str utc_time_text(const str& utc_time);
// OBJECT IDENTIFIER content to dotted text.
str oid_text(const str& oid_content);
// BIT STRING content without its unused-bits octet.
str bit_string_bytes(const str& content);
// "rsaEncryption", "md5WithRSAEncryption", ... or "unknownObjectIdentifier".
str oid_name(const str& dotted);
// The lines between a begin and an end marker line (trimmed of blanks,
// tabs and dashes, compared without case), base64-decoded when asked;
// empty unless both markers were seen.
str pem_block(const str& text, const str& begin_marker, const str& end_marker, bool decode);

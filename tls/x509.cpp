// X.509 certificate parsing.

#include "tls/x509.h"

#include "core/encode.h"
#include "core/list.h"
#include "core/log.h"
#include "crypto/der.h"
#include "crypto/digest.h"

namespace {

void log_at(int level, const str& text) {
  if (log_get_level(0) >= level) log_printf(level, 0, "%s", text.c_str());
}

int byte_at(const str& s, int i) { return i >= 0 && i < s.length() ? static_cast<unsigned char>(s.data()[i]) : 0; }

str nth(const list<str>& items, int index) {
  int i = 0;
  for (auto it = items.begin(); it != items.end(); ++it, ++i) {
    if (i == index) return *it;
  }
  return str();
}

// Reads a Name into its key and attributes; false when it is not
// constructed.
bool parse_name(const str& element, str& key, distinguished_name& name) {
  der_element e(element);
  if (!e.constructed) return false;
  key = hex_encode(sha1_digest(e.content));
  list<str> sets = get_subelements(e);
  for (auto it = sets.begin(); it != sets.end(); ++it) name.parse_attributes(der_element(*it).content);
  return true;
}

}  // namespace

str distinguished_name::text() const {
  return str::format("Country: %s; State: %s; Locality %s; Organization: %s; Common Name: %s; eMail: %s ", country,
                     state, locality, organization, common_name, email);
}

void distinguished_name::parse_attributes(const str& c) {
  int n = c.length();
  for (int pos = 0; pos < n;) {
    if (pos + 7 <= n && byte_at(c, pos) == 0x06 && byte_at(c, pos + 1) == 0x03 && byte_at(c, pos + 2) == 0x55 &&
        byte_at(c, pos + 3) == 0x04) {
      int attribute = byte_at(c, pos + 4);
      int len = byte_at(c, pos + 6);
      str value = c.substr(pos + 7, len);
      switch (attribute) {
        case 6: country = value; break;
        case 8: state = value; break;
        case 7: locality = value; break;
        case 10: organization = value; break;
        case 3: common_name = value; break;
        default: break;
      }
      pos += 7 + len;
    } else {
      ++pos;
    }
  }
}

x509_certificate::x509_certificate(const str& der_bytes) : der(der_bytes) { parse(); }

void x509_certificate::parse() {
  der_element cert(der);
  if (!cert.constructed) {
    log_at(5, "Error: Attempt to parse invalid certificate\n");
    return;
  }
  list<str> parts = get_subelements(cert);
  if (parts.size() < 3) {
    log_at(5, " Error: Could not parse certificate\n");
    return;
  }
  tbs = nth(parts, 0);
  parse_tbs(tbs);
  parse_signature_algorithm(nth(parts, 1));
  parse_signature_value(nth(parts, 2));
}

void x509_certificate::parse_tbs(const str& element) {
  der_element e(element);
  if (!e.constructed) {
    log_at(5, "Error: Attempt to parse invalid tbsCertificate\n");
    valid = false;
    return;
  }
  list<str> parts = get_subelements(e);
  int n = parts.size();
  if (n <= 5) {
    log_at(5, str::format(" Error: Could not parse tbsCertificate, has only %d subelements\n", n));
    valid = false;
    return;
  }
  valid = true;
  int index = 0;
  str version_element;
  if (byte_at(nth(parts, 0), 0) == 0xA0) {
    if (n - 1 < 6) {
      log_at(5, str::format(" Error: Could not parse tbsCertificate, has only %d subelements\n", n - 1));
      valid = false;
      return;
    }
    version_element = nth(parts, 0);
    index = 1;
  }
  str serial_element = nth(parts, index);
  str signature_element = nth(parts, index + 1);
  str issuer_element = nth(parts, index + 2);
  str validity_element = nth(parts, index + 3);
  str subject_element = nth(parts, index + 4);
  str spki_element = nth(parts, index + 5);

  if (!version_element.empty()) {
    der_element v(version_element);
    bool done = false;
    if (v.constructed) {
      der_element inner(v.content);
      if (!inner.constructed) {
        version = byte_at(inner.content, 0);
        done = true;
      }
    }
    if (!done) log_at(5, " Warning: Could not extract Certificate Version\n");
  }

  der_element s(serial_element);
  if (!s.constructed) {
    serial = s.content;
  } else {
    log_at(5, " Warning: Could not extract Certificate Serial Number\n");
  }

  der_element sig(signature_element);
  if (sig.constructed) {
    signature_algorithm = sig.content;
  } else {
    log_at(5, " Warning: Could not extract Certificate Signature\n");
  }

  if (!parse_name(issuer_element, issuer_key, issuer)) log_at(5, " Warning: Could not extract Certificate Issuer\n");

  der_element validity(validity_element);
  if (!validity.constructed) {
    log_at(5, " Warning: Could not extract Certificate Validity\n");
  } else {
    list<str> dates = get_subelements(validity);
    if (dates.size() < 2) {
      log_at(5, " Warning: Something is wrong with the certificate's validity elememts\n");
    } else {
      der_element from(nth(dates, 0)), to(nth(dates, 1));
      if (from.number == 23) not_before = utc_time_text(from.content);
      if (to.number == 23) not_after = utc_time_text(to.content);
    }
  }

  if (!parse_name(subject_element, subject_key, subject)) log_at(5, " Warning: Could not extract Certificate Subject\n");

  der_element spki(spki_element);
  if (!spki.constructed) {
    log_at(5, " Warning: Could not extract Certificate Subject Public Key Info\n");
  } else {
    list<str> key_parts = get_subelements(spki);
    if (key_parts.size() < 2) {
      log_at(5, " Warning: Something is wrong with the certificate's subject PKI elements\n");
    } else {
      der_element algorithm(nth(key_parts, 0));
      der_element oid(algorithm.content);
      key_algorithm = oid_text(oid.content);
      if (key_algorithm != "1.2.840.113549.1.1.1") {
        log_at(5, "TLS: public key algorithm not supported");
      } else {
        der_element bits(nth(key_parts, 1));
        der_element rsa(bit_string_bytes(bits.content));
        list<str> numbers;
        if (rsa.constructed) numbers = get_subelements(rsa);
        if (numbers.size() >= 2) {
          modulus = der_element(nth(numbers, 0)).content;
          exponent = der_element(nth(numbers, 1)).content;
        } else {
          log_at(5, "Warning: Could not extract RSA modulus and exponent\n");
        }
      }
    }
  }

  // Extensions ([3]) for the basic constraints.
  for (int i = index + 6; i < n; ++i) {
    str part = nth(parts, i);
    if (byte_at(part, 0) == 0xA3) parse_extensions(part);
  }
}

void x509_certificate::parse_extensions(const str& element) {
  der_element wrapper(element);
  if (!wrapper.constructed) return;
  der_element sequence(wrapper.content);
  if (!sequence.constructed) return;
  list<str> extensions = get_subelements(sequence);
  for (auto it = extensions.begin(); it != extensions.end(); ++it) {
    der_element ext(*it);
    if (!ext.constructed) continue;
    list<str> fields = get_subelements(ext);
    if (fields.size() < 2) continue;
    der_element id(nth(fields, 0));
    if (id.number != 6 || oid_text(id.content) != "2.5.29.19") continue;
    der_element value(nth(fields, fields.size() - 1));  // the OCTET STRING, after an optional critical flag
    if (value.number != 4) continue;
    has_basic_constraints = true;
    der_element constraints(value.content);
    if (!constraints.constructed || constraints.content.empty()) continue;
    der_element first(constraints.content);
    is_ca = first.number == 1 && byte_at(first.content, 0) != 0;
  }
}

void x509_certificate::parse_signature_algorithm(const str& element) {
  der_element e(element);
  if (!e.constructed) {
    log_at(5, "Error: Attempt to parse invalid TLS signature algorithm\n");
    return;
  }
  der_element oid(e.content);
  if (oid.number == 6) signature_algorithm = oid_text(oid.content);
}

void x509_certificate::parse_signature_value(const str& element) {
  der_element e(element);
  if (e.number == 3) {
    signature = bit_string_bytes(e.content);
  } else {
    log_at(5, "Error: Attempt to parse invalid TLS signature value\n");
  }
}

str utc_time_text(const str& t) {
  if (t.length() <= 10) {
    log_at(5, "Attempt to parse invalid UTC Time\n");
    return str();
  }
  return str::format("%s/%s/%s", t.substr(4, 2), t.substr(2, 2), t.substr(0, 2));
}

str oid_text(const str& c) {
  if (c.empty()) return str();
  int b = byte_at(c, 0);
  str out = str::format("%d.%d", b / 40, b % 40);
  int32_t arc = 0;
  for (int i = 1; i < c.length(); ++i) {
    int v = byte_at(c, i);
    arc = int32_t(uint32_t(arc) << 7 | uint32_t(v & 0x7F));
    if ((v & 0x80) == 0) {
      out += str::format(".%d", int(arc));
      arc = 0;
    }
  }
  return out;
}

str bit_string_bytes(const str& content) {
  if (content.empty()) {
    log_at(8, "TLS Warning: Empty bitstring passed\n");
    return str();
  }
  if (byte_at(content, 0) != 0) log_at(5, "TLS Error: We do not support to handle bitstrings with unused bits\n");
  return content.substr(1);
}

str oid_name(const str& dotted) {
  static const struct {
    const char* oid;
    const char* name;
  } kNames[] = {{"1.2.840.113549.1.1.1", "rsaEncryption"},
                {"1.2.840.113549.1.1.2", "md2WithRSAEncryption"},
                {"1.2.840.113549.1.1.4", "md5WithRSAEncryption"},
                {"1.2.840.113549.1.1.5", "sha1WithRSAEncryption"},
                {"1.2.840.113549.1.1.11", "sha256WithRSAEncryption"}};
  for (const auto& n : kNames) {
    if (dotted == n.oid) return str(n.name);
  }
  return str("unknownObjectIdentifier");
}

str pem_block(const str& text, const str& begin_marker, const str& end_marker, bool decode) {
  static const str kTrimSet(" \t\r\n-");
  bool open = false, saw_begin = false, saw_end = false;
  str body;
  const char* p = text.data();
  int n = text.length();
  for (int pos = 0; pos < n;) {
    // One line; its break is CR, LF, CR LF or LF CR.
    int end = pos;
    while (end < n && p[end] != '\r' && p[end] != '\n') ++end;
    str line = text.substr(pos, end - pos);
    if (end < n) {
      char first = p[end++];
      if (end < n && (p[end] == '\r' || p[end] == '\n') && p[end] != first) ++end;
    }
    pos = end;
    str trimmed = line.trim(kTrimSet);
    if (!trimmed.empty() && trimmed == begin_marker) {
      open = true;
      saw_begin = true;
    } else if (!trimmed.empty() && trimmed == end_marker) {
      open = false;
      saw_end = true;
    } else if (open) {
      body += line;
    }
  }
  if (!saw_begin || !saw_end) return str();
  return decode ? base64_decode(body) : body;
}

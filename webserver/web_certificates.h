#pragma once
// The HTML of the certificate pages: one block per certificate of the
// store, with the links that accept a refused certificate or delete a
// stored one.
//
// Texts taken from certificates are escaped before they reach a page: a
// refused server's certificate is whatever that server chose to send.

#include "core/smap.h"
#include "core/str.h"

class settings;
struct x509_certificate;

// Kinds of certificate block.
enum class certificate_block {
  unknown,      // refused by a handshake: an add link
  server,       // in server_certs: a delete link
  authority,    // a trust anchor
  provisioned,  // in provisioned_certs: a provisioned tag
  own,          // an identity's TLS-DSK certificate
};

// The HTML block of one certificate, appended to block; `file_name` is
// placed as given.
void certificate_block_html(const x509_certificate& cert, const str& file_name, str& block, certificate_block kind);
// The blocks of every index entry whose file is in the directory, in key
// order.
void indexed_certificates_html(const smap<str, str>& index, const str& directory, str& page, certificate_block kind);
// The page template commands: "authority_certs", "server_certs" (server
// and provisioned), "unknown_certs" and "tlsdsk_certs" (from the
// identities' user_tlsdsk_store settings).
str authority_certificates_html();
str server_certificates_html();
str unknown_certificates_html();
str own_certificates_html(settings& store);

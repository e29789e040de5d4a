// The certificate pages: the store's certificates as HTML blocks.

#include "webserver/web_certificates.h"

#include "core/encode.h"
#include "crypto/digest.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "tls/certificates.h"
#include "tls/tls_private.h"
#include "tls/validity.h"
#include "tls/x509.h"
#include "xml/xml_tree.h"

namespace {

str esc(const str& text) {
  str out;
  xml_escape(out, text);
  return out;
}

str name_html(const distinguished_name& n) {
  return str::format(
      "Country: <b>%s</b>; State: <b>%s</b>; Locality <b>%s</b>; Organization: <b>%s</b>; Common Name: <b>%s</b>; "
      "eMail: <b>%s</b> ",
      esc(n.country), esc(n.state), esc(n.locality), esc(n.organization), esc(n.common_name), esc(n.email));
}

}  // namespace

void certificate_block_html(const x509_certificate& c, const str& file_name, str& block, certificate_block kind) {
  const str key = esc(c.subject_key);
  str add, del, tag, expired;
  if (kind == certificate_block::unknown)
    add = "<a href=\"certificates.htm?add=" + key + "\">" + get_web_text(wlang_cert_add_exception) + "</a>";
  if (kind == certificate_block::server)
    del = "<a href=\"certificates.htm?del=" + key +
          "\"><img src=\"img/delete.gif\" width=\"12\" height=\"12\" border=\"0\" alt=\"delete\"></a>";
  if (kind == certificate_block::provisioned) tag = "<i><b>" + get_web_text(wlang_cert_provisioned) + "</b></i>";
  if (tls::CertificateExpired(c))
    expired = "<b><font color=\"red\">&nbsp;(" + get_web_text(wlang_cert_expired) + ")</font></b>";
  block += str::format(
      "<TABLE border=\"0\" class=\"bubbleTable\"><tr><td></td><td class=\"normalText\">%s%s%s</td><td nowrap "
      "class=\"normalText\">%s<td></tr><tr><td></td><td class=\"normalText\"></td><td class=\"normalText\"><hr><td></"
      "tr><tr><td class=\"normalText\"></td><td class=\"normalText\"><td></tr><tr><td></td><td nowrap "
      "class=\"normalText\">Version:</td><td class=\"normalText\">%d</td></tr><tr><td></td><td nowrap "
      "class=\"normalText\">Serial Number:</td><td class=\"normalText\">%s</td></tr><tr><td></td><td nowrap "
      "class=\"normalText\">Signature Algorithm:</td><td class=\"normalText\">%s (%s)</td></tr><tr><td></td><td "
      "nowrap class=\"normalText\">Signature:</td><td class=\"normalText\">%s...</td></tr><tr><td></td><td nowrap "
      "class=\"normalText\">Issuer:</td><td nowrap class=\"normalText\">%s</td></tr><tr><td></td><td nowrap "
      "class=\"normalText\">Validity:</td><td nowrap class=\"normalText\">%s - %s%s</td></tr><tr><td></td><td "
      "nowrap class=\"normalText\">SHA1-Fingerprint:</td><td nowrap class=\"normalText\">%s</td></tr><tr><td></"
      "td><td nowrap class=\"normalText\">MD5-Fingerprint:</td><td nowrap class=\"normalText\">%s</td></"
      "tr><tr><td></td><td nowrap class=\"normalText\">PK Algorithm:</td><td nowrap class=\"normalText\">%s "
      "(%s)</td></tr><tr><td></td><td nowrap class=\"normalText\">RSA modulus:</td><td nowrap "
      "class=\"normalText\">%s...</td></tr><tr><td></td><td nowrap class=\"normalText\">RSA exponent:</td><td "
      "nowrap class=\"normalText\">%s</td></tr><tr><td></td><td nowrap class=\"normalText\">Filename on "
      "FS:</td><td nowrap class=\"normalText\">%s</td></tr></table> </br><hr>",
      del, add, tag, name_html(c.subject), c.version + 1, hex_encode(c.serial), esc(c.signature_algorithm),
      oid_name(c.signature_algorithm), hex_encode(c.signature).left(80), name_html(c.issuer), esc(c.not_before),
      esc(c.not_after), expired, hex_encode(sha1_digest(c.der)), md5_hex(c.der), esc(c.key_algorithm),
      oid_name(c.key_algorithm), hex_encode(c.modulus).left(80), hex_encode(c.exponent), file_name);
}

void indexed_certificates_html(const smap<str, str>& index, const str& directory, str& page, certificate_block kind) {
  for (auto it = index.begin(); it.valid(); ++it) {
    x509_certificate cert;
    if (tls::ReadIndexedCertificate(it->key, directory, index, cert))
      certificate_block_html(cert, esc(it->value), page, kind);
  }
}

str server_certificates_html() {
  str page;
  indexed_certificates_html(tls::server_certificates, str(tls::kServerDirectory), page, certificate_block::server);
  indexed_certificates_html(tls::server_certificates, str(tls::kProvisionedDirectory), page,
                            certificate_block::provisioned);
  return page;
}

str authority_certificates_html() {
  str page;
  indexed_certificates_html(tls::authority_certificates, str(tls::kAuthorityDirectory), page,
                            certificate_block::authority);
  return page;
}

str unknown_certificates_html() {
  str page;
  for (auto it = tls::unknown_certificates.begin(); it.valid(); ++it) {
    x509_certificate cert(it->value);
    if (cert.valid) certificate_block_html(cert, str(), page, certificate_block::unknown);
  }
  return page;
}

str own_certificates_html(settings& store) {
  str page;
  for (int i = 1; i <= 12; ++i) {
    str value = store.get_array_value(aid::user_tlsdsk_store, i);
    if (value.empty()) continue;
    x509_certificate cert(pem_block(value, str("BEGIN CERTIFICATE"), str("END CERTIFICATE"), true));
    if (cert.valid) {
      str file = str::format("none (TLS-DSK-%d)", i);
      if (tls_detail::private_key_der(value).empty())
        file += "<b><font color=\"red\">  The private key was lost!</font></b>";
      certificate_block_html(cert, file, page, certificate_block::own);
    } else {
      page += str::format(
          "<TABLE border=\"0\" class=\"bubbleTable\"><tr><td></td><td nowrap class=\"normalText\">%s %d:</td><td "
          "nowrap class=\"normalText\">%s</td></tr></table> </br><hr>",
          get_text(lang_identity_settings), i, get_web_text(wlang_cert_unreadable));
    }
  }
  return page;
}

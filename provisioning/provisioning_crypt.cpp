// Encrypted settings files: a four-byte marker, then the file's bytes
// under RC4 with a key made of the MAC address and a key text.

#include "core/encode.h"
#include "core/log.h"
#include "crypto/rc4.h"
#include "provisioning/provisioning.h"

namespace {

// The marker of files under the default key text (the setting
// provisioning_default_key), and of files under the setting tftp_secret
// (the default text while that is empty).
const str& marker_default() {
  static const str marker("QEC1");
  return marker;
}
const str& marker_secret() {
  static const str marker("QEC2");
  return marker;
}
// A settings text: XML, or lines of printable text. What a wrong key
// gives is random bytes, which never pass.
bool looks_like_settings(const str& text) {
  for (int i = 0; i < text.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace

str decrypt_provisioning_file(const str& file, const str& mac, const str& default_key, const str& secret,
                              bool& encrypted) {
  encrypted = false;
  if (file.length() < 4) return file;
  str head = file.left(4);
  bool by_secret = head == marker_secret();
  if (!by_secret && head != marker_default()) return file;
  encrypted = true;
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "Received encrypted file\n");
  // Key texts are ROT13 of base64; whoever encrypts the files uses the same.
  str key_text = by_secret && !secret.empty() ? secret : default_key;
  str key = mac + base64_decode(rot13(key_text)) + mac;
  rc4_state state;
  rc4_init(state, key);
  str plain;
  rc4_crypt(plain, state, file.substr(4));
  return plain;
}

bool decrypt_provisioned_file(provisioning_host& h, str& text) {
  bool encrypted = false;
  str plain = decrypt_provisioning_file(text, host_setting(h, sid::mac), host_setting(h, sid::provisioning_default_key),
                                        host_setting(h, sid::tftp_secret), encrypted);
  if (!encrypted) return true;
  if (!looks_like_settings(plain)) return false;
  text = plain;
  return true;
}

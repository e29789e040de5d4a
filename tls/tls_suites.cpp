// Cipher suites, their choice, the protocol version and the built-in
// Diffie-Hellman group.

#include "core/encode.h"
#include "crypto/der.h"
#include "tls/tls_private.h"
#include "tls/tls_session.h"

namespace tls_detail {

namespace {

// RFC 2246 and RFC 3268 names; the 0x006x suites are the 1024-bit export
// suites. Anonymous, unencrypted and export suites are weak.
const suite_info kSuites[] = {
    {0x002F, "TLS_RSA_WITH_AES_128_CBC_SHA", kCipherAes, 16, 16, 2, 0, false, false},
    {0x0035, "TLS_RSA_WITH_AES_256_CBC_SHA", kCipherAes, 32, 32, 2, 0, false, false},
    {0x0005, "TLS_RSA_WITH_RC4_128_SHA", kCipherRc4, 16, 16, 2, 0, false, false},
    {0x0004, "TLS_RSA_WITH_RC4_128_MD5", kCipherRc4, 16, 16, 1, 0, false, false},
    {0x0009, "TLS_RSA_WITH_DES_CBC_SHA", kCipherDes, 8, 8, 2, 0, false, false},
    {0x0001, "TLS_RSA_WITH_NULL_MD5", kCipherNone, 0, 0, 1, 0, false, true},
    {0x0002, "TLS_RSA_WITH_NULL_SHA", kCipherNone, 0, 0, 2, 0, false, true},
    {0x001B, "TLS_DH_anon_WITH_3DES_EDE_CBC_SHA", kCipherTripleDes, 24, 24, 2, 1, false, true},
    {0x0018, "TLS_DH_anon_WITH_RC4_128_MD5", kCipherRc4, 16, 16, 1, 1, false, true},
    {0x0064, "TLS_RSA_EXPORT1024_WITH_RC4_56_SHA", kCipherRc4, 16, 7, 2, 0, true, true},
    {0x0062, "TLS_RSA_EXPORT1024_WITH_DES_CBC_SHA", kCipherDes, 8, 8, 2, 0, true, true},
    {0x001A, "TLS_DH_anon_WITH_DES_CBC_SHA", kCipherDes, 8, 8, 2, 1, false, true},
};

// RFC 5746: the client supports secure renegotiation (here: none at all).
constexpr uint16_t kRenegotiationScsv = 0x00FF;

// RFC 3526, group 14: the 2048-bit MODP group, generator 2.
const char kGroup14Prime[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AACAA68FFFFFFFFFFFFFFFF";

}  // namespace

// Looks up cipher suites in one fixed table and sets the session fields that follow from the suite
// and version chosen. The same table serves both sides: offered_suites writes its codes out for a
// client, and choose_suite matches a peer's list against it. Both leave out weak suites unless
// these are allowed. An unknown code gives a null pointer, which callers must check.
const suite_info* find_suite(uint16_t code) {
  for (const suite_info& s : kSuites)
    if (s.code == code) return &s;
  return nullptr;
}

str offered_suites(bool weak_allowed) {
  str out;
  for (const suite_info& s : kSuites)
    if (!s.weak || weak_allowed) out += uint_to_bytes(s.code, 2);
  // The signalling value goes last and whatever the setting: five suites are not weak, so the list
  // is 12 bytes without the weak ones and 26 with all twelve.
  out += uint_to_bytes(kRenegotiationScsv, 2);
  return out;
}

unsigned be_at(const str& data, int at, int n) {
  // Out-of-range reads give 0, which can't be told from a stored zero, so callers that care check
  // the length first. The bytes 00 2F read as 47.
  if (at < 0 || n < 1 || n > 4 || at + n > data.length()) return 0;
  unsigned v = 0;
  // The cast stops a byte of 0x80 or more from being sign-extended and setting the higher bits.
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
  return v;
}

int mac_length(int mac_algorithm) { return mac_algorithm == 2 ? 20 : mac_algorithm == 1 ? 16 : 0; }

// The IV is as long as the cipher's block, whatever the key: AES with a 32-byte key still takes
// 16. RC4 and no cipher take none.
int iv_length(int cipher) {
  if (cipher == kCipherAes) return 16;
  if (cipher == kCipherDes || cipher == kCipherTripleDes) return 8;
  return 0;
}

}  // namespace tls_detail

using namespace tls_detail;

int tls_session::choose_suite(const str& list, int count, int width) {
  // A suite once chosen stays, even when the new list does not contain it.
  if (!chosen_suite.empty()) return 1;
  const bool weak = weak_suites_allowed(links());
  for (int i = 0; i < count; ++i) {
    // Points at the two code bytes: entry 2 starts at 4 in a TLS list, and at 7 in an SSL 2.0
    // list, where byte 6 is the leading one tested below.
    const int at = width == 3 ? 3 * i + 1 : 2 * i;
    // Guards against a count larger than the list: with a count of 3 and 5 bytes, entry 2 would
    // need 6, so the search ends.
    if (at + 2 > list.length()) break;
    // SSL 2.0 cipher specs of TLS suites begin with a zero byte.
    if (width == 3 && list[at - 1] != 0) continue;
    const suite_info* s = find_suite(uint16_t(be_at(list, at, 2)));
    // The renegotiation value 0x00FF is not in the table and is passed over here like any unknown
    // code.
    if (s == nullptr || (s->weak && !weak)) continue;
    // The peer's order decides, not the table's: a list of 0005, 002F gives RC4. These fields are
    // written together, and a search without a match leaves them all untouched.
    cipher_code = s->cipher;
    mac_algorithm = s->mac;
    key_exchange = s->key_exchange;
    export_suite = s->exportable ? 1 : 0;
    key_length = s->key_length;
    chosen_suite = uint_to_bytes(s->code, 2);
    return 1;
  }
  return 0;
}

void tls_session::set_version(int value) {
  protocol = value;
  // Values 1 and 2 give the same version bytes 3, 0; only protocol still tells them apart.
  version = value == 0 ? str(char(3), char(1)) : str(char(3), char(0));
}

void tls_session::set_default_dh_group() {
  // The hex text becomes 256 raw bytes, the form in which the single-byte generator is stored too.
  dh_p = hex_decode(str(kGroup14Prime));
  dh_g = str(char(2), 1);
}

// The STUN and TURN message codec.

#include "sip/ice/stun_codec.h"

#include "core/random.h"
#include "crypto/digest.h"
#include "crypto/hmac.h"
#include "sip/base/sip_tools.h"

namespace {

// Big-endian, as STUN puts its numbers on the wire, and only the low 16 bits survive: 300 (0x012C)
// becomes the bytes 01 2C.
void put16(str& out, int v) {
  out.append(static_cast<char>((v >> 8) & 0xff));
  out.append(static_cast<char>(v & 0xff));
}

// Overwrites two bytes already in the string. Encode writes the length field as 0 first and
// patches it at offset 2 once the size is known.
void set16(str& out, int at, int v) {
  out.set_at(at, static_cast<char>((v >> 8) & 0xff));
  out.set_at(at + 1, static_cast<char>(v & 0xff));
}

// Reads 0 outside the string, which lets the callers below take short values without checks of
// their own. The cast to uint8_t keeps bytes from 0x80 up from turning negative where char is
// signed.
int byte_at(const str& s, int at) { return at >= 0 && at < s.length() ? static_cast<uint8_t>(s[at]) : 0; }

// Ties an attribute number to the message field holding its value. Parse and Encode share these
// tables, so an attribute added to one of them is both read and written.
struct slot {
  int type;
  str StunMessage::*field;
};

using M = StunMessage;

// The slots before USE-CANDIDATE, in encoding order.
const slot kFirst[] = {
    {0x000F, &M::magic_cookie},        {0x0001, &M::mapped_address},
    {0x0020, &M::xor_mapped_address},  {0x0002, &M::response_address},
    {0x0003, &M::change_request},      {0x0004, &M::source_address},
    {0x0005, &M::changed_address},     {0x0006, &M::username},
    {0x0007, &M::password},            {0x0009, &M::error_code},
    {0x000A, &M::unknown_attributes},  {0x000B, &M::reflected_from},
    {0x000C, &M::attr_000c},           {0x000D, &M::lifetime},
    {0x000E, &M::alternate_server},    {0x0010, &M::bandwidth},
    {0x0011, &M::destination_address}, {0x0012, &M::remote_address},
    {0x0013, &M::data},                {0x0014, &M::nonce},
    {0x0015, &M::realm},               {0x8004, &M::attr_8004},
    {0x8005, &M::attr_8005},           {0x8008, &M::ms_version},
    {0x8050, &M::ms_sequence_number},  {0x8055, &M::ms_service_quality},
    {0x8054, &M::candidate_identifier}, {0x0024, &M::priority},
};

// The slots after USE-CANDIDATE, in encoding order.
const slot kSecond[] = {
    {0x8029, &M::ice_controlled},
    {0x802A, &M::ice_controlling},
    {0x8070, &M::ms_implementation_version},
    {0x8056, &M::bandwidth_acm},
    {0x8057, &M::bandwidth_reservation_id},
    {0x8058, &M::bandwidth_reservation_amount},
    {0x8059, &M::remote_site_address},
    {0x805A, &M::remote_relay_site_address},
    {0x805B, &M::local_site_address},
    {0x805C, &M::local_relay_site_address},
    {0x805D, &M::remote_site_address_response},
    {0x805E, &M::remote_relay_site_address_response},
    {0x805F, &M::local_site_address_response},
    {0x8060, &M::local_relay_site_address_response},
    {0x8061, &M::sip_dialog_id},
    {0x8062, &M::sip_call_id},
    {0x8068, &M::location_profile},
};

// The three types tested first are in neither table: Encode places MESSAGE-INTEGRITY and
// FINGERPRINT itself at the end, and 0x8020 is a second number for the XOR address, which is
// written back as 0x0020.
str M::*slot_of(int type) {
  if (type == 0x8020) return &M::xor_mapped_address;
  if (type == 0x0008) return &M::message_integrity;
  if (type == 0x8028) return &M::fingerprint;
  for (const slot& s : kFirst)
    if (s.type == type) return s.field;
  for (const slot& s : kSecond)
    if (s.type == type) return s.field;
  return nullptr;
}

// RFC 5389 numbers REALM 0x0014 and NONCE 0x0015, the other way round from
// the MS-TURN numbering of the slots.
int dialect_type(int type, bool rfc5389) {
  // The swap is its own inverse, so one function serves both directions: a received 0x0014 is
  // looked up as slot 0x0015 (realm), and Encode turns slot 0x0015 back into 0x0014.
  if (!rfc5389) return type;
  if (type == 0x0014) return 0x0015;
  if (type == 0x0015) return 0x0014;
  return type;
}

// RFC 5766 and RFC 5389 attributes kept as extras rather than unknown.
bool is_extra_type(int type) {
  switch (type) {
    case 0x000C:  // CHANNEL-NUMBER shares the slot above
      return false;
    case 0x0016:  // XOR-RELAYED-ADDRESS
    case 0x0017:  // REQUESTED-ADDRESS-FAMILY
    case 0x0018:  // EVEN-PORT
    case 0x0019:  // REQUESTED-TRANSPORT
    case 0x001A:  // DONT-FRAGMENT
    case 0x0022:  // RESERVATION-TOKEN
    case 0x8022:  // SOFTWARE
    case 0x8023:  // ALTERNATE-SERVER (RFC 5389)
      return true;
    default:
      return false;
  }
}

// The length field counts the value without its padding: a 5-byte value with pad set is written as
// length 5, the 5 bytes and 3 zero bytes, 12 bytes with the header.
void append_attribute(str& out, int type, const str& value, bool pad = false) {
  put16(out, type);
  put16(out, value.length());
  out.append(value);
  if (pad && value.length() % 4 != 0) out.append(str('\0', 4 - value.length() % 4));
}

// Zero-fills to a multiple of 64, so 100 bytes become 128; data that already fits, the empty
// string included, gets no extra block.
str pad64(const str& data) {
  const int rest = data.length() % 64;
  if (rest == 0) return data;
  return data + str('\0', 64 - rest);
}

// The zero fill goes into the HMAC input only and is never sent. Sender and checker must use the
// same dialect or the codes differ.
str integrity_hmac(const str& key, const str& data, stun_integrity dialect) {
  return hmac_sha1(key, dialect == stun_integrity::padded ? pad64(data) : data);
}

str fingerprint_of(const str& data) {
  const unsigned crc = crc32(data.data(), static_cast<unsigned>(data.length())) ^ 0x5354554Eu;
  return u32_to_be_bytes(crc);
}

}  // namespace

// Layout: a zero byte, the family (1 is IPv4), two port bytes, four address bytes. Port bytes 0D
// 96 give 3478. The output is written only when the result is ok.
stun_address_result stun_ipv4_address(const str& value, host_port& out) {
  if (value.length() != 8) return stun_address_result::wrong_size;
  if (byte_at(value, 1) != 1) return stun_address_result::not_ipv4;
  out = host_port(value.substr(4, 4), stun_get16(value, 2));
  return stun_address_result::ok;
}

// A made-up id is alphanumeric and so can't start with the magic cookie, whose first byte is '!'.
// Such a message uses the padded dialect; for RFC 5389 pass an id from
// stun_rfc5389_transaction_id.
StunMessage::StunMessage(int t, const str& id) : type(t & 0xffff), transaction_id(id) {
  if (transaction_id.empty()) transaction_id = random_alnum(16);
}

void StunMessage::Parse(const str& pdu) {
  raw = pdu;
  type = stun_get16(pdu, 0);
  const int length = stun_get16(pdu, 2);
  // The id is whatever the length field leaves over after the 4 bytes of type and length: 108
  // bytes with a length of 88 give an id of 16. A length larger than the data gives an empty id.
  int id_length = pdu.length() - length - 4;
  if (id_length < 0) id_length = 0;
  transaction_id = pdu.substr(4, id_length);
  // Must follow the assignment of transaction_id, because the dialect is read from the id.
  const bool padded_values = dialect() == stun_integrity::rfc5389;
  for (int at = 4 + id_length; at < pdu.length();) {
    const int t = stun_get16(pdu, at);
    const int n = stun_get16(pdu, at + 2);
    // The start is capped at the end of the PDU, so an attribute header cut short there doesn't
    // ask for bytes beyond it.
    const str value = pdu.substr(at + 4 < pdu.length() ? at + 4 : pdu.length(), n);
    at += n + 4;
    // The length leaves out the padding, so it is skipped separately: a 5-byte value at offset 20
    // ends at 29 and the next attribute starts at 32.
    if (padded_values && n % 4 != 0) at += 4 - n % 4;
    // This attribute carries no value, its presence is the message. It needs a flag, since an
    // empty string field means "absent" to Encode.
    if (t == 0x0025) {
      use_candidate = 1;
      continue;
    }
    // A repeated attribute overwrites the field, so the last one counts.
    if (str M::*field = slot_of(dialect_type(t, padded_values))) {
      this->*field = value;
      continue;
    }
    if (is_extra_type(t)) {
      // Stored in wire form with the padding of this dialect, so that Encode can append the block
      // unchanged and ExtraAttribute can walk it.
      append_attribute(extra_attributes, t, value, padded_values);
      continue;
    }
    SIP_LOG(6, "Unknown message attribute type 0x%04x\n", t);
    // STUN reserves types up to 0x7FFF for attributes the receiver must understand. They are
    // collected as 16-bit numbers, the form of an UNKNOWN-ATTRIBUTES value; higher ones may be
    // ignored.
    if (t <= 0x7FFF) put16(unknown_types, t);
  }
}

stun_integrity StunMessage::dialect() const { return stun_dialect_of(transaction_id); }

// Builds the message in raw, which also stays behind for the later checks. Empty fields are left
// out. The order is fixed: integrity covers everything before it, and the fingerprint covers the
// integrity too.
str StunMessage::Encode() {
  const stun_integrity d = dialect();
  const bool pad = d == stun_integrity::rfc5389;
  raw.clear();
  put16(raw, type);
  put16(raw, 0);
  raw.append(transaction_id);
  for (const slot& s : kFirst)
    if (!(this->*s.field).empty()) append_attribute(raw, dialect_type(s.type, pad), this->*s.field, pad);
  if (use_candidate) append_attribute(raw, 0x0025, str());
  // No dialect_type here, as neither of the two swapped numbers is in this table.
  for (const slot& s : kSecond)
    if (!(this->*s.field).empty()) append_attribute(raw, s.type, this->*s.field, pad);
  raw.append(extra_attributes);
  const int body = raw.length() - 4 - transaction_id.length();
  if (key.empty()) {
    // Without a key a code that is already stored is sent as it stands; with a key the stored one
    // is ignored and a new one computed.
    if (!message_integrity.empty()) append_attribute(raw, 0x0008, message_integrity);
    set16(raw, 2, raw.length() - 4 - transaction_id.length());
  } else {
    // The padded form already counts FINGERPRINT; RFC 5389 counts it after.
    const bool count_fingerprint = !pad && !fingerprint.empty();
    // The HMAC covers the header, so the length must be final for it beforehand. 24 is the
    // integrity attribute (4 + 20), 8 the fingerprint (4 + 4). With 40 bytes of attributes and a
    // fingerprint to come, the padded form writes 72 and RFC 5389 writes 64.
    set16(raw, 2, body + 24 + (count_fingerprint ? 8 : 0));
    append_attribute(raw, 0x0008, integrity_hmac(key, raw, d));
  }
  // Any non-empty value only asks for a fingerprint; the real one replaces it. The length is
  // raised first because the CRC covers it: in the example above both dialects now hold 72.
  if (!fingerprint.empty()) {
    set16(raw, 2, raw.length() - 4 - transaction_id.length() + 8);
    fingerprint = fingerprint_of(raw);
    append_attribute(raw, 0x8028, fingerprint);
  }
  return raw;
}

// Works on raw and the fields Parse filled. MESSAGE-INTEGRITY must be the last attribute, or the
// last before FINGERPRINT; anywhere else the check fails.
bool StunMessage::CheckIntegrity(const str& k) const {
  const stun_integrity d = dialect();
  const int at = raw.length() - (fingerprint.empty() ? 24 : 32);
  if (at < 20 || stun_get16(raw, at) != 0x0008 || stun_get16(raw, at + 2) != 20) return false;
  str covered = raw.left(at);
  if (d == stun_integrity::rfc5389) {
    // The length field counts up to and with MESSAGE-INTEGRITY.
    set16(covered, 2, at + 24 - 4 - transaction_id.length());
  }
  const str mac = integrity_hmac(k, covered, d);
  return message_integrity.length() == 20 && mac.equals(message_integrity, true);
}

// Takes FINGERPRINT to be the last 8 bytes. The length field needs no change, as it already
// counted them when the CRC was made. A message without a fingerprint returns false.
bool StunMessage::CheckFingerprint() const {
  if (fingerprint.length() != 4 || raw.length() < 8) return false;
  return fingerprint_of(raw.left(raw.length() - 8)).equals(fingerprint, true);
}

str StunMessage::DecodeXorAddress(const str& value) const { return stun_xor_address(value, transaction_id); }

// Returns the first match. An empty result can mean a missing attribute or one without a value,
// such as DONT-FRAGMENT. The type is the number on the wire, with no dialect swap.
str StunMessage::ExtraAttribute(int attribute_type) const {
  for (int at = 0; at + 4 <= extra_attributes.length();) {
    const int t = stun_get16(extra_attributes, at);
    const int n = stun_get16(extra_attributes, at + 2);
    if (t == attribute_type) return extra_attributes.substr(at + 4, n);
    at += 4 + n;
    if (dialect() == stun_integrity::rfc5389 && n % 4 != 0) at += 4 - n % 4;
  }
  return str();
}

// Set the transaction id before adding: it decides the padding here, and ExtraAttribute and Encode
// rely on the same dialect later.
void StunMessage::AddExtraAttribute(int attribute_type, const str& value) {
  append_attribute(extra_attributes, attribute_type, value, dialect() == stun_integrity::rfc5389);
}

str stun_long_term_key(const str& user, const str& realm, const str& password) {
  return md5(user + ":" + realm + ":" + password);
}

// The cookie alone isn't enough, the id must also be 16 bytes long, the cookie plus the 12 random
// bytes of an RFC 5389 id.
stun_integrity stun_dialect_of(const str& transaction_id) {
  return transaction_id.length() == 16 && transaction_id.starts_with(str("\x21\x12\xA4\x42"), true)
             ? stun_integrity::rfc5389
             : stun_integrity::padded;
}

str stun_rfc5389_transaction_id() { return str("\x21\x12\xA4\x42") + random_bytes(12); }

str u32_to_be_bytes(unsigned v) {
  return str(static_cast<char>((v >> 24) & 0xff), static_cast<char>((v >> 16) & 0xff),
             static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff));
}

// Missing bytes count as 0 at the low end, so a single byte 01 gives 0x01000000 and an empty
// string 0. The casts keep the top byte from being shifted into the sign of an int.
unsigned be_bytes_to_u32(const str& b) {
  return (static_cast<unsigned>(byte_at(b, 0)) << 24) | (static_cast<unsigned>(byte_at(b, 1)) << 16) |
         (static_cast<unsigned>(byte_at(b, 2)) << 8) | static_cast<unsigned>(byte_at(b, 3));
}

// The ip is the four raw address bytes, not text; any other length makes a value that
// stun_ipv4_address rejects.
str stun_encode_ipv4_address(const str& ip, int port) {
  str v;
  v.append('\0');
  v.append('\x01');
  put16(v, port);
  v.append(ip);
  return v;
}

// On failure ip and port keep what they held, so callers should set them beforehand.
void stun_decode_ipv4_address(const str& value, str& ip, int& port) {
  host_port out;
  switch (stun_ipv4_address(value, out)) {
    case stun_address_result::ok:
      ip = out.address;
      port = out.port;
      return;
    case stun_address_result::wrong_size:
      SIP_LOG(2, "Cannot extract address (wrong size %d)\n", value.length());
      return;
    case stun_address_result::not_ipv4:
      SIP_LOG(2, "Cannot extract address (No IPv4 address)\n");
      return;
  }
}

// XOR undoes itself, so this both encodes and decodes. The first two bytes, with the family, stay
// plain. With the RFC 5389 cookie as key, port 3478 (0D 96) becomes 2C 84.
str stun_xor_address(const str& value, const str& key) {
  if (value.length() != 8) {
    SIP_LOG(2, "Cannot xor address (wrong size %d)\n", value.length());
    return str();
  }
  str out = value.left(2);
  out.append(static_cast<char>(byte_at(value, 2) ^ byte_at(key, 0)));
  out.append(static_cast<char>(byte_at(value, 3) ^ byte_at(key, 1)));
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>(byte_at(value, 4 + i) ^ byte_at(key, i)));
  return out;
}

str stun_pad4(const str& value) {
  const int rest = value.length() % 4;
  return rest == 0 ? value : value + str('\0', 4 - rest);
}

// For data that may arrive in pieces: true once the header and whole attributes up to the stated
// length are there. Bytes after that end are allowed.
bool stun_is_complete(const str& pdu) {
  if (pdu.length() < 20) return false;
  const int end = 20 + stun_get16(pdu, 2);
  if (end > pdu.length()) return false;
  const bool pad = stun_dialect_of(pdu.substr(4, 16)) == stun_integrity::rfc5389;
  for (int at = 20; at < end;) {
    if (at + 4 > end) return false;
    const int n = stun_get16(pdu, at + 2);
    if (at + 4 + n > end) return false;
    // The padding isn't tested against the end. If the length leaves out the last attribute's
    // padding, the position passes the end and the message still counts as complete.
    at += 4 + n + (pad && n % 4 != 0 ? 4 - n % 4 : 0);
  }
  return true;
}

// 0 means the header isn't complete yet. Otherwise the result is the stated size, which can exceed
// the bytes at hand.
int stun_pdu_length(const str& pdu) { return pdu.length() < 20 ? 0 : stun_get16(pdu, 2) + 20; }
int stun_pdu_type(const str& pdu) { return stun_get16(pdu, 0); }
// Looks for the MS-TURN cookie as the value of the first attribute: 20 bytes of header and 4 of
// type and length put it at offset 24. Encode keeps to this by having magic_cookie first in its
// table.
bool stun_is_ms_turn(const str& pdu) {
  return pdu.length() > 27 && byte_at(pdu, 24) == 0x72 && byte_at(pdu, 25) == 0xC6 && byte_at(pdu, 26) == 0x4B &&
         byte_at(pdu, 27) == 0xC6;
}

namespace StunReason {
const str kDisableCandidate("Disable Candidate");
const str kDisableCandidatePair("Disable Candidate Pair");
const str kBadRequest("Bad Request");
const str kUnauthorized("Unauthorized");
const str kIntegrityCheckFailure("Integrity Check Failure");
const str kRoleConflict("Role Conflict");
}  // namespace StunReason

// Two zero bytes, the hundreds, the rest, then the phrase: 401 gives 00 00 04 01. Only three bits
// hold the hundreds, so codes must stay below 800.
str stun_error_code_value(int code, const str& reason) {
  str v('\0', 2);
  v.append(static_cast<char>((code / 100) & 0x07));
  v.append(static_cast<char>(code % 100));
  v.append(reason);
  return v;
}

int stun_error_code_of(const str& value) {
  if (value.length() < 4) return 0;
  return (byte_at(value, 2) & 0x07) * 100 + byte_at(value, 3);
}

// --- value classes ---

MsServiceQuality::MsServiceQuality() { payload_ = str('\0', '\x01', '\0', '\0'); }

// A payload of the wrong size is kept as received, while the two numbers keep their initial
// values.
MsServiceQuality::MsServiceQuality(const str& att_payload) {
  payload_ = att_payload;
  if (att_payload.length() == 4) {
    stream_type_ = byte_at(att_payload, 1);
    service_quality_ = byte_at(att_payload, 3);
  } else {
    SIP_LOG(1, "MsServiceQuality::MsServiceQuality: Constructor failed. att_payload.length() is %d, expecting 4",
            att_payload.length());
  }
}

MsServiceQuality::MsServiceQuality(int stream_type, int service_quality)
    : stream_type_(stream_type), service_quality_(service_quality) {
  payload_ = str('\0', static_cast<char>(stream_type), '\0', static_cast<char>(service_quality));
}

void MsServiceQuality::set_stream_type(int v) {
  stream_type_ = v;
  // A payload too short to patch is rebuilt first, with the other number carried over so that it
  // isn't lost.
  if (payload_.length() < 4) payload_ = str('\0', '\0', '\0', static_cast<char>(service_quality_));
  payload_.set_at(0, '\0');
  payload_.set_at(1, static_cast<char>(v));
}

void MsServiceQuality::set_service_quality(int v) {
  service_quality_ = v;
  if (payload_.length() < 4) payload_ = str('\0', static_cast<char>(stream_type_), '\0', '\0');
  payload_.set_at(2, '\0');
  payload_.set_at(3, static_cast<char>(v));
}

BandwidthAcm::BandwidthAcm() { payload_ = u32_to_be_bytes(message_type_); }

// A value of the wrong size is dropped in favour of the default type, so payload and number agree
// either way.
BandwidthAcm::BandwidthAcm(const str& att_payload) {
  if (att_payload.length() == 4) {
    payload_ = att_payload;
    message_type_ = be_bytes_to_u32(att_payload);
  } else {
    payload_ = u32_to_be_bytes(message_type_);
  }
}

BandwidthAcm::BandwidthAcm(unsigned message_type) : message_type_(message_type) {
  payload_ = u32_to_be_bytes(message_type);
}

void BandwidthAcm::set_message_type(unsigned v) {
  message_type_ = v;
  payload_ = u32_to_be_bytes(v);
}

BandwidthReservationAmount::BandwidthReservationAmount() { rebuild(); }

BandwidthReservationAmount::BandwidthReservationAmount(const str& att_payload) {
  if (att_payload.length() == 16) {
    payload_ = att_payload;
    // Four big-endian words in the order min send, max send, min receive, max receive; i = 2 reads
    // bytes 8 to 11, the min receive.
    for (int i = 0; i < 4; ++i) v_[i] = static_cast<int>(be_bytes_to_u32(att_payload.substr(4 * i, 4)));
  } else {
    rebuild();
  }
}

BandwidthReservationAmount::BandwidthReservationAmount(int min_send, int max_send, int min_receive,
                                                       int max_receive)
    : v_{min_send, max_send, min_receive, max_receive} {
  rebuild();
}

// The index must be 0 to 3, in the order of the constructor's arguments.
void BandwidthReservationAmount::set(int i, int v) {
  v_[i] = v;
  rebuild();
}

void BandwidthReservationAmount::rebuild() {
  payload_.clear();
  for (int v : v_) payload_.append(u32_to_be_bytes(static_cast<unsigned>(v)));
}

// The payload stays as received, still XORed if it was; only the decoded address is plain. An
// empty key means the value was not XORed.
StunAddress::StunAddress(const str& att_payload, const str& xor_key) {
  payload_ = att_payload;
  if (att_payload.length() == 8) {
    const str plain = xor_key.empty() ? att_payload : stun_xor_address(att_payload, xor_key);
    stun_decode_ipv4_address(plain, address_.address, address_.port);
    family_ = byte_at(plain, 1);
  } else {
    SIP_LOG(1, "StunAddress::StunAddress: Constructor failed. att_payload.length() is %d, expecting 8",
            att_payload.length());
  }
}

StunAddress::StunAddress(const host_port& address, const str& xor_key) : family_(1) {
  payload_ = stun_encode_ipv4_address(address.address, address.port);
  if (!xor_key.empty()) payload_ = stun_xor_address(payload_, xor_key);
}

const str& StunAddress::ip_text() {
  if (ip_text_.empty()) ip_text_ = ip_to_text(address_.address, false);
  return ip_text_;
}

str StunAddress::text() { return ip_text() + ":" + str(address_.port, 0); }

// The two top bits of the first word are flags: 0x80000000 is valid only, 0xC0000000 valid with
// PSTN failover. Words missing from a short payload read as 0, so an empty one is not valid.
SiteAddressResponse::SiteAddressResponse(const str& att_payload) {
  payload_ = att_payload;
  const unsigned word0 = be_bytes_to_u32(att_payload.substr(0, 4));
  d_.valid = (word0 >> 31) & 1;
  d_.pstn_failover = (word0 >> 30) & 1;
  d_.max_send_kbps = static_cast<int>(be_bytes_to_u32(att_payload.length() > 4 ? att_payload.substr(4, 4) : str()));
  d_.max_receive_kbps =
      static_cast<int>(be_bytes_to_u32(att_payload.length() > 8 ? att_payload.substr(8, 4) : str()));
}

LocationProfile::LocationProfile() { payload_ = str('\0', 4); }

LocationProfile::LocationProfile(const str& att_payload) {
  payload_ = att_payload;
  if (att_payload.length() == 4) {
    for (int i = 0; i < 4; ++i) b_[i] = byte_at(att_payload, i);
  } else {
    SIP_LOG(1, "LocationProfile::LocationProfile: Constructor failed. att_payload.length() is %d, expecting 4",
            att_payload.length());
  }
}

LocationProfile::LocationProfile(int peer_location, int self_location, int federation)
    : b_{peer_location, self_location, federation, 0} {
  payload_ = str(static_cast<char>(peer_location), static_cast<char>(self_location), static_cast<char>(federation),
                 '\0');
}

// Changes one byte in both the number and the payload. The index is 0 for the peer location, 1 for
// the own location, 2 for federation; a short payload is first replaced by four zero bytes.
void LocationProfile::set(int i, int v) {
  b_[i] = v;
  if (payload_.length() < 4) payload_ = str('\0', 4);
  payload_.set_at(i, static_cast<char>(v));
}

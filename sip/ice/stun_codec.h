#pragma once
// The STUN and TURN message codec: one record with a slot per attribute,
// its encoder and decoder with the integrity and fingerprint checks, the
// address attribute values, and the value classes of the TURN extensions.
// Every STUN user (registration, media ports, ICE) goes through it.

#include <cstdint>

#include "core/ip.h"
#include "core/str.h"

// The big-endian 16-bit value at `at`; bytes past the end count as 0.
inline int stun_get16(const str& s, int at) {
  const int hi = at >= 0 && at < s.length() ? static_cast<uint8_t>(s[at]) : 0;
  const int lo = at + 1 >= 0 && at + 1 < s.length() ? static_cast<uint8_t>(s[at + 1]) : 0;
  return (hi << 8) | lo;
}

enum class stun_address_result { ok, wrong_size, not_ipv4 };

// An IPv4 address attribute value: a zero byte, family 1, port, four bytes.
stun_address_result stun_ipv4_address(const str& value, host_port& out);

// Two wire dialects, chosen by the transaction id. `padded` (the classic and
// MS form): attributes follow each other without padding and
// MESSAGE-INTEGRITY hashes the message padded with zeros to a multiple of 64
// bytes. `rfc5389` (an id that begins with the magic cookie 21 12 A4 42):
// attribute values are padded to 4 bytes and MESSAGE-INTEGRITY hashes the
// message as it stands, its length field counting up to MESSAGE-INTEGRITY;
// its REALM is 0x0014 and its NONCE 0x0015 (the slots keep their meaning).
enum class stun_integrity { padded, rfc5389 };

class StunMessage {
 public:
  str raw;  // the whole encoded message
  str key;  // MESSAGE-INTEGRITY key of an outgoing message; empty: none
  int type = 0;
  str transaction_id;

  str mapped_address;      // 0x0001
  str response_address;    // 0x0002
  str change_request;      // 0x0003
  str source_address;      // 0x0004
  str changed_address;     // 0x0005
  str username;            // 0x0006
  str password;            // 0x0007
  str message_integrity;   // 0x0008
  str error_code;          // 0x0009
  str unknown_attributes;  // 0x000A
  str reflected_from;      // 0x000B
  str attr_000c;           // 0x000C, carried without meaning
  str lifetime;            // 0x000D
  str alternate_server;    // 0x000E
  str magic_cookie;        // 0x000F
  str bandwidth;           // 0x0010
  str destination_address; // 0x0011
  str remote_address;      // 0x0012
  str data;                // 0x0013
  str nonce;               // 0x0014
  str realm;               // 0x0015
  str attr_8004;           // carried without meaning
  str attr_8005;
  str ms_version;            // 0x8008
  str xor_mapped_address;    // 0x0020 (0x8020 accepted)
  str ms_sequence_number;    // 0x8050
  str ms_service_quality;    // 0x8055
  str candidate_identifier;  // 0x8054
  str priority;              // 0x0024
  int use_candidate = 0;     // 0x0025, no value
  str ice_controlled;                      // 0x8029
  str ice_controlling;                     // 0x802A
  str ms_implementation_version;           // 0x8070
  str fingerprint;                         // 0x8028
  str bandwidth_acm;                       // 0x8056
  str bandwidth_reservation_id;            // 0x8057
  str bandwidth_reservation_amount;        // 0x8058
  str remote_site_address;                 // 0x8059
  str remote_relay_site_address;           // 0x805A
  str local_site_address;                  // 0x805B
  str local_relay_site_address;            // 0x805C
  str remote_site_address_response;        // 0x805D
  str remote_relay_site_address_response;  // 0x805E
  str local_site_address_response;         // 0x805F
  str local_relay_site_address_response;   // 0x8060
  str sip_dialog_id;                       // 0x8061
  str sip_call_id;                         // 0x8062
  str location_profile;                    // 0x8068

  // The 2-byte types of unrecognised attributes of 0x7FFF or less.
  str unknown_types;

  // Attributes this record has no slot for, kept as type, length, value
  // (RFC 5766 TURN: REQUESTED-TRANSPORT, XOR-RELAYED-ADDRESS and kin) so
  // that a caller can read or add them. Encoded after the known slots.
  str extra_attributes;

  StunMessage() = default;
  // Every slot empty; an empty transaction id becomes 16 random characters.
  StunMessage(int type, const str& transaction_id);
  explicit StunMessage(const str& pdu) { Parse(pdu); }

  // Decodes the PDU; never fails as a whole (missing bytes count as 0).
  void Parse(const str& pdu);
  // Rebuilds `raw` from the fields and returns a copy of it.
  str Encode();
  bool CheckIntegrity(const str& key) const;
  stun_integrity dialect() const;
  bool CheckFingerprint() const;
  str DecodeXorAddress(const str& value) const;
  void SetKey(const str& k) { key = k; }

  // The value of an attribute kept in `extra_attributes`; empty if absent.
  str ExtraAttribute(int attribute_type) const;
  void AddExtraAttribute(int attribute_type, const str& value);
};

// The MESSAGE-INTEGRITY key of the long-term credentials of a relay
// (RFC 5389): MD5 of user ":" realm ":" password.
str stun_long_term_key(const str& user, const str& realm, const str& password);

// The integrity dialect of a message by its transaction id.
stun_integrity stun_dialect_of(const str& transaction_id);
// A transaction id of the RFC 5389 form: the magic cookie and 12 random bytes.
str stun_rfc5389_transaction_id();

str u32_to_be_bytes(unsigned value);
unsigned be_bytes_to_u32(const str& bytes);
str stun_encode_ipv4_address(const str& ip, int port);
// On success sets ip (4 bytes) and port; otherwise leaves both unchanged.
void stun_decode_ipv4_address(const str& value, str& ip, int& port);
// The XOR form of an 8-byte address value (its own inverse); empty for a
// value of any other size.
str stun_xor_address(const str& value, const str& key);
str stun_pad4(const str& value);
// True when the PDU holds a 20-byte header, the body its length field
// names, and attributes that end within that body.
bool stun_is_complete(const str& pdu);
int stun_pdu_length(const str& pdu);
int stun_pdu_type(const str& pdu);
bool stun_is_ms_turn(const str& pdu);

namespace StunReason {
extern const str kDisableCandidate;
extern const str kDisableCandidatePair;
extern const str kBadRequest;
extern const str kUnauthorized;
extern const str kIntegrityCheckFailure;
extern const str kRoleConflict;
}  // namespace StunReason

// The ERROR-CODE value: two zero bytes, class, number, reason phrase.
str stun_error_code_value(int code, const str& reason);
// The code of an ERROR-CODE value (class * 100 + number); 0 when short.
int stun_error_code_of(const str& value);

class StunAttribute {
 public:
  str payload_;
  str payload() const { return payload_; }
};

class MsServiceQuality : public StunAttribute {
 public:
  MsServiceQuality();
  explicit MsServiceQuality(const str& att_payload);
  MsServiceQuality(int stream_type, int service_quality);
  int stream_type() const { return stream_type_; }
  int service_quality() const { return service_quality_; }
  void set_stream_type(int v);
  void set_service_quality(int v);

 private:
  int stream_type_ = 1;
  int service_quality_ = 0;
};

class BandwidthAcm : public StunAttribute {
 public:
  BandwidthAcm();
  explicit BandwidthAcm(const str& att_payload);
  explicit BandwidthAcm(unsigned message_type);
  unsigned message_type() const { return message_type_; }
  void set_message_type(unsigned v);

 private:
  unsigned message_type_ = 0xFFFFFFFFu;
};

class BandwidthReservationAmount : public StunAttribute {
 public:
  BandwidthReservationAmount();
  explicit BandwidthReservationAmount(const str& att_payload);
  BandwidthReservationAmount(int min_send, int max_send, int min_receive, int max_receive);
  int min_send() const { return v_[0]; }
  int max_send() const { return v_[1]; }
  int min_receive() const { return v_[2]; }
  int max_receive() const { return v_[3]; }
  void set_min_send(int v) { set(0, v); }
  void set_max_send(int v) { set(1, v); }
  void set_min_receive(int v) { set(2, v); }
  void set_max_receive(int v) { set(3, v); }

 private:
  void set(int i, int v);
  void rebuild();
  int v_[4] = {0, 0, 0, 0};
};

class StunAddress : public StunAttribute {
 public:
  StunAddress(const str& att_payload, const str& xor_key);
  StunAddress(const host_port& address, const str& xor_key);
  const host_port& address() const { return address_; }
  int family() const { return family_; }
  int port() const { return address_.port; }
  const str& ip_text();
  str text();

 private:
  int family_ = 0;
  host_port address_;
  str ip_text_;
};

// One bandwidth record of a relay's admission answer.
struct site_bandwidth {
  int valid = 0;
  int pstn_failover = 0;
  int max_send_kbps = 0;     // max_tx_bw on the wire
  int max_receive_kbps = 0;  // max_rx_bw
};

class SiteAddressResponse : public StunAttribute {
 public:
  explicit SiteAddressResponse(const str& att_payload);
  int valid() const { return d_.valid; }
  int pstn_failover() const { return d_.pstn_failover; }
  int max_tx_bw() const { return d_.max_send_kbps; }
  int max_rx_bw() const { return d_.max_receive_kbps; }
  site_bandwidth data() const { return d_; }

 private:
  site_bandwidth d_;
};

class LocationProfile : public StunAttribute {
 public:
  LocationProfile();
  explicit LocationProfile(const str& att_payload);
  LocationProfile(int peer_location, int self_location, int federation);
  int peer_location() const { return b_[0]; }
  int self_location() const { return b_[1]; }
  int federation() const { return b_[2]; }
  void set_peer_location(int v) { set(0, v); }
  void set_self_location(int v) { set(1, v); }
  void set_federation(int v) { set(2, v); }

 private:
  void set(int i, int v);
  int b_[4] = {0, 0, 0, 0};
};

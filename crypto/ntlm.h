#pragma once
// The client side of NTLM authentication (MS-NLMP): NEGOTIATE, the
// server's CHALLENGE, AUTHENTICATE with an NTLMv1 or NTLMv2 response, and
// the two message signatures. Messages go in and out as one-line base64.

#include <cstdint>

#include "core/str.h"

constexpr uint32_t NTLM_NEGOTIATE_UNICODE = 0x00000001;
constexpr uint32_t NTLM_NEGOTIATE_OEM = 0x00000002;
constexpr uint32_t NTLM_REQUEST_TARGET = 0x00000004;
constexpr uint32_t NTLM_NEGOTIATE_SIGN = 0x00000010;
constexpr uint32_t NTLM_NEGOTIATE_DATAGRAM = 0x00000040;
constexpr uint32_t NTLM_NEGOTIATE_NTLM = 0x00000200;
constexpr uint32_t NTLM_NEGOTIATE_ALWAYS_SIGN = 0x00008000;
constexpr uint32_t NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY = 0x00080000;
constexpr uint32_t NTLM_NEGOTIATE_IDENTIFY = 0x00100000;
constexpr uint32_t NTLM_NEGOTIATE_TARGET_INFO = 0x00800000;
constexpr uint32_t NTLM_NEGOTIATE_128 = 0x20000000;
constexpr uint32_t NTLM_NEGOTIATE_KEY_EXCH = 0x40000000;
constexpr uint32_t NTLM_NEGOTIATE_56 = 0x80000000;

// Length, allocated length and payload offset of a message field.
struct ntlm_security_buffer {
  uint16_t length = 0;
  uint16_t allocated = 0;
  uint32_t offset = 0;
  // Reads the 8 bytes at `at` of a message (zero past its end).
  void read(const str& message, int at);
  void clear();
  str bytes() const;
  // The payload it points at, cut to the message.
  str payload(const str& message) const;
};

// The base64 NEGOTIATE message (always the same 32 bytes).
str ntlm_negotiate_message();

class ntlm_context {
 public:
  // From the server's base64 CHALLENGE; time in seconds since 1970 (for the
  // NTLMv2 timestamp when the server sends none).
  ntlm_context(str challenge, int time, int use_ntlmv2);

  int valid() const { return valid_; }
  int has_flags(uint32_t mask) const { return (flags & mask) == mask ? 1 : 0; }
  // The base64 AUTHENTICATE message for "domain\user" or "user"; empty when
  // the context is not valid. Call once: it changes the context.
  str authenticate_message(const str& user_text, const str& password);

  // The steps, public for tests.
  uint32_t select_flags();
  str encode_string(const str& text, bool force) const;
  void add_payload(str& payloads, ntlm_security_buffer& field, const str& data);
  static str nt_hash(const str& password);
  str des_response(const str& hash) const;
  str nt_response(const str& password);
  str ntlmv2_hash(const str& user, const str& domain_name, const str& password) const;
  str timestamp() const;
  str client_blob() const;
  str ntlmv2_response(const str& v2_hash);
  str encrypted_session_key() const;

  int time;
  int use_ntlmv2;
  uint32_t flags = 0;
  str server_challenge;
  str client_challenge;
  int payload_offset = 0;
  str session_base_key;
  str exported_session_key;
  str domain;
  str target_info;
  str netbios_domain;
  str server_timestamp;

 private:
  int valid_ = 0;
  // Split of the user text into user and (when given) domain.
  void choose_user(const str& user_text, str& user);
};

// The MS-NLMP signature without extended session security (sequence 100),
// as 32 lower-case hex characters.
str ntlm_signature(const str& message, const str& key);
// The signature with extended session security (sequence 100).
str ntlm2_signature(const str& message, const str& signing_key, const str& sealing_key);

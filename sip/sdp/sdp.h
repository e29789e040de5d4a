#pragma once
// Session descriptions (RFC 4566): the parsed form of an SDP body and its
// writer.
//
// Parsing assumptions: lines end in LF or CR LF; blank lines are skipped;
// every other line is one lower-case letter, "=" and a value. Fields of o=,
// c= and m= lines are separated by runs of blanks. A description that does
// not follow this is refused as a whole with a status code, and the object
// it was parsed into is left as it was.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"

// One m= section.
struct sdp_media {
  str media;    // "audio", "video", ...
  str port;     // decimal, without a "/count" suffix
  str profile;  // "RTP/AVP", "RTP/SAVP", "TCP/RTP/AVP", ...
  str formats;  // the format list of the m= line, blank-separated
  str address;  // its own c= address; empty when it has none
  list<str> bandwidths;  // b= values ("AS:64")
  // a= lines without "a=" ("rtpmap:0 PCMU/8000", "rtcp-mux"); direction
  // attributes are kept in sdp::direction, ICE ones below.
  list<str> attributes;
  // candidate, remote-candidate(s), ice-ufrag and ice-pwd attributes; the
  // second list is the alternative set written by the serialiser's variant.
  list<str> ice_attributes;
  list<str> ice_attributes2;

  // The value of the first attribute with that name (text after ":"), or
  // empty; `found` tells an empty value from none.
  str attribute(const str& name, bool* found = nullptr) const;
};

enum class sdp_status {
  ok,
  empty,             // no lines at all
  bad_line,          // a line that is not "x=value"
  no_version,        // the first line is not v=
  bad_version,       // v= other than 0
  bad_origin,        // o= not "user id version IN IP4|IP6 address"
  missing_origin,
  missing_session,   // no s= line
  missing_timing,    // no t= line
  bad_connection,    // c= not "IN IP4|IP6 address"
  bad_media,         // m= without port, profile and a format, or a bad port
  bad_bandwidth,     // b= not "type:number" within 32 bits
  no_connection,     // a media line with a port but no c= anywhere
};

// A short English reason for the status ("bad c= line"), for logs and
// the reason phrase of a refusal.
const char* sdp_status_text(sdp_status status);

class sdp {
 public:
  // An absent description with the phone's default origin.
  sdp();
  // Parses the body; on failure the description stays absent.
  explicit sdp(const str& body);

  // Replaces this description by the parsed body. On failure nothing
  // changes; the problem is logged once, with the offending line.
  [[nodiscard]] sdp_status parse(const str& body);

  // "-", a random session id, version 1, address 0.0.0.0.
  void set_default_origin();

  // The SDP text; empty for an absent description. With variant set, each
  // media description writes its ice_attributes2 in place of
  // ice_attributes.
  static str serialize(const sdp& description, int variant);

  // True when a media line with equal media, port, profile and formats is
  // present.
  bool has_media(const sdp_media& m) const;

  str origin_user;
  uint64_t session_id = 0;
  uint64_t version = 0;
  str origin_address;
  str session_name;
  str address;     // the first c= address (session or media level)
  str timing;      // value of the t= line
  str key;         // decoded k= key (base64 or clear)
  str crypto_key;  // the accepted or own SRTP master key and salt
  // "sendrecv", "sendonly", "recvonly" or "inactive"; empty when none. On
  // parsing: that of the first audio section, else the session's, else the
  // first section's that has one.
  str direction;
  list<str> session_attributes;  // session-level a= lines other than the above
  list<str> session_bandwidths;
  list<sdp_media> media;
  bool absent = true;

  // An absent description without the default origin, for parse() to fill
  // in: a description it accepts brings an origin of its own, and one it
  // refuses leaves the object absent.
  struct unparsed {};
  explicit sdp(unparsed) {}
};

// "inactive", "recvonly", "sendonly", "sendrecv" for 0 to 3; "invalid"
// otherwise.
const char* sdp_direction_name(int direction);

// One a=crypto attribute (RFC 4568): "tag suite inline:key|lifetime|mki:len".
struct sdp_crypto {
  int tag = 0;
  str suite;
  str key;  // master key and salt, decoded: always 30 bytes
  str lifetime;
  int mki_value = -1;   // -1: no MKI
  int mki_length = -1;
};

// Parses the value of a crypto attribute (the text after "crypto:").
// False, with `out` unchanged, when it is malformed, its key method is not
// "inline", or the key does not decode to 30 bytes.
[[nodiscard]] bool sdp_parse_crypto(const str& value, sdp_crypto& out);

// The media transport's name: "UDP" for 1, "TCP" for 2; empty otherwise.
const char* media_transport_name(int transport);

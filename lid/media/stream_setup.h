#pragma once
// The media part of a TUNNEL ... STREAM request: codec, packet size, DTMF
// mode and SRTP keys read into a channel configuration. The codec tables
// stay the caller's: it passes the primary codec and the payload types it
// maps for sending.

#include "core/str.h"
#include "lid/media/channel.h"

struct stream_codecs {
  int primary_codec = kCodecPcmu;      // internal number (257: none)
  int payload_type = 0;                // wire payload type of the primary codec
  int dtmf_payload_type = 101;         // wire payload type of telephone-event
  int comfort_noise_codec = 257;       // 257: none
  int cn_payload_type = 13;
};

// Reads Frame-Length, Dtmf-Type, Dtmf-Outband-Codec, G726-Type, Ssrc,
// Tx-SRTP, Rx-SRTP, Tx-Key, Rx-Key, Auth-Tag, MKI-Rx, MKI-tx and RTCP-XR.
// False, with the reason in `error` (never a key), for a stream that must
// not start: no usable codec, SRTP switched on with a missing or short key,
// a bad tag length or frame length.
[[nodiscard]] bool media_config_from_request(const str& request, const stream_codecs& codecs,
                                             media_config& out, str& error);

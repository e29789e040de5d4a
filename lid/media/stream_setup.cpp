/*
 * Builds a channel configuration from the request's header lines and the codec numbers chosen by
 * the caller. Everything is collected in a local configuration and copied out only after the last
 * check, so a refused request leaves the caller's configuration unchanged and a reason in `error`.
 */
#include "lid/media/stream_setup.h"

#include "lid/media/rtp_packet.h"

namespace {

str header(const str& request, const char* name) { return str::header_value(request, name); }

bool is_true(const str& v) { return v == "true"; }

}  // namespace

bool media_config_from_request(const str& request, const stream_codecs& codecs, media_config& out,
                               str& error) {
  media_config c;
  if (codecs.primary_codec == 257) {
    error = "no codec in the stream description";
    return false;
  }
  c.codec = codecs.primary_codec;
  c.payload_type = codecs.payload_type & 0x7f;
  str frame = header(request, "Frame-Length");
  c.packet_samples = frame.empty() ? 160 : frame.to_int();
  // Counted in samples: 80 to 480 in steps of 80 is 10 to 60 ms at 8 kHz, so 160 passes and 200 is
  // refused.
  if (c.packet_samples < 80 || c.packet_samples > 480 || c.packet_samples % 80 != 0) {
    error = str::format("frame length %d not supported", c.packet_samples);
    return false;
  }
  c.g726_rfc3551 = header(request, "G726-Type") == "RFC3551";
  c.dtmf_type = header(request, "Dtmf-Type").to_int();
  // RTP events need the telephone-event payload type.
  if (c.dtmf_type == 2 && header(request, "Dtmf-Outband-Codec").to_int() == 0) c.dtmf_type = 0;
  c.dtmf_payload_type = codecs.dtmf_payload_type & 0x7f;
  // G.729 with Annex B (comfort-noise codec 18) sends its own SID frames;
  // 13 and 118 are RFC 3389 comfort noise.
  c.g729_annexb = codecs.comfort_noise_codec == kCodecG729 && c.codec == kCodecG729;
  c.comfort_noise = codecs.comfort_noise_codec != 257 && codecs.comfort_noise_codec != kCodecG729;
  c.cn_payload_type = codecs.cn_payload_type & 0x7f;
  str ssrc = header(request, "Ssrc").from_hex();
  // An SSRC that is not exactly four bytes becomes 0 and does not fail the request.
  c.ssrc = ssrc.length() == 4 ? ssrc_from_bytes(ssrc) : 0;
  c.srtp_tx = is_true(header(request, "Tx-SRTP"));
  c.srtp_rx = is_true(header(request, "Rx-SRTP"));
  str tag = header(request, "Auth-Tag");
  // The key header is read only when SRTP is on for this direction. Both directions use the same
  // Auth-Tag, and the prefix tells which key was refused.
  if (c.srtp_tx && !srtp_params_from_headers(header(request, "Tx-Key"), tag, header(request, "MKI-tx"), c.tx_key, error)) {
    error = "Tx-Key: " + error;
    return false;
  }
  if (c.srtp_rx && !srtp_params_from_headers(header(request, "Rx-Key"), tag, header(request, "MKI-Rx"), c.rx_key, error)) {
    error = "Rx-Key: " + error;
    return false;
  }
  c.xr = rtcp_xr_parse_config(header(request, "RTCP-XR"));
  str probe;
  // A trial opening, so that a codec that cannot be opened refuses the request here, with the
  // reason from codec_open.
  if (!codec_open(c.codec, c.g726_rfc3551, probe)) {
    error = probe;
    return false;
  }
  out = c;
  return true;
}

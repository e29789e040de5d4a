/*
 * Checks how the headers of a TUNNEL request and the negotiated codecs together become a
 * media_config. A table runs accepted and refused requests and looks for the cause in the error
 * text, then single requests check the fields that result. The configuration object is passed in
 * again for later requests, so values left over from an earlier one would show up as failures.
 */
#include <gtest/gtest.h>

#include "lid/media/stream_setup.h"

namespace {

// 30 bytes counting up from 00, the length of a master key with its salt. The run 0405060708
// inside it is what the table test searches error texts for.
const char* kKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d";

// `headers` is placed in front of CSeq, so each header line in it must bring its own CRLF.
str request(const str& headers) {
  return "TUNNEL UDP STREAM LPCP/1.1\r\nName: RP1\r\nStream: 0\r\nRead: true\r\nWrite: true\r\n" + headers +
         "CSeq: 5\r\nContent-Length: 0\r\n\r\n";
}

TEST(StreamSetup, RequestsTable) {
  struct {
    const char* headers;
    int codec;
    bool ok;
    const char* error_part;
  } cases[] = {
      {"Frame-Length: 160\r\nDtmf-Type: 2\r\nDtmf-Outband-Codec: 101\r\nTx-SRTP: false\r\nRx-SRTP: false\r\nSsrc: 01ab00ff\r\n",
       kCodecPcmu, true, ""},
      {"Frame-Length: 160\r\nTx-SRTP: true\r\nRx-SRTP: true\r\nTx-Key: %K\r\nRx-Key: %K\r\nAuth-Tag: 4\r\nMKI-Rx: 0 0\r\nMKI-tx: 0 0\r\n",
       kCodecPcma, true, ""},
      {"Tx-SRTP: true\r\nRx-SRTP: true\r\nTx-Key: 0001\r\nRx-Key: %K\r\nAuth-Tag: 10\r\n", kCodecPcmu, false, "Tx-Key"},
      {"Tx-SRTP: true\r\nRx-SRTP: true\r\nTx-Key: %K\r\nAuth-Tag: 10\r\n", kCodecPcmu, false, "Rx-Key"},
      {"Tx-SRTP: true\r\nRx-SRTP: true\r\nTx-Key: %K\r\nRx-Key: %K\r\nAuth-Tag: 6\r\n", kCodecPcmu, false, "Auth-Tag"},
      {"Frame-Length: 240\r\n", kCodecG723, false, "G.723"},
      {"Frame-Length: 100\r\n", kCodecPcmu, false, "frame length"},
      {"", 257, false, "no codec"},
  };
  for (const auto& c : cases) {
    // %K stands for the full key, so a case that writes its key out is one with a bad key.
    str headers = str(c.headers).replace_all("%K", kKey);
    stream_codecs codecs;
    codecs.primary_codec = c.codec;
    // 257 means that no codec was negotiated and is no RTP payload type, so 0 takes its place
    // there.
    codecs.payload_type = c.codec == 257 ? 0 : c.codec;
    media_config cfg;
    str error;
    EXPECT_EQ(media_config_from_request(request(headers), codecs, cfg, error), c.ok) << c.headers;
    if (!c.ok) {
      EXPECT_TRUE(error.contains(c.error_part)) << error.c_str();
    }
    // Checked for accepted requests too: key material must not reach a text that may be logged.
    EXPECT_FALSE(error.contains("0405060708")) << "a key in the error text";
  }
  media_config cfg;
  str error;
  stream_codecs codecs;
  ASSERT_TRUE(media_config_from_request(
      request("Dtmf-Type: 2\r\nDtmf-Outband-Codec: 101\r\nSsrc: 01ab00ff\r\nG726-Type: RFC3551\r\nRTCP-XR: voip-metrics\r\n"),
      codecs, cfg, error));
  EXPECT_EQ(cfg.dtmf_type, 2);
  // The Ssrc header is read as hexadecimal.
  EXPECT_EQ(cfg.ssrc, 0x01ab00ffu);
  EXPECT_TRUE(cfg.g726_rfc3551);
  EXPECT_TRUE(cfg.xr.voip_metrics);
  EXPECT_FALSE(cfg.xr.rcvr_rtt);
  // The request has no Frame-Length, so this is the default of 160 samples.
  EXPECT_EQ(cfg.packet_samples, 160);
  // Comfort noise: 13 is RFC 3389; 18 with G.729 is Annex B's own SID frames.
  struct {
    int codec;
    int cn;
    bool rfc3389;
    bool annexb;
  } cn_cases[] = {{kCodecPcmu, 13, true, false}, {kCodecPcmu, 257, false, false}, {kCodecG729, 18, false, true},
                  {kCodecG729, 257, false, false}};
  for (const auto& c : cn_cases) {
    stream_codecs sc;
    sc.primary_codec = c.codec;
    sc.payload_type = c.codec;
    sc.comfort_noise_codec = c.cn;
    // `cfg` is reused on purpose of the table's order: each case with a comfort noise codec is
    // followed by one with 257, which must set the flag back to false.
    ASSERT_TRUE(media_config_from_request(request(""), sc, cfg, error));
    EXPECT_EQ(cfg.comfort_noise, c.rfc3389) << c.codec << " " << c.cn;
    EXPECT_EQ(cfg.g729_annexb, c.annexb) << c.codec << " " << c.cn;
  }
  // Events without a negotiated telephone-event fall back to none.
  ASSERT_TRUE(media_config_from_request(request("Dtmf-Type: 2\r\nDtmf-Outband-Codec: 0\r\n"), codecs, cfg, error));
  EXPECT_EQ(cfg.dtmf_type, 0);
}

}  // namespace

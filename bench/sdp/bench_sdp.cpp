// Session descriptions: parsing and writing a 10-codec offer with two
// media lines, and negotiating its audio line.

#include <benchmark/benchmark.h>

#include "core/log.h"
#include "sip/codecs/codecs.h"
#include "sip/sdp/sdp.h"

namespace {

// Times parsing, writing and codec negotiation on one fixed offer. The parse case works from the
// text on each pass, while the other two parse it once before their loop and reuse the object, so
// that only their own step is counted.
str make_offer() {
  return str(
      "v=0\r\no=- 3724394400 3724394401 IN IP4 192.0.2.10\r\ns=call\r\nc=IN IP4 192.0.2.10\r\nt=0 0\r\n"
      "m=audio 40000 RTP/AVP 9 0 8 3 99 108 4 18 13 101\r\n"
      "a=rtpmap:9 G722/8000\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:3 GSM/8000\r\n"
      "a=rtpmap:99 G726-32/8000\r\na=rtpmap:108 AAL2-G726-32/8000\r\na=rtpmap:4 G723/8000\r\n"
      "a=rtpmap:18 G729/8000\r\na=fmtp:18 annexb=no\r\na=rtpmap:13 CN/8000\r\n"
      "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=ptime:20\r\na=rtcp:40001\r\n"
      "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0e\r\n"
      "a=ice-ufrag:8hhY\r\na=ice-pwd:asd88fgpdd777uzjYhagZg\r\n"
      "a=candidate:1 1 UDP 2130706431 192.0.2.10 40000 typ host\r\na=sendrecv\r\n"
      "m=video 40002 RTP/AVP 96 97\r\na=rtpmap:96 H264/90000\r\na=rtpmap:97 VP8/90000\r\na=sendrecv\r\n");
}

void BM_ParseOffer(benchmark::State& state) {
  log_set_stderr(false);
  const str offer = make_offer();
  for (auto _ : state) {
    // A fresh object on each pass keeps one parse from building on the last; creating and
    // destroying it is part of the time.
    sdp d;
    benchmark::DoNotOptimize(d.parse(offer));
  }
}
BENCHMARK(BM_ParseOffer);

void BM_SerializeOffer(benchmark::State& state) {
  sdp d(make_offer());
  for (auto _ : state) benchmark::DoNotOptimize(sdp::serialize(d, 0));
}
BENCHMARK(BM_SerializeOffer);

void BM_NegotiateOffer(benchmark::State& state) {
  sdp d(make_offer());
  const str codecs = default_codec_priority_list();
  for (auto _ : state) {
    // Starts empty on each pass, so no result is carried over. The front media entry is the audio
    // line because the offer lists audio before video.
    payload_format_map formats;
    benchmark::DoNotOptimize(negotiate_codecs(formats, d.media.front(), codecs));
  }
}
BENCHMARK(BM_NegotiateOffer);

}  // namespace

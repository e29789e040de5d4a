// Parsing and serialising a typical INVITE with SDP and a 200 OK, with
// our sip_message and with libosip2 on the same bytes in the same run.

#include <benchmark/benchmark.h>
#include <osipparser2/osip_message.h>
#include <osipparser2/osip_parser.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "sip/message/sip_message.h"

namespace {

// Turns fixed SIP text into a message object and back into text, with sip_message in ours and
// libosip2 in theirs. Both functions take a C string and return the output length, so the
// registered benchmarks and seconds_for can drive either one. After the registered runs, main
// times 200000 round trips of each kind itself and prints the ratio.
const char kInvite[] =
    "INVITE sip:bob@biloxi.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP pc33.atlanta.example.com:5060;branch=z9hG4bK776asdhds;rport\r\n"
    "Max-Forwards: 70\r\n"
    "To: Bob <sip:bob@biloxi.example.com>\r\n"
    "From: \"Alice Liddell\" <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710@pc33.atlanta.example.com\r\n"
    "CSeq: 314159 INVITE\r\n"
    "Contact: <sip:alice@pc33.atlanta.example.com;line=abc12345>\r\n"
    "Allow: INVITE, ACK, CANCEL, BYE, REFER, OPTIONS, NOTIFY, SUBSCRIBE, PRACK, MESSAGE, INFO, UPDATE\r\n"
    "Supported: replaces, 100rel, timer\r\n"
    "User-Agent: deskphone/1.0\r\n"
    "Session-Expires: 1800\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: 298\r\n"
    "\r\n"
    "v=0\r\n"
    "o=alice 2890844526 2890844526 IN IP4 pc33.atlanta.example.com\r\n"
    "s=-\r\n"
    "c=IN IP4 192.0.2.101\r\n"
    "t=0 0\r\n"
    "m=audio 49172 RTP/AVP 0 8 9 18 101\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=rtpmap:8 PCMA/8000\r\n"
    "a=rtpmap:9 G722/8000\r\n"
    "a=rtpmap:18 G729/8000\r\n"
    "a=fmtp:18 annexb=no\r\n"
    "a=rtpmap:101 telephone-event/8000\r\n"
    "a=fmtp:101 0-15\r\n"
    "a=sendrecv\r\n"
    "a=ptime:20\r\n";

// Complements the INVITE: no body, but a header repeated three times and a Record-Route with two
// entries in one line.
const char kOk[] =
    "SIP/2.0 200 OK\r\n"
    "Via: SIP/2.0/UDP server10.biloxi.example.com;branch=z9hG4bKnashds8;received=192.0.2.3\r\n"
    "Via: SIP/2.0/UDP bigbox3.site3.atlanta.example.com;branch=z9hG4bK77ef4c2312983.1;received=192.0.2.2\r\n"
    "Via: SIP/2.0/UDP pc33.atlanta.example.com;branch=z9hG4bK776asdhds;received=192.0.2.1\r\n"
    "Record-Route: <sip:server10.biloxi.example.com;lr>, <sip:bigbox3.site3.atlanta.example.com;lr>\r\n"
    "To: Bob <sip:bob@biloxi.example.com>;tag=a6c85cf\r\n"
    "From: Alice <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710@pc33.atlanta.example.com\r\n"
    "CSeq: 314159 INVITE\r\n"
    "Contact: <sip:bob@192.0.2.4>\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

size_t ours(const char* text) {
  // Making the str from the C string is part of the measured work, as strlen is on the libosip2
  // side.
  sip_message m{str(text)};
  str out = m.serialize(0);
  return static_cast<size_t>(out.length());
}

size_t theirs(const char* text) {
  osip_message_t* m = nullptr;
  osip_message_init(&m);
  // Stays 0 if parsing or writing fails, so a nonzero result means the whole round trip was done.
  size_t n = 0;
  if (osip_message_parse(m, text, strlen(text)) == 0) {
    char* out = nullptr;
    size_t len = 0;
    if (osip_message_to_str(m, &out, &len) == 0) {
      n = len;
      // The text was allocated by osip_message_to_str and belongs to the caller, so it is released
      // here on each call.
      osip_free(out);
    }
  }
  // Reached after a failed parse as well, since osip_message_init has allocated the message by
  // then.
  osip_message_free(m);
  return n;
}

void BM_Ours(benchmark::State& state, const char* text) {
  for (auto _ : state) benchmark::DoNotOptimize(ours(text));
}
void BM_Osip(benchmark::State& state, const char* text) {
  for (auto _ : state) benchmark::DoNotOptimize(theirs(text));
}

BENCHMARK_CAPTURE(BM_Ours, invite, kInvite);
BENCHMARK_CAPTURE(BM_Osip, invite, kInvite);
BENCHMARK_CAPTURE(BM_Ours, ok, kOk);
BENCHMARK_CAPTURE(BM_Osip, ok, kOk);

double seconds_for(size_t (*fn)(const char*), const char* text, int n) {
  auto start = std::chrono::steady_clock::now();
  // Adding up the lengths gives the calls a result that is used, so the loop cannot be dropped as
  // dead code.
  size_t sink = 0;
  for (int i = 0; i < n; ++i) sink += fn(text);
  benchmark::DoNotOptimize(sink);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  log_set_stderr(false);
  // Sets up libosip2's parser tables, which must happen before the first osip_message_parse.
  parser_init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const int n = 200000;
  for (const char* text : {kInvite, kOk}) {
    double a = seconds_for(ours, text, n);
    double b = seconds_for(theirs, text, n);
    // Seconds for n calls become nanoseconds for one: 2 s over 200000 calls is 10000 ns. The ratio
    // is theirs over ours, so above 1 means ours is faster. The label is chosen by comparing
    // addresses, which works because text points at one of the two arrays.
    std::printf("%s: ours %.0f ns, libosip2 %.0f ns per parse and serialise; libosip2/ours = %.2f\n",
                text == kInvite ? "INVITE with SDP" : "200 OK", a / n * 1e9, b / n * 1e9, b / a);
  }
  benchmark::Shutdown();
  return 0;
}

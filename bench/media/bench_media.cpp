// Per-packet cost of SRTP protect and unprotect (20 ms PCMU packets,
// HMAC-SHA1-80), ours beside libsrtp2 on the same keys, and of the G.711
// and GSM encoders and decoders; prints the ratios at the end.

#include <benchmark/benchmark.h>
#include <srtp2/srtp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lid/media/codec.h"
#include "lid/media/rtp_packet.h"
#include "lid/media/srtp.h"

namespace {

// Runs the same RTP packets through srtp_context and libsrtp2, and one 20 ms frame through each of
// three codecs. Google Benchmark times the protect and codec cases; print_ratios then times fixed
// runs with its own clock, and only there is unprotect measured. Both libraries take their key
// from this one string. A session is kept for a whole run, because SRTP state moves on with the
// sequence number, and receivers are fed packets that a matching sender protected beforehand.
const char* kKeyHex = "e1f97a0d3e018be0d64fa32c06de41390ec675ad498afeebb6960b3aabe6";

str plain_packet(uint16_t seq) {
  rtp_header h;
  h.sequence = seq;
  // 160 samples are 20 ms at 8 kHz, so the timestamp moves in step with the sequence number:
  // packet 3 carries 480.
  h.timestamp = 160u * seq;
  h.ssrc = 0x11223344;
  return rtp_encode(h, str(char(0x5a), 160));
}

srtp_params params() {
  srtp_params p;
  str error;
  if (!srtp_params_from_headers(kKeyHex, "10", "", p, error)) std::abort();
  return p;
}

srtp_t libsrtp_session(bool inbound) {
  // The AES-CM-128 policy reads 30 bytes, a 16-byte key followed by a 14-byte salt, which the 60
  // hex digits give. Being static, the string is decoded once and the pointer put in the policy
  // stays valid.
  static str key = str(kKeyHex).from_hex();
  srtp_policy_t policy;
  // Clears the fields not set below. Among them is the link to a next policy, which srtp_create
  // would otherwise follow.
  std::memset(&policy, 0, sizeof policy);
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
  // The wildcard accepts any SSRC but fixes the direction, so sending and receiving need separate
  // sessions.
  policy.ssrc.type = inbound ? ssrc_any_inbound : ssrc_any_outbound;
  policy.key = reinterpret_cast<unsigned char*>(const_cast<char*>(key.data()));
  policy.window_size = 128;
  srtp_t s = nullptr;
  srtp_create(&s, &policy);
  return s;
}

// Each function runs `rounds` packets and returns microseconds per packet.
double ours_protect(int rounds) {
  srtp_context tx;
  tx.init(params());
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    // Building the packet is inside the timed part here and in theirs_protect, so both figures
    // carry the same extra cost.
    str p = plain_packet(static_cast<uint16_t>(i));
    if (!tx.protect_rtp(p)) std::abort();
    benchmark::DoNotOptimize(p);
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

double ours_unprotect(int rounds) {
  srtp_context tx, rx;
  tx.init(params());
  rx.init(params());
  std::vector<str> packets;
  // The packets are protected before the clock starts, each with its own sequence number, as the
  // replay check would refuse a repeated one.
  for (int i = 0; i < rounds; ++i) {
    str p = plain_packet(static_cast<uint16_t>(i));
    if (!tx.protect_rtp(p)) std::abort();
    packets.push_back(p);
  }
  auto t0 = std::chrono::steady_clock::now();
  for (str& p : packets)
    if (rx.unprotect_rtp(p) != srtp_status::ok) std::abort();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

double theirs_protect(int rounds) {
  srtp_t s = libsrtp_session(false);
  // Room for a 12-byte header, 160 bytes of payload and the 10-byte tag that protect appends, 182
  // in all.
  char buf[256];
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    str p = plain_packet(static_cast<uint16_t>(i));
    std::memcpy(buf, p.data(), p.length());
    // srtp_protect takes the plain length in len and leaves the protected length there, so it is
    // set again for each packet.
    int len = p.length();
    srtp_protect(s, buf, &len);
    benchmark::DoNotOptimize(buf);
  }
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
  srtp_dealloc(s);
  return us;
}

double theirs_unprotect(int rounds) {
  srtp_t tx = libsrtp_session(false), rx = libsrtp_session(true);
  std::vector<str> packets;
  char buf[256];
  for (int i = 0; i < rounds; ++i) {
    str p = plain_packet(static_cast<uint16_t>(i));
    std::memcpy(buf, p.data(), p.length());
    int len = p.length();
    srtp_protect(tx, buf, &len);
    packets.push_back(str(buf, len));
  }
  auto t0 = std::chrono::steady_clock::now();
  for (str& p : packets) {
    // The copy into the buffer stands for ours taking the packet as a str.
    std::memcpy(buf, p.data(), p.length());
    int len = p.length();
    if (srtp_unprotect(rx, buf, &len) != srtp_err_status_ok) std::abort();
  }
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
  srtp_dealloc(tx);
  srtp_dealloc(rx);
  return us;
}

void BM_OursProtect(benchmark::State& state) {
  srtp_context tx;
  tx.init(params());
  // Wraps from 65535 to 0 in long runs, which SRTP counts as a rollover, so the one context must
  // last through the loop.
  uint16_t seq = 0;
  for (auto _ : state) {
    str p = plain_packet(seq++);
    if (!tx.protect_rtp(p)) std::abort();
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_OursProtect);

void BM_LibsrtpProtect(benchmark::State& state) {
  srtp_t s = libsrtp_session(false);
  char buf[256];
  uint16_t seq = 0;
  for (auto _ : state) {
    str p = plain_packet(seq++);
    std::memcpy(buf, p.data(), p.length());
    int len = p.length();
    srtp_protect(s, buf, &len);
    benchmark::DoNotOptimize(buf);
  }
  srtp_dealloc(s);
}
BENCHMARK(BM_LibsrtpProtect);

void codec_bench(benchmark::State& state, int codec, bool decode) {
  str reason;
  auto c = codec_open(codec, false, reason);
  int16_t samples[160];
  // A sawtooth between -10000 and 9999, well inside int16_t: sample 50 is 9850, and sample 51
  // falls back to -9753.
  for (int i = 0; i < 160; ++i) samples[i] = static_cast<int16_t>((i * 397) % 20000 - 10000);
  str payload;
  // Encoded ahead of the loop so that the decode cases have a valid frame to read.
  c->encode(samples, 160, payload);
  std::basic_string<int16_t> out;
  for (auto _ : state) {
    if (decode) {
      out.clear();
      if (!c->decode(payload, out)) std::abort();
      benchmark::DoNotOptimize(out);
    } else {
      str p;
      c->encode(samples, 160, p);
      benchmark::DoNotOptimize(p);
    }
  }
}
BENCHMARK_CAPTURE(codec_bench, pcmu_encode, kCodecPcmu, false);
BENCHMARK_CAPTURE(codec_bench, pcmu_decode, kCodecPcmu, true);
BENCHMARK_CAPTURE(codec_bench, pcma_encode, kCodecPcma, false);
BENCHMARK_CAPTURE(codec_bench, pcma_decode, kCodecPcma, true);
BENCHMARK_CAPTURE(codec_bench, gsm_encode, kCodecGsm, false);
BENCHMARK_CAPTURE(codec_bench, gsm_decode, kCodecGsm, true);

void print_ratios() {
  // Below 65536, so the cast to uint16_t in the timed functions gives each packet a different
  // number.
  const int rounds = 20000;
  double op = ours_protect(rounds), tp = theirs_protect(rounds);
  double ou = ours_unprotect(rounds), tu = theirs_unprotect(rounds);
  std::printf("\n%-22s %12s %14s %8s\n", "per 20 ms packet", "ours (us)", "libsrtp2 (us)", "ratio");
  // Ours over theirs: 1.5 us against 1.0 us prints 1.50, and a value above 1 means ours is slower.
  // The target printed below is text only; nothing is compared with it.
  std::printf("%-22s %12.3f %14.3f %8.2f\n", "SRTP protect", op, tp, op / tp);
  std::printf("%-22s %12.3f %14.3f %8.2f\n", "SRTP unprotect", ou, tu, ou / tu);
  std::printf("target: ratio within 2.00\n");
}

}  // namespace

int main(int argc, char** argv) {
  // libsrtp2 has to be initialised before the first srtp_create, so this comes ahead of all the
  // runs.
  srtp_init();
  aes_make_round_tables();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  print_ratios();
  benchmark::Shutdown();
  return 0;
}

// The TLS server side, ours beside OpenSSL's libssl (the engine of
// openssl s_server) in the same run: full handshakes as server and bulk
// record throughput, both with TLS 1.0, TLS_RSA_WITH_AES_128_CBC_SHA and
// the same 2048-bit key and certificate (the phone's default pair). The
// client is OpenSSL's in both cases, over memory BIOs; the handshake
// figures count the server's work only.

#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/cpu_clock.h"
#include "core/log.h"
#include "settings/settings.h"
#include "tls/tls_session.h"

namespace {

using clock_type = bench::cpu_clock;

settings& store() {
  static settings* s = [] {
    auto* fresh = new settings();
    fresh->reset_to_defaults(str());
    return fresh;
  }();
  return *s;
}

// What the sessions are handed: the store above.
const tls::engine_links links{&store(), {}};

SSL_CTX* make_ctx(bool server) {
  SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  SSL_CTX_set_security_level(ctx, 0);
  SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_VERSION);
  SSL_CTX_set_cipher_list(ctx, "AES128-SHA");
  SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  if (server) {
    str pem = store().get_value(sid::tls_default_cert);
    BIO* b = BIO_new_mem_buf(pem.data(), pem.length());
    X509* cert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(b);
  }
  return ctx;
}

SSL_CTX* client_ctx() {
  static SSL_CTX* ctx = make_ctx(false);
  return ctx;
}
SSL_CTX* server_ctx() {
  static SSL_CTX* ctx = make_ctx(true);
  return ctx;
}

// An OpenSSL endpoint on two memory BIOs.
struct ossl_end {
  SSL* ssl;
  BIO* in;   // what the peer sent
  BIO* out;  // what this end sends
  explicit ossl_end(SSL_CTX* ctx, bool server) : ssl(SSL_new(ctx)), in(BIO_new(BIO_s_mem())), out(BIO_new(BIO_s_mem())) {
    SSL_set_bio(ssl, in, out);
    if (server) SSL_set_accept_state(ssl);
    else SSL_set_connect_state(ssl);
  }
  ~ossl_end() { SSL_free(ssl); }
  std::string drain() {
    std::string s;
    char buf[16384];
    int n;
    while ((n = BIO_read(out, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    return s;
  }
  void feed(const std::string& s) {
    if (!s.empty()) BIO_write(in, s.data(), int(s.size()));
  }
  void feed(const str& s) {
    if (!s.empty()) BIO_write(in, s.data(), s.length());
  }
};

std::string take(tls_session& s) {
  std::string out(s.output.data() ? s.output.data() : "", size_t(s.output.length()));
  s.output.clear();
  return out;
}

// One full handshake with our server; the seconds spent in the server,
// its set-up for the connection included (the phone makes a session, with
// its certificate and key, for each connection it accepts).
double our_handshake() {
  ossl_end client(client_ctx(), false);
  auto start = clock_type::now();
  tls_session server(false, 0, true, links);
  double spent = std::chrono::duration<double>(clock_type::now() - start).count();
  for (int i = 0; i < 20 && !(server.established() && SSL_is_init_finished(client.ssl)); ++i) {
    SSL_do_handshake(client.ssl);
    std::string hello = client.drain();
    auto t0 = clock_type::now();
    server.receive(str(hello.data(), int(hello.size())));
    std::string reply = take(server);
    spent += std::chrono::duration<double>(clock_type::now() - t0).count();
    client.feed(reply);
  }
  tls_session_cache.clear();
  return server.established() ? spent : -1;
}

double openssl_handshake() {
  ossl_end client(client_ctx(), false);
  auto start = clock_type::now();
  ossl_end server(server_ctx(), true);
  double spent = std::chrono::duration<double>(clock_type::now() - start).count();
  for (int i = 0; i < 20 && !(SSL_is_init_finished(server.ssl) && SSL_is_init_finished(client.ssl)); ++i) {
    SSL_do_handshake(client.ssl);
    server.feed(client.drain());
    auto t0 = clock_type::now();
    SSL_do_handshake(server.ssl);
    std::string reply = server.drain();
    spent += std::chrono::duration<double>(clock_type::now() - t0).count();
    client.feed(reply);
  }
  return SSL_is_init_finished(server.ssl) ? spent : -1;
}

void handshake(benchmark::State& state, double (*one)()) {
  for (auto _ : state) {
    double t = one();
    if (t < 0) {
      state.SkipWithError("handshake failed");
      return;
    }
    state.SetIterationTime(t);
  }
  state.counters["handshakes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

constexpr int kChunk = 16000;

// A connected pair of our sessions (both directions of the record layer
// are ours), and of OpenSSL's.
struct our_pair {
  tls_session client{true, 0, true, links};
  tls_session server{false, 0, true, links};
  our_pair() {
    client.start();
    for (int i = 0; i < 10 && !(client.established() && server.established()); ++i) {
      server.receive(client.output);
      client.output.clear();
      client.receive(server.output);
      server.output.clear();
    }
  }
  void move(const str& chunk) {
    server.send_data(chunk);
    client.receive(server.output);
    server.output.clear();
    client.received_data.clear();
  }
};

struct ossl_pair {
  ossl_end client{client_ctx(), false};
  ossl_end server{server_ctx(), true};
  char buf[16384];
  ossl_pair() {
    for (int i = 0; i < 20 && !(SSL_is_init_finished(server.ssl) && SSL_is_init_finished(client.ssl)); ++i) {
      SSL_do_handshake(client.ssl);
      server.feed(client.drain());
      SSL_do_handshake(server.ssl);
      client.feed(server.drain());
    }
  }
  void move(const std::string& chunk) {
    SSL_write(server.ssl, chunk.data(), int(chunk.size()));
    client.feed(server.drain());
    int got = 0;
    while (got < int(chunk.size())) {
      int n = SSL_read(client.ssl, buf, sizeof buf);
      if (n <= 0) break;
      got += n;
    }
  }
};

void our_bulk(benchmark::State& state) {
  our_pair pair;
  str chunk(char('b'), kChunk);
  for (auto _ : state) pair.move(chunk);
  state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}

void openssl_bulk(benchmark::State& state) {
  ossl_pair pair;
  std::string chunk(kChunk, 'b');
  for (auto _ : state) pair.move(chunk);
  state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}

// Seconds for n rounds of f.
template <typename F>
double seconds(F f, int n) {
  auto t0 = clock_type::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

void print_ratios() {
  double ours = 0, theirs = 0;
  const int rounds = 100;
  for (int i = 0; i < rounds; ++i) {
    ours += our_handshake();
    theirs += openssl_handshake();
  }
  std::printf("\n%-30s %14s %14s %8s\n", "TLS 1.0 AES128-SHA, RSA 2048", "ours", "openssl", "ours/openssl");
  std::printf("%-30s %12.0f/s %12.0f/s %8.2f\n", "server full handshakes", rounds / ours, rounds / theirs,
              (rounds / ours) / (rounds / theirs));
  our_pair a;
  ossl_pair b;
  str chunk(char('b'), kChunk);
  std::string chunk2(kChunk, 'b');
  const int n = 2000;
  double ta = seconds([&] { a.move(chunk); }, n);
  double tb = seconds([&] { b.move(chunk2); }, n);
  std::printf("%-30s %10.0f MB/s %10.0f MB/s %8.2f\n", "bulk records, protect + open", n * kChunk / ta / 1e6,
              n * kChunk / tb / 1e6, tb / ta);
  // A whole 10 MB response handed over at once, as the web server sends a
  // file: the sending side only.
  const int big_bytes = 10 << 20;
  str big(char('b'), big_bytes);
  std::string big2(size_t(big_bytes), 'b');
  const int sends = 10;
  double tc = seconds(
      [&] {
        a.server.send_data(big);
        a.server.output.clear();
      },
      sends);
  double td = seconds(
      [&] {
        SSL_write(b.server.ssl, big2.data(), big_bytes);
        (void)BIO_reset(b.server.out);
      },
      sends);
  std::printf("%-30s %10.0f MB/s %10.0f MB/s %8.2f\n", "10 MB in one send, protect", sends * big_bytes / tc / 1e6,
              sends * big_bytes / td / 1e6, td / tc);
}

}  // namespace

// What a server session's construction costs: the own certificate and key
// it takes (the default pair here).
void our_setup(benchmark::State& state) {
  for (auto _ : state) {
    tls_session server(false, 0, true, links);
    benchmark::DoNotOptimize(server.own_key_present);
  }
}

BENCHMARK_CAPTURE(handshake, ours, &our_handshake)->UseManualTime();
BENCHMARK(our_setup)->Name("setup/ours");
BENCHMARK_CAPTURE(handshake, openssl, &openssl_handshake)->UseManualTime();
BENCHMARK(our_bulk)->Name("bulk/ours");
BENCHMARK(openssl_bulk)->Name("bulk/openssl");

int main(int argc, char** argv) {
  log_set_level(LOG_CRITIC);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_ratios();
  return 0;
}

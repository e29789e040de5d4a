// RSA-1024 and RSA-2048 private (CRT) and public operations, ours beside
// OpenSSL's libcrypto on the same keys, and the time of our 1024-bit key
// generation against the 300 ms that the task monitor allows one handler.

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/support/cpu_clock.h"
#include "crypto/rsa.h"

namespace {

// One RSA key in the form each library needs, with the input both of them work on.
struct key_pair {
  EVP_PKEY* ossl = nullptr;
  rsa_key ours;
  std::vector<unsigned char> input;  // a value below N
};

str bn_hex(const EVP_PKEY* pkey, const char* name) {
  BIGNUM* bn = nullptr;
  // With bn null the call allocates the number, so it is freed below; the hex text is a separate
  // libcrypto allocation with its own free.
  EVP_PKEY_get_bn_param(pkey, name, &bn);
  char* hex = BN_bn2hex(bn);
  str s(hex);
  OPENSSL_free(hex);
  BN_free(bn);
  return s;
}

key_pair& key_of(int bits) {
  // Each size is generated on first use and then shared by the benchmarks and print_ratios.
  // Callers fetch the key before they start timing, so generation is not measured. Any size other
  // than 1024 lands in the second slot.
  static key_pair k1024, k2048;
  key_pair& k = bits == 1024 ? k1024 : k2048;
  if (k.ossl == nullptr) {
    k.ossl = EVP_RSA_gen(unsigned(bits));
    // Our key is built from the exponent and primes of the OpenSSL key, so both sides compute with
    // the same modulus.
    rsa_key_from_primes(bn_hex(k.ossl, OSSL_PKEY_PARAM_RSA_E), bn_hex(k.ossl, OSSL_PKEY_PARAM_RSA_FACTOR1),
                        bn_hex(k.ossl, OSSL_PKEY_PARAM_RSA_FACTOR2), k.ours);
    // As long as the modulus, 128 or 256 bytes, which an operation without padding expects. The
    // modulus has its top bit set, so its first byte is at least 0x80 and a leading 0x01 keeps the
    // value below N.
    k.input.assign(size_t(bits / 8), 0x5a);
    k.input[0] = 0x01;
  }
  return k;
}

void ours(benchmark::State& state, int bits, bool is_public) {
  key_pair& k = key_of(bits);
  unsigned char out[512];
  for (auto _ : state) {
    int size = sizeof out;
    rsa_modexp(k.input.data(), int(k.input.size()), out, size, is_public ? 1 : 0, k.ours);
    benchmark::DoNotOptimize(out);
  }
}

void openssl(benchmark::State& state, int bits, bool is_public) {
  key_pair& k = key_of(bits);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(k.ossl, nullptr);
  if (is_public) {
    EVP_PKEY_encrypt_init(ctx);
  } else {
    EVP_PKEY_decrypt_init(ctx);
  }
  // Without padding, encrypt is the bare public operation and decrypt the bare private one, which
  // matches rsa_modexp. It must follow the init call, which selects the operation.
  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING);
  unsigned char out[512];
  for (auto _ : state) {
    // Holds the buffer size on entry and the written length on return, so it is set again for each
    // call.
    size_t size = sizeof out;
    if (is_public) {
      EVP_PKEY_encrypt(ctx, out, &size, k.input.data(), k.input.size());
    } else {
      EVP_PKEY_decrypt(ctx, out, &size, k.input.data(), k.input.size());
    }
    benchmark::DoNotOptimize(out);
  }
  EVP_PKEY_CTX_free(ctx);
}

BENCHMARK_CAPTURE(ours, rsa1024_private, 1024, false);
BENCHMARK_CAPTURE(openssl, rsa1024_private, 1024, false);
BENCHMARK_CAPTURE(ours, rsa1024_public, 1024, true);
BENCHMARK_CAPTURE(openssl, rsa1024_public, 1024, true);
BENCHMARK_CAPTURE(ours, rsa2048_private, 2048, false);
BENCHMARK_CAPTURE(openssl, rsa2048_private, 2048, false);
BENCHMARK_CAPTURE(ours, rsa2048_public, 2048, true);
BENCHMARK_CAPTURE(openssl, rsa2048_public, 2048, true);

// Mean CPU time of one call, in microseconds.
template <typename F>
double time_us(F f, int rounds) {
  auto t0 = bench::cpu_clock::now();
  for (int i = 0; i < rounds; ++i) f();
  return std::chrono::duration<double, std::micro>(bench::cpu_clock::now() - t0).count() / rounds;
}

void print_ratios() {
  std::printf("\n%-18s %12s %12s %8s\n", "operation", "ours (us)", "openssl (us)", "ratio");
  for (int bits : {1024, 2048}) {
    key_pair& k = key_of(bits);
    for (bool pub : {false, true}) {
      unsigned char out[512];
      // Private operations cost far more than public ones, and more again at 2048 bits, so they
      // get fewer rounds to keep the run short.
      int rounds = pub ? 2000 : (bits == 1024 ? 200 : 40);
      double a = time_us(
          [&] {
            int size = sizeof out;
            rsa_modexp(k.input.data(), int(k.input.size()), out, size, pub ? 1 : 0, k.ours);
          },
          rounds);
      EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(k.ossl, nullptr);
      // The context is prepared outside the timed lambda, so b covers the operation alone.
      pub ? EVP_PKEY_encrypt_init(ctx) : EVP_PKEY_decrypt_init(ctx);
      EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING);
      double b = time_us(
          [&] {
            size_t size = sizeof out;
            pub ? EVP_PKEY_encrypt(ctx, out, &size, k.input.data(), k.input.size())
                : EVP_PKEY_decrypt(ctx, out, &size, k.input.data(), k.input.size());
          },
          rounds);
      EVP_PKEY_CTX_free(ctx);
      std::printf("rsa%-4d %-10s %12.1f %12.1f %7.1fx\n", bits, pub ? "public" : "private", a, b, a / b);
    }
  }
  std::vector<double> gen;
  for (int i = 0; i < 10; ++i) {
    rsa_key key;
    // One round gives the microseconds of a single generation; dividing by 1000 makes
    // milliseconds.
    gen.push_back(time_us([&] { rsa_generate_key(3, 128, 65537, key); }, 1) / 1000.0);
  }
  // Sorting puts the minimum first and the maximum last. With 10 runs the printed median is
  // element 5, the upper of the two middle values.
  std::sort(gen.begin(), gen.end());
  std::printf("\nrsa_generate_key 1024 bits, 10 runs: min %.0f ms, median %.0f ms, max %.0f ms (task monitor: 300 ms)\n",
              gen.front(), gen[gen.size() / 2], gen.back());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs after the registered benchmarks and whatever filter was given on the command line, as it
  // does its own timing.
  print_ratios();
  return 0;
}

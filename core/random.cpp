/*
 * Turns kernel random bytes into strings, and two non-secret generators into numbers. The string
 * functions all draw through random_fill, which serves small requests from a per-thread block and
 * larger ones straight from the kernel; /dev/urandom stands in when getrandom fails. random_int
 * and random_ms use random(), while random_seed and random_wh share three state words under one
 * mutex.
 */
#include "core/random.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <sys/random.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "core/log.h"

namespace {

// True only when all n bytes were read; an early end or an error other than EINTR gives false.
bool urandom_fill(unsigned char* p, size_t n) {
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < n) {
    ssize_t r = read(fd, p + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  close(fd);
  return done == n;
}

// Guards the three words below. They start at 1 because a word of 0 would stay 0 under the
// multiplications in random_wh.
std::mutex wh_mutex;
int wh_s1 = 1;
int wh_s2 = 1;
int wh_s3 = 1;

double unit_random() { return static_cast<double>(random()) / 2147483648.0; }

// Fills the whole buffer or aborts, so callers have no error to check. The fallback fills only
// what getrandom left open.
void kernel_fill(unsigned char* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = getrandom(p + done, n - done, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (urandom_fill(p + done, n - done)) return;
      log_printf(LOG_FATAL, LOG_MOD_PHN, "No random bytes from the kernel");
      abort();
    }
    done += static_cast<size_t>(r);
  }
}

// Small draws come from a block that one getrandom() fills (a call's tags
// and branches would each be a system call otherwise). Each byte is handed
// out once and wiped; a child of fork() starts without the block.
constexpr size_t kPoolBytes = 256;
thread_local unsigned char pool[kPoolBytes];
thread_local size_t pool_left = 0;

// Runs in the child after fork(). Without it parent and child would hold the same unread bytes and
// hand out equal values.
void forget_pool() {
  explicit_bzero(pool, sizeof pool);
  pool_left = 0;
}

}  // namespace

void random_fill(void* buffer, size_t n) {
  unsigned char* p = static_cast<unsigned char*>(buffer);
  static const int fork_handler = pthread_atfork(nullptr, nullptr, forget_pool);
  // Requests above 64 bytes bypass the pool. So does every request when the fork handler could not
  // be registered, as a child would then keep its copy of the pool.
  if (n > kPoolBytes / 4 || fork_handler != 0) {
    kernel_fill(p, n);
    return;
  }
  while (n > 0) {
    if (pool_left == 0) {
      kernel_fill(pool, kPoolBytes);
      pool_left = kPoolBytes;
    }
    // The unread bytes are the tail of the pool: with pool_left 200 the next one is at 256 - 200 =
    // 56.
    unsigned char* from = pool + (kPoolBytes - pool_left);
    size_t take = n < pool_left ? n : pool_left;
    memcpy(p, from, take);
    explicit_bzero(from, take);
    pool_left -= take;
    p += take;
    n -= take;
  }
}

str random_bytes(int n) {
  if (n < 1) return str();
  str out(static_cast<char>(0), n);
  random_fill(out.data_mut(), static_cast<size_t>(n));
  return out;
}

void random_alnum(str& out, int n) {
  static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  str result;
  unsigned char pool[64];
  size_t used = sizeof pool;
  while (result.length() < n) {
    if (used == sizeof pool) {
      random_fill(pool, sizeof pool);
      used = 0;
    }
    unsigned char b = pool[used++];
    if (b >= 252) continue;  // 252 = 7 * 36: keep the draw uniform
    result.append(kChars[b % 36]);
  }
  out = result;
}

str random_alnum(int n) {
  str out;
  random_alnum(out, n);
  return out;
}

str random_hex32() {
  static const char kHex[] = "0123456789abcdef";
  unsigned char b[16];
  random_fill(b, sizeof b);
  char text[32];
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kHex[b[i] >> 4];
    text[2 * i + 1] = kHex[b[i] & 15];
  }
  return str(text, 32);
}

namespace {

// Four lower-case hex digits of ((random 16 bits & mask) | bits).
str random_hex_group(int mask, int bits) {
  str b = random_bytes(2);
  // With mask 0x0fff and bits 0x4000 the bytes ab cd become 0x0bcd, then 0x4bcd, and give "4bcd".
  unsigned v = (static_cast<unsigned char>(b[0]) << 8) | static_cast<unsigned char>(b[1]);
  v = (v & static_cast<unsigned>(mask)) | static_cast<unsigned>(bits);
  str hex = str::hex(v & 0xffff, 4);
  return hex.to_lower();
}

}  // namespace

str random_uuid(bool dashes) {
  // RFC 4122 section 4.4: version 4 in the third group, variant 10xx in the
  // fourth.
  static const int groups[8][2] = {{0xffff, 0},      {0xffff, 0}, {0xffff, 0}, {0x0fff, 0x4000},
                                   {0x3fff, 0x8000}, {0xffff, 0}, {0xffff, 0}, {0xffff, 0}};
  str out;
  for (int g = 0; g < 8; ++g) {
    out += random_hex_group(groups[g][0], groups[g][1]);
    if (dashes && g >= 1 && g <= 4) out += "-";
  }
  return out;
}

int random_int(int a, int b) {
  // Computed as double so that a wide range does not overflow int. Expects a <= b.
  double span = static_cast<double>(b) - static_cast<double>(a) + 1.0;
  // Truncating the offset alone keeps a negative a reachable.
  return static_cast<int>(static_cast<double>(a) + std::floor(span * unit_random()));
}

int random_ms(int a, int b) {
  double seconds = static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * unit_random();
  return static_cast<int>(seconds * 1000.0);
}

void random_seed(uint32_t seed) {
  std::lock_guard<std::mutex> lock(wh_mutex);
  // The remainder plus 1 keeps each word between 1 and its modulus less 1, never 0.
  wh_s1 = static_cast<int>(seed % 30268u) + 1;
  wh_s2 = static_cast<int>((seed / 30268u) % 30306u) + 1;
  wh_s3 = static_cast<int>((seed / 30268u / 30306u) % 30322u) + 1;
}

double random_wh() {
  std::lock_guard<std::mutex> lock(wh_mutex);
  // The products stay below 5.3 million and fit an int.
  wh_s1 = 171 * wh_s1 % 30269;
  wh_s2 = 172 * wh_s2 % 30307;
  wh_s3 = 170 * wh_s3 % 30323;
  double r = wh_s1 / 30269.0 + wh_s2 / 30307.0 + wh_s3 / 30323.0;
  // The sum can come close to 3; only its fraction is returned.
  return r - std::floor(r);
}

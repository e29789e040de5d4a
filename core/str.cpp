// str: buffer management, building, comparison and searching.
//
// A heap buffer is one allocation: the header, then capacity + 1 bytes (the
// extra byte leaves room for the terminator c_str() writes). A buffer with
// static storage (StrConst) has a reference count that never reaches zero
// and no spare room, so any write or c_str() of a part of it copies.

#include "core/str.h"

#include <malloc.h>
#include <pthread.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/heap.h"
#include "core/list.h"
#include "core/log.h"

namespace {

// Live heap buffers and the bytes they hold.
long g_buffer_count = 0;
long g_buffer_bytes = 0;

constexpr int kStaticRefs = 1 << 30;
// Static buffers start at kStaticRefs; their own destructors at exit may
// take them a little below it, never near half.
inline bool is_static(const str::buffer* b) { return b->refs >= kStaticRefs / 2; }

inline char fold_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char fold_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of the common prefix of a and b (exact bytes) within n, a word at
// a time. With `nul` given, the prefix stops at a NUL and *nul tells so.
inline int common_prefix(const char* a, const char* b, int n, bool* nul) {
  int i = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  while (i + 8 <= n) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    // Flags the zero bytes of x; the lowest flag is exact (little-endian).
    const uint64_t zero = nul != nullptr ? (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL : 0;
    if (x != y) {
      const int k = __builtin_ctzll(x ^ y) / 8;
      if (zero != 0 && __builtin_ctzll(zero) / 8 < k) {
        *nul = true;
        return i;
      }
      return i + k;
    }
    if (zero != 0) {
      *nul = true;
      return i;
    }
    i += 8;
  }
#endif
  while (i < n && a[i] == b[i]) {
    if (nul != nullptr && a[i] == 0) {
      *nul = true;
      return i;
    }
    ++i;
  }
  return i;
}

// Whether the first and the last word of n bytes (n at least the word's
// size) are the same in a and b; together they cover the n bytes.
template <typename Word>
inline bool ends_same(const char* a, const char* b, int n) {
  Word x0, y0, x1, y1;
  std::memcpy(&x0, a, sizeof(Word));
  std::memcpy(&y0, b, sizeof(Word));
  std::memcpy(&x1, a + n - static_cast<int>(sizeof(Word)), sizeof(Word));
  std::memcpy(&y1, b + n - static_cast<int>(sizeof(Word)), sizeof(Word));
  return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}

// Whether n bytes (1 to 16) are the same.
inline bool short_same(const char* a, const char* b, int n) {
  if (n >= 8) return ends_same<uint64_t>(a, b, n);
  if (n >= 4) return ends_same<uint32_t>(a, b, n);
  return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
}

// strncasecmp-like equality of n bytes: ASCII case ignored, a NUL in both
// ends the comparison.
bool nocase_equal(const char* a, const char* b, int n) {
  // The same bytes are equal whatever NULs they hold; most equal short
  // texts are so (longer ones go word by word below).
  if (n <= 16 && short_same(a, b, n)) return true;
  // A first byte that differs in more than its case settles it too.
  if (fold_lower(a[0]) != fold_lower(b[0])) return false;
  bool nul = false;
  int i = common_prefix(a, b, n, &nul);
  if (nul) return true;
  for (; i < n; ++i) {
    const char x = a[i], y = b[i];
    if (x != y && fold_lower(x) != fold_lower(y)) return false;
    if (x == 0) return true;
  }
  return true;
}

bool bytes_equal(const char* a, const char* b, int n, bool exact) {
  return exact ? std::memcmp(a, b, static_cast<size_t>(n)) == 0 : nocase_equal(a, b, n);
}

// Position of needle in hay[from, hay_n), or -1.
int search(const char* hay, int hay_n, const char* needle, int needle_n, int from, bool exact) {
  if (needle_n <= 0 || from < 0 || hay_n - from < needle_n) return -1;
  if (exact) {
    const char first = needle[0];
    const char* last = hay + hay_n - needle_n;  // last possible start
    for (const char* p = hay + from; p <= last; ++p) {
      p = static_cast<const char*>(std::memchr(p, first, static_cast<size_t>(last - p + 1)));
      if (p == nullptr) return -1;
      if (std::memcmp(p + 1, needle + 1, static_cast<size_t>(needle_n - 1)) == 0) return static_cast<int>(p - hay);
    }
    return -1;
  }
  const char first = fold_lower(needle[0]);
  for (int i = from; i <= hay_n - needle_n; ++i) {
    if (fold_lower(hay[i]) == first && nocase_equal(hay + i, needle, needle_n)) return i;
  }
  return -1;
}

bool in_set(char c, const char* set, int n) {
  for (int i = 0; i < n; ++i)
    if (set[i] == c) return true;
  return false;
}

// Writes the decimal digits of v backwards, ending at `end`; returns
// where they begin.
char* decimal_digits(unsigned long long v, char* end) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// --- texts of the program's read-only data ------------------------------------
//
// A text that lies in the program's own read-only data (a literal) never
// changes and lives as long as the program: a str made from it refers to it
// through a static buffer made once per text, instead of copying it. The
// linker's etext ends the code; glibc's __data_start begins the writable
// data; between them lie only constants.

extern "C" char etext;
extern "C" char __data_start;

bool in_read_only_data(const char* p) { return p >= &etext && p < &__data_start; }

constexpr int kLiteralSlots = 8192;  // a power of two
struct literal_slot {
  const char* text;
  str::buffer* buffer;
};
literal_slot g_literals[kLiteralSlots];
int g_literal_count = 0;
const pthread_t g_main_thread = pthread_self();  // static initialisation runs there
// Set on the main thread once it has been seen there. Only a yes is kept:
// during static initialisation g_main_thread may not be set yet.
thread_local bool t_on_main_thread = false;

bool on_main_thread() {
  if (!t_on_main_thread) t_on_main_thread = pthread_equal(pthread_self(), g_main_thread) != 0;
  return t_on_main_thread;
}

// The static buffer of a read-only text, made on its first use; null when
// the table is full or on another thread than the main one.
str::buffer* literal_buffer(const char* text) {
  if (!on_main_thread()) return nullptr;
  std::size_t h = (reinterpret_cast<std::uintptr_t>(text) * 0x9E3779B97F4A7C15ULL) >> 51;  // 13 bits
  for (int probe = 0; probe < kLiteralSlots; ++probe, h = (h + 1) & (kLiteralSlots - 1)) {
    literal_slot& slot = g_literals[h];
    if (slot.text == text) return slot.buffer;
    if (slot.text != nullptr) continue;
    if (g_literal_count >= kLiteralSlots / 2) return nullptr;
    const std::size_t n = std::strlen(text);
    if (n == 0 || n > INT_MAX / 2) return nullptr;
    auto* b = static_cast<str::buffer*>(std::malloc(sizeof(str::buffer)));  // lives with the program
    if (b == nullptr) return nullptr;
    *b = str::buffer{kStaticRefs, static_cast<int>(n), static_cast<int>(n), const_cast<char*>(text)};
    slot = literal_slot{text, b};
    ++g_literal_count;
    return b;
  }
  return nullptr;
}

}  // namespace

// --- buffers -----------------------------------------------------------------

str::buffer* str::new_buffer(int capacity) {
  if (capacity < 1) capacity = 1;
  void* mem = zone_alloc(sizeof(buffer) + static_cast<size_t>(capacity) + 1);  // never null
  buffer* b = static_cast<buffer*>(mem);
  b->refs = 1;
  b->capacity = capacity;
  b->used = 0;
  b->bytes = reinterpret_cast<char*>(b + 1);
  ++g_buffer_count;
  g_buffer_bytes += capacity;
  return b;
}

void str::free_buffer(buffer* b) {
  --g_buffer_count;
  g_buffer_bytes -= b->capacity;
  zone_free(b);
}

// Makes this str the only user of a heap buffer with room for `extra` more
// bytes after its end. Bytes of the buffer past this str's end are dropped.
void str::make_unique(int extra) {
  const int len = end_ - begin_;
  if (extra < 0) extra = 0;
  if (buf_ != nullptr && buf_->refs == 1 && end_ + extra <= buf_->capacity) {
    buf_->used = end_;
    return;
  }
  int want = len + extra;
  if (extra > 0) {
    // Growth for appends: at least double, small texts get some slack.
    int grown = len < (INT_MAX / 4) ? len * 2 : len;
    if (grown < 16) grown = 16;
    if (want < grown) want = grown;
  }
  buffer* nb = new_buffer(want);
  if (len > 0) std::memcpy(nb->bytes, buf_->bytes + begin_, static_cast<size_t>(len));
  nb->used = len;
  drop(buf_);
  buf_ = nb;
  begin_ = 0;
  end_ = len;
}

void str::assign_bytes(const char* bytes, int n) {
  if (bytes == nullptr || n <= 0) {
    release();
    return;
  }
  buffer* nb = new_buffer(n);
  move_bytes(nb->bytes, bytes, n);
  nb->used = n;
  drop(buf_);
  buf_ = nb;
  begin_ = 0;
  end_ = n;
}

// --- construction ------------------------------------------------------------

str::str(const char* text) : str() {
  if (text == nullptr || *text == 0) return;
  if (in_read_only_data(text)) {
    if (buffer* b = literal_buffer(text)) {
      ++b->refs;
      buf_ = b;
      end_ = b->used;
      return;
    }
  }
  assign_bytes(text, static_cast<int>(std::strlen(text)));
}

str::str(const char* bytes, int n) : str() { assign_bytes(bytes, n); }

str::str(std::string_view text) : str() { assign_bytes(text.data(), static_cast<int>(text.size())); }

str::str(char c, int n) : str() {
  if (n <= 0) return;
  buf_ = new_buffer(n);
  std::memset(buf_->bytes, c, static_cast<size_t>(n));
  buf_->used = n;
  end_ = n;
}

str::str(char a, char b) : str() {
  const char t[2] = {a, b};
  assign_bytes(t, 2);
}

str::str(char a, char b, char c) : str() {
  const char t[3] = {a, b, c};
  assign_bytes(t, 3);
}

str::str(char a, char b, char c, char d) : str() {
  const char t[4] = {a, b, c, d};
  assign_bytes(t, 4);
}

// An empty str takes the decimal text, in a buffer of its exact size.
void str::assign_number(bool negative, unsigned long long magnitude, int width) {
  char digits[24];
  const char* first = decimal_digits(magnitude, digits + sizeof digits);
  const int n = static_cast<int>(digits + sizeof digits - first);
  const int sign = negative ? 1 : 0;
  int pad = width > n + sign ? width - n - sign : 0;
  if (pad > 64) pad = 64;
  buf_ = new_buffer(sign + pad + n);
  char* w = buf_->bytes;
  if (negative) *w++ = '-';
  for (int i = 0; i < pad; ++i) w[i] = '0';
  move_bytes(w + pad, first, n);
  end_ = buf_->used = sign + pad + n;
}

str::str(int value, int width) : str() {
  long long v = value;
  assign_number(v < 0, static_cast<unsigned long long>(v < 0 ? -v : v), width);
}

str::str(unsigned value, int width) : str() { assign_number(false, value, width); }

str::str(long value, int width) : str() {
  bool neg = value < 0;
  unsigned long long m = neg ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  assign_number(neg, m, width);
}

str::str(unsigned long value, int width) : str() { assign_number(false, value, width); }

str& str::operator=(const char* text) {
  if (text == nullptr) {
    release();
  } else {
    assign_bytes(text, static_cast<int>(std::strlen(text)));
  }
  return *this;
}

void str::release() {
  drop(buf_);
  init();
}

void str::init() {
  buf_ = nullptr;
  begin_ = end_ = 0;
}

// --- access ------------------------------------------------------------------

char* str::data_mut() {
  if (end_ <= begin_) return nullptr;
  make_unique(0);
  return buf_->bytes + begin_;
}

const char* str::c_str() const {
  if (buf_ == nullptr || end_ <= begin_) return "";
  if (is_static(buf_)) {
    // Static text: terminated only at its own end.
    if (end_ == buf_->used) return buf_->bytes + begin_;
  } else if (end_ == buf_->used || buf_->refs == 1) {
    // The byte after the end is ours to write: nobody reads past used, and
    // the buffer always has one byte beyond its capacity.
    buf_->used = end_;
    buf_->bytes[end_] = 0;
    return buf_->bytes + begin_;
  }
  str* self = const_cast<str*>(this);
  self->make_unique(0);
  buf_->bytes[end_] = 0;
  return buf_->bytes + begin_;
}

char str::out_of_bounds() {
  log_printf(LOG_ALERT, LOG_MOD_PHN, "%s: index out of bounds!\n", "char str::operator [](int) const");
  return 0;
}

void str::set_at(int index, char byte) {
  if (index < 0) return;
  const int len = length();
  if (index >= len) {
    const int grow = index + 1 - len;
    make_unique(grow);
    std::memset(buf_->bytes + end_, 0, static_cast<size_t>(grow));
    end_ += grow;
    buf_->used = end_;
  } else {
    make_unique(0);
  }
  buf_->bytes[begin_ + index] = byte;
}

// --- building ----------------------------------------------------------------

str& str::append_grown(const char* bytes, int n) {
  if (bytes == nullptr || n <= 0) return *this;
  if (buf_ != nullptr && buf_->refs == 1 && end_ + n <= buf_->capacity) {
    buf_->used = end_;
    move_bytes(buf_->bytes + end_, bytes, n);
    end_ += n;
    buf_->used = end_;
    return *this;
  }
  // New buffer; `bytes` may point into the old one, so copy before dropping.
  const int len = length();
  int want = len + n;
  int grown = len < (INT_MAX / 4) ? len * 2 : len;
  if (grown < 16) grown = 16;
  if (want < grown) want = grown;
  buffer* nb = new_buffer(want);
  if (len > 0) move_bytes(nb->bytes, buf_->bytes + begin_, len);
  move_bytes(nb->bytes + len, bytes, n);
  nb->used = len + n;
  drop(buf_);
  buf_ = nb;
  begin_ = 0;
  end_ = len + n;
  return *this;
}

str& str::append(const str& other) {
  if (other.empty()) return *this;
  if (empty() && (buf_ == nullptr || buf_->refs != 1 || other.length() > buf_->capacity - end_)) {
    *this = other;  // shares the buffer; a buffer of this str's own with room is filled instead
    return *this;
  }
  if (other.buf_ != buf_) return append(other.data(), other.length());
  str keep(other);  // other shares this buffer (may be *this)
  return append(keep.data(), keep.length());
}

str& str::append_decimal(long long value) {
  char digits[24];
  if (value < 0) append('-');
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  const char* first = decimal_digits(magnitude, digits + sizeof digits);
  return append(first, static_cast<int>(digits + sizeof digits - first));
}

str& str::append(const char* text) {
  if (text == nullptr) return *this;
  return append(text, static_cast<int>(std::strlen(text)));
}

str operator+(const str& a, const str& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  str r('\0', a.length() + b.length());  // one allocation of the exact size
  char* w = r.data_mut();
  std::memcpy(w, a.data(), static_cast<size_t>(a.length()));
  std::memcpy(w + a.length(), b.data(), static_cast<size_t>(b.length()));
  return r;
}

str operator+(const str& a, const char* b) {
  str r(a);
  r.append(b);
  return r;
}

str operator+(const char* a, const str& b) {
  str r(a);
  r.append(b);
  return r;
}

str operator+(const str& a, char b) {
  str r(a);
  r.append(b);
  return r;
}

str str::format_impl(const char* fmt, const fmt_arg* args, int count) {
  str out;
  if (fmt == nullptr) return out;
  int next = 0;
  const char* p = fmt;
  const char* plain = p;
  auto flush = [&](const char* upto) {
    if (upto > plain) out.append(plain, static_cast<int>(upto - plain));
  };
  while (*p != 0) {
    if (*p != '%') {
      ++p;
      continue;
    }
    flush(p);
    const char* conv_start = p;
    ++p;
    if (*p == 'l') ++p;  // %ld %lu: the argument's own type decides
    const char conv = *p;
    if (conv == 0) {
      plain = conv_start;  // a lone '%' at the end stays as text
      break;
    }
    ++p;
    plain = p;
    if (conv == '%') {
      out.append('%');
      continue;
    }
    if (conv != 'd' && conv != 'i' && conv != 'u' && conv != 'x' && conv != 'X' && conv != 'c' &&
        conv != 's' && conv != 'S') {
      out.append(conv_start, static_cast<int>(p - conv_start));  // unknown: kept as written
      continue;
    }
    if (next >= count) continue;  // missing argument: nothing
    const fmt_arg& a = args[next++];
    const bool numeric = a.kind != fmt_arg::kCStr && a.kind != fmt_arg::kStr;
    // Values of the int kinds are read as int / unsigned (as printf would);
    // wider values are printed whole.
    const bool narrow = a.kind == fmt_arg::kInt || a.kind == fmt_arg::kUnsigned || a.kind == fmt_arg::kChar;
    switch (conv) {
      case 'd':
      case 'i':
        if (numeric) {
          long long v = a.i;
          if (narrow && a.kind != fmt_arg::kUnsigned) v = static_cast<int>(v);
          out.append_decimal(v);
        }
        break;
      case 'u':
      case 'x':
      case 'X':
        if (numeric) {
          unsigned long long v = static_cast<unsigned long long>(a.i);
          if (narrow) v = static_cast<unsigned>(v);
          if (conv == 'u') {
            char digits[24];
            const char* first = decimal_digits(v, digits + sizeof digits);
            out.append(first, static_cast<int>(digits + sizeof digits - first));
            break;
          }
          static const char kHex[] = "0123456789ABCDEF";
          char tmp[20];
          int n = 0;
          do {
            tmp[n++] = kHex[v & 15];
            v >>= 4;
          } while (v != 0);
          while (n < 4) tmp[n++] = '0';
          char rev[20];
          for (int i = 0; i < n; ++i) rev[i] = tmp[n - 1 - i];
          out.append(rev, n);
        }
        break;
      case 'c':
        if (numeric) out.append(static_cast<char>(a.i));
        break;
      case 's':
      case 'S':
        if (a.kind == fmt_arg::kStr) {
          if (a.p != nullptr) out.append(*a.p);
        } else if (a.kind == fmt_arg::kCStr) {
          if (a.s != nullptr) out.append(a.s);
        }
        break;
      default:
        break;
    }
  }
  flush(p);
  return out;
}

// --- comparison --------------------------------------------------------------

bool str::equals(const char* bytes, int n, bool exact) const {
  if (n < 0) n = 0;
  if (n != length()) return false;
  if (n == 0) return true;
  return bytes_equal(data(), bytes, n, exact);
}

bool str::equals(const str& other, bool exact) const {
  if (other.length() != length()) return false;
  if (length() == 0) return true;
  if (buf_ == other.buf_ && begin_ == other.begin_) return true;
  return bytes_equal(data(), other.data(), length(), exact);
}

int str::compare_nocase(const str& a, const str& b) {
  const int n = a.length() < b.length() ? a.length() : b.length();
  const char* x = a.data();
  const char* y = b.data();
  for (int i = n > 0 ? common_prefix(x, y, n, nullptr) : 0; i < n; ++i) {
    const unsigned char cx = static_cast<unsigned char>(fold_upper(x[i]));
    const unsigned char cy = static_cast<unsigned char>(fold_upper(y[i]));
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  return a.length() < b.length() ? -1 : (a.length() > b.length() ? 1 : 0);
}

bool str::less_nocase(const str& a, const str& b) { return compare_nocase(a, b) < 0; }

bool str::less_exact(const str& a, const str& b) {
  const int n = a.length() < b.length() ? a.length() : b.length();
  if (n > 0) {
    int c = std::memcmp(a.data(), b.data(), static_cast<size_t>(n));
    if (c != 0) return c < 0;
  }
  return a.length() < b.length();
}

// --- searching ---------------------------------------------------------------

int str::find(const str& needle, bool exact, int start) const {
  if (start < 0) start = 0;
  int pos = search(data(), length(), needle.data(), needle.length(), start, exact);
  return pos < 0 ? -1 : pos - start;
}

int str::find(char c, int start) const {
  if (start < 0) start = 0;
  if (start >= length()) return -1;
  const void* p = std::memchr(data() + start, c, static_cast<size_t>(length() - start));
  return p == nullptr ? -1 : static_cast<int>(static_cast<const char*>(p) - data());
}

int str::rfind(const str& needle, bool exact) const {
  const int n = needle.length();
  if (n == 0 || n > length()) return -1;
  for (int i = length() - n; i >= 0; --i) {
    if (bytes_equal(data() + i, needle.data(), n, exact)) return i;
  }
  return -1;
}

int str::find_first_of(const char* set) const {
  if (set == nullptr || *set == 0) return -1;
  const int sn = static_cast<int>(std::strlen(set));
  const char* d = data();
  for (int i = 0; i < length(); ++i) {
    if (in_set(d[i], set, sn)) return i;
  }
  return -1;
}

bool str::matches_at(const str& needle, int position, bool exact) const {
  if (position < 0 || position > length()) return false;
  const int n = needle.length();
  if (n > length() - position) return false;
  if (n == 0) return true;
  return bytes_equal(data() + position, needle.data(), n, exact);
}

bool str::ends_with(const str& suffix, bool exact) const {
  if (suffix.length() > length()) return false;
  return matches_at(suffix, length() - suffix.length(), exact);
}

int str::count_char(char c) const {
  int n = 0;
  const char* d = data();
  for (int i = 0; i < length(); ++i) n += d[i] == c ? 1 : 0;
  return n;
}

// --- parts -------------------------------------------------------------------

str& str::cut(int start, int len) {
  *this = substr(start, len);
  return *this;
}

str str::hex(unsigned value, int width) {
  static const char kHex[] = "0123456789ABCDEF";
  char tmp[8];
  int n = 0;
  do {
    tmp[n++] = kHex[value & 15];
    value >>= 4;
  } while (value != 0);
  str out;
  if (width > 0) {
    if (width > 64) width = 64;
    for (int i = n; i < width; ++i) out.append('0');
    if (n > width) n = width;  // the last `width` digits
  }
  for (int i = n - 1; i >= 0; --i) out.append(tmp[i]);
  return out;
}

str str::statistics() {
  str out = format("%d bytes allocated by %d strings\r\n", static_cast<int>(g_buffer_bytes),
                   static_cast<int>(g_buffer_count));
  struct mallinfo2 mi = mallinfo2();
  out.append(format("arena: %lu\r\n", static_cast<unsigned long>(mi.arena)));
  out.append(format("in use: %lu\r\n", static_cast<unsigned long>(mi.uordblks)));
  out.append(format("free: %lu\r\n", static_cast<unsigned long>(mi.fordblks)));
  out.append(format("mmapped: %lu\r\n", static_cast<unsigned long>(mi.hblkhd)));
  return out;
}

// --- constants ---------------------------------------------------------------

// Static buffers: the reference count never drops to zero, and a write or a
// c_str() of a part copies, so the literal itself is never written.
#define STR_CONST(name, text)                                                                    \
  namespace {                                                                                    \
  constinit str::buffer name##_buffer{kStaticRefs, sizeof(text) - 1, sizeof(text) - 1,          \
                                      const_cast<char*>(text)};                                  \
  }                                                                                              \
  constinit const str StrConst::name(&name##_buffer, 0, sizeof(text) - 1)

constinit const str StrConst::kEmpty(nullptr, 0, 0);
STR_CONST(kWhiteSpace, " \t\r\n");
STR_CONST(kSpace, " ");
STR_CONST(kColon, ":");
STR_CONST(kEquals, "=");
STR_CONST(kLt, "<");
STR_CONST(kGt, ">");
STR_CONST(kQuote, "\"");
STR_CONST(kApostrophe, "'");
STR_CONST(kCrLf, "\r\n");
STR_CONST(kCrLfCrLf, "\r\n\r\n");
STR_CONST(kOn, "on");
STR_CONST(kOff, "off");
STR_CONST(kTrue, "true");
STR_CONST(kFalse, "false");
STR_CONST(kMinus, "-");
STR_CONST(kAt, "@");
STR_CONST(kComma, ",");
STR_CONST(kActive, "active");
STR_CONST(kLocalhostIp, "127.0.0.1");
STR_CONST(kLParen, "(");
STR_CONST(kRParen, ")");
STR_CONST(kDollar, "$");
STR_CONST(kStar, "*");
STR_CONST(kSlash, "/");
STR_CONST(kSymArrowRight, "\xE2\x86\x92");
STR_CONST(kDot, ".");
STR_CONST(kLf, "\n");
#undef STR_CONST

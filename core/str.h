#pragma once
// str: the program's reference-counted byte string.
//
// A value is a buffer reference plus begin and end offsets, so copies and
// substrings share one buffer; a write first gives the written str a buffer
// of its own when the buffer is shared, so copies taken earlier keep their
// bytes. The empty str has no buffer. Any byte value, 0 included, may be
// part of the text.
//
// Comparisons: operator== / != and equals() without the exact flag ignore
// ASCII case (and, as the C library's strncasecmp, a NUL byte ends the
// comparison); lengths must match. less_nocase() is the matching order.
// Passwords and PINs are compared with equals(..., true).
//
// Out-of-range character access gives 0 and logs, so scanning loops stop at
// the end of the text. Nothing here throws.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

template <typename T>
class list;

class str {
 public:
  // --- construction -------------------------------------------------------
  str() noexcept : buf_(nullptr), begin_(0), end_(0) {}
  str(const char* text);                 // NUL-terminated; null gives empty
  str(const char* bytes, int n);         // first n bytes; n <= 0 gives empty
  str(std::string_view text);
  str(char c, int n);                    // n copies; n <= 0 gives empty
  str(char a, char b);
  str(char a, char b, char c);
  str(char a, char b, char c, char d);
  // Decimal text, zero-padded to at least `width` characters ('-' counts);
  // width 0 means no padding.
  str(int value, int width);
  str(unsigned value, int width);
  str(long value, int width);
  str(unsigned long value, int width);
  str(const str& other) noexcept : buf_(other.buf_), begin_(other.begin_), end_(other.end_) {
    if (buf_ != nullptr) ++buf_->refs;
  }
  str(str&& other) noexcept : buf_(other.buf_), begin_(other.begin_), end_(other.end_) {
    other.buf_ = nullptr;
    other.begin_ = other.end_ = 0;
  }
  // Leaves the fields as they are, so a StrConst value still reads correctly
  // after its destructor ran during program exit.
  ~str() { drop(buf_); }

  str& operator=(const str& other) noexcept {
    if (other.buf_ != nullptr) ++other.buf_->refs;
    drop(buf_);
    buf_ = other.buf_;
    begin_ = other.begin_;
    end_ = other.end_;
    return *this;
  }
  str& operator=(str&& other) noexcept {
    if (this == &other) return *this;
    drop(buf_);
    buf_ = other.buf_;
    begin_ = other.begin_;
    end_ = other.end_;
    other.buf_ = nullptr;
    other.begin_ = other.end_ = 0;
    return *this;
  }
  str& operator=(const char* text);

  // Drops the buffer reference; init() zeroes buffer, begin and end.
  // Together they empty a str.
  void release();
  // Empties the str (drops its buffer reference).
  void clear() { release(); }
  void init();

  // --- size and access ----------------------------------------------------
  int length() const { return end_ - begin_; }
  int size() const { return end_ - begin_; }
  bool empty() const { return end_ == begin_; }
  bool is_empty() const { return end_ == begin_; }

  // Read-only pointer to the first byte (not terminated); null when empty.
  const char* data() const { return buf_ != nullptr && end_ > begin_ ? buf_->bytes + begin_ : nullptr; }
  // Writable pointer to the first byte after unsharing; null when empty.
  char* data_mut();
  // NUL-terminated view ("" for an empty str). Valid until the str changes.
  const char* c_str() const;
  std::string_view view() const { return std::string_view(data() ? data() : "", static_cast<size_t>(length())); }

  // The byte at an index; outside the text logs "%s: index out of bounds!"
  // and gives 0.
  char operator[](int index) const {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(end_ - begin_)) return out_of_bounds();
    return buf_->bytes[begin_ + index];
  }
  // Sets the byte at an index; at or past the end extends the str to
  // index + 1 bytes (zero-filled); a negative index does nothing.
  void set_at(int index, char byte);

  // --- building -----------------------------------------------------------
  str& append(const char* bytes, int n) {
    // In place when this str alone holds a buffer with room.
    if (n > 0 && bytes != nullptr && buf_ != nullptr && buf_->refs == 1 && end_ + n <= buf_->capacity) {
      move_bytes(buf_->bytes + end_, bytes, n);
      end_ += n;
      buf_->used = end_;
      return *this;
    }
    return append_grown(bytes, n);
  }
  str& append(char byte) {
    // In place when this str alone holds a buffer with room.
    if (buf_ != nullptr && buf_->refs == 1 && end_ < buf_->capacity) {
      buf_->bytes[end_++] = byte;
      buf_->used = end_;
      return *this;
    }
    return append_grown(&byte, 1);
  }
  str& append(const str& other);
  str& append(const char* text);
  // The decimal text of a value (as str(value, 0) writes it), with no str
  // made for it.
  str& append_decimal(long long value);
  // Room for `extra` more bytes after the end, in a buffer this str alone
  // holds, so that the appends that follow need no new buffer.
  void reserve(int extra) { make_unique(extra); }
  str& operator+=(const str& other) { return append(other); }
  str& operator+=(const char* text) { return append(text); }
  str& operator+=(char byte) { return append(byte); }

  // printf-like formatting with the program's own conversions:
  // %d %i (int), %u (unsigned), %ld %lu (long), %x (four upper-case hex
  // digits), %c (a byte), %s (a str, or a pointer to one, appended whole,
  // zero bytes included), %S (a NUL-terminated text) and %%. No widths or
  // flags. A missing argument adds nothing.
  struct fmt_arg;
  template <typename... Args>
  static str format(const char* fmt, const Args&... args);

  // --- comparison ---------------------------------------------------------
  // Texts of other lengths differ: no call for them.
  bool operator==(const str& other) const { return length() == other.length() && equals(other, false); }
  bool operator!=(const str& other) const { return !(*this == other); }
  // The length first; inlined, so that a literal's is a constant.
  // The same bytes settle it there too, most often.
  [[gnu::always_inline]] bool operator==(const char* text) const {
    if (text == nullptr) return empty();
    const std::size_t n = std::strlen(text);
    if (n != static_cast<std::size_t>(length())) return false;
    return n == 0 || std::memcmp(data(), text, n) == 0 || equals(text, static_cast<int>(n));
  }
  bool operator!=(const char* text) const { return !(*this == text); }
  // Equal lengths and bytes; ASCII case ignored (a NUL ends the comparison)
  // unless exact.
  bool equals(const char* bytes, int n, bool exact = false) const;
  bool equals(const str& other, bool exact = false) const;
  // ASCII case-insensitive order: a-z folded to upper case, bytewise; on an
  // equal prefix the shorter text is less.
  static bool less_nocase(const str& a, const str& b);
  // Three-way form of less_nocase: negative, 0 or positive. 0 means equal
  // under that order (which, unlike ==, does not stop at a NUL).
  static int compare_nocase(const str& a, const str& b);
  // Exact bytewise order (shorter prefix first).
  static bool less_exact(const str& a, const str& b);

  // --- searching ----------------------------------------------------------
  // Position of the first occurrence at or after start, counted from start;
  // -1 when absent or when the needle is empty.
  int find(const str& needle, bool exact = false, int start = 0) const;
  int find(char c, int start = 0) const;       // absolute index, -1 if none
  int rfind(const str& needle, bool exact = true) const;  // absolute index
  // Index of the first byte that is one of the 1 to 4 bytes of `set`.
  int find_first_of(const char* set) const;
  bool matches_at(const str& needle, int position, bool exact = false) const;
  bool starts_with(const str& prefix, bool exact = false) const { return matches_at(prefix, 0, exact); }
  bool ends_with(const str& suffix, bool exact = false) const;
  bool contains(const str& needle, bool exact = false) const { return find(needle, exact, 0) >= 0; }
  int count_char(char c) const;

  // --- parts --------------------------------------------------------------
  // Shares the buffer. A negative start is clipped to 0 and shortens the
  // length by as much; a negative length means to the end; a part beyond
  // the end is cut at the end; a start at or past the end gives empty.
  str substr(int start, int len = -1) const {
    const int total = end_ - begin_;
    if (start < 0) {
      if (len >= 0) {
        len += start;
        if (len <= 0) return str();
      }
      start = 0;
    }
    if (start >= total) return str();
    if (len < 0 || len > total - start) len = total - start;
    if (len == 0) return str();
    str r(*this);
    r.begin_ = begin_ + start;
    r.end_ = r.begin_ + len;
    return r;
  }
  // substr applied in place.
  str& cut(int start, int len = -1);
  str left(int n) const { return substr(0, n); }
  // Keeps the first n bytes (0 <= n < length()) and the buffer, which the
  // appends that follow fill again when this str alone holds it.
  void truncate(int n) {
    if (n >= 0 && n < end_ - begin_) end_ = begin_ + n;
  }
  str right(int n) const { return n >= length() ? *this : substr(length() - n); }

  // The index-th field (from 0) of the text split at `sep` (and at CR and
  // LF with `crlf`). Leading separators are skipped and a run of separators
  // counts as one. With `quote` a field that begins with a double quote runs
  // to the closing quote and is returned without the quotes. With `rest`
  // the result runs from that field to the end. Empty when absent.
  str field(int index, char sep, bool rest = false, bool quote = false, bool crlf = false) const;
  str field_by_set(int index, const str& seps, bool rest = false, bool quote = false) const;
  int field_count(char sep, bool quote = false) const;  // 0 for empty text
  // True when one of the sep-delimited fields equals `item` (no case).
  bool contains_field(const str& item, char sep) const;

  // The index-th line without its line end (CR, LF, CR LF or LF CR); with
  // `fold` a line end followed by blank or tab continues the line. Empty
  // past the last line.
  str line(int index, bool fold = false) const;
  // Removes the first line and its line end and returns the line; the last
  // line comes back with trailing CR and LF removed.
  str pop_line(bool fold = false);

  // Splits at the first (with `last`, the last) exact occurrence of `sep`.
  // Not found: all of it in `before`, `after` empty. `before` and `after`
  // may be this very object. Returns whether the separator was found.
  bool split_at(const str& sep, str& before, str& after, bool last = false) const;
  // Splits at the first byte of `set`; `after` starts with that byte.
  bool split_at_any(const str& set, str& before, str& after) const;

  // Splits at any byte of `seps`; each piece trimmed of `trim`; empty pieces
  // dropped with `drop_empty`; text between a quote byte and the same byte
  // again stays one piece, its quotes kept with `keep_quotes`.
  list<str> tokenize(const str& seps, const str& trim = str(), bool drop_empty = false,
                     const str& quotes = str(), bool keep_quotes = false) const;
  static str join(const list<str>& items, const str& sep, bool skip_empty = false);

  // --- header blocks ("Name: value" lines) --------------------------------
  // " \t\r\n", the default trim of the header functions (made once).
  static const str& header_blanks();
  // Value of the first line whose trimmed key equals key or alt_key (no
  // case), trimmed of `trim`; empty when absent.
  static str header_value(const str& block, const str& key, const str& alt_key = str(),
                          char sep = ':', const str& trim = header_blanks());
  static void header_value(str& out, const str& block, const str& key, const str& alt_key,
                           char sep, const str& trim);
  // The whole first matching line, without its line end.
  static str header_line(const str& block, const str& key, const str& alt_key = str(),
                         char sep = ':', const str& trim = header_blanks());
  // Every matching line, each followed by CR LF, in order.
  static str header_lines(const str& block, const str& key, char sep = ':',
                          const str& trim = header_blanks());
  // Replaces the line of `key` by key + sep + filler + value + CR LF, or
  // appends that line when the key is absent.
  static void header_set(str& block, const str& key, const str& value, char sep = ':',
                         const str& filler = str(" "));
  static str make_header_line(const str& key, char sep, const str& filler, const str& value);

  // --- trimming and case --------------------------------------------------
  str trim(const str& set) const;
  str trim() const;                       // blank, tab, CR, LF
  str trim_char(char c) const;
  void strip();                           // in place; space \t \n \v \f \r
  str to_lower() const;
  str to_upper() const;
  str replace_all(const str& part, const str& replacement) const;
  str replace_first(const str& part, const str& replacement) const;
  str replace_char(char c, char replacement) const;

  // --- numbers ------------------------------------------------------------
  // Decimal int after leading blanks and tabs and one optional '+' or '-',
  // up to the first non-digit; `def` when there is no digit.
  int to_int(int def = 0) const;
  // One to nine decimal digits and nothing else (no blank, sign or
  // overflow): their value in `out`.
  bool plain_digits(int& out) const;
  long to_long() const;
  unsigned to_unsigned() const;           // optional '+', no '-'
  // True when the unsigned number (as to_unsigned reads it) does not fit
  // 32 bits.
  bool overflows() const;
  // After trimming white space: an optionally '-'-signed decimal integer.
  bool is_number() const;
  // Hexadecimal value (either case); 0 when any byte is not a hex digit.
  unsigned parse_hex_int() const;

  // --- hex ----------------------------------------------------------------
  // Two hex digits a byte (either case) to bytes; stops at a NUL or a lone
  // last digit; any other non-hex byte gives empty.
  str from_hex() const;
  str to_hex() const;                     // upper case, two digits a byte

  // --- UTF-8 and two-byte text --------------------------------------------
  // Two-byte big-endian character codes; malformed sequences skipped.
  str utf8_to_ucs2() const;
  // Back to UTF-8; surrogate pairs joined.
  str ucs2_to_utf8() const;
  // True when the two-byte text holds a Hebrew (U+05D0-U+05EA) or Arabic
  // (U+0600-06FF, U+0750-077F, U+FB50-FDFF, U+FE70-FEFF) character.
  bool ucs2_has_rtl() const;
  // Upper case of two-byte text: ASCII, Cyrillic U+0430-U+044F and the
  // accented Latin letters of Latin-1.
  str ucs2_to_upper() const;
  int utf8_length() const;
  str utf8_substr(int start, int count = -1) const;
  // UTF-8 text of one code point.
  static str utf16_from_codepoint(unsigned codepoint);
  // The text for the display with right-to-left runs reordered; with
  // `ucs2_out` the result is two-byte text.
  enum bidi_flags : int { kBidiUcs2Out = 1 };
  str bidi_reorder(int flags) const;

  // Upper-case hexadecimal text of a value, zero-padded and cut to the
  // last `width` digits (width 0: no leading zeros).
  static str hex(unsigned value, int width);

  // "%d bytes allocated by %d strings" and the allocator figures, CR LF
  // after each line.
  static str statistics();

  // Shared-buffer internals, exposed for tests and benchmarks.
  bool shares_buffer_with(const str& other) const { return buf_ != nullptr && buf_ == other.buf_; }
  struct buffer {
    int refs;
    int capacity;
    int used;  // bytes in use from the start; views never reach past it
    char* bytes;
  };

 private:
  friend struct StrConst;
  // A view of a buffer with static storage (the StrConst values).
  constexpr str(buffer* b, int begin, int end) noexcept : buf_(b), begin_(begin), end_(end) {}
  void assign_bytes(const char* bytes, int n);
  void assign_number(bool negative, unsigned long long magnitude, int width);
  // append() into a new buffer (or in place when there is room after all).
  str& append_grown(const char* bytes, int n);
  void make_unique(int extra);
  // memmove; runs of up to 16 bytes without a library call (every byte is
  // read before any is written).
  [[gnu::always_inline]] static void move_bytes(char* to, const char* from, int n) {
    if (n > 16) std::memmove(to, from, static_cast<size_t>(n));
    else if (n >= 8) move_ends<std::uint64_t>(to, from, n);
    else if (n >= 4) move_ends<std::uint32_t>(to, from, n);
    else if (n >= 2) move_ends<std::uint16_t>(to, from, n);
    else if (n == 1) *to = *from;
  }
  // n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as two words that may overlap.
  template <typename Word>
  [[gnu::always_inline]] static void move_ends(char* to, const char* from, int n) {
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
  }
  static buffer* new_buffer(int capacity);
  static void drop(buffer* b) {
    if (b != nullptr && --b->refs == 0) free_buffer(b);
  }
  static void free_buffer(buffer* b);
  static str format_impl(const char* fmt, const fmt_arg* args, int count);
  // Logs an index outside the text; 0.
  static char out_of_bounds();

  mutable buffer* buf_;
  mutable int begin_;
  mutable int end_;
};

str operator+(const str& a, const str& b);
str operator+(const str& a, const char* b);
str operator+(const char* a, const str& b);
str operator+(const str& a, char b);

// One argument of str::format.
struct str::fmt_arg {
  enum kind_t { kInt, kUnsigned, kLong, kULong, kCStr, kStr, kChar } kind;
  long long i = 0;
  const char* s = nullptr;
  const str* p = nullptr;
  fmt_arg(int v) : kind(kInt), i(v) {}
  fmt_arg(unsigned v) : kind(kUnsigned), i(v) {}
  fmt_arg(long v) : kind(kLong), i(v) {}
  fmt_arg(unsigned long v) : kind(kULong), i(static_cast<long long>(v)) {}
  fmt_arg(long long v) : kind(kLong), i(v) {}
  fmt_arg(unsigned long long v) : kind(kULong), i(static_cast<long long>(v)) {}
  fmt_arg(char v) : kind(kChar), i(static_cast<unsigned char>(v)) {}
  fmt_arg(bool v) : kind(kInt), i(v ? 1 : 0) {}
  fmt_arg(const char* v) : kind(kCStr), s(v) {}
  fmt_arg(char* v) : kind(kCStr), s(v) {}
  fmt_arg(const str& v) : kind(kStr), p(&v) {}
  fmt_arg(const str* v) : kind(kStr), p(v) {}
  fmt_arg(str* v) : kind(kStr), p(v) {}
};

template <typename... Args>
str str::format(const char* fmt, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return format_impl(fmt, nullptr, 0);
  } else {
    const fmt_arg list_of_args[] = {fmt_arg(args)...};
    return format_impl(fmt, list_of_args, static_cast<int>(sizeof...(Args)));
  }
}

// Shared constant texts. They are constant-initialised (no constructor
// runs), so other files may use them during their own static
// initialisation and destruction.
struct StrConst {
  static const str kEmpty;
  static const str kWhiteSpace;   // " \t\r\n"
  static const str kSpace;        // " "
  static const str kColon;        // ":"
  static const str kEquals;       // "="
  static const str kLt;           // "<"
  static const str kGt;           // ">"
  static const str kQuote;        // "\""
  static const str kApostrophe;   // "'"
  static const str kCrLf;         // "\r\n"
  static const str kCrLfCrLf;     // "\r\n\r\n"
  static const str kOn;           // "on"
  static const str kOff;          // "off"
  static const str kTrue;         // "true"
  static const str kFalse;        // "false"
  static const str kMinus;        // "-"
  static const str kAt;           // "@"
  static const str kComma;        // ","
  static const str kActive;       // "active"
  static const str kLocalhostIp;  // "127.0.0.1"
  static const str kLParen;       // "("
  static const str kRParen;       // ")"
  static const str kDollar;       // "$"
  static const str kStar;         // "*"
  static const str kSlash;        // "/"
  static const str kSymArrowRight;  // "→"
  static const str kDot;          // "."
  static const str kLf;           // "\n"
};

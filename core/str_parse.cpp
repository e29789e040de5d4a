// str: fields, lines, header blocks, tokens, trimming, replacing, numbers
// and hex.
//
// Line ends are CR, LF, CR LF and LF CR, read greedily from the left (so
// "\r\n\r\n" is two line ends). Header blocks are not unfolded.

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/list.h"
#include "core/message.h"
#include "core/str.h"

namespace {

// ASCII letters only: other bytes pass through unchanged, so the bytes of multi-byte UTF-8
// characters keep their values.
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// The sets are a few bytes long: a plain loop beats a call to memchr.
inline bool in_set(char c, const str& set) {
  // data() is null for an empty set, but the length is then 0 and the loop does not run, so an
  // empty set matches no byte.
  const char* s = set.data();
  const int n = set.length();
  for (int i = 0; i < n; ++i)
    if (s[i] == c) return true;
  return false;
}

// The same question for many bytes against one set: a table made once.
struct byte_set {
  bool bits[256] = {};
  explicit byte_set(const str& set) {
    const char* s = set.data();
    // The cast matters: where char is signed, bytes above 127 are negative and would index before
    // the table.
    for (int i = 0; i < set.length(); ++i) bits[static_cast<unsigned char>(s[i])] = true;
  }
  bool has(char c) const { return bits[static_cast<unsigned char>(c)]; }
};

// Blank, tab, CR and LF, the usual trim set.
inline bool is_white(char c) {
  constexpr std::uint64_t kWhite = 1ULL << ' ' | 1ULL << '\t' | 1ULL << '\r' | 1ULL << '\n';
  // The first test also keeps the shift count at 32 or less; a shift of 64 or more would be
  // undefined.
  return static_cast<unsigned char>(c) <= ' ' && (kWhite >> static_cast<unsigned char>(c) & 1) != 0;
}
inline bool is_white_set(const str& set) {
  // Only this exact order of the four bytes is recognised. The same set in another order takes the
  // general path in trim() and gives the same result.
  return set.length() == 4 && std::memcmp(set.data(), " \t\r\n", 4) == 0;
}

// The field at or after position i: its start, its content range (quotes
// removed) and where scanning goes on. Separators before a field are
// skipped, so no field is empty except a quoted "" one.
template <typename IsSep>
bool next_field(const char* d, int n, int i, IsSep is_sep, bool quote, int& start, int& cbegin, int& cend,
                int& next) {
  while (i < n && is_sep(d[i])) ++i;
  // On failure the output arguments are left as they were, so callers must not read them after
  // false.
  if (i >= n) return false;
  start = i;
  if (quote && d[i] == '"') {
    // The quote may be the last byte; the length is then 0 and memchr finds nothing, which counts
    // as unclosed.
    const void* close = std::memchr(d + i + 1, '"', static_cast<size_t>(n - i - 1));
    cbegin = i + 1;
    if (close == nullptr) {
      // An unclosed quote takes the rest of the text, separators included.
      cend = n;
      next = n;
    } else {
      // With a blank as separator, "a b"x c has its closing quote at 4: the content is [1, 4), and
      // the loop below moves next from 5 over the x to 6.
      cend = static_cast<int>(static_cast<const char*>(close) - d);
      next = cend + 1;
    }
    // Bytes between the closing quote and the next separator belong to
    // this field but are not part of its text.
    while (next < n && !is_sep(d[next])) ++next;
  } else {
    int j = i;
    while (j < n && !is_sep(d[j])) ++j;
    cbegin = i;
    cend = j;
    next = j;
  }
  return true;
}

// Walks the fields in order until the index-th. Each found field has at least one byte, its
// opening quote included, so next moves forward each time and the loop ends. After false the
// ranges are not meaningful.
template <typename IsSep>
bool locate_field(const char* d, int n, int index, IsSep is_sep, bool quote, int& start, int& cbegin,
                  int& cend) {
  int i = 0, next = 0;
  for (int k = 0; next_field(d, n, i, is_sep, quote, start, cbegin, cend, next); ++k) {
    if (k == index) return true;
    i = next;
  }
  return false;
}

// Uses the same walk as locate_field, so with the same separators and quote flag the indexes 0 to
// count - 1 are exactly those it can find.
template <typename IsSep>
int count_fields(const char* d, int n, IsSep is_sep, bool quote) {
  int count = 0, i = 0, start, b, e, next = 0;
  for (; next_field(d, n, i, is_sep, quote, start, b, e, next); i = next) ++count;
  return count;
}

// The line starting at `from`: its end (before the line end) and where the
// next line starts. False at or past the end of the text.
bool next_line(const char* d, int n, int from, bool fold, int& line_end, int& next) {
  // This also covers empty text, whose data pointer is null, before any memchr sees it.
  if (from >= n) return false;
  int j = from;
  while (j < n) {
    // The first CR or LF: the LF bounds the search for a CR.
    const void* lf = std::memchr(d + j, '\n', static_cast<size_t>(n - j));
    const int limit = lf != nullptr ? static_cast<int>(static_cast<const char*>(lf) - d) : n;
    // Looking for a CR only before the LF keeps the walk over LF-ended text from searching the
    // whole remainder again for each line.
    const void* cr = std::memchr(d + j, '\r', static_cast<size_t>(limit - j));
    j = cr != nullptr ? static_cast<int>(static_cast<const char*>(cr) - d) : limit;
    if (j >= n) break;
    const char c = d[j];
    int eol = 1;
    // Two different bytes make one line end, two equal ones make two: "a\r\nb" gives line_end 1
    // and next 3, while "a\n\nb" has an empty line in the middle.
    if (j + 1 < n && ((c == '\r' && d[j + 1] == '\n') || (c == '\n' && d[j + 1] == '\r'))) eol = 2;
    // A folded line keeps its inner line ends and blanks, as only the range grows. With fold,
    // "a\r\n b\r\nc" gives line_end 5 and next 7.
    if (fold && j + eol < n && (d[j + eol] == ' ' || d[j + eol] == '\t')) {
      j += eol;
      continue;
    }
    line_end = j;
    next = j + eol;
    return true;
  }
  // The last line has no line end. Text that does end in one has no further empty line after it:
  // "a\n" is one line, since the next call starts at n and gives false.
  line_end = n;
  next = n;
  return true;
}

// The key of the line [from, end): the bytes before its first `sep`,
// trimmed of `blanks` (start kb, length kn); false when it has no `sep`.
bool line_key(const char* d, int from, int end, char sep, const byte_set& blanks, int& kb, int& kn, int& sep_at) {
  // Only the first separator counts, so a value may contain more of them.
  const void* found = std::memchr(d + from, sep, static_cast<size_t>(end - from));
  if (found == nullptr) return false;
  sep_at = static_cast<int>(static_cast<const char*>(found) - d);
  int b = from, e = sep_at;
  while (b < e && blanks.has(d[b])) ++b;
  while (e > b && blanks.has(d[e - 1])) --e;
  // The start is an offset into d, not into the line. The length may be 0, as for ": x", which is
  // why callers skip empty keys before comparing.
  kb = b;
  kn = e - b;
  return true;
}

// Finds the first line of `block` whose key (before `sep`, trimmed of
// `trim`) equals key or alt_key. Gives the line's range and the start of
// its value.
bool find_header(const str& block, const str& key, const str& alt_key, char sep, const str& trim,
                 int& line_start, int& line_end, int& next, int& value_start) {
  // Without a key nothing matches; an empty key must not select a line that begins with the
  // separator.
  if (key.empty() && alt_key.empty()) return false;
  const char* d = block.data();
  const int n = block.length();
  const byte_set blanks(trim);
  int from = 0;
  int end, nx;
  int kb, kn, c;
  while (next_line(d, n, from, false, end, nx)) {
    // The first line in the block wins, whichever of the two keys it carries: with key A and
    // alt_key B, "B: 1\r\nA: 2" gives the B line.
    if (line_key(d, from, end, sep, blanks, kb, kn, c) &&
        ((!key.empty() && key.equals(d + kb, kn)) || (!alt_key.empty() && alt_key.equals(d + kb, kn)))) {
      line_start = from;
      line_end = end;
      next = nx;
      // The separator lies before line_end, so value_start is at most line_end and the value
      // length cannot be negative.
      value_start = c + 1;
      return true;
    }
    from = nx;
  }
  return false;
}

// The sign is kept apart from the magnitude, so each caller clamps to its own type. Without digits
// there is no number; with over64 the magnitude is held at ULLONG_MAX.
struct parsed_number {
  bool negative = false;
  bool digits = false;
  bool over64 = false;
  unsigned long long magnitude = 0;
};

// Blanks and tabs, one optional sign ('-' only when allowed), digits.
parsed_number parse_decimal(const str& s, bool allow_minus) {
  parsed_number r;
  const char* d = s.data();
  const int n = s.length();
  int i = 0;
  while (i < n && (d[i] == ' ' || d[i] == '\t')) ++i;
  // When minus is not allowed, a '-' stays unread, the digit loop stops at once and digits remains
  // false.
  if (i < n && (d[i] == '+' || (allow_minus && d[i] == '-'))) {
    r.negative = d[i] == '-';
    ++i;
  }
  // Below this any digit fits: the exact check is needed only above it.
  constexpr unsigned long long kRoomForAnyDigit = (ULLONG_MAX - 9) / 10;
  for (; i < n && d[i] >= '0' && d[i] <= '9'; ++i) {
    r.digits = true;
    const unsigned digit = static_cast<unsigned>(d[i] - '0');
    if (r.magnitude <= kRoomForAnyDigit) {
      r.magnitude = r.magnitude * 10 + digit;
    } else if (r.magnitude > (ULLONG_MAX - digit) / 10) {
      // ULLONG_MAX is 18446744073709551615. After 1844674407370955161 a digit 5 still fits
      // exactly, but a 6 comes here. Any later digit comes here too, so the held value stays.
      r.over64 = true;
      r.magnitude = ULLONG_MAX;
    } else if (!r.over64) {
      r.magnitude = r.magnitude * 10 + digit;
    }
  }
  return r;
}

// Gives 0 to 15, or -1 for a byte that is not a hex digit; callers must test the sign before
// shifting the value in.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// --- fields ------------------------------------------------------------------

str str::field(int index, char sep, bool rest, bool quote, bool crlf) const {
  if (index < 0) return str();
  if (!crlf && !quote) {
    // One separator byte: the end of each field by memchr.
    const char* d = data();
    const int n = length();
    int i = 0;
    for (int k = 0;; ++k) {
      while (i < n && d[i] == sep) ++i;
      if (i >= n) return str();
      const void* p = std::memchr(d + i, sep, static_cast<size_t>(n - i));
      const int j = p != nullptr ? static_cast<int>(static_cast<const char*>(p) - d) : n;
      // For ",,a,b" and ',' index 0 is "a" and index 1 is "b"; index 0 with rest is "a,b".
      // Trailing separators also stay in a rest result.
      if (k == index) return rest ? substr(i) : substr(i, j - i);
      i = j;
    }
  }
  int start, b, e;
  auto is_sep = [sep, crlf](char c) { return c == sep || (crlf && (c == '\r' || c == '\n')); };
  if (!locate_field(data(), length(), index, is_sep, quote, start, b, e)) return str();
  // With rest the part begins at the field's start, so an opening quote is kept; otherwise the
  // quotes are outside [b, e).
  return rest ? substr(start) : substr(b, e - b);
}

str str::field_by_set(int index, const str& seps, bool rest, bool quote) const {
  if (index < 0) return str();
  int start, b, e;
  auto is_sep = [&seps](char c) { return in_set(c, seps); };
  if (!locate_field(data(), length(), index, is_sep, quote, start, b, e)) return str();
  // As in field(): rest keeps the opening quote, a single field loses both quotes.
  return rest ? substr(start) : substr(b, e - b);
}

int str::field_count(char sep, bool quote) const {
  return count_fields(data(), length(), [sep](char c) { return c == sep; }, quote);
}

// Fields are compared untrimmed, so a blank beside a separator belongs to the field. An empty item
// is not found, because each field here has at least one byte.
bool str::contains_field(const str& item, char sep) const {
  const char* d = data();
  const int n = length();
  int i = 0;
  while (i < n) {
    while (i < n && d[i] == sep) ++i;
    if (i >= n) break;
    int j = i;
    while (j < n && d[j] != sep) ++j;
    if (item.equals(d + i, j - i)) return true;
    i = j;
  }
  return false;
}

// --- lines -------------------------------------------------------------------

str str::line(int index, bool fold) const {
  if (index < 0) return str();
  int from = 0, end, next;
  // Each call walks from the start of the text, so reading all lines by index costs quadratic
  // time; pop_line() goes through them in one pass.
  for (int k = 0; next_line(data(), length(), from, fold, end, next); ++k) {
    if (k == index) return substr(from, end - from);
    from = next;
  }
  return str();
}

str str::pop_line(bool fold) {
  int end, next;
  // An empty result can also mean an empty line, so a loop must test the remaining text, not the
  // returned line, to know when to stop.
  if (!next_line(data(), length(), 0, fold, end, next)) return str();
  // The line and the rest as views of this buffer, made in place.
  str first;
  if (end > 0) {
    // The copy must be taken before begin_ moves below, since end counts from the old start. It
    // also holds a reference, so the line outlives the release(). "ab\r\ncd" has end 2 and next 4:
    // "ab" is returned and "cd" stays.
    first = *this;
    first.end_ = begin_ + end;
  }
  if (next >= length()) release();
  else begin_ += next;
  return first;
}

bool str::split_at(const str& sep, str& before, str& after, bool last) const {
  const int pos = last ? rfind(sep, true) : find(sep, true, 0);
  if (pos < 0) {
    str all(*this);  // before or after may be this object
    after.release();
    before = all;
    return false;
  }
  // Both parts are made before either output is assigned, because an output may be this object or
  // the separator.
  str b = substr(0, pos);
  str a = substr(pos + sep.length());
  before = b;
  after = a;
  return true;
}

bool str::split_at_any(const str& set, str& before, str& after) const {
  const char* d = data();
  for (int i = 0; i < length(); ++i) {
    if (in_set(d[i], set)) {
      // "a=b" split at "=" gives "a" and "=b". Both parts exist before the outputs change, as
      // either may be this object.
      str b = substr(0, i);
      str a = substr(i);
      before = b;
      after = a;
      return true;
    }
  }
  str all(*this);
  after.release();
  before = all;
  return false;
}

list<str> str::tokenize(const str& seps, const str& trim, bool drop_empty, const str& quotes,
                        bool keep_quotes) const {
  list<str> out;
  const char* d = data();
  const int n = length();
  // Empty text gives no pieces at all, even without drop_empty, whereas "," alone gives two empty
  // ones.
  if (n == 0) return out;
  str built;           // used once quotes have been taken out of a piece
  bool building = false;
  int seg = 0;         // start of the bytes not yet added to the piece
  // Ends the current piece at `end`. A piece without removed quotes is a view of this buffer; only
  // one with quotes taken out is copied together in built. The caller moves seg afterwards.
  auto finish = [&](int end) {
    str piece;
    if (building) {
      if (end > seg) built.append(d + seg, end - seg);
      piece = built;
      // piece now holds the bytes; releasing built lets the next quoted piece start empty.
      built.release();
      building = false;
    } else {
      piece = substr(seg, end - seg);
    }
    if (!trim.empty()) piece = piece.trim(trim);
    // Tested after trimming, so a piece made up of trim bytes is dropped as well.
    if (!(drop_empty && piece.empty())) out.push_back(piece);
  };
  int i = 0;
  while (i < n) {
    const char c = d[i];
    // Quotes are tested before separators, so a byte in both sets acts as a quote.
    if (in_set(c, quotes)) {
      const void* close = std::memchr(d + i + 1, c, static_cast<size_t>(n - i - 1));
      const int j = close ? static_cast<int>(static_cast<const char*>(close) - d) : n;
      // With keep_quotes the scan just jumps over the quoted text; seg stays, so the piece remains
      // one unbroken view.
      if (!keep_quotes) {
        if (!building) {
          built.release();
          building = true;
        }
        // For a"b,c"d,e with ',' as separator, "a" and then "b,c" are added, seg becomes 6, and
        // the comma at 7 makes finish() add "d": the pieces are "ab,cd" and "e".
        if (i > seg) built.append(d + seg, i - seg);
        if (j > i + 1) built.append(d + i + 1, j - i - 1);
        seg = j < n ? j + 1 : n;
      }
      i = j < n ? j + 1 : n;
      continue;
    }
    if (in_set(c, seps)) {
      finish(i);
      seg = i + 1;
    }
    ++i;
  }
  // The bytes after the last separator are a piece even when there are none, so "a," gives "a" and
  // an empty piece unless empties are dropped.
  finish(n);
  return out;
}

str str::join(const list<str>& items, const str& sep, bool skip_empty) {
  str out;
  bool first = true;
  for (auto it = items.begin(); it.valid(); ++it) {
    if (skip_empty && it->empty()) continue;
    if (!first) out.append(sep);
    out.append(*it);
    // Cleared only once an item was added, so skipped items leave no separator behind.
    first = false;
  }
  return out;
}

// --- header blocks -----------------------------------------------------------

const str& str::header_blanks() { return StrConst::kWhiteSpace; }

str str::header_value(const str& block, const str& key, const str& alt_key, char sep, const str& trim) {
  int ls, le, nx, vs;
  if (!find_header(block, key, alt_key, sep, trim, ls, le, nx, vs)) return str();
  // The length is 0 or more here; a negative one would make substr() run to the end of the block.
  return block.substr(vs, le - vs).trim(trim);
}

void str::header_value(str& out, const str& block, const str& key, const str& alt_key, char sep,
                       const str& trim) {
  // The result is complete before out is assigned, so out may be the block or a key itself.
  out = header_value(block, key, alt_key, sep, trim);
}

// Looks up n keys in one pass over the block, with the same matching as header_value() with ':'
// and the default trim. n must be at most 64, as found has one bit per key. values must not
// overlap the keys or the block, because it is cleared before they are read.
void header_values(const str& block, const str* keys, const str* alt_keys, str* values, int n) {
  const str& trim = str::header_blanks();
  const byte_set blanks(trim);
  int left = 0;
  for (int i = 0; i < n; ++i) {
    values[i] = str();
    // Entries with neither key can never be found; counting them would keep left above 0 and force
    // a scan of the whole block.
    if (!keys[i].empty() || (alt_keys != nullptr && !alt_keys[i].empty())) ++left;
  }
  uint64_t found = 0;  // one bit per key found
  const char* d = block.data();
  const int size = block.length();
  int from = 0;
  int end, nx, kb, kn, c;
  while (left > 0 && next_line(d, size, from, false, end, nx)) {
    if (line_key(d, from, end, ':', blanks, kb, kn, c)) {
      for (int i = 0; i < n; ++i) {
        // The first matching line wins for each key. The loop goes on after a match, so one line
        // can fill several entries.
        if ((found >> i) & 1) continue;
        const str* alt = alt_keys != nullptr ? &alt_keys[i] : nullptr;
        // Lengths first: most keys differ in length and need no call.
        if ((!keys[i].empty() && keys[i].length() == kn && keys[i].equals(d + kb, kn)) ||
            (alt != nullptr && !alt->empty() && alt->length() == kn && alt->equals(d + kb, kn))) {
          values[i] = block.substr(c + 1, end - c - 1).trim(trim);
          found |= uint64_t(1) << i;
          --left;
        }
      }
    }
    from = nx;
  }
}

str str::header_line(const str& block, const str& key, const str& alt_key, char sep, const str& trim) {
  int ls, le, nx, vs;
  if (!find_header(block, key, alt_key, sep, trim, ls, le, nx, vs)) return str();
  return block.substr(ls, le - ls);
}

str str::header_lines(const str& block, const str& key, char sep, const str& trim) {
  str out;
  // A view that shrinks from the front: each match moves it past that line, and substr() gives
  // empty at the end of the block, which ends the search.
  str rest = block;
  int ls, le, nx, vs;
  while (find_header(rest, key, str(), sep, trim, ls, le, nx, vs)) {
    out.append(rest.substr(ls, le - ls));
    out.append("\r\n", 2);
    rest = rest.substr(nx);
  }
  return out;
}

str str::make_header_line(const str& key, char sep, const str& filler, const str& value) {
  str out;
  out.append(key);
  out.append(sep);
  out.append(filler);
  out.append(value);
  out.append("\r\n", 2);
  return out;
}

void str::header_set(str& block, const str& key, const str& value, char sep, const str& filler) {
  const str line = make_header_line(key, sep, filler, value);
  int ls, le, nx, vs;
  if (find_header(block, key, str(), sep, StrConst::kWhiteSpace, ls, le, nx, vs)) {
    // Only the first matching line is replaced, and its line end becomes CR LF whatever it was.
    // out begins as a view of the block's buffer, so the append copies it to a new one and the
    // block stays readable until the assignment.
    str out = block.substr(0, ls);
    out.append(line);
    out.append(block.substr(nx));
    block = out;
    return;
  }
  const int n = block.length();
  // Without this, the new line would run on from an unfinished last line: "A: 1" becomes "A:
  // 1\r\nB: 2\r\n".
  if (n > 0 && block[n - 1] != '\n' && block[n - 1] != '\r') block.append("\r\n", 2);
  block.append(line);
}

// --- trimming and case -------------------------------------------------------

// The range left of [0, n) once bytes of the set are taken off both ends.
template <typename InSet>
inline void trimmed_range(const char* d, int n, InSet in, int& b, int& e) {
  // The second scan stops at b, so when every byte is in the set b and e end up equal.
  b = 0;
  e = n;
  while (b < e && in(d[b])) ++b;
  while (e > b && in(d[e - 1])) --e;
}

str str::trim(const str& set) const {
  if (set.empty()) return *this;
  int b, e;
  if (is_white_set(set)) trimmed_range(data(), length(), is_white, b, e);
  else trimmed_range(data(), length(), [&set](char c) { return in_set(c, set); }, b, e);
  // Gives a str without a buffer instead of an empty view that would keep the whole buffer alive.
  if (b == e) return str();
  str r(*this);
  // b and e count from the start of the text, so begin_ turns them into buffer offsets. With
  // begin_ 10, " ab " has b 1 and e 3, hence the range 11 to 13.
  r.end_ = begin_ + e;
  r.begin_ = begin_ + b;
  return r;
}

str str::trim() const {
  int b, e;
  trimmed_range(data(), length(), is_white, b, e);
  if (b == e) return str();
  str r(*this);
  r.end_ = begin_ + e;
  r.begin_ = begin_ + b;
  return r;
}

str str::trim_char(char c) const {
  const char* d = data();
  int b = 0, e = length();
  while (b < e && d[b] == c) ++b;
  while (e > b && d[e - 1] == c) --e;
  return substr(b, e - b);
}

void str::strip() {
  // Wider than the set of trim(): vertical tab and form feed go too.
  static const str kSpaceClass(" \t\n\v\f\r");
  *this = trim(kSpaceClass);
}

str str::to_lower() const {
  const char* d = data();
  int i = 0;
  while (i < length() && !(d[i] >= 'A' && d[i] <= 'Z')) ++i;
  // Nothing to change: the result shares this buffer and no bytes are copied.
  if (i == length()) return *this;
  str r(d, length());
  char* w = r.data_mut();
  // Bytes before i were already found to need no change.
  for (; i < r.length(); ++i) w[i] = lower(w[i]);
  return r;
}

str str::to_upper() const {
  const char* d = data();
  int i = 0;
  while (i < length() && !(d[i] >= 'a' && d[i] <= 'z')) ++i;
  if (i == length()) return *this;
  str r(d, length());
  char* w = r.data_mut();
  for (; i < r.length(); ++i) w[i] = upper(w[i]);
  return r;
}

str str::replace_all(const str& part, const str& replacement) const {
  // An empty part has no occurrence to replace, so the text comes back as it is.
  if (part.empty()) return *this;
  int pos = find(part, true, 0);
  if (pos < 0) return *this;
  str out;
  int from = 0;
  while (pos >= 0) {
    out.append(data() + from, pos - from);
    out.append(replacement);
    from = pos + part.length();
    // find() counts from its start argument, hence the addition. For "a-b-c" and "-", pos is 1,
    // from is 2, rel is 1 and the next pos is 3. The search runs on the source text, so inserted
    // replacements are not searched.
    const int rel = find(part, true, from);
    pos = rel < 0 ? -1 : from + rel;
  }
  out.append(data() + from, length() - from);
  return out;
}

str str::replace_first(const str& part, const str& replacement) const {
  if (part.empty()) return *this;
  const int pos = find(part, true, 0);
  if (pos < 0) return *this;
  // A view of this buffer; the appends that follow write to a buffer of its own and leave this
  // text alone.
  str out = substr(0, pos);
  out.append(replacement);
  out.append(substr(pos + part.length()));
  return out;
}

str str::replace_char(char c, char replacement) const {
  const int first = find(c, 0);
  if (first < 0) return *this;
  // A copy of the bytes, not a shared view, since they are overwritten below.
  str r(data(), length());
  char* w = r.data_mut();
  for (int i = first; i < r.length(); ++i) {
    if (w[i] == c) w[i] = replacement;
  }
  return r;
}

// --- numbers -----------------------------------------------------------------
// Values that do not fit are held at the nearest limit.

bool str::plain_digits(int& out) const {
  const int n = length();
  // Nine digits reach 999999999 at most, which fits an int; ten might not.
  if (n < 1 || n > 9) return false;
  const char* d = data();
  int value = 0;
  for (int i = 0; i < n; ++i) {
    // A byte below '0' wraps to a large unsigned value, so the one comparison below rejects bytes
    // on both sides of the digits. out is left untouched on failure.
    const unsigned digit = static_cast<unsigned>(d[i] - '0');
    if (digit > 9) return false;
    value = value * 10 + static_cast<int>(digit);
  }
  out = value;
  return true;
}

int str::to_int(int def) const {
  // Plain digits: no blank, sign or overflow to look for.
  int value = 0;
  if (plain_digits(value)) return value;
  const parsed_number p = parse_decimal(*this, true);
  // def stands for no digits at all, as in "abc" or "+"; "12abc" gives 12.
  if (!p.digits) return def;
  if (p.negative) {
    // The magnitude 2147483648 does not fit an int before it is negated, so it is mapped straight
    // to INT_MIN, as is anything larger.
    return p.magnitude >= static_cast<unsigned long long>(INT_MAX) + 1 ? INT_MIN
                                                                         : -static_cast<int>(p.magnitude);
  }
  return p.magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(p.magnitude);
}

long str::to_long() const {
  int value = 0;
  if (plain_digits(value)) return value;
  const parsed_number p = parse_decimal(*this, true);
  if (!p.digits) return 0;
  if (p.negative) {
    // A magnitude held at ULLONG_MAX also lands on the limit here, so numbers beyond 64 bits need
    // no separate test.
    return p.magnitude >= static_cast<unsigned long long>(LONG_MAX) + 1 ? LONG_MIN
                                                                          : -static_cast<long>(p.magnitude);
  }
  return p.magnitude > static_cast<unsigned long long>(LONG_MAX) ? LONG_MAX : static_cast<long>(p.magnitude);
}

unsigned str::to_unsigned() const {
  // A leading '-' counts as no number, so "-5" gives 0.
  const parsed_number p = parse_decimal(*this, false);
  if (!p.digits) return 0;
  return p.magnitude > UINT_MAX ? UINT_MAX : static_cast<unsigned>(p.magnitude);
}

bool str::overflows() const {
  const parsed_number p = parse_decimal(*this, false);
  // Tells a held value from a real one: to_unsigned() gives 4294967295 for both "4294967295" and
  // "4294967296", but only the second is true here.
  return p.digits && p.magnitude > UINT_MAX;
}

bool str::is_number() const {
  static const str kSpaceClass(" \t\n\v\f\r");
  const str t = trim(kSpaceClass);
  const char* d = t.data();
  const int n = t.length();
  int i = 0;
  // A '+' is not accepted, although to_int() reads one.
  if (i < n && d[i] == '-') ++i;
  // Rejects empty text and a lone "-". The number of digits is not limited, so true does not mean
  // that the value fits an int.
  if (i >= n) return false;
  for (; i < n; ++i) {
    if (d[i] < '0' || d[i] > '9') return false;
  }
  return true;
}

unsigned str::parse_hex_int() const {
  unsigned v = 0;
  const char* d = data();
  for (int i = 0; i < length(); ++i) {
    const int h = hex_value(d[i]);
    // One bad byte discards the digits read so far, so "0x1F" gives 0 and a caller cannot tell
    // that from a real zero.
    if (h < 0) return 0;
    // Beyond eight digits the leading ones are shifted out of a 32-bit value: "123456789" gives
    // 0x23456789.
    v = (v << 4) | static_cast<unsigned>(h);
  }
  return v;
}

// --- hex ---------------------------------------------------------------------

str str::from_hex() const {
  str out;
  const char* d = data();
  const int n = length();
  for (int i = 0; i < n; i += 2) {
    if (d[i] == 0) break;
    const int hi = hex_value(d[i]);
    if (hi < 0) return str();
    // The first digit is checked before its partner is missed, so "414" gives "A" but "41z" gives
    // empty.
    if (i + 1 >= n || d[i + 1] == 0) break;
    const int lo = hex_value(d[i + 1]);
    if (lo < 0) return str();
    out.append(static_cast<char>((hi << 4) | lo));
  }
  return out;
}

str str::to_hex() const {
  static const char kHex[] = "0123456789ABCDEF";
  const int n = length();
  if (n == 0) return str();
  // Creates the text at its final size, so the loop writes in place without growing it.
  str out('0', 2 * n);
  char* w = out.data_mut();
  // Unsigned bytes keep the shifted value within 0 to 15; a negative char would index before kHex.
  // The byte 0xAF becomes "AF".
  const unsigned char* d = reinterpret_cast<const unsigned char*>(data());
  for (int i = 0; i < n; ++i) {
    w[2 * i] = kHex[d[i] >> 4];
    w[2 * i + 1] = kHex[d[i] & 15];
  }
  return out;
}

#include "core/lpcp.h"
#include "core/lpcp_link.h"

#include <cstdint>
#include <cstring>

#include "core/log.h"

namespace {
constexpr const char* kVersion = "LPCP/1.1";
constexpr char kVersionLine[] = " LPCP/1.1\r\n";  // what follows a request's words

// CR, LF and NUL; with `colon`, ':' too. All lie at or below ':', below
// every letter, so most bytes take one comparison.
inline bool is_unsafe(char c, bool colon) {
  return static_cast<unsigned char>(c) <= ':' && (c == '\r' || c == '\n' || c == '\0' || (colon && c == ':'));
}

// True when no byte is CR, LF or NUL. Eight bytes at a time: a word with
// no byte below 14 holds none of them.
bool bytes_are_safe(const char* p, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    if (((x - 0x0E0E0E0E0E0E0E0EULL) & ~x & 0x8080808080808080ULL) != 0) break;
  }
  for (; i < n; ++i)
    if (is_unsafe(p[i], false)) return false;
  return true;
}

enum class name_kind { refused, plain, length };

// A header name: refused when empty or holding CR, LF, NUL or a colon;
// `length` when a reader takes it for the body length ("Content-Length" or
// its compact form, in any case and between blanks).
name_kind classify_name(const char* name, int n) {
  if (n <= 0) return name_kind::refused;
  for (int i = 0; i < n; ++i)
    if (is_unsafe(name[i], true)) return name_kind::refused;
  static constexpr char kLength[] = "content-length";
  constexpr int kLengthSize = sizeof kLength - 1;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // Without blanks at its ends, only its own length can make it a length name.
  if (!blank(name[0]) && !blank(name[n - 1]) && n != 1 && n != kLengthSize) return name_kind::plain;
  int b = 0;
  while (b < n && blank(name[b])) ++b;
  while (n > b && blank(name[n - 1])) --n;
  if (n - b == 1) return (name[b] | 0x20) == 'l' ? name_kind::length : name_kind::plain;
  if (n - b != kLengthSize) return name_kind::plain;
  for (int i = 0; i < n - b; ++i) {
    const char c = name[b + i];
    if (c != kLength[i] && !(c >= 'A' && c <= 'Z' && c + ('a' - 'A') == kLength[i])) return name_kind::plain;
  }
  return name_kind::length;
}

// Request or reply words: refused with CR, LF or NUL; a colon in them makes
// the length unknown to a reader.
bool words_are_safe(const str& words, bool& colon) {
  const char* d = words.data();
  const int n = words.length();
  colon = false;
  for (int i = 0; i < n; ++i) {
    if (is_unsafe(d[i], false)) return false;
    colon = colon || d[i] == ':';
  }
  return true;
}
}  // namespace

lpcp_writer::lpcp_writer(const str& words) {
  if (!words_are_safe(words, length_unknown_) || words.empty()) {
    ok_ = false;
    log_printf(LOG_ERROR, LOG_MOD_PHN, "LPCP: refused request line\n");
    return;
  }
  // Room for the start line and a few headers, so that they go in without
  // the text being regrown.
  text_.reserve(words.length() + 128);
  text_.append(words.data(), words.length());
  text_.append(kVersionLine, sizeof kVersionLine - 1);
}

lpcp_writer lpcp_writer::reply(int code, const str& text) {
  lpcp_writer w;
  if (!words_are_safe(text, w.length_unknown_)) {
    w.ok_ = false;
    return w;
  }
  w.text_ = str::format("%S %d %s\r\n", kVersion, code, text);
  return w;
}

bool lpcp_writer::value_is_safe(const str& value) { return bytes_are_safe(value.data(), value.length()); }

bool lpcp_writer::header_number(const char* name, int name_length, int value) {
  // A long name goes the way of any header, as does a refused one (logged there).
  constexpr int kShortName = 64;
  if (!ok_ || closed_ || name_length > kShortName || classify_name(name, name_length) != name_kind::plain)
    return header_bytes(name, name_length, str(value, 0));
  // The line is made on the stack and goes in with one append.
  char line[kShortName + 16];
  char* end = line + sizeof line;
  char* p = end;
  *--p = '\n';
  *--p = '\r';
  unsigned magnitude = value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  *--p = ' ';
  *--p = ':';
  p -= name_length;
  std::memcpy(p, name, static_cast<size_t>(name_length));
  text_.append(p, static_cast<int>(end - p));
  return true;
}

bool lpcp_writer::header_bytes(const char* name, int name_length, const str& value) {
  if (!ok_ || closed_) return false;
  const name_kind kind = classify_name(name, name_length);
  if (kind == name_kind::refused || !value_is_safe(value)) {
    ok_ = false;
    log_printf(LOG_ERROR, LOG_MOD_PHN, "LPCP: refused unsafe header %s\n",
               bytes_are_safe(name, name_length) ? str(name, name_length).c_str() : "(name)");
    return false;
  }
  if (kind == name_kind::length) length_unknown_ = true;
  const int value_length = value.length();
  char line[96];
  if (name_length + value_length > static_cast<int>(sizeof line) - 4) {
    text_.append(name, name_length);
    text_.append(": ", 2);
    text_.append(value.data(), value_length);
    text_.append("\r\n", 2);
    return true;
  }
  // A short line is made on the stack and goes in with one append.
  std::memcpy(line, name, static_cast<size_t>(name_length));
  char* p = line + name_length;
  *p++ = ':';
  *p++ = ' ';
  if (value_length > 0) std::memcpy(p, value.data(), static_cast<size_t>(value_length));
  p += value_length;
  *p++ = '\r';
  *p++ = '\n';
  text_.append(line, static_cast<int>(p - line));
  return true;
}

bool lpcp_writer::header(const str& name, const str& value) {
  return header_bytes(name.data(), name.length(), value);
}

bool lpcp_writer::header(const str& name, int value) { return header_number(name.data(), name.length(), value); }

bool lpcp_writer::header(const char* name, const str& value) {
  return header_bytes(name, name != nullptr ? static_cast<int>(std::strlen(name)) : 0, value);
}

bool lpcp_writer::header(const char* name, int value) {
  return header_number(name, name != nullptr ? static_cast<int>(std::strlen(name)) : 0, value);
}

void lpcp_writer::body(const str& bytes) {
  if (!ok_ || closed_) return;
  text_.append("Content-Length: ", 16);
  text_.append_decimal(bytes.length());
  text_.append("\r\n\r\n", 4);
  text_.append(bytes);
  closed_ = true;
}

str lpcp_writer::finish() {
  if (!ok_) return str();
  if (!closed_) {
    text_.append("\r\n", 2);
    closed_ = true;
  }
  return text_;
}

bool phoneapp_side::send_message(lpcp_link& link, lpcp_writer& w, const str& body) {
  str message = w.finish();
  if (message.empty()) return false;
  if (body.empty() && w.frames_itself()) {
    link.send_whole(message);
    return true;
  }
  message.append(body);
  link.send(message);
  return true;
}

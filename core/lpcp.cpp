#include "core/lpcp.h"
#include "core/lpcp_link.h"

#include <cstring>

#include "core/log.h"

namespace {
constexpr const char* kVersion = "LPCP/1.1";

bool bytes_are_safe(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] == '\r' || p[i] == '\n' || p[i] == '\0') return false;
  return true;
}

bool has_colon(const str& text) { return text.find(':', 0) >= 0; }

// A name a reader takes for the body length ("Content-Length" or its
// compact form), in any case and between blanks.
bool is_length_name(const char* name, int n) {
  static const str kLength("Content-Length"), kCompactLength("l");
  int b = 0;
  while (b < n && (name[b] == ' ' || name[b] == '\t')) ++b;
  while (n > b && (name[n - 1] == ' ' || name[n - 1] == '\t')) --n;
  return kLength.equals(name + b, n - b) || kCompactLength.equals(name + b, n - b);
}
}  // namespace

lpcp_writer::lpcp_writer(const str& words) {
  if (!value_is_safe(words) || words.empty()) {
    ok_ = false;
    log_printf(LOG_ERROR, LOG_MOD_PHN, "LPCP: refused request line\n");
    return;
  }
  length_unknown_ = has_colon(words);
  // Room for the start line and a few headers, so that they go in without
  // the text being regrown.
  text_.reserve(words.length() + 128);
  text_.append(words.data(), words.length());
  text_.append(' ');
  text_.append(kVersion);
  text_.append("\r\n", 2);
}

lpcp_writer lpcp_writer::reply(int code, const str& text) {
  lpcp_writer w;
  if (!value_is_safe(text)) {
    w.ok_ = false;
    return w;
  }
  w.length_unknown_ = has_colon(text);
  w.text_ = str::format("%S %d %s\r\n", kVersion, code, text);
  return w;
}

bool lpcp_writer::value_is_safe(const str& value) { return bytes_are_safe(value.data(), value.length()); }

bool lpcp_writer::header_number(const char* name, int name_length, int value) {
  if (!ok_ || closed_ || name_length <= 0 || !bytes_are_safe(name, name_length) ||
      std::memchr(name, ':', static_cast<size_t>(name_length)) != nullptr || is_length_name(name, name_length))
    return header_bytes(name, name_length, str(value, 0));  // refused or logged as any header is
  text_.append(name, name_length);
  text_.append(": ", 2);
  text_.append_decimal(value);
  text_.append("\r\n", 2);
  return true;
}

bool lpcp_writer::header_bytes(const char* name, int name_length, const str& value) {
  if (!ok_ || closed_) return false;
  const bool name_safe = bytes_are_safe(name, name_length);
  if (name_length <= 0 || !name_safe || !value_is_safe(value) ||
      std::memchr(name, ':', static_cast<size_t>(name_length)) != nullptr) {
    ok_ = false;
    log_printf(LOG_ERROR, LOG_MOD_PHN, "LPCP: refused unsafe header %s\n",
               name_safe ? str(name, name_length).c_str() : "(name)");
    return false;
  }
  if (is_length_name(name, name_length)) length_unknown_ = true;
  text_.append(name, name_length);
  text_.append(": ", 2);
  text_.append(value.data(), value.length());
  text_.append("\r\n", 2);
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
    text_.append("\r\n");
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

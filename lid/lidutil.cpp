#include "lid/lidutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/log.h"
#include "lid/devices.h"
#include "lid/phoneapp_link.h"
#include "platform/platform.h"

namespace {
bool g_sleep_enabled = true;

str rooted(const str& path) { return str(platform_path(path.view())); }
}  // namespace

void lid_log(int level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  lpcp_log_v(lpcp_link_global(), level, format, ap, true);
  va_end(ap);
}

void lid_sleep(int seconds) {
  if (g_sleep_enabled && seconds > 0) sleep(static_cast<unsigned>(seconds));
}

void lid_set_sleep_enabled(bool on) { g_sleep_enabled = on; }

void lid_sleep_ms(int ms) {
  if (g_sleep_enabled && ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
}

namespace lid {

str timestamp_text(bool with_fraction) {
  timeval tv;
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  tm local;
  localtime_r(&t, &local);
  char text[32];
  strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  str out(text);
  if (with_fraction) {
    int hundredths = static_cast<int>(tv.tv_usec / 10000);
    out.append(static_cast<char>('0' + hundredths / 10));
    out.append(static_cast<char>('0' + hundredths % 10));
  }
  return out;
}

}  // namespace lid

str local_time_text(int offset) {
  timeval tv;
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec + offset;
  tm local;
  localtime_r(&t, &local);
  char text[101];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
           static_cast<int>(tv.tv_usec / 1000));
  return str(text);
}

bool file_write_bytes(const str& path, const char* bytes, int n) {
  int fd = open(rooted(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  if (n > 0) {
    ssize_t w = write(fd, bytes, static_cast<size_t>(n));
    ok = w == n;
  }
  close(fd);
  return ok;
}

bool file_write_all(const str& path, const str& data) {
  // Kernel and device files take the bytes in place; stored files are
  // replaced whole, so a failed write never leaves half a file behind.
  if (path.starts_with(str("/proc/"), true) || path.starts_with(str("/dev/"), true) ||
      path.starts_with(str("/sys/"), true))
    return file_write_bytes(path, data.data(), data.length());
  return write_file(path, data);
}

void make_parent_dirs(const str& path) {
  str p = rooted(path);
  const char* s = p.c_str();
  int n = p.length();
  for (int i = 1; i < n; ++i) {
    if ((s[i] == '/' || s[i] == '\\') && s[i - 1] != '/' && s[i - 1] != '\\') {
      str prefix = p.substr(0, i);
      mkdir(prefix.c_str(), 0777);
    }
  }
}

int copy_file(const str& source, const str& destination, bool report_missing, bool overwrite) {
  str dst = rooted(destination);
  if (!overwrite && access(dst.c_str(), F_OK) == 0) return 0;
  make_parent_dirs(destination);
  int in = open(rooted(source).c_str(), O_RDONLY);
  if (in < 0) return report_missing ? errno : 0;
  int out = open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) {
    int e = errno;
    close(in);
    return e;
  }
  // Copies to the end of the source, checking every write.
  char buffer[65536];
  int result = 0;
  for (;;) {
    ssize_t r = read(in, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      result = errno;
      break;
    }
    if (r == 0) break;
    ssize_t done = 0;
    while (done < r) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        result = w < 0 ? errno : EIO;
        break;
      }
      done += w;
    }
    if (result != 0) break;
  }
  close(in);
  if (close(out) != 0 && result == 0) result = errno;
  return result;
}

bool file_list_tree(const str& directory, const str& prefix, bool with_dirs, list<str>& out) {
  str listing = dir_list(directory);
  bool added = false;
  while (!listing.empty()) {
    str name = listing.pop_line();
    if (name.empty() || name.equals(".", 1, true) || name.equals("..", 2, true)) continue;
    str path = directory + "/" + name;
    bool below = file_list_tree(path, prefix, with_dirs, out);
    if (below) added = true;
    if ((!below || with_dirs) && (prefix.empty() || name.starts_with(prefix))) {
      out.push_back(path);
      added = true;
    }
  }
  return added;
}

int copy_tree(const str& source, const str& destination, bool report, bool overwrite) {
  list<str> files;
  file_list_tree(source, str(), false, files);
  str base = destination;
  if (!destination.ends_with("/")) {
    int slash = source.rfind("/");
    base = destination + "/" + source.substr(slash + 1) + "/";
  }
  for (const str& f : files) {
    str rel = f.substr(source.length() + 1);
    int r = copy_file(f, base + rel, report, overwrite);
    if (r != 0) return report ? r : 0;
  }
  return 0;
}

str dir_part(const str& path) {
  int slash = path.rfind("/");
  if (slash < 0) return str();
  return path.substr(0, slash + 1);
}

bool is_dial_key(int c, bool allow_caret) {
  c &= 0x7f;
  if (c >= '0' && c <= '9') return true;
  if (c == '*' || c == '#' || c == '!' || (c >= 'W' && c <= 'Z')) return true;
  return allow_caret && c == '^';
}

str dial_key_filter(const str& text) {
  str out;
  for (int i = 0; i < text.length(); ++i) {
    int c = text[i] & 0x7f;
    if (c >= 'A' && c <= 'D') c = c - 'A' + 'W';
    if (is_dial_key(c, true)) out.append(static_cast<char>(c));
  }
  return out;
}

int dtmf_key_code(int c) {
  c &= 0xff;
  if (c >= '0' && c <= '9') return c - '0';
  switch (c) {
    case '*': return 10;
    case '#': return 11;
    case 'W': return 12;
    case 'X': return 13;
    case 'Y': return 14;
    case 'Z': return 15;
    case '!': return 16;
    default: break;
  }
  lid_log(3, "Unknown DTMF key code: %x\n", static_cast<int>(static_cast<signed char>(c)));
  return 1;
}

char dtmf_key_char(int index, bool letters) {
  if (index >= 0 && index <= 9) return static_cast<char>('0' + index);
  if (index == 10) return '*';
  if (index == 11) return '#';
  if (index >= 12 && index <= 15) return static_cast<char>((letters ? 'W' : 'A') + index - 12);
  if (index == 16) return '!';
  lid_log(3, "Unknown DTMF index: %x\n", index);
  return '1';
}

str escape_char(const str& text, char c, char escape) {
  if (text.find(c) < 0) return text;
  str out;
  for (int i = 0; i < text.length(); ++i) {
    if (text[i] == c) out.append(escape);
    out.append(text[i]);
  }
  return out;
}

void split_host_port(const str& text, str& host, int& port) {
  host = str();
  port = 0;
  if (text.starts_with("[")) {
    int close_at = text.find(']', 0);
    if (close_at < 0) {
      host = text.substr(1);
      return;
    }
    host = text.substr(1, close_at - 1);
    str rest = text.substr(close_at + 1);
    port = static_cast<int>(rest.field(0, ':').to_long());
    return;
  }
  host = text.field(0, ':');
  port = static_cast<int>(text.field(1, ':').to_long());
}

bool parse_url(const str& url, str& host_port, str& path) {
  host_port = str();
  path = str();
  int colon = url.find(':', 0);
  str scheme = colon >= 0 ? url.substr(0, colon) : url;
  int skip;
  if (scheme.equals("http", 4, true) || scheme.equals("tftp", 4, true)) {
    skip = 7;
  } else if (scheme.equals("https", 5, true)) {
    skip = 8;
  } else {
    return false;
  }
  str rest = url.substr(skip);
  int slash = rest.find('/', 0);
  if (slash > 0) {
    host_port = rest.substr(0, slash);
    path = rest.substr(slash);
  } else {
    host_port = rest;
  }
  if (path.empty()) path = "/";
  return skip == 8;
}

uint32_t bytes_to_uint(const str& bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes.length(); ++i) v = (v << 8) | static_cast<uint8_t>(bytes[i]);
  return v;
}

uint32_t mac_text_to_number(const str& text) {
  str t = text;
  if (text.find(':', 0) >= 0) {
    str joined;
    for (int i = 0; i < 6; ++i) joined.append(text.field(i, ':'));
    t = joined.left(12);
  }
  str last = t.right(6).from_hex();
  return bytes_to_uint(last) & 0xffffff;
}

void show_line(int row, const str& text) {
  str line = text.left(40);
  while (line.length() < 40) line.append(' ');
  lcd_draw_text(0, row, line);
  lcd_flush();
}

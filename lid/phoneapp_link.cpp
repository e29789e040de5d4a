#include "lid/phoneapp_link.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <linux/watchdog.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/lpcp.h"
#include "core/message.h"
#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/netsvc.h"
#include "lid/settings_files.h"
#include "lid/shutdown.h"
#include "lid/supervise.h"
#include "lid/tunnels.h"
#include "platform/host_devices.h"

int lid_cseq = 1;
int watchdog_first_keepalive = 1;
int watchdog_pause_active = 0;
int watchdog_fd = -1;
int restart_requested = 0;

namespace {
bool g_room = true;
bool g_room_disabled = false;
list<str> g_log_queue;
int g_log_queue_bytes = 0;
lid_exit_hook g_exit_hook = nullptr;
}  // namespace

lpcp_link& lpcp_link_global() {
  static lpcp_link link;
  return link;
}

tcp_connection& lpcp_socket() {
  static tcp_connection socket;
  return socket;
}

bool lpcp_socket_open() { return lpcp_socket().open(); }

// Held LOG lines wait until the connect has completed, so that a connect
// that fails does not take them with it.
static bool lpcp_socket_connected() {
  tcp_connection& s = lpcp_socket();
  return s.open() && !s.state()->connecting;
}

void lpcp_connection_established(lpcp_link& link) {
  (void)link;
  if (g_log_queue.empty()) return;
  str all;
  for (const str& m : g_log_queue) all.append(m);
  g_log_queue.clear();
  g_log_queue_bytes = 0;
  lpcp_write(link, all);
}

int lpcp_next_cseq() { return lid_cseq++; }

void lid_set_exit_hook(lid_exit_hook hook) { g_exit_hook = hook; }

void lid_exit(int status) {
  if (g_exit_hook != nullptr) {
    g_exit_hook(status);
    return;
  }
  fflush(stderr);
  _exit(status & 0xff);
}

// ---- room flag ----

bool lpcp_has_room() { return g_room; }

void lpcp_room_disable() {
  g_room_disabled = true;
  g_room = false;
}

void lpcp_room_enable() { g_room_disabled = false; }

bool lpcp_phone_initialised() { return !g_room_disabled; }

void lpcp_update_room() {
  if (g_room_disabled) return;
  tcp_connection& s = lpcp_socket();
  g_room = s.pending_bytes() < s.send_limit() || s.send_limit() == 0;
}

bool lpcp_set_room(bool room) {
  bool old = g_room;
  g_room = room;
  return old;
}

// ---- request parsing ----

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// A key of n bytes against a name, ASCII case ignored.
bool same_key(const char* key, const char* name, int n) {
  int i = 0;
  while (i < n && key[i] == name[i]) ++i;  // as it is mostly spelt
  for (; i < n; ++i)
    if (key[i] != name[i] && lower(key[i]) != lower(name[i])) return false;
  return true;
}

// The request being dispatched and its header lines, found once by the
// framing: handlers ask for a dozen headers of one request.
class request_index {
 public:
  request_index(const str& request, const header_index& index)
      : request_(request), index_(index), outer_(current_) {
    current_ = this;
  }
  ~request_index() { current_ = outer_; }
  request_index(const request_index&) = delete;
  request_index& operator=(const request_index&) = delete;

  // The index of this request, or null when another one is asked about.
  static request_index* of(const str& request) {
    request_index* r = current_;
    return r != nullptr && r->request_.data() == request.data() && r->request_.length() == request.length() ? r
                                                                                                              : nullptr;
  }

  // True when the request has more header lines than the index holds.
  bool overflow() const { return index_.overflow; }

  // The value of the first line of the key (the index holds every line).
  str value(const char* name) const {
    const int n = static_cast<int>(strlen(name));
    const char* d = request_.data();
    for (int i = 0; i < index_.count; ++i) {
      const header_line& l = index_.lines[i];
      if (l.key_length == n && same_key(d + l.key_begin, name, n)) return request_.substr(l.value_begin, l.value_length);
    }
    return str();
  }

  // Every line of the key, whole and each followed by CR LF (as
  // str::header_lines gives them); false as find() is.
  bool lines(const char* name, str& out) const {
    if (index_.overflow) return false;
    const int n = static_cast<int>(strlen(name));
    const char* d = request_.data();
    out = str();
    for (int i = 0; i < index_.count; ++i) {
      const header_line& l = index_.lines[i];
      if (l.key_length != n || !same_key(d + l.key_begin, name, n)) continue;
      out.append(d + l.begin, l.end - l.begin);
      out.append("\r\n", 2);
    }
    return true;
  }

  // The text after the header block (message_body's).
  bool body(str& out) const {
    if (index_.block_end < 0) return false;
    out = request_.substr(index_.block_end);
    return true;
  }

 private:
  const str& request_;
  const header_index& index_;
  request_index* outer_;
  static inline request_index* current_ = nullptr;
};

}  // namespace

str request_word(const str& request, int index) {
  // The first line that is not empty; without a quote in it, its words are
  // the runs of bytes between blanks.
  const char* d = request.data();
  const int n = request.length();
  int b = 0;
  while (b < n && (d[b] == '\r' || d[b] == '\n')) ++b;
  int e = n;
  if (b < n) {
    if (const void* lf = memchr(d + b, '\n', static_cast<size_t>(n - b))) e = static_cast<int>(static_cast<const char*>(lf) - d);
    if (const void* cr = memchr(d + b, '\r', static_cast<size_t>(e - b))) e = static_cast<int>(static_cast<const char*>(cr) - d);
  }
  if (index >= 0 && (e == b || memchr(d + b, '"', static_cast<size_t>(e - b)) == nullptr)) {
    for (int k = 0, i = b;; ++k) {
      while (i < e && d[i] == ' ') ++i;
      if (i >= e) return str();
      int j = i;
      while (j < e && d[j] != ' ') ++j;
      if (k == index) return request.substr(i, j - i);
      i = j;
    }
  }
  str first_line = request.field(0, '\n', false, false, true);
  return first_line.field(index, ' ', false, true, true);
}

str request_method(const str& request) { return request_word(request, 1); }

str request_body(const str& request) {
  str body;
  if (request_index* r = request_index::of(request); r != nullptr && r->body(body)) return body;
  return message_body(request);
}

str request_header(const str& request, const char* name) {
  if (request_index* r = request_index::of(request); r != nullptr && !r->overflow()) return r->value(name);
  int head = message_header_end(request);
  str block = head > 0 ? request.left(head) : request;
  return str::header_value(block, name);
}

str request_cseq_lines(const str& request) {
  str lines;
  if (request_index* r = request_index::of(request); r != nullptr && r->lines("CSeq", lines)) return lines;
  int head = message_header_end(request);
  str block = head > 0 ? request.left(head) : request;
  return str::header_lines(block, "CSeq");
}

// ---- writing ----

void lpcp_write(lpcp_link& link, const str& message) {
  (void)link;
  if (message.empty()) return;
  lpcp_socket().send(message);
  lpcp_update_room();
}

void lpcp_send(lpcp_link& link, const str& message) {
  if (message.empty()) return;
  if (lpcp_socket_open()) {
    lpcp_write(link, message);
    return;
  }
  link.pending_output.push_back(message);
  link.pending_bytes += message.length();
  while (link.pending_bytes > kPendingOutputCap && link.pending_output.count() > 1) {
    link.pending_bytes -= link.pending_output.front().length();
    link.pending_output.pop_front();
  }
}

void lpcp_write_pending(lpcp_link& link) {
  str all;
  for (const str& m : link.pending_output) all.append(m);
  link.pending_output.clear();
  link.pending_bytes = 0;
  if (!all.empty()) lpcp_write(link, all);
}

void lpcp_flush(lpcp_link& link, const str& request) {
  (void)link;
  (void)request;
}

void lpcp_reply(lpcp_link& link, const str& request, const str& status) {
  str message = "LPCP/1.1 " + status + "\r\n" + request_cseq_lines(request) + "\r\n";
  lpcp_write(link, message);
}

int lpcp_log_queue_bytes() { return g_log_queue_bytes; }

void lpcp_link_reset() {
  g_log_queue.clear();
  g_log_queue_bytes = 0;
  g_room = true;
  g_room_disabled = false;
  lpcp_link& link = lpcp_link_global();
  link = lpcp_link();
  lpcp_socket().reset();
  lid_cseq = 1;
}

void lpcp_send_log(lpcp_link& link, int level, const char* text) {
  str body(text);
  // Log text is free text: line ends inside it are its own, the framing is
  // by Content-Length, so the header values here are only numbers.
  lpcp_writer w("LOG");
  w.header("Level", level);
  w.header("CSeq", lpcp_next_cseq());
  w.body(body);
  str message = w.finish();
  g_log_queue.push_back(message);
  g_log_queue_bytes += message.length();
  while (g_log_queue_bytes > kLogQueueCap && g_log_queue.count() > 1) {
    g_log_queue_bytes -= g_log_queue.front().length();
    g_log_queue.pop_front();
  }
  if (lpcp_socket_connected()) {
    str all;
    for (const str& m : g_log_queue) all.append(m);
    g_log_queue.clear();
    g_log_queue_bytes = 0;
    lpcp_write(link, all);
  }
}

void lpcp_log(lpcp_link& link, int level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  lpcp_log_v(link, level, format, ap, false);
  va_end(ap);
}

void lpcp_log_v(lpcp_link& link, int level, const char* format, va_list ap, bool also_local) {
  char buffer[8192];
  vsnprintf(buffer, sizeof buffer, format, ap);
  if (buffer[0] == '\0') return;
  lpcp_send_log(link, level, buffer);
  if (also_local) log_printf(level, LOG_MOD_LID, "%s", buffer);
}

// ---- receiving ----

namespace {
void dispatch_indexed(lpcp_link& link, const str& message, const header_index& index);
}  // namespace

void lpcp_receive(lpcp_link& link, const str& bytes) {
  link.receive_buffer.append(bytes);
  // The requests that came together (a screen's tiles) write the display
  // file once.
  lcd_hold_commits();
  for (;;) {
    str message;
    header_index index;
    if (!take_first_message(link.receive_buffer, message, true, length_header::content_length_or_l, index)) break;
    dispatch_indexed(link, message, index);
  }
  lcd_release_commits();
  if (link.receive_buffer.length() > kReceiveBufferCap) {
    lid_log(1, "LPCP: incomplete message of %d bytes dropped\n", link.receive_buffer.length());
    link.receive_buffer = str();
  }
}

namespace {

void watchdog_set_timeout(int seconds) {
  if (watchdog_fd >= 0) platform::watchdog_set_timeout(watchdog_fd, seconds);
}

void lpcp_keepalive(lpcp_link& link, const str& request) {
  lid_log(6, "Watchdog: keep fd dog = %d\n", watchdog_fd);
  str setting = get_setting("watchdog");
  bool on = setting == "on" || setting_missing;
  (void)link;
  if (!on || watchdog_fd < 0) return;
  if (watchdog_first_keepalive) {
    watchdog_first_keepalive = 0;
    lid_log(6, "Watchdog: set timing to: %d\n", 60);
    watchdog_set_timeout(60);
  }
  int t = 0;
  if (watchdog_pause_active) {
    t = 60;
    watchdog_pause_active = 0;
  }
  str pause = request_header(request, "Pause");
  if (!pause.empty()) {
    watchdog_pause_active = 1;
    t = static_cast<int>(pause.to_long());
  }
  if (t >= 60) {
    lid_log(6, "Watchdog: new timing: %d\n", t);
    watchdog_set_timeout(t);
  }
  platform::watchdog_keepalive(watchdog_fd);
}

// Writes what is queued on the LPCP socket, waiting at most a second.
void drain_lpcp_socket() {
  tcp_connection& s = lpcp_socket();
  for (int i = 0; i < 20 && s.open() && s.pending_bytes() > 0; ++i) {
    pollfd p = {s.fd(), POLLOUT, 0};
    if (poll(&p, 1, 50) > 0 && !s.flush(str())) break;
  }
}

void lpcp_quit(lpcp_link& link, const str& request) {
  lpcp_reply(link, request, "200 Ok");
  // The reply leaves before the process ends.
  drain_lpcp_socket();
  tunnels_clear_all();
  lcd_clear();
  lcd_draw_text(0, 3, "Rebooting.");
  lcd_flush();
  sync();
  sync();
  sync();
  if (phoneapp_pid > 0) {
    if (kill(phoneapp_pid, SIGKILL) != 0) {
      show_flash_result(-1, errno, "terminate PHA", false);
    } else if (restart_requested) {
      lcd_draw_text(0, 2, "Searching DHCP Server");
      lcd_draw_text(0, 4, "Rebooting...");
      lcd_flush();
      lid_sleep(5);
    } else {
      lcd_draw_text(0, 3, "Rebooting...");
      lcd_flush();
    }
  }
  dhcp_configure_interface("0.0.0.0", "255.255.255.255", "0.0.0.0", network_device);
  // Status 1 has the phone software started again; a stop ends here.
  lid_exit(shutdown_requested() ? 0 : 1);
}

struct dispatch_entry {
  using handler_fn = void (*)(lpcp_link&, const str&);
  constexpr dispatch_entry(const char* w, handler_fn h) : word(w), length(0), handler(h) {
    while (w[length] != '\0') ++length;
  }
  const char* word;
  int length;  // of word: most entries are passed over on it
  handler_fn handler;
};

void lpcp_info_request(lpcp_link& link, const str& request) {
  lpcp_info();
  lpcp_reply(link, request, "200 Ok");
}

constexpr dispatch_entry kDispatch[] = {
    {"INFO", lpcp_info_request},
    {"KEEPALIVE", lpcp_keepalive},
    {"QUIT", lpcp_quit},
    {"PHONE", lpcp_phone},
    {"DISPLAY", lpcp_display},
    {"MOH", lpcp_moh},
    {"SPEAKER", lpcp_speaker},
    {"AUDIO", lpcp_audio},
    {"MIC", lpcp_mic},
    {"KEYS", lpcp_keys},
    {"FILE", lpcp_file},
    {"PCAP", lpcp_pcap},
    {"TUNNEL", lpcp_tunnel},
    {"RTCP", lpcp_rtcp},
    {"PLAY_LOCAL_DTMF", lpcp_play_local_dtmf},
    {"WIRELESS_HS", lpcp_wireless_hs},
    {"WIRELESS_HS_IDLE_TIMER", lpcp_wireless_hs_idle_timer},
    {"RTP_KEEPALIVE", lpcp_rtp_keepalive},
    {"HANDSFREE_ROOMTYPE", lpcp_handsfree_roomtype},
    {"SET_UBOOT_ENV", set_uboot_lock},
    {"ETHERNET", lpcp_ethernet},
    {"CLOCK", lpcp_clock},
    {"STATE", lpcp_state},
    {"GET_UBOOT_VERSION", lpcp_get_uboot_version},
    {"TOUCH_EMU", lpcp_touch_emu},
    {"ALLOW_RTP_ON_MUTE", lpcp_allow_rtp_on_mute},
};

// The entries of each first letter (their places in kDispatch, -1 after
// the last): a request's word is compared with those only.
constexpr int kPerLetter = 4;
constexpr auto kByLetter = [] {
  std::array<std::array<int8_t, kPerLetter>, 26> t{};
  for (auto& letter : t) letter.fill(-1);
  for (int i = 0; i < static_cast<int>(std::size(kDispatch)); ++i) {
    auto& letter = t[static_cast<size_t>(kDispatch[i].word[0] - 'A')];
    size_t k = 0;
    while (letter[k] >= 0) ++k;
    letter[k] = static_cast<int8_t>(i);
  }
  return t;
}();

// The first word of the message: blanks, CR and LF end it.
str first_word(const str& message) {
  const char* d = message.data();
  const int n = message.length();
  auto separates = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
  int b = 0;
  while (b < n && separates(d[b])) ++b;
  int e = b;
  while (e < n && !separates(d[e])) ++e;
  return message.substr(b, e - b);
}

// A reply's first word: its first '/'-field is "LPCP".
bool is_reply(const str& first) {
  const char* d = first.data();
  const int n = first.length();
  int b = 0;
  while (b < n && d[b] == '/') ++b;
  if (n - b < 4 || lower(d[b]) != 'l') return false;
  int e = b;
  while (e < n && d[e] != '/') ++e;
  return e - b == 4 && same_key(d + b, "LPCP", 4);
}

void dispatch_indexed(lpcp_link& link, const str& message, const header_index& index) {
  request_index request(message, index);
  const str first = first_word(message);
  if (is_reply(first)) return;
  // All words begin with a letter: its case is folded by clearing 0x20.
  const char lead = first.empty() ? '\0' : static_cast<char>(first.data()[0] & ~0x20);
  if (lead >= 'A' && lead <= 'Z') {
    for (int8_t i : kByLetter[static_cast<size_t>(lead - 'A')]) {
      if (i < 0) break;
      const dispatch_entry& e = kDispatch[i];
      if (first.length() == e.length && same_key(first.data(), e.word, e.length)) {
        e.handler(link, message);
        return;
      }
    }
  }
  lpcp_reply(link, message, "500 Bad Format");
}

}  // namespace

void lpcp_dispatch(lpcp_link& link, const str& message) {
  header_index index;
  index_headers(message, skip_whitespace(message), length_header::content_length_or_l, index);
  dispatch_indexed(link, message, index);
}

// Update files fetched by lid itself, before phoneapp runs and without a
// name resolver: a small HTTP/1.1 GET client (optionally through a proxy)
// and a TFTP client (RFC 1350, octet mode). Both stop at kMaxImageBytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/chunked.h"
#include "core/ip.h"
#include "core/message.h"
#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/identity.h"
#include "lid/lidutil.h"
#include "lid/phoneapp_link.h"
#include "lid/prompts.h"
#include "lid/settings_files.h"
#include "lid/sockets.h"
#include "lid/update.h"

namespace {

constexpr int kHttpWaitSeconds = 20;
constexpr int kTftpWaitSeconds = 5;
constexpr int kTftpRetries = 5;
constexpr int kTftpBlock = 512;
constexpr int kMaxHeaderBytes = 65536;

void show_load_error(const char* title, const str& url) {
  lcd_clear();
  lcd_draw_text(0, 1, title);
  for (int row = 2; row <= 5; ++row) lcd_draw_text(0, row, url.substr((row - 2) * 22, 22));
  lcd_draw_text(0, 6, "   Press any key.");
  lcd_flush();
  wait_any_key();
}

bool is_chunked(const str& headers) {
  return str::header_value(headers, "Transfer-Encoding").to_lower().contains("chunked", true);
}

str referer_name() {
  str ip = get_setting("ip_adr");
  str domain = get_setting("dns_domain");
  str host = get_setting("hostname");
  if (domain.empty()) return ip;
  if (host.empty()) return ip + "." + domain;
  return host + "." + domain;
}

str http_request(const str& url_host, const str& path, bool proxy) {
  str host_only;
  int port = 0;
  split_host_port(url_host, host_only, port);
  str r = proxy ? "GET http://" + url_host + "/" + path + " HTTP/1.1\r\n" : "GET /" + path + " HTTP/1.1\r\n";
  r += str::format("User-Agent: Mozilla/4.0 (compatible; qelt lid %S)\r\n", lid::kVersion);
  r += "Host: " + host_only + "\r\n";
  r += "Referer: http://" + referer_name() + "/" + get_setting("mac") + "\r\n";
  if (proxy) r += "Proxy-Connection: keep-alive\r\n";
  r += "Connection: Close\r\n";
  r += "Accept: */*\r\n\r\n";
  return r;
}

// A response taken as it arrives: the header block is kept, a 200 body
// goes to the image as it comes and the rest of the framing is only
// followed. Over once the body is whole (by its length or its last chunk)
// or the connection closed.
class http_response_reader {
 public:
  explicit http_response_reader(image_file& body) : body_(body), chunks_(kMaxImageBytes) {}

  // The next bytes; false once the response is refused.
  bool take(const char* bytes, int n) {
    if (header_end_ < 0) {
      head_.append(bytes, n);
      header_end_ = http_header_end(head_);
      if (header_end_ < 0) return head_.length() <= kMaxHeaderBytes;
      start_body();
      str rest = head_.substr(header_end_);
      head_ = head_.left(header_end_);
      return rest.empty() || take_body(rest.data(), rest.length());
    }
    return take_body(bytes, n);
  }
  bool whole() const { return whole_; }
  // The status once the response is whole, or ended by the close of the
  // connection (then a 200 body must be whole too); else 0.
  int status(bool closed) const {
    if (header_end_ < 0) return 0;
    if (status_ != 200) return whole_ || closed ? status_ : 0;
    return whole_ || (closed && framing_ == framing::close) ? 200 : 0;
  }

 private:
  enum class framing { length, chunked, close };

  void start_body() {
    str headers = head_.left(header_end_);
    status_ = head_.field(1, ' ').to_int(0);
    if (is_chunked(headers)) {
      framing_ = framing::chunked;
      return;
    }
    str length = str::header_value(headers, "Content-Length");
    framing_ = length.empty() ? framing::close : framing::length;
    expected_ = length.to_int(0);
    whole_ = framing_ == framing::length && expected_ <= 0;
  }

  bool take_body(const char* bytes, int n) {
    bool keep = status_ == 200;
    if (framing_ == framing::chunked) {
      str data;
      chunked_status s = chunks_.feed(bytes, n, data);
      if (s == chunked_status::malformed) return !keep;  // another status waits for the close, as it was
      whole_ = s == chunked_status::complete;
      return !keep || body_.append(data.data(), data.length());
    }
    if (framing_ == framing::length && received_ + n > expected_) {
      // More than its length: a 200 body is refused, another status ends.
      whole_ = true;
      return !keep;
    }
    received_ += n;
    whole_ = framing_ == framing::length && received_ == expected_;
    return !keep || body_.append(bytes, n);
  }

  image_file& body_;
  chunked_decoder chunks_;
  str head_;
  int header_end_ = -1;
  int status_ = 0;
  framing framing_ = framing::close;
  int expected_ = 0;
  int received_ = 0;
  bool whole_ = false;
};

// The receive loop of http_get: 20 seconds without any event end it. The
// status of the response (0 when it is not whole).
int http_exchange(tcp_connection& conn, http_response_reader& reader) {
  int received = 0;
  for (;;) {
    int fd = conn.fd();
    if (fd < 0 || fd >= FD_SETSIZE) return reader.status(true);
    fd_set read_set, write_set;
    FD_ZERO(&read_set);
    FD_ZERO(&write_set);
    FD_SET(fd, &read_set);
    if (conn.pending_bytes() > 0 || conn.state()->connecting) FD_SET(fd, &write_set);
    int highest = fd;
    if (key_fifo_fd >= 0 && key_fifo_fd < FD_SETSIZE) {
      FD_SET(key_fifo_fd, &read_set);
      if (key_fifo_fd > highest) highest = key_fifo_fd;
    }
    timeval tv = {kHttpWaitSeconds, 0};
    int n = select(highest + 1, &read_set, &write_set, nullptr, &tv);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      lid_exit(-1);
      return 0;
    }
    if (n == 0) {
      lid_log(4, "Update: no answer for %d seconds\n", kHttpWaitSeconds);
      return 0;
    }
    if (key_fifo_fd >= 0 && FD_ISSET(key_fifo_fd, &read_set)) {
      int key = 0;
      if (keypad_next_release(key) && key == 'g') return 0;
    }
    if (FD_ISSET(fd, &read_set)) {
      str data = conn.receive();
      if (data.empty()) return reader.status(true);
      received += data.length();
      if (received > kMaxImageBytes + 65536) {
        lid_log(3, "Update: response larger than %d bytes refused\n", kMaxImageBytes);
        return 0;
      }
      if (!reader.take(data.data(), data.length())) return 0;
      lcd_draw_text(0, 3, str(received, 0));
      lcd_flush();
    }
    if (FD_ISSET(fd, &write_set)) {
      if (conn.state()->connecting) {
        if (conn.connect_failed()) return reader.status(true);
      } else {
        conn.flush(str());
      }
    }
    if (reader.whole()) return reader.status(false);
  }
}

// ---- TFTP ----

str be16(int v) { return str(static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)); }

bool make_address(const str& host, int port, sockaddr_storage& out, socklen_t& len) {
  memset(&out, 0, sizeof out);
  str bytes = ip_from_text(host);
  if (host.count_char(':') > 1 && bytes.length() == 16) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&out);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    memcpy(&a->sin6_addr, bytes.data(), 16);
    len = sizeof *a;
    return true;
  }
  auto* a = reinterpret_cast<sockaddr_in*>(&out);
  a->sin_family = AF_INET;
  a->sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &a->sin_addr) != 1) return false;
  len = sizeof *a;
  return true;
}

int address_port(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
}

bool same_host(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET6)
    return memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                  &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, 16) == 0;
  return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
         reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
}

void tftp_error(int fd, const sockaddr_storage& to, socklen_t len, int code, const char* text) {
  str packet = be16(5) + be16(code) + text;
  packet.append('\0');
  sendto(fd, packet.data(), static_cast<size_t>(packet.length()), 0, reinterpret_cast<const sockaddr*>(&to), len);
}

// The transfer itself on an open socket into `image`; false on failure.
bool tftp_transfer(int fd, sockaddr_storage server, socklen_t len, const str& file, image_file& image) {
  str request = be16(1) + file;
  request.append('\0');
  request += "octet";
  request.append('\0');
  str last = request;
  unsigned expected = 1;
  bool locked = false;
  int retries = 0;
  sendto(fd, last.data(), static_cast<size_t>(last.length()), 0, reinterpret_cast<sockaddr*>(&server), len);
  for (;;) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv = {kTftpWaitSeconds, 0};
    int n = select(fd + 1, &set, nullptr, nullptr, &tv);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      if (++retries > kTftpRetries) {
        lid_log(4, "TFTP: no answer for %s\n", file.c_str());
        return false;
      }
      sendto(fd, last.data(), static_cast<size_t>(last.length()), 0, reinterpret_cast<sockaddr*>(&server), len);
      continue;
    }
    char buffer[4 + kTftpBlock + 64];
    sockaddr_storage from = {};
    socklen_t from_len = sizeof from;
    ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (got < 4 || !same_host(from, server)) continue;
    if (locked && address_port(from) != address_port(server)) {
      tftp_error(fd, from, from_len, 5, "Unknown transfer ID");
      continue;
    }
    unsigned opcode = static_cast<unsigned char>(buffer[0]) << 8 | static_cast<unsigned char>(buffer[1]);
    unsigned block = static_cast<unsigned char>(buffer[2]) << 8 | static_cast<unsigned char>(buffer[3]);
    if (opcode == 5) {
      lid_log(4, "TFTP: error %u for %s: %.*s\n", block, file.c_str(), static_cast<int>(got - 4), buffer + 4);
      return false;
    }
    if (opcode != 3) continue;
    if (!locked) {
      server = from;
      len = from_len;
      locked = true;
    }
    retries = 0;
    if (block == (expected & 0xffff)) {
      if (image.size() + got - 4 > kMaxImageBytes) {
        tftp_error(fd, server, len, 3, "File too large");
        lid_log(3, "TFTP: %s larger than %d bytes refused\n", file.c_str(), kMaxImageBytes);
        return false;
      }
      if (!image.append(buffer + 4, static_cast<int>(got - 4))) {
        tftp_error(fd, server, len, 3, "Disk full or allocation exceeded");
        return false;
      }
      last = be16(4) + be16(static_cast<int>(block));
      sendto(fd, last.data(), static_cast<size_t>(last.length()), 0, reinterpret_cast<sockaddr*>(&server), len);
      if (got - 4 < kTftpBlock) return true;
      ++expected;
    } else if (block == ((expected - 1) & 0xffff)) {
      sendto(fd, last.data(), static_cast<size_t>(last.length()), 0, reinterpret_cast<sockaddr*>(&server), len);
    }
  }
}

}  // namespace

int http_header_end(const str& text) {
  return message_header_end(text);
}

int http_get(const str& url, const str& server, int reserve, image_file& body) {
  (void)reserve;  // the body goes to a file as it arrives; kMaxImageBytes bounds it
  str rest = url;
  if (rest.starts_with("https:")) {
    lid_log(3, "Update: %s needs TLS, which lid does not speak\n", url.c_str());
    return 0;
  }
  if (rest.starts_with("http:")) rest = rest.substr(5);
  if (rest.starts_with("//")) rest = rest.substr(2);
  int slash = rest.find('/', 0);
  str url_host = slash < 0 ? rest : rest.left(slash);
  str path = slash < 0 ? str() : rest.substr(slash + 1);
  if (path.empty()) path = str(lid::kModel) + ".htm";
  str proxy = get_setting("http_proxy");
  str host;
  int port = 0;
  split_host_port(proxy.empty() ? server : proxy, host, port);
  if (port == 0) port = 80;
  if (host.empty()) return 0;
  lcd_clear();
  lcd_draw_text(0, 2, "Connect server:");
  lcd_draw_text(0, 3, host + ":" + str(port, 0));
  lcd_flush();
  tcp_connection conn;
  conn.connect(host, port, 0);
  if (!conn.open()) return 0;
  conn.send(http_request(url_host, path, !proxy.empty()));
  lcd_clear();
  lcd_draw_text(0, 2, "Loading file:");
  lcd_flush();
  http_response_reader reader(body);
  int status = http_exchange(conn, reader);
  conn.reset();
  return status;
}

bool tftp_load_file(const str& url, const str& server, int reserve, image_file& image) {
  (void)reserve;
  str host;
  int port = 0;
  str file = url;
  if (url.starts_with("tftp://")) {
    str rest = url.substr(7);
    int slash = rest.find('/', 0);
    if (server.empty()) split_host_port(slash < 0 ? rest : rest.left(slash), host, port);
    file = slash < 0 ? str() : rest.substr(slash + 1);
  }
  if (!server.empty()) split_host_port(server, host, port);
  if (port == 0) port = 69;
  if (host.empty() || file.empty()) return false;
  sockaddr_storage to;
  socklen_t len = 0;
  if (!make_address(host, port, to, len)) {
    lid_log(3, "TFTP: %s is no address\n", host.c_str());
    return false;
  }
  int fd = socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = tftp_transfer(fd, to, len, file, image);
  close(fd);
  return ok && image.size() > 0;
}

bool fetch_file(const str& url, const str& server, bool show_errors, int reserve, image_file& image) {
  if (!image.open_new()) return false;
  if (!url.starts_with("http")) {
    bool ok = tftp_load_file(url, server, reserve, image);
    if (!ok && show_errors) show_load_error("Loading failed:", url);
    return ok;
  }
  int status = http_get(url, server, reserve, image);
  if (status == 404 && show_errors) show_load_error("File not found:", url);
  return status == 200 && image.size() > 0;
}

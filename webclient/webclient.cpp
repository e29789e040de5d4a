// The web client's requests and connections: queuing, name resolution,
// connecting, sending, time-outs, resends and connection loss.

#include "webclient/webclient.h"

#include "Common/dns/dns_resolver.h"
#include "Common/eventloop/tpladdress.h"
#include "Common/eventloop/tplsocket.h"
#include "core/files.h"
#include "core/heap.h"
#include "core/ip.h"
#include "core/message.h"
#include "core/log.h"
#include "utils/retry_schedules.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "webclient/tftpclient.h"



namespace {

// The longest wait for one send, as a multiple of the idle time-out, and
// its floor.
constexpr int kDeadlineFactor = 10;
constexpr int kMinDeadlineMs = 300000;
// Retry schedules that give no delay use this one.
constexpr int kFallbackTimeoutMs = 30000;

// Bytes a request target, Host line or credentials must never hold.
bool holds_line_break(const str& text) {
  for (int i = 0; i < text.length(); ++i) {
    char c = text.data()[i];
    if (c == '\r' || c == '\n' || c == 0) return true;
  }
  return false;
}

bool uri_is_safe(const WebUri& uri) {
  return !holds_line_break(uri.GetHost()) && !holds_line_break(uri.GetPathQuery()) &&
         !holds_line_break(uri.GetUser()) && !holds_line_break(uri.GetPassword());
}

// 0: nothing cached for the host, 1: an empty answer, 2: answers (the first
// one in `address`). A literal address needs no answer.
int cached_address(dns_resolver* dns, const str& host, str& address) {
  if (!dns_resolver::needs_resolution(host)) {
    address = host;
    return 2;
  }
  if (dns == nullptr) return 1;
  str name = host;
  dns->resolve_cname_chain(name);
  str answers;
  if (!dns->lookup_cache(name, kDnsA, answers)) return 0;
  address = answers.line(0).trim();
  return address.empty() ? 1 : 2;
}

str host_port_text(const str& address, int port) {
  str host = address.contains(":") ? "[" + address + "]" : address;
  return port != 0 ? host + ":" + str(port, 0) : host;
}

}  // namespace

// --- the record --------------------------------------------------------------

webclient_request::webclient_request(const WebUri& uri_, const str& method_, const str& body_, const str& headers,
                                     fetch_callback callback_, const str& tag_, int timeout, bool headers_as_tag_,
                                     bool chunked, int prompt_mode_, const str& session_, int id_,
                                     const str& proxy_setting, const retry_schedules* retry)
    : is_https(uri_.IsHttps()),
      headers_as_tag(headers_as_tag_),
      uri(uri_),
      method(method_.empty() ? str("GET") : method_),
      body(body_),
      extra_headers(headers),
      caller_headers(headers),
      callback(callback_),
      tag(tag_),
      prompt_mode(prompt_mode_),
      session(session_),
      id(id_) {
  user = uri.GetUser(true);
  password = uri.GetPassword(true);
  key = uri.ToString() + str(id, 0);
  origin_host = uri.GetHost();
  if (timeout > 0) {
    timeout_ms = timeout;
  } else {
    retry_schedule = -timeout;
    timeout_ms = retry != nullptr ? static_cast<int>(retry->first_delay(retry_schedule)) : 0;
    if (timeout_ms <= 0) timeout_ms = kFallbackTimeoutMs;
  }
  if (chunked) {
    chunk_state = 1;
    if (retry_schedule == -1) timeout_ms *= 50;
  }
  if (!uri.IsLocal()) proxy = proxy_setting.trim();
  if (!proxy.empty() && is_https) {
    int port = uri.GetPort() != 0 ? uri.GetPort() : 443;
    str h = host_port_text(uri.GetHost(), port);
    tunnel_text = "CONNECT " + h + " HTTP/1.1\r\nProxy-Connection: keep-alive\r\nHost: " + h + "\r\n\r\n";
    connect_text = tunnel_text;
  }
}

int webclient_request::next_timeout(const retry_schedules* retry) const {
  if (retry == nullptr) return timeout_ms;
  int next = static_cast<int>(retry->next_delay(retry_schedule, static_cast<unsigned>(timeout_ms)));
  return next > 0 ? next : timeout_ms;
}

// --- the client ------------------------------------------------------------------

webclient::webclient() = default;

webclient::~webclient() {
  for (webclient_request& r : requests) {
    stop_timers(r);
    close_connection(r);
  }
  requests.clear();
  sessions.clear();
  if (links_.dns != nullptr) links_.dns->forget(&webclient::dns_available, this);
}

url_fetcher url_fetches(webclient& client) {
  url_fetcher f;
  f.whole = [&client](const WebUri& uri, fetch_callback callback, const str& tag, int prompt_mode) {
    client.fetch_url(uri, std::move(callback), tag, prompt_mode);
  };
  f.capped = [&client](const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes) {
    client.fetch_url_capped(uri, std::move(callback), tag, max_body_bytes);
  };
  f.blocks = [&client](const WebUri& uri, url_body_sink sink, fetch_callback callback, const str& tag,
                       int max_body_bytes) {
    return client.fetch_url_in_blocks(uri, std::move(sink), std::move(callback), tag, max_body_bytes);
  };
  f.to_file = [&client](const WebUri& uri, const str& path, fetch_callback callback, const str& tag,
                        int max_body_bytes) {
    return client.fetch_url_to_file(uri, path, std::move(callback), tag, max_body_bytes);
  };
  return f;
}

str webclient::uri_for_log(const WebUri& uri) {
  WebUri shown = uri;
  shown.SetUser(str(), true);
  shown.SetPassword(str(), true);
  return shown.ToString();
}

str webclient::setting(int id) const { return links_.store != nullptr ? links_.store->get_value(id) : str(); }

void webclient::save_setting(int id, const str& value) {
  if (links_.store != nullptr) links_.store->set_value(id, value);
}

str webclient::accept_language() const { return get_web_text(wlang_iso_code).to_lower(); }

str webclient::user_agent() const {
  str boot = setting(sid::uboot_version);
  return "Mozilla/4.0 (compatible; " + setting(sid::firmware_version) + (boot.empty() ? str() : " " + boot) + ")";
}

webclient::iterator webclient::find_by_id(int id) {
  for (auto it = requests.begin(); it.valid(); ++it)
    if (it->id == id) return it;
  return iterator();
}

webclient::iterator webclient::find_by_key(const str& key) {
  for (auto it = requests.begin(); it.valid(); ++it)
    if (it->key == key) return it;
  return iterator();
}

WebUri webclient::target_of(const webclient_request& request) const {
  if (request.proxy.empty()) return request.uri;
  return WebUri(request.proxy, true, true);
}

int webclient::request(const WebUri& uri, const str& method, const str& body, const str& headers,
                       fetch_callback callback, const str& tag, int timeout, bool headers_as_tag,
                       bool proceed_while_prompting, bool chunked, int prompt_mode, unsigned memory_margin,
                       const str& session, int max_body) {
  start_options o;
  o.uri = uri;
  o.method = method;
  o.body = body;
  o.headers = headers;
  o.callback = callback;
  o.tag = tag;
  o.timeout = timeout;
  o.headers_as_tag = headers_as_tag;
  o.proceed_while_prompting = proceed_while_prompting;
  o.chunked = chunked;
  o.prompt_mode = prompt_mode;
  o.memory_margin = memory_margin;
  o.session = session;
  o.max_body = max_body;
  return start(o);
}

int webclient::start(const start_options& o) {
  if (!uri_is_usable(o.uri))
    log_printf(LOG_ALERT, LOG_MOD_PHN, "webclient::request: Try to fetch an invalid uri %s\n",
               uri_for_log(o.uri).c_str());
  if (requests.count() >= kMaxRequests) {
    log_printf(LOG_ALERT, LOG_MOD_PHN,
               "webclient::request: Too many open requests pending, rejecting new request to %s\n",
               o.uri.GetHostPort().c_str());
    if (o.callback != nullptr) o.callback(o.uri, o.tag, 600, str());
    return -1;
  }
  if (!uri_is_safe(o.uri) || holds_line_break(o.method) || o.uri.GetHost().empty()) {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "webclient::request: refusing a URI without host or with line breaks\n");
    if (o.callback != nullptr) o.callback(o.uri, o.tag, 400, str());
    return -1;
  }
  last_id = next_id(last_id);
  const int id = last_id;
  requests.push_front(webclient_request(o.uri, o.method, o.body, o.headers, o.callback, o.tag, o.timeout,
                                        o.headers_as_tag, o.chunked, o.prompt_mode, o.session, id,
                                        setting(sid::http_proxy), links_.retry));
  webclient_request& r = requests.front();
  r.memory_margin = o.memory_margin;
  r.redirects = o.redirects;
  r.max_body = o.max_body;
  r.file_path = o.file_path;
  r.sink = o.sink;
  if (!o.origin_host.empty()) r.origin_host = o.origin_host;
  give_socket(r);

  if (!o.session.empty()) {
    HttpSessionData* s = sessions.find(o.session);
    if (s == nullptr) {
      HttpSessionData fresh;
      fresh.cookie_store.SetLimit(setting(sid::max_cookies).to_int(50));
      s = &sessions.insert(o.session, fresh);
    }
    s->request_id = id;
  }
  const int parked_result = o.session.empty() ? -1 : id;

  WebUri target = target_of(r);
  str address;
  int found = cached_address(links_.dns, target.GetHost(), address);
  if (found == 0) {
    r.waiting_for_dns = true;
    if (links_.dns != nullptr)
      links_.dns->request_dns("WC", target.GetHost(), kDnsA, &webclient::dns_available, this,
                              o.proceed_while_prompting ? reinterpret_cast<void*>(1) : nullptr);
    return parked_result;
  }
  if (found == 1) {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "webclient::request: DNS resolution for host %s and destination %s failed\n",
               o.uri.GetHostPort().c_str(), target.GetHostPort().c_str());
    fetch_callback cb = r.callback;
    str tag_text = r.tag;
    close_connection(r);
    requests.pop_front();
    if (cb != nullptr) cb(o.uri, tag_text, links_.dns == nullptr ? 400 : 499, str());
    return -1;
  }
  if (!o.proceed_while_prompting && waiting_for_user) {
    r.waiting_for_dns = true;
    return parked_result;
  }
  r.host_port = host_port_text(address, target.GetPort());
  start_timers(r);
  send_tcp(r);
  return id;
}

void webclient::dns_available(void* client, void* proceed) {
  webclient* self = static_cast<webclient*>(client);
  if (self == nullptr) return;
  if (proceed == nullptr && self->waiting_for_user) return;
  for (auto it = self->requests.begin(); it.valid(); ++it) {
    if (!it->waiting_for_dns) continue;
    WebUri target = self->target_of(*it);
    str address;
    int found = cached_address(self->links_.dns, target.GetHost(), address);
    if (found == 2) {
      it->waiting_for_dns = false;
      it->host_port = host_port_text(address, target.GetPort());
      self->start_timers(*it);
      self->send_tcp(*it);  // never ends the request from inside
      continue;
    }
    const bool keep_waiting = found == 0 && self->links_.dns != nullptr && self->links_.dns->keeps_empty_answers();
    if (keep_waiting) continue;
    if (found == 1)
      log_printf(LOG_ALERT, LOG_MOD_PHN, "webclient: Could not resolve host %s\n", target.GetHost().c_str());
    else
      log_printf(LOG_ALERT, LOG_MOD_PHN, "webclient: Could not resolve host during provisioning %s\n",
                 target.GetHost().c_str());
    WebUri uri = it->uri;
    str tag = it->tag;
    fetch_callback cb = it->callback;
    self->drop_request(it);
    dns_available(client, nullptr);
    if (cb != nullptr) cb(uri, tag, 400, str());
    return;
  }
}

void webclient::start_timers(webclient_request& r) {
  TIMEOUT_START(r.timer, r.timeout_ms, &webclient::request_timeout, 0, this, reinterpret_cast<void*>(static_cast<intptr_t>(r.id)));
  int overall = r.timeout_ms > kMinDeadlineMs / kDeadlineFactor ? r.timeout_ms * kDeadlineFactor : kMinDeadlineMs;
  if (r.timeout_ms > 100000000) overall = r.timeout_ms;  // no overflow
  TIMEOUT_START(r.deadline, overall, &webclient::request_timeout, 0, this, reinterpret_cast<void*>(static_cast<intptr_t>(r.id)));
}

void webclient::stop_timers(webclient_request& r) {
  r.timer.stop();
  r.deadline.stop();
}

void webclient::give_socket(webclient_request& r) {
  TplSocket* s = new TplSocket(&webclient::on_socket_data, &webclient::on_socket_event);
  s->setUserValue(r.id);
  s->setContext(this);
  r.socket = s;
}

void webclient::close_connection(webclient_request& r) {
  if (r.socket == nullptr) return;
  TplSocket* s = r.socket;
  r.socket = nullptr;
  s->setUserValue(0);
  s->setContext(nullptr);
  s->disconnect(false);
  s->deleteLater();
}

void webclient::drop_request(iterator position) {
  stop_timers(*position);
  close_connection(*position);
  requests.erase(position);
}

void webclient::finish(iterator position, int code, const str& body) {
  if (!position.valid()) return;
  WebUri uri = position->uri;
  str tag = position->tag;
  fetch_callback cb = position->callback;
  drop_request(position);
  if (body.length() >= kReleaseAfterBody) release_heap_ = true;
  if (cb != nullptr) cb(uri, tag, code, body);
}

// Once the bytes of a large body are freed (on the way back to the loop),
// the heap gives their pages back.
void webclient::release_heap_if_due() {
  if (!release_heap_) return;
  release_heap_ = false;
  release_free_heap();
}

void webclient::send_tcp(webclient_request& r) {
  if (!r.session.empty()) {
    if (HttpSessionData* s = sessions.find(r.session)) {
      r.cookie = s->cookie_store.CookieString(r.uri);
      if (!s->keep) {
        log_printf(LOG_INFO, LOG_MOD_PHN, "webclient::send_tcp: tearing down session %s\n", r.session.c_str());
        sessions.erase(r.session);
        r.session = str();
      }
    }
  }
  // A new connection through the proxy starts with its own CONNECT.
  const bool up = r.socket != nullptr && (r.socket->state() == kTplConnected || r.socket->state() == kTplConnecting);
  if (r.is_https && !r.tunnel_text.empty() && !up) r.connect_text = r.tunnel_text;
  str data;
  if (!r.is_https || r.connect_text.empty()) {
    r.build_request_text(accept_language(), user_agent());
    data = r.request_text;
  } else {
    data = r.connect_text;
  }
  send_text(r, data);
}

// Hands text to the connection: sent when it is up, kept for the connected
// event while it is being set up, else the connection is opened. Must be
// the caller's last use of `r`: a connection that fails at once ends the
// request from the loop, never from inside this call.
void webclient::send_text(webclient_request& r, const str& data) {
  if (r.socket == nullptr) give_socket(r);
  TplSocket* s = r.socket;
  if (s->state() == kTplConnecting) {
    r.unsent_text += data;
    return;
  }
  if (s->state() == kTplConnected) {
    s->send(data);
    return;
  }
  r.unsent_text = data;
  str host = host_of_host_port(r.host_port);
  str port_text = port_of_host_port(r.host_port);
  TplAddress address(host.contains(":") ? TplAddress::kIPv6 : TplAddress::kIPv4);
  address.setIp(host);
  address.setPort(port_text.to_int(0));
  // Through a proxy the connection is plain TCP; TLS starts after CONNECT.
  address.setTransport(r.is_https && r.proxy.empty() ? TplAddress::kTls : TplAddress::kTcp);
  s->setUserValue(r.id);
  s->connect(address, nullptr, r.retry_schedule >= 0 ? 1 : 7);
}

void webclient::on_socket_data(TplSocket* socket, str* data) {
  if (data == nullptr || data->empty()) return;
  str bytes = *data;
  data->clear();
  webclient* self = static_cast<webclient*>(socket->context());
  if (self == nullptr) return;
  self->on_tcp_packet(bytes, static_cast<int>(socket->userValue()));
  bytes = str();
  self->release_heap_if_due();
}

int webclient::on_socket_event(TplSocket* socket, const TplAddress*) {
  if (log_get_level() >= LOG_DEBUG2)
    log_printf(LOG_DEBUG2, LOG_MOD_PHN, "WEBCLIENT: Socket %d/%d %s\n", socket->id(), socket->localAddress().port(),
               socket->stateName());
  if (socket->state() == kTplConnected) {
    socket->setSendBuffer(65535);
    socket->setReceiveBuffer(65535);
    auto* self = static_cast<webclient*>(socket->context());
    if (self != nullptr) self->on_connected(socket);
  } else if (socket->state() == kTplDisconnected) {
    int id = static_cast<int>(socket->userValue());
    if (log_get_level() >= LOG_DEBUG2)
      log_printf(LOG_DEBUG2, LOG_MOD_PHN, "WEBCLIENT: socket:%d conn_id:%d disconnected %s\n", socket->id(), id,
                 socket->remoteAddress().key().c_str());
    auto* self = static_cast<webclient*>(socket->context());
    socket->setUserValue(0);
    socket->setContext(nullptr);
    socket->deleteLater();
    if (id != 0 && self != nullptr) {
      auto it = self->find_by_id(id);
      if (it.valid() && it->socket == socket) {
        it->socket = nullptr;
        // Never end a request from inside a connect or send of our own:
        // the connection loss is taken up from the loop.
        TIMEOUT_START(it->timer, 0, &webclient::request_timeout, 0, self,
                      reinterpret_cast<void*>(static_cast<intptr_t>(-id)));
      }
    }
  }
  return 1;
}

void webclient::on_connected(TplSocket* socket) {
  auto it = find_by_id(static_cast<int>(socket->userValue()));
  if (!it.valid() || it->socket != socket) return;
  str text = it->unsent_text;
  it->unsent_text = str();
  if (!text.empty()) socket->send(text);
}

void webclient::request_timeout(void* client, void* id_value) {
  webclient* self = static_cast<webclient*>(client);
  if (self == nullptr) return;
  int id = static_cast<int>(reinterpret_cast<intptr_t>(id_value));
  if (id < 0) self->on_tcp_close(-id);
  else self->on_timeout(id);
  self->release_heap_if_due();
}

void webclient::on_timeout(int id) {
  auto it = find_by_id(id);
  if (!it.valid()) return;
  str shown = uri_for_log(it->uri);
  if (it->retry_schedule < 0) {
    log_printf(LOG_ALERT, LOG_MOD_PHN,
               "WEBCLIENT: request %s stopped due to no response from server for con_id:%d\n", shown.c_str(), id);
    finish(it, 408, str());
    return;
  }
  it->timeout_ms = it->next_timeout(links_.retry);
  log_printf(LOG_ALERT, LOG_MOD_PHN,
             "WEBCLIENT: request %s stopped due to no response from server for con_id:%d; resending with timeout %lu ms\n",
             shown.c_str(), id, static_cast<unsigned long>(it->timeout_ms));
  close_connection(*it);
  it->reset_receive();
  resend_request(*it);
}

void webclient::resend_request(webclient_request& r, const str& auth_lines) {
  if (!auth_lines.empty()) r.extra_headers = auth_lines + r.caller_headers;
  start_timers(r);
  if (r.socket == nullptr) give_socket(r);
  send_tcp(r);
}

void webclient::on_tcp_close(int id) {
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::on_tcp_close conn_id:%d\n", id);
  auto it = find_by_id(id);
  if (!it.valid()) return;
  close_connection(*it);
  if (!it->key.empty() && it->key == waiting_key) return;
  // An answered session request waits for its next request: the server
  // closing the idle connection is no answer.
  if (it->idle) return;
  if (it->rx_buffer.empty()) {
    if (it->retry_schedule >= 0) {
      log_printf(LOG_ALERT, LOG_MOD_PHN,
                 "WEBCLIENT: request %s failed due to no response from server for con_id:%d; waiting to timeout so "
                 "we can resend with BOTV\n",
                 uri_for_log(it->uri).c_str(), id);
      // The running timer resends it (a deferred loss used the timer).
      if (!it->timer.armed())
        TIMEOUT_START(it->timer, it->timeout_ms, &webclient::request_timeout, 0, this,
                      reinterpret_cast<void*>(static_cast<intptr_t>(id)));
      return;
    }
    if (!it->session.empty() && sessions.find(it->session) != nullptr) {
      stop_timers(*it);
      it->unsent_text = str();
      WebUri uri = it->uri;
      str tag = it->tag;
      fetch_callback cb = it->callback;
      if (cb != nullptr) cb(uri, tag, 500, str());
      return;
    }
    finish(it, 500, str());
    return;
  }
  deliver_at_close(it);
}

void webclient::start_get(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes,
                          const str& file_path, body_block_sink sink) {
  start_options o;
  o.uri = uri;
  o.method = "GET";
  o.headers = "Accept: */*\r\n";
  o.callback = callback;
  o.tag = tag;
  o.max_body = max_body_bytes;
  o.file_path = file_path;
  o.sink = std::move(sink);
  start(o);
}

void webclient::fetch_url_capped(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes) {
  if (!(uri.HasScheme("http") || uri.HasScheme("https"))) {
    fetch_url(uri, callback, tag, 0);
    return;
  }
  start_get(uri, callback, tag, max_body_bytes, str());
}

bool webclient::fetch_url_to_file(const WebUri& uri, const str& path, fetch_callback callback, const str& tag,
                                  int max_body_bytes) {
  if (path.empty() || !(uri.HasScheme("http") || uri.HasScheme("https"))) return false;
  start_get(uri, callback, tag, max_body_bytes, path);
  return true;
}

bool webclient::fetch_url_in_blocks(const WebUri& uri, body_block_sink sink, fetch_callback callback, const str& tag,
                                    int max_body_bytes) {
  if (!sink || !(uri.HasScheme("http") || uri.HasScheme("https"))) return false;
  start_get(uri, callback, tag, max_body_bytes, str(), std::move(sink));
  return true;
}

void webclient::fetch_url(const WebUri& uri, fetch_callback callback, const str& tag, int prompt_mode) {
  if (uri.HasScheme("http") || uri.HasScheme("https")) {
    request(uri, "GET", str(), "Accept: */*\r\n", callback, tag, 30000, false, false, false, prompt_mode);
    return;
  }
  if (uri.HasScheme("tftp")) {
    if (links_.tftp != nullptr) {
      links_.tftp->fetch(uri, callback, tag);
      return;
    }
  } else if (uri.HasScheme("file")) {
    str path = local_file_of_uri(uri);
    int size = path.empty() ? -1 : file_size(path);
    if (callback != nullptr) callback(uri, tag, size < 0 ? 404 : 200, size < 0 ? str() : file_read(path));
    return;
  } else {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "unsupported scheme in URL: %s\n", uri_for_log(uri).c_str());
    if (callback != nullptr) callback(uri, tag, 400, str());
    return;
  }
  if (callback != nullptr) callback(uri, tag, 503, str());
}

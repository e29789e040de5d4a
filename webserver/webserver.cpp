// The web server object: construction, the listeners, the connection
// lists and counters, the end of a response, push and statistics; and the
// socket callbacks of the HTTP, HTTPS and push connections.

#include "webserver/webserver.h"

#include <utility>

#include "core/log.h"
#include "core/message.h"
#include "core/random.h"
#include "settings/settings.h"
#include "tls/certificates.h"
#include "webserver/web_files.h"
#include "webserver/web_private.h"
#include "webserver/web_slots.h"

list<TplSocket*> webserver::push_connections;
list<TplSocket*> webserver::http_connections;
bool webserver::logged_out = false;
bool webserver::security_warning_pending = true;
int webserver::tab_index = 1;
webserver::query_values webserver::request_query;

namespace {

int http_count = 0;
int https_count = 0;

// Owner-value bits of a connection.
constexpr intptr_t kRegistered = 1;
constexpr intptr_t kKeepAlive = 2;
constexpr intptr_t kWaiting = 4;  // accepted, waits for a slot of its source
constexpr intptr_t kLingering = 8;  // idle, shut, listed until its peer closes; holds no slot
constexpr int kBufferBytes = 65535;
constexpr int kPushPort = 1800;
// Open connections at most: web_slots::kMaxConnections (further peers
// wait for a slot, unread). Push connections stay open by design, so they have
// a cap of their own.
constexpr int kMaxPushConnections = 8;

// The server a connection belongs to (its listener's context); null once
// the server has gone.
webserver* server_of(const TplSocket* connection) { return static_cast<webserver*>(connection->context()); }

void refuse(TplSocket* connection, const char* message) {
  webserver::send_response(*connection, webserver::error_page("HTTP/1.1 403 Forbidden\r\n", message), true);
  connection->disconnect(false);
  connection->deleteLater();
}

// Answers every complete request that waits: a request without a body
// ends at its blank line, so pipelined requests are each answered. Stops
// once a response closes the connection or streams a file.
void serve_requests(TplSocket* connection, str* received) {
  while (server_of(connection) != nullptr && connection->state() == kTplConnected && !received->empty() &&
         !web_files::streaming(connection)) {
    int before = received->length();
    server_of(connection)->onRequest(*connection, *received);
    if (received->length() == before) return;  // incomplete: wait for more
  }
}

void on_http_data(TplSocket* connection, str* received) {
  webserver* ws = server_of(connection);
  if (ws == nullptr) return;
  const bool tls = connection->isTls();
  switch (ws->access_mode) {
    case 0:
      if (tls) return refuse(connection, "Invalid request");
      break;
    case 1:
      if (!tls) return refuse(connection, "This request requires a secure connection");
      break;
    case 2:
      break;
    default:
      return refuse(connection, "Access has been disabled");
  }
  serve_requests(connection, received);
  if (connection->state() == kTplConnected && !connection->deletePending() && !received->empty()) {
    // A request in progress keeps its slot for the time it may take.
    connection->setIdleTimeout(30000);
    web_slots::after_data(connection, received->length(), !message_headers(*received).empty());
  } else if (connection->state() == kTplConnected && !connection->deletePending()) {
    web_slots::after_data(connection, 0, false);
  }
}

// A connection given a slot: counted, listed, read from.
void take_slot(TplSocket* connection) {
  if (connection->isTls()) ++https_count;
  else ++http_count;
  connection->setUserValue(kRegistered);
  connection->setTimeouts(5000, 30000);
  connection->setLingerOnIdle(1000);
  connection->pauseReading(false);
  webserver::http_connections.push_back(connection);
}

// Waiting peers take the slots that are free, or those of peers that
// trickle while every slot is taken. While the waiting room is full the
// listeners accept nobody: further peers wait in the listen backlog.
void serve_waiting(webserver& ws) {
  static bool serving = false;
  if (serving) return;
  serving = true;
  TplSocket* slow = nullptr;
  while (TplSocket* next = web_slots::next_waiting(&slow)) {
    if (slow != nullptr)
      WEB_LOG(LOG_NOTICE, "WEB: HTTP %d from %s takes the slot of %d from %s, which trickles\n", next->id(),
              web_slots::source_of(next).c_str(), slow->id(), web_slots::source_of(slow).c_str());
    else
      WEB_LOG(LOG_INFO, "WEB: HTTP %d takes a slot\n", next->id());
    take_slot(next);
    if (slow != nullptr) slow->disconnect(true);
  }
  serving = false;
  const bool full = web_slots::waiting_count() >= web_slots::kMaxWaiting;
  ws.http_listener.pauseReading(full);
  ws.https_listener.pauseReading(full);
}

// A peer waits: a keep-alive connection that idles between requests and
// whose slot it may take gives it up soon, unless a request arrives.
void yield_idle_slot(const TplSocket* waiting) {
  const std::pair<int, int> yielding(web_slots::kYieldMs, web_slots::kYieldMs);
  for (TplSocket* c : webserver::http_connections)
    if ((c->userValue() & kKeepAlive) != 0 && c->receiveBufferLength() == 0 && !web_files::streaming(c) &&
        c->idleTimeouts() != yielding && web_slots::could_take(waiting, c)) {
      c->setIdleTimeout(web_slots::kYieldMs);
      return;
    }
}

int on_http_event(TplSocket* connection, const TplAddress* peer) {
  webserver* ws = server_of(connection);
  const int id = connection->id();
  const int port = connection->localAddress().port();
  switch (connection->state()) {
    case kTplWaiting:
      if (peer != nullptr) WEB_LOG(LOG_DEBUG2, "WEB: HTTP accepting from %s\n", peer->key().c_str());
      else WEB_LOG(LOG_DEBUG2, "WEB: HTTP listening\n");
      return 1;
    case kTplAccepted: {
      WEB_LOG(LOG_DEBUG2, "WEB: HTTP %d/%d accepted from %s\n", id, port,
              connection->remoteAddress().key().c_str());
      connection->setSendBuffer(kBufferBytes);
      connection->setReceiveBuffer(kBufferBytes);
      switch (web_slots::admit(connection)) {
        case web_slots::admission::refused:
          // Only when the listeners could not be paused in time.
          WEB_LOG(LOG_NOTICE, "WEB: HTTP %d refused, %d wait already\n", id, web_slots::waiting_count());
          connection->disconnect(true);
          connection->deleteLater();
          break;
        case web_slots::admission::waiting:
          WEB_LOG(LOG_INFO, "WEB: HTTP %d waits, %s holds %d connections\n", id,
                  connection->remoteAddress().ipText().c_str(), web_slots::count_of_source(connection));
          connection->setUserValue(kWaiting);
          connection->pauseReading(true);
          yield_idle_slot(connection);
          break;
        case web_slots::admission::admitted:
          take_slot(connection);
          break;
      }
      if (ws != nullptr) {
        ws->keep_sweeping();
        serve_waiting(*ws);
      }
      return 1;
    }
    case kTplDisconnecting:
      WEB_LOG(LOG_DEBUG2, "WEB: HTTP %d/%d disconnecting\n", id, port);
      // An idle connection that waits for its peer to close gives its slot up now.
      if (connection->lingering() && (connection->userValue() & kRegistered) != 0) {
        web_slots::release(connection);
        --http_count;
        connection->setUserValue(kLingering);
        if (ws != nullptr) serve_waiting(*ws);
      }
      return 1;
    case kTplDisconnected:
      WEB_LOG(LOG_DEBUG2, "WEB: HTTP %d/%d disconnected\n", id, port);
      if (connection->userValue() & (kRegistered | kWaiting | kLingering)) {
        const bool counted = (connection->userValue() & kRegistered) != 0;
        const bool listed = (connection->userValue() & (kRegistered | kLingering)) != 0;
        web_slots::release(connection);
        connection->setUserValue(0);
        if (counted) {
          if (connection->isTls()) --https_count;
          else --http_count;
        }
        if (listed) {
          webserver::remove_connection(connection, webserver::http_connections);
          if (ws != nullptr) ws->forget_connection(connection);
        }
        connection->deleteLater();
        if (ws != nullptr) {
          if (!web_slots::any()) ws->sweep_timer.stop();
          serve_waiting(*ws);
        }
      }
      return 1;
    default:
      WEB_LOG(LOG_DEBUG2, "WEB: HTTP %d/%d %s\n", id, port, connection->stateName());
      return 1;
  }
}

void on_push_data(TplSocket* connection, str* received) { serve_requests(connection, received); }

int on_push_event(TplSocket* connection, const TplAddress* peer) {
  const int id = connection->id();
  switch (connection->state()) {
    case kTplWaiting:
      if (peer != nullptr) WEB_LOG(LOG_DEBUG2, "WEB: Flash %d accepting from %s\n", id, peer->key().c_str());
      else WEB_LOG(LOG_DEBUG2, "WEB: Flash %d listening\n", id);
      return 1;
    case kTplAccepted:
      WEB_LOG(LOG_DEBUG2, "WEB: Flash %d/%d accepted from %s\n", id, connection->localAddress().port(),
              connection->remoteAddress().key().c_str());
      if (webserver::push_connections.count() >= kMaxPushConnections) {
        WEB_LOG(LOG_NOTICE, "WEB: Flash %d refused, %d connections open\n", id, webserver::push_connections.count());
        connection->disconnect(true);
        connection->deleteLater();
        return 1;
      }
      connection->setSendBuffer(kBufferBytes);
      connection->setReceiveBuffer(kBufferBytes);
      connection->setUserValue(kRegistered);
      webserver::push_connections.push_back(connection);
      return 1;
    case kTplConnected:
      // Sends work from here on: the new client hears of the calls there are.
      if ((connection->userValue() & kRegistered) != 0 && server_of(connection) != nullptr)
        server_of(connection)->calls().push_web_line_state();
      return 1;
    case kTplDisconnected:
      WEB_LOG(LOG_DEBUG2, "WEB: Flash %d disconnected %s\n", id, connection->remoteAddress().key().c_str());
      if (connection->userValue() & kRegistered) {
        connection->setUserValue(0);
        webserver::remove_connection(connection, webserver::push_connections);
        connection->deleteLater();
      }
      return 1;
    default:
      WEB_LOG(LOG_DEBUG2, "WEB: Flash %d/%d %s\n", id, connection->localAddress().port(), connection->stateName());
      return 1;
  }
}


bool is_http_or_https(const str& type) { return type == "http_https" || type == "http"; }

}  // namespace

webserver::webserver(const webserver_links& links)
    : pcap_socket(webserver::on_pcap_data, webserver::on_pcap_event),
      push_listener(on_push_data, on_push_event),
      http_listener(on_http_data, on_http_event),
      https_listener(on_http_data, on_http_event),
      links_(links) {
  pcap_socket.setContext(this);
  push_listener.setContext(this);
  http_listener.setContext(this);
  https_listener.setContext(this);
  static const char* const kKeyNames[] = {"f1_softkey", "f2_softkey", "f3_softkey", "f4_softkey", "upkey",
                                          "leftkey",    "rightkey",   "okkey",      "cancelkey",  "downkey"};
  for (const char* name : kKeyNames) key_names.push_back(str(name));
  tag_key = random_alnum(16);
  hidden_tag = form_tag(0);
}

webserver::~webserver() {
  closing_ = true;
  disconnect_all(push_connections);
  disconnect_all(http_connections);
  pcap_socket.disconnect(false);
  push_listener.disconnect(false);
  http_listener.disconnect(false);
  https_listener.disconnect(false);
  // Peers still waiting for a slot go with the server.
  for (TplSocket* c : web_slots::connections()) {
    if (server_of(c) != this) continue;
    c->setContext(nullptr);
    c->disconnect(true);
  }
  sweep_timer.stop();
  forget_connection(nullptr);
  clear_auth_state();
}

void webserver::init() {
  settings& set = store();
  const bool protect = protected_condition();
  const str kind = set.get_value(sid::webserver_type);
  WEB_LOG(LOG_INFO, "WEBSV: init %s, protected %d\n", kind.c_str(), protect ? 1 : 0);
  const str http_port = set.get_value(sid::http_port);
  if (is_http_or_https(kind) && !http_port.empty() && http_port.to_int(0) != http_listen_port)
    listen_http(http_port);
  const str https_port = set.get_value(sid::https_port);
  if ((kind == "http_https" || kind == "https") && !https_port.empty() &&
      https_port.to_int(0) != https_listen_port)
    listen_https(https_port);
  listen_push();
}

void webserver::listen_on(TplSocket& listener, uint16_t& port_member, const str& port, int transport) {
  if (!port.is_number()) return;
  listener.disconnect(false);
  port_member = static_cast<uint16_t>(transport == TplAddress::kTls ? port.to_int(0) : port.to_unsigned());
  if (port_member == 0 || port_member == 65535) {
    port_member = 0;
    return;
  }
  TplAddress local(store().address_mode == 2 ? TplAddress::kIPv6 : TplAddress::kIPv4);
  local.setTransport(transport);
  local.setAny();
  local.setPort(port_member);
  if (!listener.listen(local, web_slots::kBacklog)) WEB_LOG(LOG_FATAL, "Could not listen on %s\n", local.key().c_str());
  serve_waiting(*this);
}

void webserver::listen_http(const str& port) { listen_on(http_listener, http_listen_port, port, TplAddress::kTcp); }

void webserver::listen_https(const str& port) {
  listen_on(https_listener, https_listen_port, port, TplAddress::kTls);
}

void webserver::listen_push() {
  if (setting_on(sid::with_flash)) {
    // Already listening: the push connections stay as they are.
    if (push_listener.state() == kTplWaiting) return;
    TplAddress local(store().address_mode == 2 ? TplAddress::kIPv6 : TplAddress::kIPv4);
    local.setTransport(TplAddress::kTcp);
    local.setAny();
    local.setPort(kPushPort);
    if (!push_listener.listen(local)) WEB_LOG(LOG_FATAL, "Could not listen on %s\n", local.key().c_str());
  } else {
    push_listener.disconnect(false);
  }
}

void webserver::send_response(TplSocket& connection, const str& response, bool closing) {
  const int end = response.find(str("\r\n"), true);
  if (end < 0) {
    connection.send(response);
    return;
  }
  connection.send(response.substr(0, end + 2) + connection_line(connection, closing) + response.substr(end + 2));
}

const char* webserver::connection_line(const TplSocket& connection, bool closing) {
  const bool keep = !closing && (connection.userValue() & kKeepAlive) != 0;
  return keep ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
}

void webserver::finish_response(TplSocket& connection) {
  if (connection.userValue() & kKeepAlive) {
    const int idle_ms = web_slots::slot_wanted(&connection) ? web_slots::kYieldMs
                        : connection.isTls()                   ? 10000
                                                               : 3000;
    // The request's bytes restarted the same time-out a moment ago.
    if (connection.idleTimeouts() != std::pair<int, int>(idle_ms, idle_ms)) connection.setIdleTimeout(idle_ms);
    return;
  }
  connection.disconnect(false);
  connection.deleteLater();
}

void webserver::push(const str& fragment) {
  str message("<html><head></head>");
  message += fragment;
  message += "</html>\r\n";
  message += '\0';
  message += "\r\n";
  for (TplSocket* c : push_connections) c->send(message);
}

int webserver::http_connection_count() { return http_count; }
int webserver::https_connection_count() { return https_count; }
int webserver::xml_connection_count() { return push_connections.count(); }

str webserver::statistics() const {
  str out;
  out += str::format("http connections: %u\r\n", static_cast<unsigned>(http_count));
  out += str::format("https connections: %u\r\n", static_cast<unsigned>(https_count));
  out += str::format("xml connections: %u\r\n", static_cast<unsigned>(push_connections.count()));
  out += str::format("tls sessions: %u\r\n", static_cast<unsigned>(tls::SessionCount()));
  out += str::format("authority certificates: %d\r\n", tls::authority_certificates.count());
  out += str::format("server certificates: %d\r\n", tls::server_certificates.count());
  out += str::format("unknown certificates: %d\r\n", tls::unknown_certificates.count());
  const int stack = screen().mb_stack_size();
  out += str::format("mb stack size: %u\r\n", static_cast<unsigned>(stack));
  if (stack > 0) {
    out += str::format("mb url history: %u\r\n", static_cast<unsigned>(screen().mb_url_history_size()));
    out += str::format("mb softkeys: %u\r\n", static_cast<unsigned>(screen().mb_softkey_count()));
  }
  return out;
}

void webserver::remove_connection(TplSocket* connection, list<TplSocket*>& connections) {
  for (auto it = connections.begin(); it.valid(); ++it) {
    if (*it == connection) {
      connections.erase(it);
      return;
    }
  }
}

void webserver::disconnect_all(list<TplSocket*>& connections) {
  while (!connections.empty()) {
    TplSocket* c = *connections.begin();
    c->disconnect(true);
    // A connection whose event did not take it out (never registered).
    if (!connections.empty() && *connections.begin() == c) connections.erase(connections.begin());
  }
}

void webserver::on_session_timeout(void* self, void*) {
  auto* ws = static_cast<webserver*>(self);
  ws->reauth_required = 1;
  ws->tag_key = random_alnum(16);
}

void webserver::keep_sweeping() {
  if (web_slots::any() && !sweep_timer.armed())
    TIMEOUT_START(sweep_timer, web_slots::kSweepMs, &webserver::on_sweep, 0, this, nullptr);
}

void webserver::on_sweep(void* self, void*) {
  auto* ws = static_cast<webserver*>(self);
  web_slots::sweep();
  ws->keep_sweeping();
  serve_waiting(*ws);
}

// --- the phone around the web server ---------------------------------------------

str webserver::setting(int id) const { return store().get_value(id); }
str webserver::array_setting(int id, int index) const { return store().get_array_value(id, index); }
bool webserver::setting_on(int id) const { return parse_bool(setting(id), true); }

bool web_password_set(const str& password) { return !password.empty() && !password.equals("7391", 4, true); }

bool webserver::token_required() const { return setting_on(sid::use_hidden_tags); }

bool webserver::protected_condition() const {
  return token_required() && web_password_set(setting(sid::http_pass)) &&
         web_password_set(setting(sid::admin_mode_password));
}

bool web_secret_equal(const str& a, const str& b) {
  if (a.length() != b.length()) return false;
  const char* x = a.data();
  const char* y = b.data();
  unsigned diff = 0;
  for (int i = 0; i < a.length(); ++i) diff |= static_cast<unsigned char>(x[i] ^ y[i]);
  return diff == 0;
}

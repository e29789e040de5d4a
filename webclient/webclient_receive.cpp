// Reception of a web-client response: the proxy's CONNECT answer, framing
// by Content-Length (HTTP knows no compact "l"), chunked decoding
// (core/chunked.h), the memory check, challenges, redirects and session
// cookies.
//
// Everything received stays in the request's rx_buffer and is framed again
// from its start when more bytes arrive. The memory check runs as soon as
// the header block is complete; bodies without a length are cut off at the
// memory budget or kMaxUnframedBody.

#include "Common/eventloop/tplsocket.h"
#include "core/chunked.h"
#include "core/files.h"
#include "core/log.h"
#include "core/message.h"
#include "webclient/webclient.h"

namespace {

int status_of(const str& message) { return message.field(1, ' ').to_int(0); }

// The Content-Length of a header block; false when it has none that is a
// plain decimal number.
bool content_length(const str& headers, uint64_t& length) {
  str value = str::header_value(headers, "Content-Length");
  if (value.empty() || !value.is_number() || value.to_long() < 0) return false;
  length = static_cast<uint64_t>(value.to_long());
  return true;
}

}  // namespace

bool webclient::memory_fits(uint64_t length, unsigned margin, uint64_t& available, uint64_t& needed) const {
  uint64_t free = links_.free_memory != nullptr ? links_.free_memory() : free_memory_bytes();
  available = free > 3072 ? free - 3072 : 0;
  uint64_t extra = length / 100 * margin + length % 100 * margin / 100;
  needed = length + extra;
  return available >= needed;
}

void webclient::on_tcp_packet(const str& data, int id) {
  auto it = find_by_id(id);
  if (!it.valid()) return;
  // Each packet restarts the idle time-out; the overall deadline stays.
  if (it->timer.armed())
    TIMEOUT_START(it->timer, it->timeout_ms, &webclient::request_timeout, 0, this,
                  reinterpret_cast<void*>(static_cast<intptr_t>(id)));
  if (it->is_https && !it->connect_text.empty()) {
    handle_proxy_answer(it, data);
    return;
  }
  it->rx_buffer += data;

  str headers = message_headers(it->rx_buffer);
  if (headers.empty()) {
    if (it->rx_buffer.length() > 65536) finish(it, 500, str());  // no header block in sight
    return;
  }
  const int status = status_of(headers);
  uint64_t length = 0;
  const bool has_length = content_length(headers, length);
  uint64_t available = 0, needed = 0;
  const bool chunked = str::header_value(headers, "Transfer-Encoding") == "chunked";
  bool fits = true;
  if (has_length) {
    fits = memory_fits(length, it->memory_margin, available, needed);
  } else {
    uint64_t so_far = static_cast<uint64_t>(it->rx_buffer.length());
    fits = so_far <= static_cast<uint64_t>(kMaxUnframedBody) && memory_fits(so_far, it->memory_margin, available, needed);
  }
  if (fits && it->max_body > 0) {
    const uint64_t body_so_far = static_cast<uint64_t>(it->rx_buffer.length() - headers.length());
    if ((has_length && length > static_cast<uint64_t>(it->max_body)) ||
        (!has_length && body_so_far > static_cast<uint64_t>(it->max_body) + 16)) {
      log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: Aborting reception from %s: more than the %d bytes taken\n",
                 uri_for_log(it->uri).c_str(), it->max_body);
      if (it->headers_as_tag) it->tag = headers;
      finish(it, 4242, str());
      return;
    }
  }
  if (!fits) {
    log_printf(LOG_CRITIC, LOG_MOD_PHN, "WEBCLIENT: Aborting reception: avail %lu, needed %lu\n",
               static_cast<unsigned long>(available), static_cast<unsigned long>(needed));
    if (it->headers_as_tag) it->tag = headers;
    finish(it, 4242, str());
    return;
  }

  // Room for the whole announced message at once, when this packet ended
  // the header block, instead of doubling the buffer (and copying it) as
  // the body comes in.
  const bool headers_just_ended = it->rx_buffer.length() - data.length() < headers.length() + 4;
  if (has_length && headers_just_ended && length <= static_cast<uint64_t>(kMaxUnframedBody) * 64) {
    const int64_t missing = static_cast<int64_t>(headers.length()) + 4 + static_cast<int64_t>(length) -
                            it->rx_buffer.length();
    if (missing > 0) {
      headers = str();  // shares the buffer: it would be copied for nothing
      it->rx_buffer.reserve(static_cast<int>(missing));
      headers = message_headers(it->rx_buffer);
    }
  }
  str message = has_length ? cut_first_message(it->rx_buffer, true, length_header::content_length)
                           : it->rx_buffer.substr(skip_whitespace(it->rx_buffer));
  if (message.empty()) return;  // the announced body has not arrived yet
  if (it->headers_as_tag) it->tag = headers;

  if (chunked && !has_length) {
    deliver_chunked(it, message, headers, status);
    return;
  }
  // A 200 without a length ends with the connection (on_tcp_close).
  if (!has_length && status == 200) return;
  deliver(it, message);
}

void webclient::handle_proxy_answer(iterator it, const str& data) {
  it->rx_buffer += data;
  str answer = message_headers(it->rx_buffer);
  if (answer.empty()) return;
  it->rx_buffer = str();
  const int status = status_of(answer);
  if (status != 200) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: proxy refused the tunnel to %s with %d\n",
               it->uri.GetHostPort().c_str(), status);
    finish(it, status > 0 ? status : 500, str());
    return;
  }
  it->connect_text = str();
  start_timers(*it);
  if (it->socket == nullptr || !it->socket->startClientTls()) {
    // No TLS: the request is never sent in clear.
    log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: no TLS for %s through the proxy\n", it->uri.GetHostPort().c_str());
    finish(it, 500, str());
    return;
  }
  send_tcp(*it);
}

void webclient::deliver_chunked(iterator it, const str& message, const str& headers, int status) {
  str data;
  const chunked_status decoded = decode_chunked(message_body(message), data, kMaxUnframedBody);
  if (decoded == chunked_status::incomplete) return;
  if (decoded == chunked_status::malformed) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: malformed chunked body from %s\n", uri_for_log(it->uri).c_str());
    finish(it, 500, str());
    return;
  }
  if (status == 401 || status == 407) {
    handle_challenge(*it, message, status == 407, false);  // ends, resends or waits by itself
    return;
  }
  (void)headers;
  finish(it, status, data);
}

void webclient::deliver(iterator it, const str& message) {
  const str headers = message_headers(message);
  const str body = message_body(message);
  const int status = status_of(headers);
  if (status == 401 || status == 407) {
    handle_challenge(*it, message, status == 407, false);  // ends, resends or waits by itself
    return;
  }
  const bool in_session = !it->session.empty();
  if (!in_session && status == 302) {
    redirect(it, headers);
    return;
  }
  if (!in_session) {
    finish(it, status, body);
    return;
  }
  if (HttpSessionData* s = sessions.find(it->session))
    s->cookie_store.ParseSetCookieHeaders(it->uri, str::header_lines(headers, "Set-Cookie"));
  it->rx_buffer = str();
  it->idle = true;
  stop_timers(*it);
  WebUri uri = it->uri;
  str tag = it->tag;
  fetch_callback cb = it->callback;
  if (cb != nullptr) cb(uri, tag, status, body);
}

void webclient::redirect(iterator it, const str& headers) {
  str location = str::header_value(headers, "Location");
  if (location.empty()) {
    finish(it, 302, message_body(it->rx_buffer));
    return;
  }
  WebUri target(location, true, true);
  // The follow-up never carries credentials of its own.
  target.SetUser(str(), true);
  target.SetPassword(str(), true);
  log_printf(LOG_INFO, LOG_MOD_PHN, "WEBCLIENT: redirect (%s) to (%s)\n", uri_for_log(it->uri).c_str(),
             target.ToString().c_str());
  if (it->redirects >= kMaxRedirects) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: too many redirects for %s\n", uri_for_log(it->uri).c_str());
    finish(it, 302, message_body(it->rx_buffer));
    return;
  }
  if (it->is_https && !target.IsHttps()) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: refusing a redirect from https to %s\n", target.ToString().c_str());
    finish(it, 302, message_body(it->rx_buffer));
    return;
  }
  start_options o;
  o.uri = target;
  o.method = "GET";
  o.headers = "Accept: */*\r\n";
  o.callback = it->callback;
  o.tag = it->headers_as_tag ? str() : it->tag;
  o.headers_as_tag = it->headers_as_tag;
  o.memory_margin = it->memory_margin;
  o.origin_host = it->origin_host;
  o.redirects = it->redirects + 1;
  o.max_body = it->max_body;
  o.prompt_mode = it->prompt_mode;
  drop_request(it);
  start(o);
}

void webclient::deliver_at_close(iterator it) {
  str headers = message_headers(it->rx_buffer);
  int code = status_of(it->rx_buffer);
  str body = message_body(it->rx_buffer);
  uint64_t length = 0;
  str decoded;
  // A body the connection cut short is no success.
  if (headers.empty()) {
    code = 500;
    body = str();
  } else if (content_length(headers, length)) {
    if (static_cast<uint64_t>(body.length()) < length) {
      code = 500;
      body = str();
    } else {
      body = body.left(static_cast<int>(length));
    }
  } else if (str::header_value(headers, "Transfer-Encoding") == "chunked") {
    if (decode_chunked(body, decoded, kMaxUnframedBody) != chunked_status::complete) {
      code = 500;
      body = str();
    } else {
      body = decoded;
    }
  }
  if (it->headers_as_tag && !headers.empty()) it->tag = headers;
  if (!it->session.empty() && sessions.find(it->session) != nullptr) {
    if (code != 500) {
      if (HttpSessionData* s = sessions.find(it->session))
        s->cookie_store.ParseSetCookieHeaders(it->uri, str::header_lines(headers, "Set-Cookie"));
    }
    stop_timers(*it);
    it->rx_buffer = str();
    it->idle = true;
    WebUri uri = it->uri;
    str tag = it->tag;
    fetch_callback cb = it->callback;
    if (cb != nullptr) cb(uri, tag, code, body);
    return;
  }
  finish(it, code, body);
}

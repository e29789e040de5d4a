// Reception of a web-client response: the proxy's CONNECT answer, framing
// by Content-Length (HTTP knows no compact "l"), chunked decoding
// (core/chunked.h), the memory check, challenges, redirects and session
// cookies.
//
// The header block is framed once; the body is then taken piece by piece
// as packets arrive (chunks decoded as they come), into memory or, for a
// fetch to file, into a temporary file put in place once the body is
// complete. The memory check runs as soon as the header block is complete;
// bodies without a length are cut off at the memory budget or
// kMaxUnframedBody.

#include "Common/eventloop/tplsocket.h"
#include "core/chunked.h"
#include "core/file_replacement.h"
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

void webclient_request::reset_receive() {
  rx_buffer = str();
  header_end = -1;
  rx_headers = str();
  rx_status = 0;
  rx_has_length = false;
  rx_length = 0;
  rx_chunked = false;
  rx_body_bytes = 0;
  rx_body = str();
  rx_decoder = chunked_decoder(0);
  file.reset();
  sinking = false;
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
  if (it->header_end >= 0) {
    take_body(it, data.data(), data.length());
    return;
  }
  // The header block is framed once, when its empty line has arrived.
  const int before = it->rx_buffer.length();
  it->rx_buffer += data;
  const int end = message_header_end(it->rx_buffer);
  if (end < 0) {
    if (it->rx_buffer.length() > 65536) finish(it, 500, str());  // no header block in sight
    return;
  }
  it->header_end = end;
  it->rx_buffer = it->rx_buffer.left(end);
  if (!begin_body(it)) return;
  const int from = end - before;  // the body's first byte in this packet
  take_body(it, data.data() + from, data.length() - from);
}

bool webclient::begin_body(iterator it) {
  webclient_request& r = *it;
  r.rx_headers = message_headers(r.rx_buffer);
  r.rx_status = status_of(r.rx_headers);
  r.rx_has_length = content_length(r.rx_headers, r.rx_length);
  r.rx_chunked = !r.rx_has_length && str::header_value(r.rx_headers, "Transfer-Encoding") == "chunked";
  if (r.rx_chunked) r.rx_decoder = chunked_decoder(kMaxUnframedBody);
  if (r.rx_has_length) {
    uint64_t available = 0, needed = 0;
    if (!memory_fits(r.rx_length, r.memory_margin, available, needed)) {
      log_printf(LOG_CRITIC, LOG_MOD_PHN, "WEBCLIENT: Aborting reception: avail %lu, needed %lu\n",
                 static_cast<unsigned long>(available), static_cast<unsigned long>(needed));
      if (r.headers_as_tag) r.tag = r.rx_headers;
      finish(it, 4242, str());
      return false;
    }
    if (r.max_body > 0 && r.rx_length > static_cast<uint64_t>(r.max_body)) {
      log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: Aborting reception from %s: more than the %d bytes taken\n",
                 uri_for_log(r.uri).c_str(), r.max_body);
      if (r.headers_as_tag) r.tag = r.rx_headers;
      finish(it, 4242, str());
      return false;
    }
  }
  const bool success = r.rx_status >= 200 && r.rx_status <= 299;
  if (r.sink && success) {
    r.sinking = true;
    if (!r.sink(nullptr, 0)) {
      finish(it, 500, str());
      return false;
    }
  } else if (!r.file_path.empty() && success) {
    r.file = std::make_shared<file_replacement>(r.file_path);
    if (!r.file->ok()) {
      log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: cannot write %s for %s\n", r.file_path.c_str(),
                 uri_for_log(r.uri).c_str());
      finish(it, 500, str());
      return false;
    }
  } else if (r.rx_has_length && r.rx_length <= static_cast<uint64_t>(kMaxUnframedBody) * 64) {
    // Room for the whole announced body at once instead of doubling the
    // buffer (and copying it) as the body comes in.
    r.rx_body.reserve(static_cast<int>(r.rx_length));
  }
  return true;
}

bool webclient::store_body(webclient_request& r, const char* bytes, int length) {
  if (length <= 0) return true;
  if (r.sinking) return r.sink(bytes, length);
  if (r.file == nullptr) {
    r.rx_body.append(bytes, length);
    return true;
  }
  return r.file->write(bytes, length);
}

void webclient::take_body(iterator it, const char* bytes, int length) {
  webclient_request& r = *it;
  r.rx_body_bytes += static_cast<uint64_t>(length);
  if (!r.rx_has_length) {
    // Bodies without a length are cut off at the memory budget, at
    // kMaxUnframedBody and past the caller's cap.
    const uint64_t so_far = static_cast<uint64_t>(r.header_end) + r.rx_body_bytes;
    uint64_t available = 0, needed = 0;
    const bool fits =
        so_far <= static_cast<uint64_t>(kMaxUnframedBody) && memory_fits(so_far, r.memory_margin, available, needed);
    if (!fits) {
      log_printf(LOG_CRITIC, LOG_MOD_PHN, "WEBCLIENT: Aborting reception: avail %lu, needed %lu\n",
                 static_cast<unsigned long>(available), static_cast<unsigned long>(needed));
      if (r.headers_as_tag) r.tag = r.rx_headers;
      finish(it, 4242, str());
      return;
    }
    if (r.max_body > 0 && r.rx_body_bytes > static_cast<uint64_t>(r.max_body) + 16) {
      log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: Aborting reception from %s: more than the %d bytes taken\n",
                 uri_for_log(r.uri).c_str(), r.max_body);
      if (r.headers_as_tag) r.tag = r.rx_headers;
      finish(it, 4242, str());
      return;
    }
  }
  bool complete = false;
  bool stored = true;
  if (r.rx_has_length) {
    const uint64_t got = r.rx_body_bytes - static_cast<uint64_t>(length);
    const uint64_t missing = r.rx_length > got ? r.rx_length - got : 0;
    const int take = missing < static_cast<uint64_t>(length) ? static_cast<int>(missing) : length;
    stored = store_body(r, bytes, take);
    complete = got + static_cast<uint64_t>(take) >= r.rx_length;
  } else if (r.rx_chunked) {
    str data;
    const chunked_status decoded = r.rx_decoder.feed(bytes, length, data);
    if (decoded == chunked_status::malformed) {
      log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: malformed chunked body from %s\n", uri_for_log(r.uri).c_str());
      finish(it, 500, str());
      return;
    }
    stored = store_body(r, data.data(), data.length());
    complete = decoded == chunked_status::complete;
  } else {
    stored = store_body(r, bytes, length);
    // A 200 without a length ends with the connection (on_tcp_close);
    // other statuses are taken as they stand.
    complete = r.rx_status != 200;
  }
  if (!stored) {
    if (r.sinking)
      log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: body refused by its receiver for %s\n", uri_for_log(r.uri).c_str());
    else
      log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: cannot write %s for %s\n", r.file_path.c_str(),
                 uri_for_log(r.uri).c_str());
    finish(it, 500, str());
    return;
  }
  if (complete) body_complete(it);
}

void webclient::body_complete(iterator it) {
  webclient_request& r = *it;
  if (r.headers_as_tag) r.tag = r.rx_headers;
  if (r.file != nullptr) {
    const bool placed = r.file->commit();
    r.file.reset();
    if (!placed) {
      log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: cannot write %s for %s\n", r.file_path.c_str(),
                 uri_for_log(r.uri).c_str());
      finish(it, 500, str());
      return;
    }
  }
  deliver(it);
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

void webclient::deliver(iterator it) {
  const str headers = it->rx_headers;
  const str body = it->rx_body;
  const int status = it->rx_status;
  if (status == 401 || status == 407) {
    handle_challenge(*it, headers + body, status == 407, false);  // ends, resends or waits by itself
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
  it->reset_receive();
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
    finish(it, 302, str(it->rx_body));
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
    finish(it, 302, str(it->rx_body));
    return;
  }
  if (it->is_https && !target.IsHttps()) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: refusing a redirect from https to %s\n", target.ToString().c_str());
    finish(it, 302, str(it->rx_body));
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
  o.file_path = it->file_path;
  o.sink = it->sink;
  drop_request(it);
  start(o);
}

void webclient::deliver_at_close(iterator it) {
  webclient_request& r = *it;
  // Only a body without length or chunks ends with the connection; any
  // other body the connection cut short is no success.
  int code = r.rx_status;
  str body = r.rx_body;
  if (r.header_end < 0 || r.rx_has_length || r.rx_chunked) {
    code = 500;
    body = str();
  }
  if (code != 500 && r.file != nullptr) {
    if (!r.file->commit()) {
      log_printf(LOG_ERROR, LOG_MOD_PHN, "WEBCLIENT: cannot write %s for %s\n", r.file_path.c_str(),
                 uri_for_log(r.uri).c_str());
      code = 500;
    }
  }
  r.file.reset();
  const str headers = r.rx_headers;
  if (r.headers_as_tag && !headers.empty()) r.tag = headers;
  if (!r.session.empty() && sessions.find(r.session) != nullptr) {
    if (code != 500) {
      if (HttpSessionData* s = sessions.find(r.session))
        s->cookie_store.ParseSetCookieHeaders(r.uri, str::header_lines(headers, "Set-Cookie"));
    }
    stop_timers(r);
    r.reset_receive();
    r.idle = true;
    WebUri uri = r.uri;
    str tag = r.tag;
    fetch_callback cb = r.callback;
    if (cb != nullptr) cb(uri, tag, code, body);
    return;
  }
  finish(it, code, body);
}

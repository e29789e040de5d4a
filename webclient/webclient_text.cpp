// The bytes of a web-client request: request line, header block, and the
// body as one Content-Length body or as chunks (RFC 7230, 4.1).
//
// Header order: Host, Cookie, Content-Length or Transfer-Encoding, the
// caller's lines, Accept-Language, Connection, Keep-Alive, the two proxy
// lines when the request goes to a proxy in absolute form, User-Agent.

#include "core/encode.h"
#include "webclient/webclient.h"

namespace {

// Host header value: the host alone on port 80, else host and port.
str host_header(const WebUri& uri) {
  if (uri.GetPort() == 80) return uri.IsIpv6Host() ? "[" + uri.GetHost() + "]" : uri.GetHost();
  return uri.GetHostPort();
}

// The absolute form of a request through a proxy: no user information,
// which must never travel in a request target.
str absolute_target(const WebUri& uri) {
  WebUri shown = uri;
  shown.SetUser(str(), true);
  shown.SetPassword(str(), true);
  return shown.ToString(true);
}

}  // namespace

void webclient_request::build_request_text(const str& accept_language, const str& user_agent) {
  if (chunk_state == 2 || chunk_state == 3) {
    request_text = str();
  } else {
    str general = "Accept-Language: " + accept_language + "\r\nConnection: Keep-Alive\r\nKeep-Alive: 5\r\n";
    request_text = method + " ";
    // An https request through a proxy travels inside the CONNECT tunnel,
    // so the origin server gets the origin form.
    if (proxy.empty() || uri.IsLocal() || is_https) {
      request_text += "/" + uri.GetPathQuery();
    } else {
      general += "Proxy-Connection: keep-alive\r\nCache-Control: no-cache\r\n";
      request_text += absolute_target(uri);
    }
    request_text += " HTTP/1.1\r\n";
    request_text += "Host: " + host_header(uri) + "\r\n";
    if (!cookie.empty()) request_text += "Cookie: " + cookie + "\r\n";
    if (chunk_state == 0) request_text += "Content-Length: " + str(body.length(), 0) + "\r\n";
    else request_text += "Transfer-Encoding: chunked\r\n";
    request_text += extra_headers;
    request_text += general;
    request_text += "User-Agent: " + user_agent + "\r\n\r\n";
  }
  if (chunk_state == 0) {
    request_text += body;
    return;
  }
  if (chunk_state == 3 && body.empty()) {
    request_text += "0\r\n\r\n";
    return;
  }
  if (!body.empty()) request_text += hex_of_uint(static_cast<unsigned>(body.length())) + "\r\n" + body + "\r\n";
  if (chunk_state == 3) request_text += "0\r\n\r\n";
  if (chunk_state == 1) chunk_state = 2;
}

int webclient::retry_request(int id, const str& body, int chunk_state) {
  auto it = find_by_id(id);
  if (!it.valid()) return 0;
  it->chunk_state = chunk_state;
  it->body = body;
  send_tcp(*it);
  return 0;
}

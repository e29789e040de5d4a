// One HTTP request: framing, the request line and the headers the server
// needs, logout, the decision whether the request must be authenticated,
// and the hand-over to the GET and form handlers.
//
// Assumptions of the parser: the header block ends at the first empty line
// (core/message.h); a request without Content-Length has no body, so the
// bytes after its blank line are the next request; chunked request bodies
// are not accepted. Header names compare without case.

#include <cstring>
#include <string_view>

#include "core/encode.h"
#include "core/message.h"
#include "core/random.h"
#include "core/uri.h"
#include "crypto/hmac.h"
#include "webserver/web_files.h"
#include "webserver/web_private.h"
#include "webserver/web_slots.h"

namespace {

// No complete header block within this many bytes is a malformed request.
constexpr int kMaxHeaderBytes = 16384;
// The largest body accepted (settings files and phone books with photos).
constexpr long kMaxBodyBytes = 4 * 1024 * 1024;

const std::string_view kSecretTargets[] = {"settings.cfg", "settings.xml", "settings_wo_default.xml",
                                           "flash_partition", "settings.htm", "trace.pcap"};

// s == text as str compares (no case), the text's length known.
template <int N>
bool is(const str& s, const char (&text)[N]) {
  return s.equals(text, N - 1);
}

void refuse_request(TplSocket& connection, str& buffer, const char* status, const char* message) {
  buffer.clear();
  webserver::send_response(connection, webserver::error_page(status, message), true);
  connection.disconnect(false);
  connection.deleteLater();
}

// One path segment, percent-decoded; false for a segment that could leave
// the folder or name something other than a plain file.
bool clean_segment(const str& raw, str& out) {
  out = percent_decode(raw);
  if (out == "." || out == "..") return false;
  for (int i = 0; i < out.length(); ++i) {
    char c = out[i];
    if (c == '/' || c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// The path of the target with empty segments dropped and each segment
// decoded; false when a segment is refused.
bool canonical_path(const str& path, str& out) {
  // Most paths are canonical already: no escapes, no empty, "." or ".."
  // segments, no bytes a segment refuses.
  const char* d = path.data();
  const int n = path.length();
  bool plain = n > 0;
  for (int i = 0, segment = 0; plain && i <= n; ++i) {
    const char c = i < n ? d[i] : '/';
    if (c == '/') {
      const int len = i - segment;
      plain = len > 0 && !(len == 1 && d[segment] == '.') && !(len == 2 && d[segment] == '.' && d[segment + 1] == '.');
      segment = i + 1;
    } else if (c == '%' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
      plain = false;
    }
  }
  if (plain) {
    out = path;
    return true;
  }
  out = str();
  for (const str& segment : path.tokenize("/", str(), true)) {
    str clean;
    if (!clean_segment(segment, clean)) return false;
    if (!out.empty()) out += '/';
    out += clean;
  }
  return true;
}

// `token` is one of the comma-separated items of the header (blanks around
// an item ignored, no case).
bool is_token_in(const str& header, const char* token) {
  const char* d = header.data();
  const int n = header.length();
  for (int i = 0; i < n;) {
    int j = i;
    while (j < n && d[j] != ',') ++j;
    int b = i, e = j;
    while (b < e && (d[b] == ' ' || d[b] == '\t')) ++b;
    while (e > b && (d[e - 1] == ' ' || d[e - 1] == '\t')) --e;
    if (e > b && header.substr(b, e - b).equals(token, static_cast<int>(std::strlen(token)))) return true;
    i = j + 1;
  }
  return false;
}

// The headers every request is looked at for, found in one pass.
enum request_header { kLength, kTransferEncoding, kConnection, kHost, kContentType, kAuthorization, kModifiedSince,
                      kRequestHeaders };

void find_request_headers(const str& headers, str* values) {
  // Made once; never destroyed, like the strings it is compared with.
  static const str* const names = new str[kRequestHeaders]{str("Content-Length"), str("Transfer-Encoding"),
                                                           str("Connection"),      str("Host"),
                                                           str("Content-Type"),    str("Authorization"),
                                                           str("If-Modified-Since")};
  static const str* const compact = new str[kRequestHeaders]{str(), str(), str(), str(), str("c"), str(), str()};
  header_values(headers, names, compact, values, kRequestHeaders);
}

// The method, target and version of a request line as field(0..2, ' ')
// give them (the target read with quotes), in one pass where no quote is
// there to read.
void request_line_fields(const str& line, str& method, str& target, str& version) {
  if (line.find('"') >= 0) {
    method = line.field(0, ' ');
    target = line.field(1, ' ', false, true);
    version = line.field(2, ' ');
    return;
  }
  const char* d = line.data();
  const int n = line.length();
  int i = 0;
  for (str* f : {&method, &target, &version}) {
    while (i < n && d[i] == ' ') ++i;
    int j = i;
    while (j < n && d[j] != ' ') ++j;
    *f = line.substr(i, j - i);
    i = j;
  }
}

bool is_secret_target(const str& page) {
  for (const std::string_view name : kSecretTargets)
    if (page.equals(name.data(), static_cast<int>(name.size()))) return true;
  return false;
}

// A query that only picks the line a page shows ("l=3").
bool is_navigation_query(const str& query) {
  return query.starts_with(str("l="), false) && query.substr(2).is_number() && query.find('&') < 0;
}

// "host:port" of a URI or a Host header value, in lower case, with the
// scheme's port when none is given.
str authority(const str& host, int port, bool tls) {
  return host.to_lower() + ":" + str(port != 0 ? port : (tls ? 443 : 80), 0);
}

// What the Origin header (or, without one, the Referer) says of the page
// a request comes from.
enum class request_origin { unnamed, own, foreign };

request_origin origin_of(const str& headers, const str& host, bool tls) {
  str from = str::header_value(headers, str("Origin"));
  if (from.empty()) from = str::header_value(headers, str("Referer"));
  if (from.empty() || host.empty()) return request_origin::unnamed;
  // "null" is no host of ours.
  if (from == "null") return request_origin::foreign;
  const WebUri source(from, true, true);
  const WebUri own(host, false, false);
  const bool source_tls = source.GetScheme().equals(str("https"), false);
  return authority(source.GetHost(), source.GetPort(), source_tls).equals(authority(own.GetHost(), own.GetPort(), tls), true)
             ? request_origin::own
             : request_origin::foreign;
}

// The Origin header (or, without one, the Referer) names another host
// than the Host header.
bool foreign_origin(const str& headers, const str& host, bool tls) {
  if (origin_of(headers, host, tls) != request_origin::foreign) return false;
  str from = str::header_value(headers, str("Origin"));
  if (from.empty()) from = str::header_value(headers, str("Referer"));
  WEB_LOG(LOG_NOTICE, "WEB: a request from another site (%s) refused\n", from.c_str());
  return true;
}

// Every Content-Length line of the block gives the same length: a message
// with two different ones has no framing (RFC 9112 6.3); the same value
// given twice is one length (RFC 9110 8.6).
bool one_length(const str& headers) {
  static const str kName("Content-Length");
  const str lines = str::header_lines(headers, kName);
  const str first = str::header_value(headers, kName);
  for (int i = 0;; ++i) {
    const str line = lines.line(i);
    if (line.empty()) return true;
    const int colon = line.find(':');
    if (colon < 0 || !(line.substr(colon + 1).trim() == first)) return false;
  }
}

// A Content-Type value as the media type and the parameters after it.
void split_media_type(const str& value, str& media, str& parameters) {
  const int semi = value.find(';');
  parameters = semi >= 0 ? value.substr(semi + 1) : str();
  media = semi >= 0 ? value.substr(0, semi) : value;
  media = media.trim(str(" \t\r\n"));
}

}  // namespace

void webserver::answer_multipart(TplSocket& connection, const str& message, str& target, const str& body,
                                 const str& parameters, const str& host) {
  str boundary = str::header_value(parameters.replace_char(';', '\n'), str("boundary"), str(), '=');
  boundary = boundary.trim_char('"').trim(str(" \t"));
  str fields = parse_multipart_upload(target, body, boundary);
  if (upload_refused == 1) {
    reauth_required = 1;
    send_response(connection, error_page("HTTP/1.1 403 Forbidden\r\n", "The form has expired. Please load the page again."));
    return finish_response(connection);
  }
  if (upload_refused == 2) return send_admin_required(connection);
  if (upload_refused == 3) {
    send_response(connection, error_page("HTTP/1.1 400 Bad Request\r\n", html_attr_escape(upload_refusal)));
    return finish_response(connection);
  }
  if (fields.contains(str("tbook_contact"), true)) post_file(connection, message, target, fields, host);
  else handle_get(connection, message, target, str(), false, host);
}

str webserver::form_tag(int who) const {
  static const char* const kWho[] = {"none", "user", "admin"};
  const int i = who < 0 || who > 2 ? 0 : who;
  // Made once per key: every request asks for one.
  if (!(tags_key_ == tag_key) || tags_key_.empty()) {
    for (int w = 0; w < 3; ++w) tags_[w] = hex_encode(hmac_sha1(tag_key, str(kWho[w]))).left(16);
    tags_key_ = tag_key;
  }
  return tags_[i];
}

// A request starts with no login, line or query of the one before.
void webserver::begin_request(TplSocket& connection) {
  line_index = 0;
  admin_login = 0;
  authenticated = 0;
  request_query.index = -1;
  request_query.type = str();
  prelogin_tag_taken_ = false;
  peer_address_ = web_slots::source_of(&connection);
  request_id_ = connection.id();
}

void webserver::onRequest(TplSocket& connection, str& buffer) {
  const int lead = skip_whitespace(buffer);
  const str headers_seen = message_headers(buffer.substr(lead));
  if (headers_seen.empty()) {
    if (buffer.length() - lead > kMaxHeaderBytes)
      refuse_request(connection, buffer, "HTTP/1.1 431 Request Header Fields Too Large\r\n", "Request too large");
    else if (lead > 0)
      buffer.cut(lead);
    return;
  }
  str values[kRequestHeaders];
  find_request_headers(headers_seen, values);
  const str& length_text = values[kLength];
  if (!length_text.empty() && (!length_text.is_number() || length_text.to_long() < 0 || !one_length(headers_seen)))
    return refuse_request(connection, buffer, "HTTP/1.1 400 Bad Request\r\n", "Bad Content-Length");
  if (length_text.to_long() > kMaxBodyBytes)
    return refuse_request(connection, buffer, "HTTP/1.1 413 Payload Too Large\r\n", "Request too large");
  if (!values[kTransferEncoding].empty())
    return refuse_request(connection, buffer, "HTTP/1.1 501 Not Implemented\r\n", "Transfer-Encoding not supported");

  // The message is the block framed above and the body its Content-Length
  // gives (what cut_first_message would frame again).
  str message = headers_seen;
  if (!length_text.empty()) {
    long body = length_text.to_long();
    if (body < 0) body = 0;
    if (buffer.length() - lead - headers_seen.length() < body) return;  // body still arriving
    message = buffer.substr(lead, headers_seen.length() + static_cast<int>(body));
  }
  buffer.cut(lead + message.length());
  const str request_line = message.line(0);
  WEB_LOG(LOG_INFO, "WEB: Request %d/%d/%d: %s\n", connection.id(), message.length(), buffer.length(),
          request_line.c_str());

  // The block framed above is this message's (both start at `lead`).
  const str& headers = headers_seen;
  str method, raw_target, version;
  request_line_fields(request_line, method, raw_target, version);
  const str& connection_header = values[kConnection];
  bool keep = is(version, "HTTP/1.1") ? !is_token_in(connection_header, "close")
                                    : is_token_in(connection_header, "keep-alive");
  if (web_slots::request_yields(&connection)) keep = false;
  connection.setUserValue((connection.userValue() & ~2) | (keep ? 2 : 0));
  const str& host = values[kHost];

  begin_request(connection);

  const str http_pass = setting(sid::http_pass);

  // The target: "/" is the index page; the path is decoded and confined.
  str target = is(raw_target, "/") ? str("index.htm") : raw_target;
  if (!target.empty() && target[0] == '/') target = target.substr(1);
  static const str kQueryMark("?");
  str path, query;
  const bool has_query = target.split_at(kQueryMark, path, query);
  str clean;
  if (!canonical_path(path, clean))
    return refuse_request(connection, buffer, "HTTP/1.1 404 Not Found\r\n", "File not found");
  target = has_query ? clean + "?" + query : clean;
  page = clean;

  str media, parameters;
  split_media_type(values[kContentType], media, parameters);
  str body = message.substr(headers.length());
  str form;
  url_decode(form, body, true);

  if ((!form.empty() && str::header_value(form, str("PAGE_LOGOUT")) == "Logout") ||
      (is(target, "logged_out.htm") && !(body == "PAGE_LOGIN=Login"))) {
    body = str("PAGE_LOGOUT:Logout");
    target = str("logged_out.htm");
    page = target;
    if (!logged_out) tag_key = random_alnum(16);
    logged_out = true;
  } else if (logged_out && !target.equals("img/head.png", 12, true)) {
    logged_out = false;
  }

  const bool post = is(method, "POST");
  const bool get = is(method, "GET");
  // A request after this one, even in the same packet, sees what it changed.
  if (!get || has_query) web_files::recheck();
  if (!post && !get) {
    send_response(connection, error_page("HTTP/1.1 501 Not Implemented\r\n", "Unknown request"), true);
    connection.disconnect(false);
    connection.deleteLater();
    return;
  }

  // Every change and every secret is authenticated, also without a web
  // password (then only the administrator can log in).
  // A query after a photo name is ignored, so it changes nothing.
  static const str kPhotos("mnt/photo/");
  const bool photo = page.starts_with(kPhotos, true);
  const bool acting_query = has_query && !photo && !is_navigation_query(query);
  // Outside administrator mode the administrator's pages ask for his login.
  const bool admin_page = admin_only_page(page);
  bool needs_auth = !logged_out && (!http_pass.empty() || post || is_secret_target(page) || acting_query ||
                                    (admin_page && !device().admin_mode()));
  if (needs_auth) {
    bool stale = false;
    str credentials = values[kAuthorization];
    if (!check_login(connection, method, raw_target, credentials, post || acting_query, stale)) return;
  } else if (!logged_out) {
    offered_credentials(method, raw_target, values[kAuthorization]);
  }
  hidden_tag = form_tag(admin_login != 0 ? 2 : authenticated != 0 ? 1 : 0);
  from_own_page_ = origin_of(headers, host, connection.isTls()) == request_origin::own;
  // A change asked for by a page of another site is refused, whatever it
  // carries (RFC 6454: browsers name the page's origin on every POST).
  if ((post || (has_query && !is_navigation_query(query))) && foreign_origin(headers, host, connection.isTls()))
    return refuse_request(connection, buffer, "HTTP/1.1 403 Forbidden\r\n", "Requests from other sites are refused.");

  // The administrator's pages: the web user is refused.
  if (admin_page && !admin_request()) {
    WEB_LOG(LOG_NOTICE, "WEB: %s is the administrator's page\n", page.c_str());
    return send_admin_required(connection);
  }

  if (post) {
    if (media == "multipart/form-data") return answer_multipart(connection, message, target, body, parameters, host);
    return post_file(connection, message, target, body, host);
  }
  handle_get(connection, message, target, values[kModifiedSince], false, host);
}

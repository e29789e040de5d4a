#include "tr69/cwmp_connection.h"

#include "core/log.h"
#include "core/random.h"
#include "core/text_util.h"
#include "crypto/digest.h"

int html_request::next_serial = 1;

html_request::html_request(int tunnel) : serial(next_serial++), tunnel_number(tunnel) {}

namespace {

constexpr int kNoncesKept = 8;

const char kOk[] = "HTTP/1.1 200 Ok\r\n";
const char kForbidden[] =
    "HTTP/1.1 403 Forbidden\r\nReceived request with invalid credentials a couple of times. Blocking for a "
    "minute. \r\n";

// The line that begins with `name` ":" (case ignored), without its line end;
// empty when there is none.
str header_line(const str& request, const char* name) {
  const str key = str(name) + ":";
  int start = 0;
  while (start < request.length()) {
    int end = request.find('\n', start);
    if (end < 0) end = request.length();
    str line = request.substr(start, end - start);
    if (line.ends_with("\r")) line = line.left(line.length() - 1);
    if (line.starts_with(key)) return line;
    start = end + 1;
  }
  return str();
}

bool parse_nc(const str& text, unsigned& nc) {
  if (text.length() != 8) return false;
  nc = 0;
  for (int i = 0; i < 8; ++i) {
    const char c = text[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    nc = nc * 16 + static_cast<unsigned>(d);
  }
  return true;
}

}  // namespace

str mask_authorization(const str& request) {
  const str line = header_line(request, "Authorization");
  if (line.empty()) return request;
  const int at = request.find(line, false);
  return request.left(at) + "Authorization: ***" + request.substr(at + line.length());
}

connection_requests::connection_requests(lpcp_fn send, std::function<void()> accepted)
    : send_(std::move(send)), accepted_(std::move(accepted)) {}

connection_requests::~connection_requests() { block_timer_.stop(); }

list<html_request>::iterator connection_requests::find_connection(int tunnel) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it)
    if (it->tunnel_number == tunnel) return it;
  return connections_.end();
}

void connection_requests::on_accept(int tunnel) {
  if (find_connection(tunnel) != connections_.end()) return;
  // Abandoned connections (a challenge never answered) do not pile up.
  while (connections_.count() >= kMaxConnections) connections_.erase(connections_.rbegin());
  connections_.push_front(html_request(tunnel));
}

void connection_requests::on_data(int tunnel, const str& data, const str& user, const str& password,
                                  const str& realm) {
  log_printf(5, LOG_MOD_TR69, "Received packet on remote connection port. Data:  %s\n",
             mask_authorization(data).c_str());
  auto c = find_connection(tunnel);
  if (c == connections_.end()) return;
  const str method = data.field(0, ' ', false, true, true);
  if (!(method == "GET")) return;
  if (user.empty() || password.empty()) {
    send_on_connection(c, kOk);
    close_connection(c);
    if (accepted_) accepted_();
    return;
  }
  const str authorization = header_line(data, "Authorization");
  if (authorization.empty()) {
    challenge(c, realm);
    log_printf(7, LOG_MOD_TR69, "Authentication required\n");
    return;
  }
  log_printf(7, LOG_MOD_TR69, "Authentication check\n");
  if (check_digest(authorization, method, user, password, realm)) {
    send_on_connection(c, kOk);
    close_connection(c);
    attempts_ = 0;
    if (accepted_) accepted_();
    return;
  }
  challenge(c, realm);
}

bool connection_requests::check_digest(const str& authorization, const str& method, const str& user,
                                       const str& password, const str& realm) {
  // "Authorization:" "Digest" then the parameters.
  str value = authorization.substr(authorization.find(':') + 1);
  while (value.starts_with(" ")) value = value.substr(1);
  if (!value.field(0, ' ').equals("Digest")) return false;
  const str params = value.substr(6);
  const str nonce = list_param_value(params, "nonce");
  const str nc_text = list_param_value(params, "nc");
  const str cnonce = list_param_value(params, "cnonce");
  const str qop = list_param_value(params, "qop");
  const str uri = list_param_value(params, "uri");
  unsigned nc = 0;
  const str username = list_param_value(params, "username");
  const str given_realm = list_param_value(params, "realm");
  if (!username.equals(user, true) || !given_realm.equals(realm, true) || !qop.equals(str("auth"), true) || uri.empty() ||
      cnonce.empty() || !parse_nc(nc_text, nc))
    return false;
  for (auto it = nonces_.begin(); it != nonces_.end(); ++it) {
    if (!it->nonce.equals(nonce, true)) continue;
    const str opaque = list_param_value(params, "opaque");
    if (!it->opaque.equals(opaque, true) || nc <= it->last_nc) return false;
    const str expected = md5_digest_response(nonce, user, realm, password, method, uri, qop, nc_text, cnonce);
    const str response = list_param_value(params, "response");
    if (!expected.equals(response, true)) return false;
    it->last_nc = nc;
    nonces_.erase(it);  // a nonce serves one accepted request
    return true;
  }
  return false;
}

void connection_requests::challenge(list<html_request>::iterator c, const str& realm) {
  log_printf(7, LOG_MOD_TR69, "Sending authentication\n");
  if (attempts_ < kAttemptLimit) {
    ++attempts_;
    log_printf(7, LOG_MOD_TR69, "Authentication attempt %d\n", attempts_);
    issued_nonce n;
    n.nonce = random_hex32();
    n.opaque = random_hex32();
    if (static_cast<int>(nonces_.size()) >= kNoncesKept) nonces_.erase(nonces_.begin());
    nonces_.push_back(n);
    str text = "HTTP/1.1 401 Unauthorized\r\nWww-Authenticate: Digest REALM=\"";
    text += realm;
    text += "\", qop=\"auth\", nonce=\"";
    text += n.nonce;
    text += "\", opaque=\"";
    text += n.opaque;
    text += "\"\r\nContent-Type: text/plain\r\nContent-Length: 22\r\n\r\nUnauthorized request\r\n";
    send_on_connection(c, text);
    return;
  }
  if (!block_timer_.armed())
    block_timer_.start(__FILE__, __LINE__, __func__, kBlockMs, block_callback, 0, this, nullptr);
  log_printf(5, LOG_MOD_TR69,
             "Received request with invalid credentials the %ith time. Blocking for a minute.!\n", kAttemptLimit);
  send_on_connection(c, kForbidden);
  close_connection(c);
}

void connection_requests::block_callback(void* self, void*) { static_cast<connection_requests*>(self)->end_block(); }

void connection_requests::send_on_connection(list<html_request>::iterator c, const str& text) {
  c->send_buffer += text;
  str rest = c->send_buffer;
  while (!rest.empty()) {
    send_("TUNNEL TCP PDU", c->tunnel_number, rest.left(kPieceBytes));
    rest = rest.substr(kPieceBytes);
  }
  c->send_buffer.clear();
}

void connection_requests::close_connection(list<html_request>::iterator c) {
  send_("TUNNEL TCP CLOSE", c->tunnel_number, str());
  connections_.erase(c);
}

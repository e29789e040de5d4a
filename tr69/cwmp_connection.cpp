#include "tr69/cwmp_connection.h"

#include "core/clock.h"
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

// "address:port", "[v6]:port" or a bare address: the address.
str address_of(const str& remote) {
  if (remote.starts_with("[")) {
    const int close = remote.find(']');
    return close > 0 ? remote.substr(1, close - 1) : remote;
  }
  const int colon = remote.find(':');
  return colon >= 0 && remote.find(':', colon + 1) < 0 ? remote.left(colon) : remote;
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

connection_requests::~connection_requests() = default;

connection_requests::source_record* connection_requests::source_of(const str& address, bool create) {
  const int64_t now = clock_now_ms();
  for (source_record& s : sources_)
    if (s.address.equals(address, true)) {
      s.last_ms = now;
      return &s;
    }
  if (!create) return nullptr;
  if (static_cast<int>(sources_.size()) >= kMaxSources) {
    size_t oldest = 0;
    for (size_t i = 1; i < sources_.size(); ++i)
      if (sources_[i].last_ms < sources_[oldest].last_ms) oldest = i;
    sources_.erase(sources_.begin() + static_cast<long>(oldest));
  }
  source_record fresh;
  fresh.address = address;
  fresh.last_ms = now;
  sources_.push_back(fresh);
  return &sources_.back();
}

const connection_requests::source_record* connection_requests::find_source(const str& address) const {
  for (const source_record& s : sources_)
    if (s.address.equals(address, true)) return &s;
  return nullptr;
}

int connection_requests::attempts(const str& source) const {
  const source_record* s = find_source(source);
  return s != nullptr ? s->attempts : 0;
}

bool connection_requests::blocked(const str& source) const {
  const source_record* s = find_source(source);
  return s != nullptr && s->blocked_until_ms != 0 && clock_now_ms() < s->blocked_until_ms;
}

bool connection_requests::blocked_for_strangers() {
  const int64_t now = clock_now_ms();
  if (phone_blocked_until_ms_ != 0 && now >= phone_blocked_until_ms_) {
    phone_blocked_until_ms_ = 0;
    failures_ = 0;
  }
  if (phone_blocked_until_ms_ == 0 && failures_ > 0 && now - last_failure_ms_ >= kBlockMs) failures_ = 0;
  return phone_blocked_until_ms_ != 0;
}

void connection_requests::count_failure() {
  const int64_t now = clock_now_ms();
  (void)blocked_for_strangers();
  last_failure_ms_ = now;
  if (++failures_ < kPhoneFailureLimit || phone_blocked_until_ms_ != 0) return;
  phone_blocked_until_ms_ = now + kBlockMs;
  log_printf(5, LOG_MOD_TR69,
             "Received requests with invalid credentials %d times from anywhere. Blocking every address not "
             "accepted before for a minute!\n",
             failures_);
}

bool connection_requests::trusted(const str& address) const {
  for (const str& a : trusted_)
    if (a.equals(address, true)) return true;
  return false;
}

void connection_requests::refuse(list<html_request>::iterator c) {
  send_on_connection(c, kForbidden);
  close_connection(c);
}

list<html_request>::iterator connection_requests::find_connection(int tunnel) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it)
    if (it->tunnel_number == tunnel) return it;
  return connections_.end();
}

void connection_requests::on_accept(int tunnel, const str& remote) {
  if (find_connection(tunnel) != connections_.end()) return;
  // Abandoned connections (a challenge never answered) do not pile up; a
  // stranger's make room before those of addresses accepted before, so
  // that a crowd never takes the connection the ACS is answering on.
  while (connections_.count() >= kMaxConnections) {
    auto oldest = connections_.rbegin();
    for (auto it = connections_.rbegin(); it.valid(); --it)
      if (!trusted(it->source)) {
        oldest = it;
        break;
      }
    connections_.erase(oldest);
  }
  html_request record(tunnel);
  record.source = address_of(remote);
  connections_.push_front(record);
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
  // While guesses from anywhere block the strangers, nothing they send
  // is looked at, not even the right credentials.
  if (blocked_for_strangers() && !trusted(c->source)) {
    log_printf(7, LOG_MOD_TR69, "Request of %s refused: too many invalid credentials from anywhere\n",
               c->source.c_str());
    refuse(c);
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
    if (source_record* s = source_of(c->source, false)) {
      s->attempts = 0;
      s->blocked_until_ms = 0;
    }
    if (!trusted(c->source)) {
      if (static_cast<int>(trusted_.size()) >= kMaxTrusted) trusted_.erase(trusted_.begin());
      trusted_.push_back(c->source);
    }
    send_on_connection(c, kOk);
    close_connection(c);
    if (accepted_) accepted_();
    return;
  }
  count_failure();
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
  source_record& source = *source_of(c->source, true);
  const int64_t now = clock_now_ms();
  if (source.blocked_until_ms != 0 && now >= source.blocked_until_ms) {
    source.blocked_until_ms = 0;
    source.attempts = 0;
  }
  const bool known = trusted(c->source);
  if (source.attempts < kAttemptLimit || known) {
    if (source.attempts < kAttemptLimit) ++source.attempts;
    log_printf(7, LOG_MOD_TR69, "Authentication attempt %d\n", source.attempts);
    issued_nonce n;
    n.nonce = random_hex32();
    n.opaque = random_hex32();
    n.to_trusted = known;
    if (static_cast<int>(nonces_.size()) >= kNoncesKept) {
      // Challenges to strangers make room first, so that a crowd of them
      // never takes the nonce the ACS is answering.
      auto oldest = nonces_.begin();
      for (auto it = nonces_.begin(); it != nonces_.end(); ++it)
        if (!it->to_trusted) {
          oldest = it;
          break;
        }
      nonces_.erase(oldest);
    }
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
  if (source.blocked_until_ms == 0) source.blocked_until_ms = now + kBlockMs;
  log_printf(5, LOG_MOD_TR69,
             "Received request with invalid credentials the %ith time. Blocking for a minute.!\n", kAttemptLimit);
  refuse(c);
}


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

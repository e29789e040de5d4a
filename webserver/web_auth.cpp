// Login: Basic and Digest (RFC 2617, qop "auth") for the web user and the
// administrator user, the nonces the server issued, the login blocks and
// the web session timer.
//
// Failed logins are counted twice: for their address, which is blocked
// after five, and for the phone as a whole, so that a guesser gets no more
// tries by changing addresses: five failures from anywhere block every
// address for block_seconds, except the addresses that logged in since the
// start (a guesser cannot join them without the password). A failure-free
// block_seconds clears the phone-wide count. Each phone-wide block in a row
// lasts twice as long as the one before, up to an hour, so that five
// guesses an hour are all a guesser gets; a failure-free hour after a
// block starts the row again.

#include <algorithm>

#include "core/clock.h"
#include "core/encode.h"
#include "core/random.h"
#include "core/text_util.h"
#include "crypto/digest.h"
#include "webserver/web_private.h"

namespace {

// A nonce is good for this long; an older one is answered with a fresh
// challenge marked stale, so the browser retries without asking the user.
constexpr int64_t kNonceLifetimeMs = 600000;
constexpr int kMaxNonces = 64;
// Failed logins of one address before it is blocked.
constexpr int kMaxFailures = 5;
constexpr int kMaxLogins = 32;
// Addresses remembered for having logged in.
constexpr int kMaxTrusted = 8;
// A form challenged for its login is taken with the tag of the page before
// the login this long (a person types the password), and for so many
// addresses at a time.
constexpr int64_t kChallengedFormMs = 300000;
constexpr int kMaxChallengedForms = 8;
constexpr int64_t kMaxBlockMs = 3600000;

}  // namespace

struct webserver::login_state {
  str address;
  int failures = 0;
  int64_t blocked_until_ms = 0;  // 0: not blocked
  int64_t last_ms = 0;
};

struct webserver::nonce_record {
  str nonce;
  str opaque;
  int64_t issued_ms = 0;
  unsigned long last_nc = 0;
};

void webserver::clear_auth_state() {
  trusted_addresses_.clear();
  for (login_state* l : logins_) delete l;
  logins_.clear();
  for (nonce_record* n : nonces_) delete n;
  nonces_.clear();
}

webserver::login_state* webserver::login_of(const str& address, bool create) {
  const int64_t now = clock_now_ms();
  login_state* oldest = nullptr;
  for (login_state* l : logins_) {
    if (l->address.equals(address, true)) {
      l->last_ms = now;
      return l;
    }
    if (oldest == nullptr || l->last_ms < oldest->last_ms) oldest = l;
  }
  if (!create) return nullptr;
  // The table stays small: the address seen longest ago makes room.
  if (logins_.count() >= kMaxLogins && oldest != nullptr && oldest->blocked_until_ms == 0) {
    for (auto it = logins_.begin(); it.valid(); ++it)
      if (*it == oldest) {
        logins_.erase(it);
        break;
      }
    delete oldest;
  }
  auto* l = new login_state;
  l->address = address;
  l->last_ms = now;
  logins_.push_back(l);
  return l;
}

bool webserver::trusted_address(const str& address) const {
  for (const str& a : trusted_addresses_)
    if (a.equals(address, true)) return true;
  return false;
}

void webserver::trust_address(const str& address) {
  if (address.empty() || trusted_address(address)) return;
  if (trusted_addresses_.count() >= kMaxTrusted) trusted_addresses_.erase(trusted_addresses_.begin());
  trusted_addresses_.push_back(address);
}

bool webserver::globally_blocked(int64_t now) {
  if (global_block_until_ms_ != 0 && now >= global_block_until_ms_) {
    global_block_until_ms_ = 0;
    failed_logins_ = 0;
  }
  if (global_block_until_ms_ == 0 && failed_logins_ > 0 &&
      now - last_failure_ms_ >= static_cast<int64_t>(timeout_limit_secs(block_seconds)) * 1000)
    failed_logins_ = 0;
  if (global_block_until_ms_ == 0 && global_blocks_ > 0 &&
      now - std::max(last_failure_ms_, global_block_end_ms_) >= kMaxBlockMs)
    global_blocks_ = 0;
  return global_block_until_ms_ != 0;
}

void webserver::count_failure(int64_t now) {
  (void)globally_blocked(now);
  last_failure_ms_ = now;
  if (++failed_logins_ < kMaxFailures || global_block_until_ms_ != 0) return;
  int64_t ms = static_cast<int64_t>(timeout_limit_secs(block_seconds)) * 1000;
  for (int i = 0; i < global_blocks_ && ms < kMaxBlockMs; ++i) ms *= 2;
  if (ms > kMaxBlockMs) ms = kMaxBlockMs;
  ++global_blocks_;
  global_block_ms_ = ms;
  global_block_until_ms_ = now + ms;
  global_block_end_ms_ = global_block_until_ms_;
  if (global_blocks_ == 1)
    WEB_LOG(LOG_NOTICE, "Login failed 3 times, blocked for a minute!\n");
  else
    WEB_LOG(LOG_NOTICE, "Logins failed again from anywhere: block %d in a row, every address that has not logged in "
                        "is blocked for %d s!\n",
            global_blocks_, static_cast<int>(ms / 1000));
}

int webserver::current_block_seconds() {
  if (!globally_blocked(clock_now_ms())) return block_seconds;
  return static_cast<int>(global_block_ms_ / 1000);
}

namespace {

// The Digest realm: dns_domain as it stands when it holds text that can
// sit in a quoted string, else "qelt".
str digest_realm(const webserver& ws) {
  const str domain = ws.setting(sid::dns_domain);
  if (domain.trim().empty()) return str("qelt");
  for (int i = 0; i < domain.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(domain[i]);
    if (c < 0x20 || c == '"' || c == '\\' || c == 0x7f) return str("qelt");
  }
  return domain;
}

bool digest_scheme(const webserver& ws) { return ws.setting(sid::http_scheme) == "on"; }

}  // namespace

bool webserver::check_credentials(const str& method, const str& uri, const str& authorization,
                                  bool& stale) {
  stale = false;
  const str scheme_word = authorization.field(0, ' ');
  const str admin_user = setting(sid::web_admin_user);
  const str http_user = setting(sid::http_user);
  const str http_pass = setting(sid::http_pass);
  if (digest_scheme(*this)) {
    if (!(scheme_word == "Digest")) return false;
    WEB_LOG(LOG_INFO, "WEB: %d Digest authentication\n", request_id_);
    const str params = authorization.substr(scheme_word.length()).trim();
    const str user = list_param_value(params, str("username"));
    const str realm = list_param_value(params, str("realm"));
    const str nonce = list_param_value(params, str("nonce"));
    const str digest_uri = list_param_value(params, str("uri"));
    const str qop = list_param_value(params, str("qop"));
    const str nc = list_param_value(params, str("nc"));
    const str cnonce = list_param_value(params, str("cnonce"));
    const str opaque = list_param_value(params, str("opaque"));
    const str response = list_param_value(params, str("response")).to_lower();
    if (!realm.equals(digest_realm(*this), true) || !digest_uri.equals(uri, true)) return false;
    if (!(qop == "auth") || nc.length() != 8 || cnonce.empty()) return false;
    str password;
    if (!admin_user.empty() && user == admin_user) {
      password = setting(sid::admin_mode_password);
      admin_login = 1;
    } else if (!http_pass.empty() && user == http_user) {
      password = http_pass;
    } else {
      return false;
    }
    const str expected = md5_digest_response(nonce, user, realm, password, method, uri, qop, nc, cnonce);
    if (!web_secret_equal(expected, response)) {
      admin_login = 0;
      return false;
    }
    // Right password: the nonce must be ours, young and not replayed.
    nonce_record* record = nullptr;
    for (nonce_record* n : nonces_)
      if (n->nonce.equals(nonce, true)) record = n;
    const unsigned long count = strtoul(nc.c_str(), nullptr, 16);
    if (record == nullptr || clock_now_ms() - record->issued_ms > kNonceLifetimeMs ||
        !record->opaque.equals(opaque, true) || count <= record->last_nc) {
      admin_login = 0;
      stale = true;
      return false;
    }
    record->last_nc = count;
    return true;
  }
  if (!(scheme_word == "Basic")) return false;
  WEB_LOG(LOG_INFO, "WEB: %d Basic authentication.\n", request_id_);
  const str decoded = base64_decode(authorization.field(1, ' '));
  str user, password;
  if (!decoded.split_at(str(":"), user, password)) return false;
  if (!admin_user.empty() && user == admin_user) {
    if (!web_secret_equal(password, setting(sid::admin_mode_password))) return false;
    admin_login = 1;
    return true;
  }
  return !http_pass.empty() && user == http_user && web_secret_equal(password, http_pass);
}

bool webserver::check_login(TplSocket& connection, const str& method, const str& uri,
                            const str& authorization, bool form_request, bool& stale) {
  const int64_t now = clock_now_ms();
  login_state* login = login_of(peer_address_, false);
  if (login != nullptr && login->blocked_until_ms != 0 && now >= login->blocked_until_ms) {
    login->blocked_until_ms = 0;
    login->failures = 0;
  }
  // A blocked address is not asked for credentials, nor are its
  // credentials looked at.
  if (login != nullptr && (login->blocked_until_ms != 0 || login->failures >= kMaxFailures)) {
    if (login->blocked_until_ms == 0) {
      login->blocked_until_ms = now + static_cast<int64_t>(timeout_limit_secs(block_seconds)) * 1000;
      WEB_LOG(LOG_NOTICE, "Login failed 3 times, blocked for a minute!\n");
    }
    send_login_failed(connection, peer_address_);
    return false;
  }
  // Neither are those of any other address while the phone-wide block
  // lasts, but for the addresses that logged in before.
  if (globally_blocked(now) && !trusted_address(peer_address_)) {
    send_login_failed(connection, peer_address_);
    return false;
  }
  if (authorization.empty()) {
    if (form_request) note_challenged_form();
    send_challenge(connection, false);
    return false;
  }
  if (reauth_required) {
    send_challenge(connection, false);
    return false;
  }
  if (!check_credentials(method, uri, authorization, stale)) {
    admin_login = 0;
    if (!stale) {
      login_of(peer_address_, true)->failures++;
      count_failure(now);
    }
    send_challenge(connection, stale);
    return false;
  }
  if (login != nullptr) login->failures = 0;
  trust_address(peer_address_);
  blocked_address = str();
  authenticated = 1;
  restart_session_timer();
  return true;
}

void webserver::offered_credentials(const str& method, const str& uri, const str& authorization) {
  if (authorization.empty()) return;
  const int64_t now = clock_now_ms();
  login_state* login = login_of(peer_address_, false);
  if (login != nullptr && (login->blocked_until_ms != 0 || login->failures >= kMaxFailures)) return;
  if (globally_blocked(now) && !trusted_address(peer_address_)) return;
  bool stale = false;
  if (check_credentials(method, uri, authorization, stale)) {
    authenticated = 1;
    return;
  }
  admin_login = 0;
  if (stale) return;
  login_of(peer_address_, true)->failures++;
  count_failure(now);
}

void webserver::note_challenged_form() {
  for (auto it = challenged_forms_.begin(); it.valid(); ++it)
    if (it->address.equals(peer_address_, true)) {
      challenged_forms_.erase(it);
      break;
    }
  if (challenged_forms_.count() >= kMaxChallengedForms) challenged_forms_.erase(challenged_forms_.begin());
  challenged_forms_.push_back(challenged_form{peer_address_, clock_now_ms()});
}

bool webserver::take_challenged_form() {
  for (auto it = challenged_forms_.begin(); it.valid(); ++it) {
    if (!it->address.equals(peer_address_, true)) continue;
    const bool recent = clock_now_ms() - it->at_ms <= kChallengedFormMs;
    challenged_forms_.erase(it);
    return recent;
  }
  return false;
}

bool webserver::form_tag_accepted(const str& tag) {
  if (!token_required()) return true;
  if (tag.empty()) return false;
  if (web_secret_equal(tag, hidden_tag)) return true;
  // The page was served before the browser was asked for the login: its
  // form carries the tag of no login. That tag is anyone's, so it is taken
  // only for the browser's answer to the challenge, from the phone's page.
  if (authenticated == 0 || !from_own_page_ || !web_secret_equal(tag, form_tag(0))) return false;
  if (prelogin_tag_taken_) return true;
  prelogin_tag_taken_ = take_challenged_form();
  return prelogin_tag_taken_;
}

void webserver::restart_session_timer() {
  const str minutes = setting(sid::web_logout_timer);
  if (!minutes.is_number()) return;
  const int n = minutes.to_int(0);
  if (n < 1) {
    session_timer.stop();
    return;
  }
  unsigned secs = timeout_limit_secs(static_cast<unsigned>(n) * 60u);
  session_timer.start(__FILE__, __LINE__, __func__, static_cast<int>(secs * 1000), on_session_timeout, 0, this,
                      nullptr);
}

void webserver::send_challenge(TplSocket& connection, bool stale) {
  str response;
  if (digest_scheme(*this)) {
    auto* record = new nonce_record;
    record->nonce = random_hex32();
    record->opaque = random_hex32();
    record->issued_ms = clock_now_ms();
    nonces_.push_back(record);
    while (nonces_.count() > kMaxNonces) {
      delete *nonces_.begin();
      nonces_.erase(nonces_.begin());
    }
    response = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"";
    response += digest_realm(*this);
    response += "\", qop=\"auth\", nonce=\"";
    response += record->nonce;
    response += "\", opaque=\"";
    response += record->opaque;
    response += stale ? "\", stale=TRUE\r\n" : "\"\r\n";
    response += "Content-Type: text/plain\r\nContent-Length: 22\r\n\r\nUnauthorized request\r\n";
  } else {
    response =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"qelt\"\r\nContent-Type: "
        "text/plain\r\nContent-Length: 22\r\n\r\nUnauthorized request\r\n";
  }
  send_response(connection, response);
  WEB_LOG(LOG_INFO, "Authentication triggered. Set flag back.\n");
  reauth_required = 0;
  finish_response(connection);
}

void webserver::send_login_failed(TplSocket& connection, const str& address) {
  blocked_address = address;
  // The page says why nothing is served: it is a refusal, not the page asked for.
  page_status_ = "HTTP/1.1 403 Forbidden";
  handle_get(connection, str(), str("login_failed.htm"), str(), false, str());
  page_status_ = nullptr;
}

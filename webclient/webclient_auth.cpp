// Answers to 401 and 407 challenges (RFC 2617, Basic and Digest with MD5).
//
// Credentials come, in this order, from the URI, the settings, what the
// user typed earlier, a stored Digest hash, or the user, asked on the
// display. A password that failed once is not offered again. Safe forms:
// server credentials go only to the host the request was made for (not to
// a redirect's target); Basic, which shows the password, is answered to a
// server only over https whose certificate was verified, and to a proxy
// only as the configured proxy; Digest values holding CR, LF or a double
// quote are refused; typed credentials are saved only when the user typed
// them and the save setting is on.

#include "core/encode.h"
#include "core/log.h"
#include "core/random.h"
#include "core/text_util.h"
#include "crypto/digest.h"
#include "settings/settings.h"
#include "webclient/webclient.h"

namespace {

// A challenge line's scheme word and parameters.
struct challenge {
  str line;
  str scheme;
  str parameters;
  bool is_www = false;
};

bool parse_challenge(const str& line, challenge& out) {
  str key, value;
  if (!line.split_at(":", key, value)) return false;
  value = value.trim();
  out.line = line;
  out.is_www = key.trim() == "WWW-Authenticate";
  out.scheme = value.field(0, ' ');
  int space = value.find_first_of(" \t");
  out.parameters = space < 0 ? str() : value.substr(space).trim();
  return true;
}

bool unsafe_value(const str& text) {
  for (int i = 0; i < text.length(); ++i) {
    char c = text.data()[i];
    if (c == '\r' || c == '\n' || c == '"' || c == 0) return true;
  }
  return false;
}

str cnonce_text() {
  str bytes = random_bytes(4);
  return hex_encode(bytes, false);
}

}  // namespace

bool webclient::credentials_allowed(const webclient_request& r) const { return r.uri.GetHost() == r.origin_host; }

bool webclient::basic_allowed(const webclient_request& r) const {
  if (!r.is_https || r.socket == nullptr || links_.tls_verified == nullptr) return false;
  return links_.tls_verified(r.socket, r.uri.GetHost());
}

str webclient::authorization_header(const webclient_request& r, const str& user, const str& password,
                                    const str& hash, const str& scheme, const str& parameters,
                                    const str& header_name) const {
  if (scheme == "basic")
    return header_name + ": " + scheme + " " + base64_encode(user + ":" + password, false) + "\r\n";
  str realm = list_param_value(parameters, "realm");
  str nonce = list_param_value(parameters, "nonce");
  str qop_offer = list_param_value(parameters, "qop");
  str opaque = list_param_value(parameters, "opaque");
  str uri = "/" + r.uri.GetPathQuery();
  const str* values[] = {&user, &realm, &nonce, &opaque, &uri};
  for (const str* v : values)
    if (unsafe_value(*v)) {
      log_printf(LOG_ERROR, LOG_MOD_PHN, "webclient::authorization_header: refusing a Digest value with CR, LF or a quote\n");
      return str();
    }
  str qop;
  for (const str& v : qop_offer.tokenize(",", " \t"))
    if (v == "auth") qop = "auth";
  const str nc = qop.empty() ? str() : str("00000001");
  const str cnonce = qop.empty() ? str() : cnonce_text();
  str method = r.request_text.field(0, ' ');
  if (method.empty()) method = r.method;
  str response = password.empty() && !hash.empty()
                     ? md5_digest_response_from_ha1(nonce, hash, method, uri, qop, nc, cnonce)
                     : md5_digest_response(nonce, user, realm, password, method, uri, qop, nc, cnonce);
  str line = header_name + ": Digest username=\"" + user + "\",realm=\"" + realm + "\",nonce=\"" + nonce +
             "\",uri=\"" + uri + "\"";
  if (!qop.empty()) line += ",qop=" + qop + ",nc=" + nc + ",cnonce=\"" + cnonce + "\"";
  line += ",response=\"" + response + "\"";
  if (!opaque.empty()) line += ",opaque=\"" + opaque + "\"";
  return line + "\r\n";
}

// The first Digest or usable Basic line of the challenge; false (logged)
// when there is none.
bool webclient::choose_challenge(const webclient_request& r, const str& response, bool is_proxy,
                                 challenge_choice& chosen) const {
  str lines = str::header_lines(response, "Proxy-Authenticate");
  if (lines.empty()) {
    lines = str::header_lines(response, "WWW-Authenticate");
    if (!lines.empty() && is_proxy)
      log_printf(LOG_ALERT, LOG_MOD_PHN, "webclient::handle_challenge: found unexpected http client challenge request!!!\n");
  } else if (!is_proxy) {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "webclient::handle_challenge: found unexpected http proxy challenge request!!!\n");
  }
  bool basic_refused = false;
  while (!lines.empty()) {
    challenge c;
    if (!parse_challenge(lines.pop_line(), c)) continue;
    // A proxy's Basic goes to the configured proxy; a server's only over
    // verified https.
    const bool usable = c.scheme == "Digest" || (c.scheme == "basic" && (!c.is_www || basic_allowed(r)));
    if (c.scheme == "basic" && !usable) basic_refused = true;
    if (!usable) continue;
    chosen.scheme = c.scheme;
    chosen.parameters = c.parameters;
    chosen.proxy_side = !c.is_www;
    return true;
  }
  if (basic_refused)
    log_printf(LOG_ERROR, LOG_MOD_PHN, "webclient::handle_challenge: Basic credentials are only sent over verified https\n");
  else
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Unknown authentication scheme!\n");
  return false;
}

// The side's credentials from the URI and the settings; a password that
// failed before is dropped. False for a chunked request (not resent).
bool webclient::gather_credentials(webclient_request& r, bool proxy_side, str& user, str& password) {
  if (proxy_side) {
    if (str::header_line(r.request_text, "Proxy-Authorization").empty()) {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::handle_challenge: proxy server is asking for credentials!\n");
      password = setting(sid::http_proxy_pass);
    } else {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::handle_challenge: former http proxy authorization failed!\n");
      proxy_password = str();
    }
    user = setting(sid::http_proxy_user);
    return true;
  }
  if (str::header_line(r.request_text, "Authorization").empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::handle_challenge: http server is asking for credentials!\n");
    if (r.chunk_state != 0) {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "Error: We are not handling challenge requests for chunked packets yet!\n");
      return false;
    }
    password = !r.password.empty() ? r.password : setting(sid::http_client_pass);
  } else {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::handle_challenge: former http client authorization failed!\n");
    r.password = str();
    server_password = str();
  }
  user = !r.user.empty() ? r.user : setting(sid::http_client_user);
  return true;
}

int webclient::handle_challenge(webclient_request& r, const str& response, bool is_proxy, bool from_user) {
  const int id = r.id;
  const int failure_code = is_proxy ? 407 : 401;
  // Each round of credentials that failed ends the next; a request is
  // answered a few times at most.
  if (++r.auth_rounds > kMaxAuthRounds) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "webclient::handle_challenge: giving up after %d answers\n", kMaxAuthRounds);
    finish(find_by_id(id), failure_code, str());
    return 0;
  }
  challenge_choice chosen;
  if (!choose_challenge(r, response, is_proxy, chosen)) {
    finish(find_by_id(id), failure_code, str());
    return 0;
  }
  const bool proxy_side = chosen.proxy_side;
  str user, password, hash;
  if (from_user) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::handle_challenge: we got credentials from user !\n");
  } else if (!gather_credentials(r, proxy_side, user, password)) {
    finish(find_by_id(id), 401, str());
    return 0;
  }
  if (!proxy_side && !credentials_allowed(r)) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "webclient::handle_challenge: no credentials for the redirected host %s\n",
               r.uri.GetHost().c_str());
    finish(find_by_id(id), failure_code, str());
    return 0;
  }

  if (from_user || user.empty() || password.empty()) {
    const str& typed_user = proxy_side ? proxy_user : server_user;
    const str& typed_password = proxy_side ? proxy_password : server_password;
    str stored_hash = setting(proxy_side ? sid::http_proxy_hash : sid::http_client_hash);
    if (!typed_user.empty() && !typed_password.empty()) {
      user = typed_user;
      password = typed_password;
      const int save = proxy_side ? sid::http_proxy_save_credentials : sid::http_client_save_credentials;
      if (from_user && parse_bool(setting(save), false)) {
        save_setting(proxy_side ? sid::http_proxy_user : sid::http_client_user, user);
        save_setting(proxy_side ? sid::http_proxy_pass : sid::http_client_pass, password);
      }
    } else if (!stored_hash.empty() && chosen.scheme == "Digest") {
      hash = stored_hash;
      password = str();
      if (user.empty()) user = typed_user;
    } else if (links_.prompt_user == nullptr) {
      finish(find_by_id(id), failure_code, str());
      return 0;
    } else {
      prompt_is_proxy = proxy_side;
      waiting_key = r.key;
      pending_challenge = response;
      waiting_for_user = true;
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::handle_challenge: asking user for authorization data !\n");
      stop_timers(r);
      TIMEOUT_START(prompt_timer, kPromptTimeoutMs, &webclient::on_prompt_timeout, 0, this, nullptr);
      links_.prompt_user(r.prompt_mode, user);
      return 2;
    }
  }
  waiting_for_user = false;

  // A 401 keeps the proxy's credentials; the caller's own lines (SOAPAction,
  // Content-Type, If-Match ...) follow under the resend, and the Cookie line
  // comes from the session again.
  str extra;
  if (!is_proxy) {
    str proxy_line = str::header_line(r.request_text, "Proxy-Authorization");
    if (!proxy_line.empty()) extra += proxy_line + "\r\n";
  }
  const str header_name = proxy_side ? "Proxy-Authorization" : "Authorization";
  str answer = authorization_header(r, user, password, hash, chosen.scheme, chosen.parameters, header_name);
  if (answer.empty()) {
    finish(find_by_id(id), failure_code, str());
    return 0;
  }
  extra += answer;
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::handle_challenge: resending request !\n");
  r.reset_receive();
  if (r.session.empty()) {
    close_connection(r);
    last_id = next_id(last_id);
    r.id = last_id;
  }
  r.unsent_text = str();
  resend_request(r, extra);
  return 1;
}

void webclient::on_prompt_timeout(void* client, void*) {
  webclient* self = static_cast<webclient*>(client);
  if (!self->waiting_for_user) return;
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient: the credential prompt was not answered\n");
  self->restart_request("CANCELED", "CANCELED");
}

void webclient::restart_request(const str& user, const str& password) {
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::restart_request: got authorization reply back from user !\n");
  prompt_timer.stop();
  auto it = find_by_key(waiting_key);
  if (!it.valid()) return;
  waiting_key = str();
  if (user == "CANCELED" && password == "CANCELED") {
    waiting_for_user = false;
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::restart_request: user canceled challenge request !\n");
    finish(it, prompt_is_proxy ? 407 : 401, str());
    dns_available(this, nullptr);
    return;
  }
  if (prompt_is_proxy) {
    proxy_user = user;
    proxy_password = password;
  } else {
    server_user = user;
    server_password = password;
    it->user = user;
    it->password = password;
  }
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "webclient::restart_request: let's answer the challenge request !\n");
  handle_challenge(*it, pending_challenge, prompt_is_proxy, true);
  pending_challenge = str();
  // Requests parked behind the prompt go on now.
  if (!waiting_for_user) dns_available(this, nullptr);
}

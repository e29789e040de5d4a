// The TLS session object: construction with the phone's own credentials,
// the key record, the session cache and the owner's operations.

#include "tls/tls_session.h"

#include "core/clock.h"
#include "core/files.h"
#include "core/log.h"
#include "crypto/digest.h"
#include "platform/platform.h"
#include "settings/setting_ids.h"
#include "tls/certificates.h"
#include "tls/tls_builtin.h"
#include "tls/tls_private.h"
#include "tls/tls_services.h"
#include "tls/x509.h"

using namespace tls_detail;

// Moves a session from construction through its handshake to application data or a fatal alert,
// and keeps the process-wide list of master secrets for resumption. What is to be sent gathers in
// output, while data handed over too early waits in pending_data until finish_handshake protects
// it. Cache entries are known to their timers by id, so a timer holds no pointer into the list.
// Once failed_ is set, start, send_data and fail do nothing until reset clears it.
list<tls_session_keys> tls_session_cache;

namespace {

int next_key_id = 1;

void on_cache_lifetime(void* id, void*) { tls_session_cache_expire(int(reinterpret_cast<intptr_t>(id))); }

}  // namespace

// Only default construction draws a new id; the defaulted copy operations carry the id along, so a
// copied record keeps the number its timer was given.
tls_session_keys::tls_session_keys() : id(++next_key_id) {}

void tls_session_keys::clear() {
  send_sequence = 0;
  receive_sequence = 0;
  client_write_key.clear();
  server_write_key.clear();
  client_write_iv.clear();
  server_write_iv.clear();
  server_write_mac_secret.clear();
  client_write_mac_secret.clear();
}

list<tls_session_keys>::iterator tls_session_cache_find(const str& session_id) {
  for (auto it = tls_session_cache.begin(); it.valid(); ++it)
    if (it->session_id.equals(session_id, true)) return it;
  return tls_session_cache.end();
}

void tls_session_cache_expire(int id) {
  for (auto it = tls_session_cache.begin(); it.valid(); ++it) {
    if (it->id == id) {
      tls_session_cache.erase(it);
      // Returning at once means the erased iterator is never advanced.
      return;
    }
  }
}

namespace tls_detail {

// Files the session's keys for resumption, until 60 s after the
// ClientHello that started it.
void cache_session(const tls_session& s, int64_t hello_ms) {
  tls_session_keys entry;
  entry.session_id = s.keys.session_id;
  entry.master_secret = s.keys.master_secret;
  entry.suite = s.chosen_suite;
  entry.protocol = s.protocol;
  tls_session_cache.push_front(entry);
  // The timer has to belong to the element in the list, because the local entry ends with this
  // function.
  tls_session_keys& stored = tls_session_cache.front();
  // The time already spent on the handshake counts: a hello 2500 ms ago leaves 57500 ms, and one
  // more than 60 s ago leaves 0, not a negative delay.
  int64_t left = 60000 - (clock_now_ms() - hello_ms);
  if (left < 0) left = 0;
  timeout::start(stored.lifetime, "tls/tls_session", __LINE__, "tls_session::tls_session()", int(left),
                 &on_cache_lifetime, 0, reinterpret_cast<void*>(intptr_t(stored.id)), nullptr);
}

}  // namespace tls_detail

tls_session::tls_session(bool is_client, int tag_value, bool load, const tls::engine_links& links) : links_(&links) {
  role = is_client ? 1 : 0;
  tag = tag_value;
  rsa_key_clear(own_key);
  set_default_dh_group();
  set_version(0);
  if (load) load_own_credentials();
  constructed = 1;
}

void tls_session::start() {
  if (role == 1 && sent_step == 0 && !failed()) output += make_client_hello();
}

void tls_session::send_data(const str& data) {
  if (failed() || data.empty()) return;
  if (established()) {
    output += protect(data, kApplicationData);
    return;
  }
  // Does nothing for a server or once a step has been sent, so repeated early calls only add to
  // pending_data, in order.
  start();
  pending_data += data;
}

str tls_session::make_alert(int description, int level) {
  str body;
  body.append(char(level)).append(char(description));
  // The record is built before the failed mark is set, and the caller must put it into the output.
  // A fatal alert 20 has the body bytes 2, 20.
  str record = protect(body, kAlert);
  if (level == kTlsFatal) failed_ = 1;
  return record;
}

void tls_session::fail(int description) {
  // Keeps a second error from adding another fatal alert after the first.
  if (failed()) return;
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "TLS: fatal alert %d, closing\n", description);
  output += make_alert(description, kTlsFatal);
}

void tls_session::reset() {
  peer_closed = 0;
  sent_step = 0;
  received_step = 0;
  set_version(0);
  own_finished_sent = 0;
  handshake_messages.clear();
  handshake_buffer_.clear();
  // Sequence numbers go back to 0 together with the fresh, inactive ciphers below; the two must
  // stay in step, as the next handshake starts unprotected. The kept chosen_suite makes
  // choose_suite return 1 without looking at the peer's list.
  keys.clear();
  send_cipher = tls_record_cipher();
  receive_cipher = tls_record_cipher();
  failed_ = 0;
  resumed_ = 0;
  secure_renegotiation_ = 0;
  client_version_.clear();
}

void tls_session::finish_handshake() {
  // With fewer than two suite bytes be_at gives 0, which is no code in the table, so the log shows
  // "?".
  const suite_info* suite = find_suite(uint16_t(be_at(chosen_suite, 0, 2)));
  log_printf(LOG_DEBUG0, LOG_MOD_PHN, "TLS: %s handshake complete (%s, %s)\n", resumed_ ? "resumed" : "full",
             protocol == 0 ? "TLS 1.0" : "SSL 3.0", suite ? suite->name : "?");
  if (!pending_data.empty()) {
    output += protect(pending_data, kApplicationData);
    pending_data.clear();
  }
}

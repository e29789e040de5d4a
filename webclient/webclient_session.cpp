// Named sessions of the web client: a chain of requests to one server on
// one request record, its connection (keep-alive) and a cookie store.
//
// A session and its request are linked only through request_id: the
// session may outlive its request (it then has none, and the next
// SessionRequest gets 498), and a request may leave its session.

#include "Common/eventloop/tplsocket.h"
#include "core/log.h"
#include "webclient/webclient.h"

bool webclient::find_session_request(const str& name, iterator& position, HttpSessionData*& session) {
  session = sessions.find(name);
  if (session == nullptr) return false;
  position = find_by_id(session->request_id);
  return position.valid();
}

int webclient::SessionRequest(const str& name, const WebUri& uri, const str& method, const str& body,
                              const str& headers, fetch_callback callback, const str& tag, int prompt_mode,
                              bool keep) {
  iterator it;
  HttpSessionData* session = nullptr;
  if (!find_session_request(name, it, session)) {
    if (callback != nullptr) callback(uri, tag, 498, str());
    return -1;
  }
  session->keep = keep;
  if (uri.GetHost() != it->uri.GetHost()) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "webclient::SessionRequest: switching from %s to %s\n",
               it->uri.GetHost().c_str(), uri.GetHost().c_str());
    start_options o;
    o.uri = uri;
    o.method = method;
    o.body = body;
    o.headers = headers;
    o.callback = callback;
    o.tag = tag;
    o.headers_as_tag = it->headers_as_tag;
    o.chunked = it->chunk_state != 0;
    o.timeout = it->retry_schedule >= 0 ? -it->retry_schedule : it->timeout_ms;
    o.memory_margin = it->memory_margin;
    o.max_body = it->max_body;
    o.prompt_mode = prompt_mode;
    o.session = name;
    drop_request(it);
    start(o);
  } else {
    if (it->socket == nullptr) give_socket(*it);
    it->uri = uri;
    it->method = method.empty() ? str("GET") : method;
    it->body = body;
    it->extra_headers = headers;
    it->caller_headers = headers;
    it->callback = callback;
    it->tag = tag;
    it->prompt_mode = prompt_mode;
    it->origin_host = uri.GetHost();
    it->user = uri.GetUser(true);
    it->password = uri.GetPassword(true);
    it->reset_receive();
    it->auth_rounds = 0;
    it->idle = false;
    start_timers(*it);
    send_tcp(*it);
  }
  HttpSessionData* still = sessions.find(name);
  return still != nullptr ? still->request_id : -1;
}

void webclient::EndSession(const str& name) {
  log_printf(LOG_INFO, LOG_MOD_PHN, "webclient::EndSession: tearing down session %s\n", name.c_str());
  iterator it;
  HttpSessionData* session = nullptr;
  if (find_session_request(name, it, session)) {
    it->session = str();
    drop_request(it);
  }
  sessions.erase(name);
}

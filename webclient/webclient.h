#pragma once
// webclient: the phone's one HTTP and HTTPS client. Every fetch and post of
// phoneapp goes through it: the caller hands over URI, method, body, extra
// header lines, a result callback and a tag, and the client resolves the
// host, connects (TCP, TLS, or TCP to a proxy and CONNECT), sends the
// request, reads the response, answers Basic and Digest challenges, follows
// redirects and finally calls the callback once with (uri, tag, code, body).
//
// Everything runs on the event loop: requests start from the caller's code,
// progress comes from socket callbacks, the request's timers and the DNS
// resolver. Requests are found again only by id (sockets, timers) or key
// (the credential prompt), never by pointer, so a callback may start or end
// requests freely.
//
// Result codes of the client's own (besides HTTP statuses):
//   600 too many requests pending (never queued)
//   499 the DNS cache already holds an empty answer for the host
//   498 SessionRequest for a session without a pending request
//   400 the host could not be resolved, or the URI is unusable for a request
//   408 no response in time (idle time-out or overall deadline)
//   500 the connection failed or closed before any response byte
//   401, 407 authentication ended without success
//   4242 the announced or received body does not fit into free memory

#include <cstdint>
#include <functional>
#include <memory>

#include "Common/eventloop/timer.h"
#include "core/chunked.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "core/uri.h"
#include "core/url_fetch.h"
#include "webclient/http_cookies.h"

class TplAddress;
class TplSocket;
class dns_resolver;
class file_replacement;
class retry_schedules;
class settings;
class tftpclient;

// What the client needs of the phone. The phone fills it with its own
// objects; tests with theirs. A null member means "not available": no
// settings (all read empty, nothing saved), no resolver (names fail with
// 400), no retry schedules, no prompt (a challenge without credentials ends
// with 401 or 407), no TLS verification report (Basic is never answered),
// no TFTP client (fetch_url answers a tftp URL with 503).
// Takes a 2xx body block by block as it arrives: a call without bytes
// (null, 0) starts a body; false ends the fetch with 500.
using body_block_sink = url_body_sink;

struct webclient_links {
  settings* store = nullptr;
  dns_resolver* dns = nullptr;
  const retry_schedules* retry = nullptr;
  // Opens the credential prompt (mode 1 asks for a phone number); the
  // answer comes back through webclient::restart_request.
  void (*prompt_user)(int prompt_mode, const str& user) = nullptr;
  // Free RAM in bytes; null reads the kernel's figure.
  uint64_t (*free_memory)() = nullptr;
  // True when the TLS session of this connection has verified the
  // server's certificate for `host`.
  bool (*tls_verified)(TplSocket* socket, const str& host) = nullptr;
  // The client fetch_url hands tftp URLs to.
  tftpclient* tftp = nullptr;
};

struct HttpSessionData {
  int request_id = 0;
  bool keep = true;  // false: tear the session down when its next request is sent
  HttpCookieStore cookie_store;
};

struct webclient_request {
  TplSocket* socket = nullptr;  // not owned: released through close_connection
  bool is_https = false;
  bool headers_as_tag = false;
  // Reception of the current response (reset_receive starts it over):
  // rx_buffer holds the bytes up to the end of the header block, then the
  // block itself; the body is taken piece by piece into rx_body, or into
  // the file of a fetch to file.
  str rx_buffer;
  int header_end = -1;  // past the block's empty line in rx_buffer; -1 while open
  str rx_headers;
  int rx_status = 0;
  bool rx_has_length = false;
  uint64_t rx_length = 0;
  bool rx_chunked = false;
  uint64_t rx_body_bytes = 0;  // body bytes received, before decoding
  str rx_body;
  chunked_decoder rx_decoder{0};
  str file_path;                            // a fetch to file: where the body goes
  std::shared_ptr<file_replacement> file;  // the file being written, for a 2xx
  body_block_sink sink;                     // a fetch in blocks: where a 2xx body goes
  bool sinking = false;                     // the current body goes to the sink
  void reset_receive();
  int chunk_state = 0;  // 0 plain, 1 first chunk, 2 further chunks, 3 last chunk
  WebUri uri;
  str method;
  str body;
  str extra_headers;
  str caller_headers;  // the caller's lines, kept under every resend
  str request_text;
  str connect_text;  // CONNECT through a proxy; emptied when the proxy agreed
  str tunnel_text;   // the CONNECT text again, for every new connection
  str unsent_text;   // text handed over while the connection was not up yet
  fetch_callback callback = nullptr;
  str tag;
  bool waiting_for_dns = false;
  str host_port;  // address:port of the server or proxy
  str user, password;
  int timeout_ms = 0;
  timeout timer;     // idle time-out, restarted by every packet
  timeout deadline;  // overall limit of one send
  int retry_schedule = -1;
  unsigned memory_margin = 100;
  str key;
  str proxy;
  int prompt_mode = 0;
  str session;
  str cookie;
  int id = 0;
  str origin_host;  // credentials are offered only to this host
  int redirects = 0;
  int auth_rounds = 0;  // challenges answered so far
  bool idle = false;    // a session request whose answer was delivered
  int max_body = 0;     // bytes of body the caller takes; 0: no cap

  webclient_request() = default;
  webclient_request(const WebUri& uri, const str& method, const str& body, const str& headers,
                    fetch_callback callback, const str& tag, int timeout, bool headers_as_tag, bool chunked,
                    int prompt_mode, const str& session, int id, const str& proxy_setting,
                    const retry_schedules* retry);

  // The text of the next send into request_text (see webclient_text.cpp).
  void build_request_text(const str& accept_language, const str& user_agent);
  // The delay after timeout_ms in the retry schedule.
  int next_timeout(const retry_schedules* retry) const;
};

class webclient {
 public:
  static constexpr int kMaxRequests = 64;
  static constexpr int kMaxRedirects = 5;
  static constexpr int kMaxAuthRounds = 6;
  // A credential prompt nobody answers is given up after this long, so the
  // requests parked behind it go on.
  static constexpr int kPromptTimeoutMs = 120000;
  // Bodies without a length (chunked, or read to the connection's end) are
  // cut off at this size with 4242.
  static constexpr int kMaxUnframedBody = 16 * 1024 * 1024;

  webclient();
  // Releases every connection and drops requests and sessions without
  // calling back.
  ~webclient();
  webclient(const webclient&) = delete;
  webclient& operator=(const webclient&) = delete;

  void set_links(const webclient_links& links) { links_ = links; }
  const webclient_links& links() const { return links_; }

  // Queues a request. timeout > 0: the idle time-out in ms; 0 or -n: retry
  // schedule n, whose first delay is the time-out and whose later delays
  // drive the resends (such a request never ends by time-out). Returns the
  // request id, or -1 when rejected, failed at once, or waiting for DNS or
  // a credential prompt outside a session. The callback runs once for every
  // accepted request (also for the rejections 600 and 499, from inside
  // this call); it may be null. A body over max_body bytes (0: no cap)
  // ends with 4242 as it arrives.
  int request(const WebUri& uri, const str& method, const str& body, const str& headers, fetch_callback callback,
              const str& tag, int timeout = 30000, bool headers_as_tag = false, bool proceed_while_prompting = false,
              bool chunked = false, int prompt_mode = 0, unsigned memory_margin = 100,
              const str& session = str(), int max_body = 0);

  // The fetch every subsystem uses (core/url_fetch.h): http and https as a
  // GET with "Accept: */*" and 30 s time-out through this client, tftp
  // through the linked TFTP client (503 without one), file from the local
  // files (404 when unreadable), any other scheme 400.
  void fetch_url(const WebUri& uri, fetch_callback callback, const str& tag, int prompt_mode);
  // The same with a cap on the body (core/url_fetch.h's fetch_capped);
  // tftp and file fetches are not capped.
  void fetch_url_capped(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes);

  // A GET over http or https whose body is written to the file at `path`
  // as it arrives, never held whole: a temporary file in the same directory
  // is renamed over `path` only when a 2xx body is complete and its
  // framing checked, so a failed fetch leaves the old file as it was and no
  // temporary one. The callback gets the status and an empty body (other
  // statuses: their body, as a plain fetch); with a 2xx the file is in
  // place. A body over max_body_bytes (0: no cap) ends with 4242; a file
  // that cannot be written with 500. False, with nothing started, for any
  // other scheme: the caller fetches in memory then.
  bool fetch_url_to_file(const WebUri& uri, const str& path, fetch_callback callback, const str& tag,
                                int max_body_bytes = 0);

  // A GET over http or https whose 2xx body goes to `sink` block by block,
  // never held whole; the callback then gets the status and an empty body,
  // a 2xx only once the body is complete and its framing checked (other
  // statuses: their body, as a plain fetch). Cap and the client's own codes
  // as fetch_url_to_file. False, with nothing started, for any other scheme.
  bool fetch_url_in_blocks(const WebUri& uri, body_block_sink sink, fetch_callback callback, const str& tag,
                                  int max_body_bytes = 0);

  // The next piece of a chunked body: 2 for another piece, 3 for the last.
  int retry_request(int id, const str& body, int chunk_state);

  // The credential prompt's answer; "CANCELED" twice means cancelled.
  void restart_request(const str& user, const str& password);
  // The GUI left the prompt without answering: taken as a cancel, so the
  // waiting request ends with 401 or 407.
  void prompt_closed() {
    if (waiting_for_user) restart_request("CANCELED", "CANCELED");
  }

  // The next request of a named session (see webclient_session.cpp).
  int SessionRequest(const str& name, const WebUri& uri, const str& method, const str& body, const str& headers,
                     fetch_callback callback, const str& tag, int prompt_mode, bool keep);
  void EndSession(const str& name);

  int queued_requests() const { return requests.count(); }
  bool is_waiting_for_user() const { return waiting_for_user; }
  const list<webclient_request>& pending() const { return requests; }
  HttpSessionData* find_session(const str& name) { return sessions.find(name); }

  // The URI as text with user and password left out, for log lines.
  static str uri_for_log(const WebUri& uri);

  // --- event entry points (public for the static callbacks and tests) -------
  static int next_id(int last) { return last == -1 ? 1 : last + 1; }
  static void dns_available(void* client, void* proceed);
  static void request_timeout(void* client, void* id);
  static void on_socket_data(TplSocket* socket, str* data);
  static int on_socket_event(TplSocket* socket, const TplAddress* peer);
  void on_tcp_close(int id);
  void on_tcp_packet(const str& data, int id);
  int handle_challenge(webclient_request& request, const str& response, bool is_proxy, bool from_user);
  str authorization_header(const webclient_request& request, const str& user, const str& password,
                           const str& hash, const str& scheme, const str& parameters,
                           const str& header_name) const;

 private:
  using iterator = list<webclient_request>::iterator;
  struct start_options {
    WebUri uri;
    str method, body, headers;
    fetch_callback callback = nullptr;
    str tag;
    int timeout = 30000;
    bool headers_as_tag = false;
    bool proceed_while_prompting = false;
    bool chunked = false;
    int prompt_mode = 0;
    unsigned memory_margin = 100;
    str session;
    str origin_host;  // empty: the URI's own host
    int redirects = 0;
    int max_body = 0;  // bytes; 0: no cap of the caller's
    str file_path;     // a fetch to file
    body_block_sink sink;  // a fetch in blocks
  };

  int start(const start_options& options);
  // A GET with "Accept: */*" and the defaults.
  void start_get(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes,
                 const str& file_path, body_block_sink sink = {});
  iterator find_by_id(int id);
  iterator find_by_key(const str& key);
  bool find_session_request(const str& name, iterator& position, HttpSessionData*& session);
  // Connection target: the proxy when one is used, else the URI.
  WebUri target_of(const webclient_request& request) const;
  void start_timers(webclient_request& request);
  void stop_timers(webclient_request& request);
  void send_tcp(webclient_request& request);
  void send_text(webclient_request& request, const str& text);
  // Sends again; with auth_lines, those lines and the caller's own make
  // the extra header lines.
  void resend_request(webclient_request& request, const str& auth_lines = str());
  static void close_connection(webclient_request& request);
  void drop_request(iterator position);
  // Removes the request and calls its callback (the last thing done).
  void finish(iterator position, int code, const str& body);
  void give_socket(webclient_request& request);
  void on_connected(TplSocket* socket);
  void handle_proxy_answer(iterator position, const str& data);
  // The header block is complete: its checks; false when they ended the
  // request.
  bool begin_body(iterator position);
  // The next body bytes; may end the request.
  void take_body(iterator position, const char* bytes, int length);
  bool store_body(webclient_request& request, const char* bytes, int length);
  // The body is complete: the file is put in place, the answer delivered.
  void body_complete(iterator position);
  void deliver(iterator position);
  void redirect(iterator position, const str& headers);
  // The connection ended after some bytes of the response.
  void deliver_at_close(iterator position);
  bool memory_fits(uint64_t length, unsigned margin, uint64_t& available, uint64_t& needed) const;
  struct challenge_choice {
    str scheme;
    str parameters;
    bool proxy_side = false;
  };
  bool choose_challenge(const webclient_request& request, const str& response, bool is_proxy,
                        challenge_choice& chosen) const;
  bool gather_credentials(webclient_request& request, bool proxy_side, str& user, str& password);
  bool basic_allowed(const webclient_request& request) const;
  bool credentials_allowed(const webclient_request& request) const;
  str setting(int id) const;
  void save_setting(int id, const str& value);
  str accept_language() const;
  str user_agent() const;
  void on_timeout(int id);
  static void on_prompt_timeout(void* client, void*);

  int last_id = 0;
  list<webclient_request> requests;  // newest first
  smap<str, HttpSessionData> sessions;
  bool waiting_for_user = false;
  // A body of at least kReleaseAfterBody bytes was delivered: the free heap
  // goes back to the system once the callback's caller has let go of it.
  static constexpr int kReleaseAfterBody = 1024 * 1024;
  bool release_heap_ = false;
  void release_heap_if_due();
  str server_user, server_password;
  str proxy_user, proxy_password;
  bool prompt_is_proxy = false;
  str pending_challenge;
  str waiting_key;
  timeout prompt_timer;
  webclient_links links_;
};

// The client's fetches as the fetch functions handed to the parts that
// fetch (core/url_fetch.h). The client outlives every fetch made with them.
url_fetcher url_fetches(webclient& client);

#pragma once
// dns_resolver: the phone's DNS client. A, SRV, CNAME and NAPTR queries go
// to the configured servers in turn (failover after the resends to one
// server), answers fill a cache, and each requester's callback runs from
// the event loop once its answer (possibly empty) is in the cache.
//
// Cache text form, one record per line ended by CR LF, fields separated by
// blanks: A: address; SRV: priority weight target port; NAPTR: order
// preference flags service regexp replacement (an empty field written
// ""); CNAME: target. A cached empty answer gives the empty text.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class TplSocket;

enum dns_record_type : int { kDnsA = 0, kDnsSrv = 1, kDnsCname = 2, kDnsNaptr = 3 };

// How queries leave: the resolver's own UDP sockets, or a tunnel. Answers
// come back through dns_resolver::on_response.
class dns_sender {
 public:
  virtual ~dns_sender() = default;
  // False when the query could not be sent.
  virtual bool send_query(const str& packet, const str& host, int port) = 0;
  // Closes whatever sockets the sender holds.
  virtual void close() {}
};

class dns_resolver {
 public:
  using callback = void (*)(void* first, void* second);

  dns_resolver();
  ~dns_resolver();
  dns_resolver(const dns_resolver&) = delete;
  dns_resolver& operator=(const dns_resolver&) = delete;

  // Servers in order of preference: "host", "host:port" or "[v6]:port".
  void set_servers(const list<str>& servers);
  // The search domain appended to a dotless name.
  void set_domain(const str& domain) { domain_ = domain; }
  const str& domain() const { return domain_; }

  // Installs the resolver's own UDP sender.
  void set_sender();
  // Installs another sender (not owned), such as the tunnel through lid.
  void set_sender(dns_sender* sender);
  // Removes the sender and closes every open DNS socket.
  void close_sockets();

  // Keep empty answers (60 s) in the cache; off at construction.
  void set_keep_empty_answers(bool keep) { keep_empty_ = keep; }
  bool keeps_empty_answers() const { return keep_empty_; }
  // Restarts the cache-clear timer with secs (at most 14 days), or stops
  // it for 0.
  void update_cache_clear_timer(unsigned secs);

  // Asks for records of a type for a name (a dotless name gets the search
  // domain). When the answer is in the cache, or the request finally timed
  // out, cb(first, second) runs from the event loop. An equal pending
  // request is joined; a cached answer sends no query.
  void request_dns(const str& requester, const str& name, int type, callback cb, void* first, void* second);
  // The requests of cb with `first` are called back no more (a requester
  // that goes calls this before it does).
  void forget(callback cb, void* first);
  // Empties `out`; false when nothing is cached for the name and type,
  // else true with the records (see above). Never sends a query.
  bool lookup_cache(const str& name, int type, str& out);
  // Replaces the name by the end of its chain of cached CNAME records
  // (bounded; stops at a loop).
  void resolve_cname_chain(str& name);
  void resolve_cname_chain(const str& name, str& result) {
    result = name;
    resolve_cname_chain(result);
  }
  // The same as a result; the record type is not looked at (a chain is
  // of CNAME records whatever the type asked for at its end).
  str resolve_cname_chain(const str& name, int type) {
    (void)type;
    str result = name;
    resolve_cname_chain(result);
    return result;
  }
  void clear_cache();

  // RFC 2782 order: priority ascending, within one priority by repeated
  // weighted random choice.
  static list<str> order_srv_records(const str& answer);
  // Order ascending, then preference ascending (stable).
  static list<str> order_naptr_records(const str& answer);
  // False for a dotted IPv4 address and, in IPv6 mode, a text with more
  // than one ':'; true otherwise (also for the empty text).
  static bool needs_resolution(const str& text);

  // Table rows of the cache for the status page.
  str status_html();

  // An answer from a server; accepted only from the server that was asked,
  // with the query id and question matching.
  void on_response(const str& packet, const str& host, int port);

  // Resend time and resends per server (defaults 2000 ms, 2 tries).
  void set_retry(int timeout_ms, int tries_per_server);
  int queries_sent() const { return queries_sent_; }
  int pending_count() const { return pending_.count(); }
  // Number of names held in the cache.
  int cache_entries() const { return cache_.count(); }

 private:
  struct server;
  struct waiter;
  struct query;
  struct entry;
  class udp_sender;

  str full_name(const str& name) const;
  query* find_pending(const str& name, int type);
  query* find_pending(uint16_t id);
  void send(query* q);
  void finish(query* q, bool store_empty);
  void store(const str& name, int type, const list<str>& records, uint32_t ttl_s);
  entry* find_entry(const str& name, int type);
  static void on_retry(void* self, void* q);
  static void on_ready(void* self, void*);
  static void on_clear_timer(void* self, void*);

  list<server*> servers_;
  int current_server_ = 0;
  str domain_;
  dns_sender* sender_ = nullptr;
  udp_sender* own_sender_ = nullptr;
  bool keep_empty_ = false;
  bool in_request_ = false;  // inside request_dns: completions go through the loop
  int retry_ms_ = 2000;
  int tries_per_server_ = 2;
  int queries_sent_ = 0;
  list<query*> pending_;
  list<waiter*> ready_;  // cache hits waiting for the loop
  // The waiters being called back now, which forget reaches as well.
  list<waiter*>* ready_batch_ = nullptr;
  list<waiter>* finish_batch_ = nullptr;
  timeout ready_timer_;
  timeout clear_timer_;
  smap<str, entry*> cache_;
};

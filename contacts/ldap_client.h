#pragma once
// The LDAP client: one connection to the directory, a simple bind, one
// search at a time, each result entry handed to a callback. `ldap` holds
// the protocol state and reads the responses; LdapTpl carries the bytes
// over a TplSocket. The bind goes out as soon as the connection is asked
// for; where the settings ask for TLS, StartTLS comes first and a refusal
// ends the search with a log line.

#include "Common/eventloop/tplsocket.h"
#include "core/list.h"
#include "core/str.h"

class settings;

// One search result: "type=value" items of the listed name and number
// attributes. Both lists empty: the end of a search.
struct LdapEntry {
  list<str> names;
  list<str> numbers;
  bool is_end() const { return names.empty() && numbers.empty(); }
};

using LdapEntryCallback = void (*)(const LdapEntry& entry, void* data);

class ldap {
 public:
  // Reads its server, bind and search settings from the store, which
  // outlives the client.
  explicit ldap(settings& store);
  virtual ~ldap();
  ldap(const ldap&) = delete;
  ldap& operator=(const ldap&) = delete;

  void reset();
  void set_callback(LdapEntryCallback cb, void* data);
  void* callback_owner() const { return callback_data; }
  // address: "tcp:" host ":" port; tls: StartTLS before the bind. True
  // when bound or a bind is under way.
  bool open(const str& address, bool tls = false);
  void close();
  // Match kind 1: equality, 2: initial substring.
  void search(const str& text, bool e164, bool predict, int kind);
  void on_data(const str& bytes);
  // The transport lost the connection (not by our own doing).
  void on_closed();
  // The server cannot be reached (its name has no address): a search that
  // waits for the bind ends now.
  void abandon_search(const str& why);

  bool is_bound() const { return bound; }
  settings& store() const { return store_; }

 protected:
  virtual int connect(const str& address) = 0;
  virtual void send(const str& data) = 0;
  virtual void disconnect(bool immediate) = 0;
  // Starts TLS on the open connection; false when it cannot.
  virtual bool start_tls() = 0;
  virtual bool is_tls() const = 0;

  // A new connection: no bind on it yet. A search waiting for the bind
  // stays waiting.
  void connection_replaced();

  // Set while the client itself drops the connection.
  bool closing = false;

 private:
  void bind(const str& name, const str& password);
  void unbind();
  void send_search(const str& text);
  void handle_message(const str& content, bool& stop);
  void on_bind_response(const str& op);
  void on_starttls_response(const str& op);
  void on_search_done();
  void report(const LdapEntry& entry);
  // Ends a search that waits for a bind that will not come.
  void end_waiting_search();
  LdapEntry parse_entry(const str& content);
  int parse_values(LdapEntry& entry, const str& type, const str& set);
  str setting(int id) const;
  str international(const str& text) const;

  settings& store_;
  int result_count = 0;
  bool bound = false;
  bool search_pending = false;
  bool bind_pending = false;
  int next_message_id = 0;
  str receive_buffer;
  str search_text;
  bool predict = false;
  str retry_text;
  int match_kind = 0;
  LdapEntryCallback callback = nullptr;
  void* callback_data = nullptr;
  // A search was sent (or waits) and its end has not been reported.
  bool search_active = false;
  // The settings ask for TLS on this connection.
  bool tls_wanted = false;
  // StartTLS asked for; the bind follows its success.
  bool starttls_pending = false;
  str bind_name;
  str bind_password;
  // What open() last bound with.
  str last_address;
  str last_user;
  str last_password;
  bool last_tls = false;
};

class LdapTpl : public ldap {
 public:
  explicit LdapTpl(settings& store);
  ~LdapTpl() override;

  static void on_socket_data(TplSocket* socket, str* data);
  static int on_socket_event(TplSocket* socket, const TplAddress* peer);

 protected:
  int connect(const str& address) override;
  void send(const str& data) override;
  void disconnect(bool immediate) override;
  bool start_tls() override;
  bool is_tls() const override;

 private:
  // A fresh socket for every connection, so that no TLS session of an
  // earlier one is carried over.
  void new_socket();
  void drop_socket();

  TplSocket* socket = nullptr;
};

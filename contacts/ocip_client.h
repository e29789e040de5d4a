#pragma once
// The OCI-P directory client: logs in as the configured user over a TCP
// connection that lid relays (tunnel "OCIP0 1") and fetches that user's
// phone directory, handed whole to a result callback.

#include "core/lpcp_link.h"
#include "core/str.h"

class dns_resolver;
class lpcp_writer;
class ocip_client;
class settings;
class xml_tree;

// What the client asks of the user interface.
class ocip_prompts {
 public:
  virtual ~ocip_prompts() = default;
  // A server's error summary, shown for a few seconds.
  virtual void show_error(const str& text) = 0;
  // Asks for user name and password (the current ones offered); each
  // entered step comes back through ocip_client::on_credentials with the
  // client as its context.
  virtual void request_credentials(ocip_client& client, const str& user, const str& password) = 0;
};

class ocip_client {
 public:
  using result_callback = void (*)(const xml_tree& response, void* data);

  // The tunnel messages go over the link; the store holds the server,
  // the account and the limits; server names are resolved through dns.
  // All of them outlive the client.
  ocip_client(lpcp_link& link, settings& store, dns_resolver& dns, ocip_prompts& prompts)
      : link_(link), store_(store), dns_(dns), prompts_(prompts) {}
  ocip_client(const ocip_client&) = delete;
  ocip_client& operator=(const ocip_client&) = delete;

  // address: host ":" port.
  void connect(const str& address);
  // Opens a session to the settings ocip_server (a name once it is
  // resolved) and ocip_port.
  void connect_to_server();
  void close();
  void lookup(const str& name);
  void send_detailed_search_request(const str& name);
  void send_search_request(const str& text);
  // Data that arrived on the tunnel.
  void on_receive(const str& data);
  // Some identity uses the OCI-P directory.
  bool is_configured() const;
  int is_connected() const { return logged_in; }
  int get_state() const { return connection_state; }
  void set_callback(result_callback cb, void* data);
  void* callback_owner() const { return callback_data; }
  settings& store() const { return store_; }

  // The tunnel name of the connection.
  static const str& tunnel_name();
  // The largest directory response kept while it arrives.
  static constexpr int kMaxResponse = 1 << 20;

  // The credentials prompt's callback (context: the client); stores what
  // was entered and, after the password, connects again.
  static int on_credentials(void* self, const str& text, const str& step, int confirmed);

 private:
  // host ":" port of the server, or empty while its name is not resolved
  // (with `ask` a query is sent then).
  str server_address(bool ask);
  static void on_server_resolved(void* resolver, void* self);
  str setting(int id);
  void send_lpcp(lpcp_writer& w, const str& body = str());
  void send_pdu(const str& body);
  void send_authentication_request();
  void send_login_request(const str& pdu);
  void logout();
  void request_credentials();
  void on_error_response(const str& pdu);
  // One request document around the command's elements.
  str document(const char* type, const str& elements) const;

  lpcp_link& link_;
  settings& store_;
  dns_resolver& dns_;
  ocip_prompts& prompts_;
  int logged_in = 0;
  int connection_state = 0;
  str session_id;
  str password;
  str user_id;
  str remote_address;
  str authentication_request;
  str login_request;
  str logout_request;
  str pending_name;
  int lookup_pending = 0;
  result_callback callback = nullptr;
  void* callback_data = nullptr;
  // A directory response still arriving.
  str reassembly;
};

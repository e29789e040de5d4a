#pragma once
// The OCI-P directory client: logs in as the configured user over a TCP
// connection that lid relays (tunnel "OCIP0 1") and fetches that user's
// phone directory, handed whole to a result callback.

#include "core/str.h"

class xml_tree;

class ocip_client {
 public:
  using result_callback = void (*)(const xml_tree& response, void* data);

  ocip_client() = default;
  ocip_client(const ocip_client&) = delete;
  ocip_client& operator=(const ocip_client&) = delete;

  // address: host ":" port.
  void connect(const str& address);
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

  // The tunnel name of the connection.
  static const str& tunnel_name();
  // The largest directory response kept while it arrives.
  static constexpr int kMaxResponse = 1 << 20;

 private:
  void send_pdu(const str& body);
  void send_authentication_request();
  void send_login_request(const str& pdu);
  void logout();
  void request_credentials();
  static int on_credentials(void* self, const str& text, const str& step, int confirmed);
  void on_error_response(const str& pdu);
  // One request document around the command's elements.
  str document(const char* type, const str& elements) const;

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

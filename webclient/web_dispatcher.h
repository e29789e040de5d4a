#pragma once
// Dispatcher: runs every request of the web-service client. For one
// operation of one service and identity it fetches the service's metadata
// as needed, obtains a web ticket from the web-ticket service (itself found
// through metadata), keeps the client's request waiting meanwhile, sends
// requests through the web client (plain or in a named session), routes
// each answer back to its operation and reports to the client's handler.
//
// Safe form: requests go only over https and only to hosts in the pool
// domain, the domain of the setting cert_provisioning_service's host (the
// host without its first label); anything else fails at once. The
// identity's credentials travel only to such hosts.

#include "core/alive_guard.h"
#include "core/smap.h"
#include "core/str.h"
#include "core/uri.h"
#include "webclient/web_service.h"
#include "webclient/ws_security.h"

class settings;
class webclient;

// What the dispatcher needs of the phone.
struct dispatcher_links {
  settings* store = nullptr;
  webclient* web = nullptr;
};

class Dispatcher {
 public:
  Dispatcher() = default;
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void set_links(const dispatcher_links& links) { links_ = links; }

  // Performs one operation; the outcome goes to the handler (at once when
  // the request cannot start). persistent 1 keeps the session of
  // (identity, binding) open between requests.
  void SendRequest(const WebService::Id& id, const str& argument, WebService::Handler handler, int persistent);
  void SetCredentials(int identity, const WebService::Credentials& credentials);
  bool GetCredentials(int identity, WebService::Credentials& out) const;
  // 0 without credentials or operation, or for a URL outside the pool;
  // else 1 (handed to the web client).
  int Send(const WebService::Id& id, WebService::Handler handler, const str& body);
  // Forgets the identity's operations, tickets, waiting requests, sessions
  // and credentials.
  void Logoff(int identity);

  WebService::Operation* FindOperation(const WebService::Id& id) { return operations.find(id); }
  // Keeps a copy of the operation, which knows this dispatcher.
  void AddOperation(const WebService::Operation& operation);
  void RemoveOperation(const WebService::Id& id) { operations.erase(id); }
  WebTicket* FindWebTicket(const WebService::Id& key) { return web_tickets.find(key); }
  // The web-ticket port binding of an authentication method: 1 gives 5
  // (PIN), 3 gives 6 (Windows negotiation), 5 gives 4 (certificate).
  static int WebTicketBinding(int auth_method);

  int RequestWebTicket(const WebService::Operation& metadata, const WebService::Policy& policy);
  void SendWaitingRequest(const WebService::Operation& operation);
  void EndSession(WebService::Id key);

  // Port, binding and issued-token policy of a port name, read from the
  // metadata operation's result 4 (web_service_metadata.cpp).
  bool GetBindings(const str& service_name, const str& port_name, const WebService::Operation& metadata,
                   WebService::Port& port, WebService::Binding& binding, WebService::Policy& policy);

  // The service steps after a metadata answer (web_service_operations.cpp);
  // 0 for failure.
  int OnCertProvisioningMetadata(const WebService::Operation& metadata);
  int OnWebTicketServiceMetadata(const WebService::Operation& metadata);
  int OnLocationMetadata(const WebService::Operation& metadata);
  int OnAddressBookMetadata(const WebService::Operation& metadata);

  // The web client's answer to a request.
  void OnWebClientResponse(const WebUri& uri, const str& tag, int code, const str& body);
  // The handler of the dispatcher's own metadata and token requests.
  int OnServiceResponse(const WebService::Id& id, int result);

  // True for an https URL whose host lies in the pool domain.
  bool UrlAllowed(const str& url) const;
  str Setting(int id) const;
  str IdentitySetting(int id, int identity) const;

  const smap<WebService::Id, WebService::WebSessionData>& Sessions() const { return sessions; }
  const smap<WebService::Id, WebService::WebTicketCallbackData>& Waiting() const { return ticket_waiters; }

 private:
  // OnServiceResponse, as a handler of the operations this dispatcher holds.
  WebService::Handler ServiceHandler();

  smap<int, WebService::Credentials> credentials;
  smap<WebService::Id, WebService::Operation> operations;
  smap<WebService::Id, WebTicket> web_tickets;
  smap<WebService::Id, WebService::WebTicketCallbackData> ticket_waiters;
  smap<WebService::Id, WebService::WebSessionData> sessions;
  dispatcher_links links_;
  alive_guard<Dispatcher> alive_{*this};
};

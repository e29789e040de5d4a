#include "webclient/web_dispatcher.h"

#include "core/log.h"
#include "settings/settings.h"
#include "webclient/webclient.h"

using WebService::Credentials;
using WebService::Handler;
using WebService::Id;
using WebService::Operation;
using WebService::WebSessionData;
using WebService::WebTicketCallbackData;

namespace {

// Bindings whose requests run in a kept session of their service binding.
bool wants_session(int binding) {
  return binding == 1 || binding == 3 || binding == 4 || binding == 5 || binding == 6 || binding == 7 ||
         binding == 10;
}

// The domain of a host: without its first label when it has three or more.
str domain_of(const str& host) {
  if (host.count_char('.') < 2) return host;
  return host.substr(host.find('.') + 1);
}

}  // namespace

void Dispatcher::AddOperation(const Operation& operation) {
  Operation& kept = operations.insert(operation.GetId(), operation);
  kept.SetDispatcher(this);
}

Handler Dispatcher::ServiceHandler() {
  return [this](const Id& id, int result) { return OnServiceResponse(id, result); };
}

str Dispatcher::Setting(int id) const { return links_.store != nullptr ? links_.store->get_value(id) : str(); }

str Dispatcher::IdentitySetting(int id, int identity) const {
  return links_.store != nullptr ? links_.store->get_array_value(id, identity) : str();
}

bool Dispatcher::UrlAllowed(const str& url) const {
  WebUri target(url, false, true);
  if (!target.IsHttps() || target.GetHost().empty()) return false;
  WebUri pool(Setting(sid::cert_provisioning_service), false, true);
  if (pool.GetHost().empty()) return false;
  str domain = domain_of(pool.GetHost());
  const str& host = target.GetHost();
  if (host == domain) return true;
  return host.length() > domain.length() && host.ends_with("." + domain);
}

int Dispatcher::WebTicketBinding(int auth_method) {
  switch (auth_method) {
    case 1:
      return 5;
    case 3:
      return 6;
    case 5:
      return 4;
    default:
      return 0;
  }
}

void Dispatcher::SetCredentials(int identity, const Credentials& c) { credentials.insert(identity, c); }

bool Dispatcher::GetCredentials(int identity, Credentials& out) const {
  const Credentials* c = credentials.find(identity);
  if (c == nullptr) return false;
  out = *c;
  return true;
}

void Dispatcher::SendRequest(const Id& id, const str& argument, Handler handler, int persistent) {
  if (handler == nullptr) return;
  Credentials c;
  if (!GetCredentials(id.identity, c)) {
    handler(id, 0);
    return;
  }
  const Id key(id.identity, id.binding, 0);
  if (WebSessionData* s = sessions.find(key)) s->session = persistent;
  else if (persistent != 0) sessions.insert(key, WebSessionData(persistent, 0));

  const Operation* op = operations.find(id);
  str url = op != nullptr ? op->GetUrl() : str();
  WebTicket* ticket = web_tickets.find(key);
  bool renew = false;
  if (ticket != nullptr && !url.empty()) {
    if (ticket->IsValid(url)) {
      Send(id, handler, argument);
      return;
    }
    renew = true;
  }
  if (!renew) {
    int metadata_binding = 0;
    switch (id.binding) {
      case 2:
        metadata_binding = 1;
        break;
      case 8:
      case 9:
        metadata_binding = 7;
        break;
      case 11:
      case 12:
        metadata_binding = 10;
        break;
      default:
        handler(id, 0);
        return;
    }
    if ((id.binding == 9 || id.binding == 12) && op != nullptr) {
      Send(id, handler, argument);
      return;
    }
    const Id metadata_id(id.identity, metadata_binding, 1);
    if (operations.find(metadata_id) == nullptr && metadata_binding == 1) {
      str service = Setting(sid::cert_provisioning_service);
      if (service.empty())
        log_printf(LOG_ALERT, LOG_MOD_PHN, "Dispatcher::SendRequest: cert provivisioning service unknown\n");
      else
        AddOperation(Operation(id.identity, 1, 1, str::format("%s/mex", service), str()));
    }
    Operation* metadata = operations.find(metadata_id);
    if (metadata == nullptr) {
      handler(id, 0);
      return;
    }
    metadata->SetTicketBinding(id.binding);
    int sent = Send(metadata_id, ServiceHandler(), str());
    ticket_waiters.insert(key, WebTicketCallbackData(handler, id.operation, argument));
    if (sent != 0) return;
  } else {
    ticket_waiters.insert(key, WebTicketCallbackData(handler, id.operation, argument));
  }
  // Renew the ticket.
  const Id token_id(id.identity, WebTicketBinding(c.auth_method), 2);
  Operation* token = operations.find(token_id);
  if (token == nullptr) {
    EndSession(key);
    log_printf(LOG_ALERT, LOG_MOD_PHN, "Dispatcher::SendRequest: found orphaned web ticket -> ending session\n");
    handler(id, 0);
    return;
  }
  token->SetTicketBinding(id.binding);
  Send(token_id, ServiceHandler(), str());
}

int Dispatcher::Send(const Id& id, Handler handler, const str& body) {
  Credentials c;
  if (!GetCredentials(id.identity, c)) return 0;
  Operation* op = operations.find(id);
  if (op == nullptr) return 0;
  if (!UrlAllowed(op->GetUrl())) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Dispatcher::Send: %s is no https address of the pool\n", op->GetUrl().c_str());
    return 0;
  }
  Id session_key(id.identity, id.binding, 0);
  const bool wanted = wants_session(id.binding);
  if (wanted) session_key.binding = op->GetTicketBinding();
  WebSessionData* entry = sessions.find(session_key);
  if (wanted && entry == nullptr) entry = &sessions.insert(session_key, WebSessionData(0, 0));
  const bool keep = entry != nullptr && (wanted || entry->session != 0);
  const int connection = entry != nullptr ? entry->conn_id : 0;

  op->ClearResults();
  op->SetHandler(handler);
  if (!body.empty()) op->SetBody(body);
  WebUri target(op->GetUrl(), true, true);
  target.SetUser(c.user);
  target.SetPassword(c.password);
  str headers = op->GetHttpHeaders();
  str envelope = op->GetEnvelope();
  const str tag = id.ToString();
  const int prompt_mode = id.binding == 5 ? 1 : 0;
  const str session_name = session_key.ToString();
  log_printf(LOG_DEBUG0, LOG_MOD_PHN, "Dispatcher::Send: id=%s, session_id=%s, conn_id=%d, session=%d, uri=%s, %s\n",
             tag.c_str(), session_name.c_str(), connection, keep ? 1 : 0, op->GetUrl().c_str(),
             str::header_line(headers, "SOAPAction").c_str());
  if (links_.web == nullptr) return 1;
  // The web client may answer after this dispatcher is gone.
  const fetch_callback answer = alive_.wrap([](Dispatcher& d, const WebUri& u, const str& t, int code, const str& b) {
    d.OnWebClientResponse(u, t, code, b);
  });
  int r = connection < 1 ? links_.web->request(target, "POST", envelope, headers, answer, tag, 30000, false, false,
                                               false, prompt_mode, 100, session_name)
                         : links_.web->SessionRequest(session_name, target, "POST", envelope, headers, answer, tag,
                                                      prompt_mode, keep);
  entry = sessions.find(session_key);  // the web client's callback may have changed the map
  if (entry == nullptr) return 1;
  if (r < 1) {
    if (entry->session == 0) {
      sessions.erase(session_key);
      web_tickets.erase(session_key);
    }
  } else if (keep) {
    entry->conn_id = r;
  } else {
    sessions.erase(session_key);
    web_tickets.erase(session_key);
  }
  return 1;
}

int Dispatcher::RequestWebTicket(const Operation& metadata, const WebService::Policy& policy) {
  const Id key(metadata.GetId().identity, metadata.GetTicketBinding(), 0);
  WebTicket* existing = web_tickets.find(key);
  if (existing != nullptr && existing->IsValid(policy.applies_to)) {
    SendWaitingRequest(metadata);
    return 1;
  }
  Credentials c;
  if (!GetCredentials(key.identity, c)) return 0;
  WebTicket ticket;
  ticket.SetKeySize(policy.key_size);
  ticket.SetEndpointReference(policy.applies_to);
  if (!c.sip_uri.empty()) ticket.SetClaimsUri("sip:" + c.sip_uri);
  web_tickets.insert(key, ticket);
  const Id token_id(key.identity, WebTicketBinding(c.auth_method), 2);
  if (Operation* token = operations.find(token_id)) {
    token->SetTicketBinding(metadata.GetTicketBinding());
    return Send(token_id, ServiceHandler(), str());
  }
  Operation ticket_metadata(key.identity, 3, 1, policy.issuer_address, str());
  ticket_metadata.SetTicketBinding(metadata.GetTicketBinding());
  AddOperation(ticket_metadata);
  return Send(Id(key.identity, 3, 1), ServiceHandler(), str());
}

void Dispatcher::SendWaitingRequest(const Operation& operation) {
  const Id key(operation.GetId().identity, operation.GetTicketBinding(), 0);
  WebTicketCallbackData* waiting = ticket_waiters.find(key);
  if (waiting == nullptr) return;
  WebTicketCallbackData entry = *waiting;
  ticket_waiters.erase(key);
  const Id id(key.identity, key.binding, entry.operation);
  if (Send(id, entry.callback, entry.argument) == 0 && entry.callback != nullptr) entry.callback(id, 0);
}

void Dispatcher::OnWebClientResponse(const WebUri& uri, const str& tag, int code, const str& body) {
  log_printf(LOG_DEBUG0, LOG_MOD_PHN, "Dispatcher::OnWebClientResponse: id=%s, code=%d, uri=%s/%s\n", tag.c_str(), code,
             uri.GetHost().c_str(), uri.GetPathQueryFragment().c_str());
  const Id id = Id::Parse(tag);
  Operation* op = operations.find(id);
  if (op == nullptr) return;
  if (code == 200) {
    op->OnResponse(body);
    return;
  }
  log_printf(LOG_ERROR, LOG_MOD_PHN, "sip::OnWebClientResponse: received error code %d\n", code);
  if (code == 498)
    EndSession(Id(id.identity, op->GetTicketBinding() != 0 ? op->GetTicketBinding() : id.binding, id.operation));
  op = operations.find(id);
  if (op != nullptr) op->OnError(body);
}

int Dispatcher::OnServiceResponse(const Id& id, int result) {
  Operation* op = operations.find(id);
  if (op == nullptr) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "Dispatcher::OnServiceResponse: %s not found\n", id.ToString().c_str());
    return 0;
  }
  const Operation snapshot = *op;
  if (result != 0) {
    switch (id.binding) {
      case 1:
        result = OnCertProvisioningMetadata(snapshot);
        break;
      case 3:
        result = OnWebTicketServiceMetadata(snapshot);
        break;
      case 7:
        result = OnLocationMetadata(snapshot);
        break;
      case 10:
        result = OnAddressBookMetadata(snapshot);
        break;
      case 4:
      case 5:
      case 6:
        SendWaitingRequest(snapshot);
        break;
      default:
        break;
    }
    if (Operation* again = operations.find(id)) again->ClearResults();
    if (result != 0) return 0;
  } else if (Operation* again = operations.find(id)) {
    again->ClearResults();
  }
  const Id key(id.identity, snapshot.GetTicketBinding(), 0);
  WebTicketCallbackData* waiting = ticket_waiters.find(key);
  if (waiting == nullptr) return 0;
  WebTicketCallbackData entry = *waiting;
  ticket_waiters.erase(key);
  if (entry.callback != nullptr) entry.callback(Id(id.identity, key.binding, entry.operation), 0);
  return 0;
}

void Dispatcher::EndSession(Id key) {
  key.operation = 0;
  if (sessions.find(key) == nullptr) return;
  if (links_.web != nullptr) links_.web->EndSession(key.ToString());
  sessions.erase(key);
  web_tickets.erase(key);
}

void Dispatcher::Logoff(int identity) {
  list<Id> operation_ids;
  list<Id> ticket_keys;
  for (auto it = operations.begin(); it != operations.end(); ++it)
    if (it->key.identity == identity) operation_ids.push_back(it->key);
  for (auto it = web_tickets.begin(); it != web_tickets.end(); ++it)
    if (it->key.identity == identity) ticket_keys.push_back(it->key);
  for (const Id& id : operation_ids) operations.erase(id);
  for (const Id& key : ticket_keys) {
    ticket_waiters.erase(key);
    web_tickets.erase(key);
    if (sessions.find(key) != nullptr) {
      if (links_.web != nullptr) links_.web->EndSession(key.ToString());
      sessions.erase(key);
    }
  }
  credentials.erase(identity);
}

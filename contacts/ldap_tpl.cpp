// The LDAP client's transport: a TplSocket of the event loop.

#include "contacts/ldap_client.h"
#include "core/log.h"

LdapTpl::LdapTpl(settings& store) : ldap(store) { new_socket(); }

LdapTpl::~LdapTpl() { drop_socket(); }

void LdapTpl::new_socket() {
  socket = new TplSocket(&LdapTpl::on_socket_data, &LdapTpl::on_socket_event);
  socket->setUserValue(reinterpret_cast<intptr_t>(this));
}

void LdapTpl::drop_socket() {
  if (socket == nullptr) return;
  socket->setUserValue(0);
  closing = true;
  if (socket->state() != kTplNone) socket->disconnect(true);
  closing = false;
  socket->deleteLater();
  socket = nullptr;
}

int LdapTpl::connect(const str& address) {
  const int state = socket->state();
  const bool open = state == kTplConnecting || state == kTplConnected;
  if (open && socket->remoteAddress().key() == address) return 1;
  // Whatever the old socket still does (a graceful close included) ends.
  if (state != kTplNone) {
    drop_socket();
    new_socket();
  }
  connection_replaced();
  TplAddress remote;
  if (!remote.setByKey(address)) {
    if (log_get_level(LOG_MOD_LDAP) >= 3) log_printf(3, LOG_MOD_LDAP, "Invalid Address '%s'\n", address.c_str());
    return 0;
  }
  return socket->connect(remote, nullptr, 0);
}

void LdapTpl::send(const str& data) { socket->send(data); }

void LdapTpl::disconnect(bool immediate) {
  if (socket->state() != kTplNone) socket->disconnect(immediate);
}

bool LdapTpl::start_tls() { return socket->startClientTls(); }

bool LdapTpl::is_tls() const { return socket->isTls(); }

void LdapTpl::on_socket_data(TplSocket* s, str* data) {
  LdapTpl* self = reinterpret_cast<LdapTpl*>(s->userValue());
  if (self != nullptr) self->on_data(*data);
  *data = str();
}

int LdapTpl::on_socket_event(TplSocket* s, const TplAddress*) {
  if (log_get_level(LOG_MOD_LDAP) >= 9)
    log_printf(9, LOG_MOD_LDAP, "Socket %d: Remote %s, State %d/%s\n", s->id(), s->remoteAddress().key().c_str(),
               s->state(), s->stateName());
  LdapTpl* self = reinterpret_cast<LdapTpl*>(s->userValue());
  switch (s->state()) {
    case kTplConnecting:
      s->setConnectTimeout(30000);
      break;
    case kTplConnected:
      s->setSendBuffer(65535);
      s->setReceiveBuffer(65535);
      if (s->sendBufferLength() > 0) s->send(str());
      break;
    case kTplDisconnected:
      if (self != nullptr) self->on_closed();
      break;
    default:
      break;
  }
  return 1;
}

#pragma once
// TLS for TplSocket: the sessions a TLS socket runs.

#include "core/str.h"

class TplSocket;
class TplTlsSession;

namespace tls {

struct engine_links;

// A TLS session for a socket: a client (which has its ClientHello ready)
// for a connecting socket, a server for an accepted one, handed the links
// (which outlive it). Owned by the socket.
TplTlsSession* MakeSocketSession(bool client, const engine_links& links);
// Makes TLS sockets run these sessions (TplSocket::setTlsFactory), handed
// the links until the next install.
void InstallSocketFactory(const engine_links& links);
// Makes TLS sockets run sessions that read no settings and alert nobody.
void InstallUnlinkedSocketFactory();
// True when the socket's TLS session verified the server's certificate
// with the certificate store and its common name is the host (the web
// client sends Basic credentials only then).
bool SocketPeerVerified(TplSocket* socket, const str& host);

}  // namespace tls

#pragma once
// TLS for TplSocket: the sessions a TLS socket runs.

class TplTlsSession;

namespace tls {

// A TLS session for a socket: a client (which has its ClientHello ready)
// for a connecting socket, a server for an accepted one. Owned by the
// socket.
TplTlsSession* MakeSocketSession(bool client);
// Makes TLS sockets run these sessions (TplSocket::setTlsFactory).
void InstallSocketFactory();

}  // namespace tls

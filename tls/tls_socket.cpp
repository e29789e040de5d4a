// The TLS session seen from a socket.

#include "tls/tls_socket.h"

#include "Common/eventloop/tplsocket.h"
#include "tls/tls_session.h"

namespace {

// Adapts a session to the interface a TLS socket drives: received bytes go in, and decrypted data
// and records come out. Both results are moved out through take, which empties the session's
// buffer so that nothing is delivered twice. The factory functions at the end decide which links
// new sessions get.
str take(str& s) {
  str out = s;
  s.clear();
  return out;
}

class socket_session : public TplTlsSession {
 public:
  socket_session(bool client, const tls::engine_links& links) : session_(client, 0, true, links) {
    // The ClientHello is made here, so the first takeOutput of a client already has something to
    // send.
    if (client) session_.start();
  }
  void receive(const str& bytes) override { session_.receive(bytes); }
  str takeData() override { return take(session_.received_data); }
  str takeOutput() override { return take(session_.output); }
  str sendData(const str& plain) override {
    session_.send_data(plain);
    // Hands over everything waiting, including handshake records queued earlier; before the
    // handshake is complete it may hold no application data at all.
    return take(session_.output);
  }
  // close_notify is a warning (RFC 2246, 7.2.1); nothing after a failure.
  str makeCloseAlert() override {
    if (session_.failed()) return str();
    return session_.make_alert(kTlsCloseNotify, kTlsWarning);
  }
  bool peerClosed() const override { return session_.peer_closed != 0; }
  bool failed() const override { return session_.failed(); }
  bool peerVerified(const str& host) const override {
    // An empty host is refused first, since it would equal the common name of a certificate that
    // has none.
    return session_.peer_verified != 0 && !host.empty() && session_.peer_common_name.equals(host);
  }

 private:
  tls_session session_;
};

}  // namespace

namespace tls {

TplTlsSession* MakeSocketSession(bool client, const engine_links& links) { return new socket_session(client, links); }

void InstallSocketFactory(const engine_links& links) {
  // The lambda keeps a reference, not a copy, so the links must live as long as the factory is
  // installed.
  TplSocket::setTlsFactory([&links](bool client) { return MakeSocketSession(client, links); });
}

void InstallUnlinkedSocketFactory() {
  // Static, because the installed factory goes on referring to it after this function returns.
  static const engine_links none;
  InstallSocketFactory(none);
}

bool SocketPeerVerified(TplSocket* socket, const str& host) {
  return socket != nullptr && socket->tlsPeerVerified(host);
}

}  // namespace tls

// SIP over TLS: the client session of a connection that lid carries; its
// records travel as the connection's TUNNEL TCP PDUs.

#include "sip/sip_interface.h"
#include "tls/tls_session.h"

namespace {

void take_into(str& to, str& from) {
  to += from;
  from.clear();
}

}  // namespace

void transport_tls::send_data(const str& plain, const tls::engine_links& links) {
  if (!session) session = std::make_shared<tls_session>(true, 0, true, links);
  session->send_data(plain);
  take_into(output, session->output);
}

void transport_tls::receive(const str& records, const tls::engine_links& links) {
  if (!session) session = std::make_shared<tls_session>(true, 0, true, links);
  session->receive(records);
  take_into(received, session->received_data);
  take_into(output, session->output);
}

bool transport_tls::failed() const { return session && (session->failed() || session->peer_closed != 0); }

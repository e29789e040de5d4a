#include "core/pending.h"
#include "webserver/tftpclient.h"
#include "webserver/webclient.h"

void webclient::request(const WebUri&, const str&, const str&, const str&, result_callback, void*, int) {
  PENDING("webclient::request");
}
int webclient::queued_requests() const { return 0; }
void tftpclient::on_udp_packet(const str&, const str&) { PENDING("tftpclient::on_udp_packet"); }
void tftpclient::on_tunnel_ready() { PENDING("tftpclient::on_tunnel_ready"); }
int tftpclient::queued_requests() const { return 0; }

// The TR-069 client's connection-request port, wired to lid and the phone.

#include "core/log.h"
#include "core/lpcp.h"
#include "phone/lpcp_send.h"
#include "phone/phone.h"
#include "settings/setting_ids.h"
#include "tr69/tr69.h"

void send_tr69_tunnel_message(const str& words, int tunnel, const str& body) {
  phone* ph = the_phone;
  if (ph == nullptr) return;
  lpcp_writer w(words);
  w.header("Name", str("TR69 ") + str(tunnel, 0));
  if (!body.empty()) w.header("Content-Length", body.length());
  w.header("CSeq", ph->next_cseq_text());
  send_message(ph, w, body);
}

void tr69::on_tcp_accept(int connection, const str& remote) { requests.on_accept(connection, remote); }

void tr69::on_lpcp_command(int connection, const str& data) {
  phone* ph = the_phone;
  if (ph == nullptr) return;
  requests.on_data(connection, data, ph->set.get_value(sid::tr69_cnr_user), ph->set.get_value(sid::tr69_cnr_pass),
                   ph->set.get_value(sid::dns_domain));
}

void tr69::send_connection_request() {
  log_printf(5, LOG_MOD_TR69, "Sending Connection Request\n");
  add_inform_event(6);
  send_inform(device_id());
}

void tr69::request_session() {
  add_inform_event(6);
  if (!cookies.empty() || in_session) {
    log_printf(5, LOG_MOD_TR69, "We are in a session. Will queue Connection Request.\n");
    connection_request_queued = true;
    return;
  }
  send_inform(device_id());
}

// Services that the calls take from registration and response handling,
// the event packages, CSTA, ICE and the call actions, not built yet.

#include "core/pending.h"
#include "sip/sip.h"

str sip::csta_request(const str&, int) {
  PENDING("CstaMonitor::handle_request");
  return str();
}
void sip::process_ack(connection& leg) { process_dialog_ack(leg); }
void sip::process_bye(connection& leg) { process_remote_bye(leg); }
void sip::process_cancel(connection&) { PENDING("sip::process_cancel"); }
void sip::process_prack(connection&) { PENDING("sip::process_prack"); }
void sip::process_info(connection&) { PENDING("sip::process_info"); }
void sip::process_message(connection&) { PENDING("sip::process_message"); }
void sip::process_update(connection&) { PENDING("sip::process_update"); }
void sip::process_dialog_event(connection&) { PENDING("sip::process_dialog_event"); }
void sip::send_ok_options_in_dialog(connection&) { PENDING("sip::send_ok_options_in_dialog"); }
void sip::process_notify(const sip_message& msg) {
  // Plug-and-play: the settings URL answering our multicast SUBSCRIBE.
  if (msg.method == sip_names::NOTIFY && msg.content_type.field(0, ';').trim() == "application/url" &&
      msg.get_header(str("Event"), str("o")).field(0, ';').trim() == "ua-profile") {
    if (accept_pnp_notify(msg)) send_canned(msg, 200, "OK");
    else send_canned(msg, 404, "Not Found");
    return;
  }
  PENDING("sip::process_notify");
}
void sip::process_subscribe(const sip_message&) { PENDING("sip::process_subscribe"); }
void sip::send_ok_options(const sip_message&) { PENDING("sip::send_ok_options"); }
void sip::update_route_set(connection& leg, bool append, bool freeze) { take_route_set(leg, append, freeze); }
void sip::send_dialog_info_notify(connection&) { PENDING("sip::send_dialog_info_notify"); }
void sip::publish_dialog_info_for_boss(const str&) { PENDING("sip::publish_dialog_info_for_boss"); }
void sip::process_response_outside_dialog(const sip_message&, const str&, const str&, int) {
  PENDING("sip::process_response_outside_dialog");
}
void sip::process_refer_outside_dialog(const sip_message&) { PENDING("sip::process_refer_outside_dialog"); }
void sip::deliver_media_pdu(connection&, const str&, const str&, bool) { PENDING("connection::on_media_pdu"); }

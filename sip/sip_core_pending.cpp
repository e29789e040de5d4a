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
void sip::process_info(connection&) { PENDING("sip::process_info"); }
void sip::process_notify(const sip_message& msg) {
  const str type = msg.content_type.field(0, ';').trim();
  const str event = msg.get_header(str("Event"), str("o"));
  // A changed contacts directory of a "bria" identity: fetched again.
  if (msg.method == sip_names::NOTIFY && type == "message/external-body" &&
      event.field(0, ';').trim() == "ua-profile") {
    get_mime_part_by_content_id(msg.call_id, event, msg.body);
    send_canned(msg, 200, "OK");
    return;
  }
  // Plug-and-play: the settings URL answering our multicast SUBSCRIBE.
  if (msg.method == sip_names::NOTIFY && type == "application/url" && event.field(0, ';').trim() == "ua-profile") {
    if (accept_pnp_notify(msg)) send_canned(msg, 200, "OK");
    else send_canned(msg, 404, "Not Found");
    return;
  }
  PENDING("sip::process_notify");
}
void sip::process_subscribe(const sip_message&) { PENDING("sip::process_subscribe"); }
void sip::update_route_set(connection& leg, bool append, bool freeze) { take_route_set(leg, append, freeze); }
void sip::send_dialog_info_notify(connection&) { PENDING("sip::send_dialog_info_notify"); }
void sip::publish_dialog_info_for_boss(const str&) { PENDING("sip::publish_dialog_info_for_boss"); }
void sip::on_publish_response(int, const sip_message&) { PENDING("sip::on_publish_response"); }
void sip::on_search_response(const sip_message&) { PENDING("sip::on_search_response"); }
void sip::process_application_server_header(const sip_message&) {
  PENDING("sip::process_application_server_header");
}
void sip::process_subscription_response(const sip_message&) { PENDING("sip::process_subscription_packet"); }
void sip::process_dialog_subscriber_response(const sip_message&) { PENDING("sip::process_notify_packet"); }
str sip::location_body_part(int, const str&, const str&, bool) {
  PENDING("sip::location_body_part");
  return str();
}

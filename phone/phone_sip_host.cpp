// The SIP stack's host: what the stack asks of the phone around it.

#include "phone/lower_hosts.h"
#include "phone/phone.h"

void phone_sip_host::send(const str& message) { ph_.send_lpcp(message); }

str phone_sip_host::next_cseq() { return ph_.next_cseq_text(); }

str phone_sip_host::signaling_tos() { return ph_.signaling_tos(); }

str phone_sip_host::codec_tos() { return ph_.codec_tos(); }

int phone_sip_host::next_media_cseq() { return ph_.next_cseq(); }

void phone_sip_host::check_firmware_update(const str& user_agent, const str& server) {
  ph_.check_firmware_update(user_agent, server);
}

void phone_sip_host::send_tr69_connection_request() { ph_.tr69_client.send_connection_request(); }

void phone_sip_host::reboot(int delay_ms, bool reset) {
  if (reset) {
    timeout::start(ph_.reboot_timer, "sip/sip.cpp", 2062, "void sip::reboot_request(bool, bool)", delay_ms,
                   &phone::reset_and_reboot, 0, &ph_, nullptr);
  } else {
    ph_.reboot(delay_ms, false);
  }
}

void phone_sip_host::reset_mac_table() { phone::reset_mac_table(&ph_, nullptr); }

bool phone_sip_host::has_emergency_location() { return ph_.emergency.has_location(); }

str phone_sip_host::emergency_location(const str& entity) { return ph_.emergency.location_document(entity); }

void phone_sip_host::xcap_notify(const str& content_id, int identity) { ph_.xcap.OnNotify(content_id, identity); }
void phone_sip_host::xcap_registration_confirmed(int identity) { ph_.xcap.RegistrationConfirmed(identity); }

bool phone_sip_host::network_time_known() { return ph_.ntp.has_time(); }

void phone_sip_host::call_on_network_time(time_callback callback, void* object, const str& key) {
  ph_.event_monitor.Subscribe(EventMonitor::TimeSynchronised, 0, callback, object, key);
}

void phone_sip_host::set_agent_state(int state) { ph_.presence.SetAgentState(state, false); }

webclient* phone_sip_host::web_client() { return &ph_.web_client; }

const route_watch* phone_sip_host::routes() const { return ph_.routes; }

str phone_sip_host::csta_request(const str& body, int leg_id, bool trusted) {
  return ph_.csta.handle_request(body, this, str(leg_id, 0), trusted ? csta_trust::trusted : csta_trust::untrusted);
}

void phone_sip_host::dialog_state_changed(int leg_id, int state) {
  ph_.event_monitor.Notify(EventMonitor::DialogStateChanged, state, str(leg_id, 0));
}

void phone_sip_host::call_action_taken(call_action action, const str& argument) {
  const int value = action == call_action::transfer_started ? EventMonitor::TransferStarted : EventMonitor::DigitSent;
  ph_.event_monitor.Notify(EventMonitor::CallAction, value, argument);
}

void phone_sip_host::send_csta(const str& reply_context, const str& xml_text) {
  ph_.sip.SendCstaSipInfo(reply_context, xml_text);
}

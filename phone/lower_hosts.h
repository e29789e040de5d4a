#pragma once
// The phone's adapters for the interfaces the lower subsystems declare for
// what lies above them: each reaches the phone's members it was built for.

#include <functional>

#include "contacts/ocip_client.h"
#include "csta/csta_monitors.h"
#include "sip/sip_host.h"

class gui_object;
class phone;

// The TLS engine's alert for a refused certificate not seen before: the
// GUI shows the message.
std::function<void()> unknown_certificate_alert(gui_object& gui);

// The OCI-P client's messages and credential prompts, through the GUI.
class phone_ocip_prompts final : public ocip_prompts {
 public:
  explicit phone_ocip_prompts(gui_object& gui) : gui_(gui) {}
  void show_error(const str& text) override;
  void request_credentials(ocip_client& client, const str& user, const str& password) override;

 private:
  gui_object& gui_;
};

// The SIP stack's host: the phone's LPCP link, TOS values, firmware check,
// TR-069 client, reboot, switch and its emergency, XCAP, NTP and presence
// objects, and its CSTA server: uaCSTA requests go to it, the events of
// monitors started over SIP come back as INFOs on their dialog.
class phone_sip_host final : public sip_host, public csta_reply_sink {
 public:
  explicit phone_sip_host(phone& owner) : ph_(owner) {}
  void send(const str& message) override;
  str next_cseq() override;
  str signaling_tos() override;
  str codec_tos() override;
  int next_media_cseq() override;
  void check_firmware_update(const str& user_agent, const str& server) override;
  void send_tr69_connection_request() override;
  void reboot(int delay_ms, bool reset) override;
  void reset_mac_table() override;
  bool has_emergency_location() override;
  str emergency_location(const str& entity) override;
  void xcap_notify(const str& content_id, int identity) override;
  void xcap_registration_confirmed(int identity) override;
  bool network_time_known() override;
  void call_on_network_time(time_callback callback, void* object, const str& key) override;
  void set_agent_state(int state) override;
  webclient* web_client() override;
  const route_watch* routes() const override;
  str csta_request(const str& body, int leg_id, bool trusted) override;
  void dialog_state_changed(int leg_id, int state) override;
  void call_action_taken(call_action action, const str& argument) override;
  void send_csta(const str& reply_context, const str& xml_text) override;

 private:
  phone& ph_;
};

// The quiet stand-in for a stack made on its own, and what the stack's
// media ports ask of it.

#include "sip/sip_host.h"

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/sip.h"

namespace {

class quiet_host final : public sip_host {
 public:
  explicit quiet_host(settings* store) : config_(store) {}
  void send(const str&) override {}
  str next_cseq() override { return str("1"); }
  str signaling_tos() override { return config_.setting(sid::signaling_tos); }
  str codec_tos() override { return str(); }
  int next_media_cseq() override { return 0; }
  void check_firmware_update(const str&, const str&) override {}
  void send_tr69_connection_request() override {}
  void reboot(int, bool) override { SIP_LOG(2, "SIP: no phone to reboot\n"); }
  void reset_mac_table() override {}
  bool has_emergency_location() override { return false; }
  str emergency_location(const str&) override { return str(); }
  void xcap_notify(const str&, int) override {}
  void xcap_registration_confirmed(int) override {}
  bool network_time_known() override { return false; }
  void call_on_network_time(time_callback, void*, const str&) override {}
  void set_agent_state(int) override {}
  str csta_request(const str&, int, bool) override { return str(); }
  void dialog_state_changed(int, int) override {}
  void call_action_taken(call_action, const str&) override {}

 private:
  sip_config config_;
};

}  // namespace

std::shared_ptr<sip_host> make_quiet_sip_host(settings* store) { return std::make_shared<quiet_host>(store); }

MediaInterface* stack_ports::port_media() { return stack_.media(); }

media_port_host& stack_ports::port_host() { return stack_.host(); }

str stack_ports::port_local_ip() { return stack_.sip_setting(sid::ip_adr); }

void stack_ports::port_allocated(int leg_id) { stack_.on_rtp_allocated(leg_id); }

void stack_ports::own_path_check(rtp_port& port, bool request, int leg_id, const str& pdu, const host_port& sender,
                                 bool rtp, bool log) {
  connection::on_own_path_check(stack_, port, request, leg_id, pdu, sender, rtp, log);
}

void stack_ports::ice_checks(int leg_id, bool start) {
  if (start) stack_.OnIceStart(leg_id);
  else stack_.on_ice_finished(leg_id);
}

sip::sip(settings* store, MediaInterface* media)
    : own_host_(make_quiet_sip_host(store)),
      host_(*own_host_),
      config_(store),
      media_(media),
      events_(own_events_),
      queries_(quiet_queries_) {}

sip::sip(settings* store, MediaInterface* media, call_event_list& events, call_queries& queries)
    : own_host_(make_quiet_sip_host(store)),
      host_(*own_host_),
      config_(store),
      media_(media),
      events_(events),
      queries_(queries) {}

sip::sip(sip_host& host, settings& store, MediaInterface& media, call_event_list& events, call_queries& queries)
    : web_client(host.web_client()), host_(host), config_(&store), media_(&media), events_(events), queries_(queries) {}

// The quiet stand-in for a stack made on its own, and the host of the
// process's stack.

#include "sip/sip_host.h"

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"
#include "sip/sip.h"
#include "sip/sip_core.h"

namespace {

class quiet_host final : public sip_host {
 public:
  void send(const str&) override {}
  str next_cseq() override { return str("1"); }
  str signaling_tos() override { return sip_setting(sid::signaling_tos); }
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
};

}  // namespace

sip_host& quiet_sip_host() {
  static quiet_host host;
  return host;
}

sip_host& current_sip_host() {
  sip* stack = core_stack();
  return stack != nullptr ? stack->host() : quiet_sip_host();
}

MediaInterface* current_sip_media() {
  sip* stack = core_stack();
  return stack != nullptr ? stack->media() : nullptr;
}

namespace {

void report_ice_to_stack(int leg_id, bool start) {
  sip* s = core_stack();
  if (s == nullptr) return;
  if (start) s->OnIceStart(leg_id);
  else s->on_ice_finished(leg_id);
}

media_port_host* media_host_of_stack() { return &current_sip_host(); }

// The media ports and ICE code below the stack tell the process's stack
// (linked with every stack made).
[[maybe_unused]] const bool media_hooks_set = [] {
  IceInstance::report_hook = &report_ice_to_stack;
  IceEngine::own_path_check_hook = &connection::on_own_path_check;
  rtp_port::set_host_source(&media_host_of_stack);
  rtp_port::set_media_source(&current_sip_media);
  return true;
}();

}  // namespace

sip::sip(settings* store, MediaInterface* media)
    : host_(quiet_sip_host()), config_(store), media_(media), events_(own_events_), queries_(quiet_queries_) {}

sip::sip(settings* store, MediaInterface* media, call_event_list& events, call_queries& queries)
    : host_(quiet_sip_host()), config_(store), media_(media), events_(events), queries_(queries) {}

sip::sip(sip_host& host, settings& store, MediaInterface& media, call_event_list& events, call_queries& queries)
    : web_client(host.web_client()), host_(host), config_(&store), media_(&media), events_(events), queries_(queries) {}

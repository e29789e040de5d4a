// The multicast pages' streams: function keys of the type "multicast"
// page a group by sending and receiving an RTP stream on the group's
// address; each key starts its stream and stops it again.

#include "core/log.h"
#include "gui/call_features/call_features.h"

namespace {

const str kPortPrefix("RP_MC");
const str kRtcpPrefix("RC_MC");

int port_setting(gui_call_features_host& host, sid::setting_name id, unsigned fallback) {
  unsigned value = host.setting(id).to_unsigned();
  if (host.setting(id).empty()) value = fallback;
  return static_cast<int>(value & 0xffff);
}

}  // namespace

void gui_call_features::start_multicast(const str& name, const str& address) {
  log_printf(LOG_INFO, LOG_MOD_GUI, "Start multicast %s\n", name.c_str());
  rtp_port port;
  port.set_codecs(host_.setting(sid::rtp_codec_type), host_.setting(sid::rtp_codec_size).to_int(20));
  port.set_transport_mode(kTransportUdp);
  list<str> servers;
  servers.push_back(str());
  port.set_port(kPortPrefix + name, kRtcpPrefix + name, port_setting(host_, sid::rtp_port_start, 49152),
                port_setting(host_, sid::rtp_port_end, 65534), -1, servers, false, str(), str());
  port.set_destination(address);
  host_.multicast_tone();
  port.set_audible(true, true);
  multicast_ports.push_back(port);
  multicast_active = 1;
  host_.multicast_streams_changed();
}

int gui_call_features::find_multicast_port(const str& name) {
  int i = 0;
  for (const rtp_port& port : multicast_ports) {
    if (port->name.equals(kPortPrefix + name, false) || port->rtp_name.equals(kPortPrefix + name, false)) return i;
    ++i;
  }
  return -1;
}

void gui_call_features::stop_multicast(const str& name) {
  log_printf(LOG_INFO, LOG_MOD_GUI, "Stop multicast %s\n", name.c_str());
  if (name.empty()) {
    multicast_ports.clear();
  } else {
    int index = find_multicast_port(name);
    if (index < 0) {
      log_printf(LOG_CRITIC, LOG_MOD_GUI,
                 "Warning: Attempt to stop multicast rtp that has not been properly initialized\n");
    } else {
      auto port = multicast_ports.begin();
      for (int i = 0; i < index; ++i) ++port;
      multicast_ports.erase(port);
    }
  }
  multicast_active = multicast_ports.empty() ? 0 : 1;
  if (multicast_active != 0) host_.multicast_streams_changed();
  else host_.multicast_ended();
}

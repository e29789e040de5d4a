// lid's DHCP client (RFC 2131): acquisition at start-up, answers, NAKs and
// the lease timers. The DHCPINFORM of a static address is dhcp_inform.cpp.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "core/files.h"
#include "core/ip.h"
#include "lid/devices.h"
#include "lid/dhcp.h"
#include "lid/dhcp_inform.h"
#include "lid/dhcp_private.h"
#include "lid/handlers.h"
#include "lid/ipv4_check.h"
#include "lid/lidutil.h"
#include "lid/netif.h"
#include "lid/phoneapp_link.h"
#include "lid/settings_files.h"
#include "lid/startup_wait.h"
#include "platform/network.h"
#include "platform/platform.h"

namespace {

constexpr int kMaxSends = 15;
constexpr uint32_t kInfiniteLease = 536870911;
constexpr uint32_t kOneDay = 86400;

unsigned byte_at(const str& s, int i) { return i >= 0 && i < s.length() ? static_cast<unsigned char>(s.data()[i]) : 0; }

void set_current(dhcp_client& c, const str& message, bool framed) {
  c.current = message;
  c.current_framed = framed;
}

str new_discover(dhcp_client& c) {
  return dhcp_build_message(c, kDhcpDiscover, c.exchange_id, str(), str());
}

void restart_discovery(dhcp_client& c) {
  c.state = dhcp_state::selecting;
  c.send_count = 0;
  c.server_id = str();
  c.leased = str();
  c.exchange_id = str();
  set_current(c, new_discover(c), true);
}

int open_packet_socket() {
  int fd = socket(AF_PACKET, SOCK_PACKET | SOCK_CLOEXEC, htons(3));
  if (fd < 0) return -1;
  int on = 1;
  sockaddr by_name = {};
  by_name.sa_family = AF_PACKET;
  strncpy(by_name.sa_data, network_device.c_str(), sizeof by_name.sa_data - 1);
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 || bind(fd, &by_name, sizeof by_name) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// An ordinary UDP socket on port 68 that only keeps the port taken while
// the packet socket does the work; -2 when lid must not go on.
int open_keep68_socket() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -2;
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(68);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    close(fd);
    return -2;
  }
  return fd;
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void start_loop(dhcp_client& c) {
  key_waiting = true;
  while (c.state == dhcp_state::selecting || c.state == dhcp_state::requesting) {
    fd_set ready;
    int n = startup_wait_pass({c.packet_fd}, ready);
    if (n < 0) {
      lid_exit(-1);
      c.state = dhcp_state::stopped;
      break;
    }
    if (n == 0) {
      if (key_flag) {
        c.state = dhcp_state::stopped;
        c.retransmit.stop();
      }
      continue;
    }
    if (fd_ready(c.packet_fd, ready)) {
      char frame[8192];
      ssize_t got = recv(c.packet_fd, frame, sizeof frame, MSG_DONTWAIT);
      if (got > 0) dhcp_handle_answer(c, str(frame, static_cast<int>(got)), true);
    }
    startup_serve_link(ready);
  }
  key_waiting = false;
  key_flag = false;
}

// Acquisition over the packet socket; false when its sockets cannot be had.
bool acquire(dhcp_client& c) {
  c.packet_fd = open_packet_socket();
  if (c.packet_fd < 0) return false;
  c.keep68_fd = open_keep68_socket();
  if (c.keep68_fd == -2) {
    close_fd(c.packet_fd);
    c.keep68_fd = -1;
    return false;
  }
  c.send_count = 0;
  dhcp_show_progress(c);
  c.state = dhcp_state::selecting;
  c.exchange_id = str();
  set_current(c, new_discover(c), true);
  dhcp_transmit(c);
  start_loop(c);
  close_fd(c.packet_fd);
  close_fd(c.keep68_fd);
  return true;
}

// A host's own network: the configured address, or the loopback.
bool host_stand_in(dhcp_client& c) {
  lid_log(6, "DHCP: not on this host's network, the configured address is used\n");
  c.state = dhcp_state::bound;
  str address = get_setting("ip_adr");
  str netmask = get_setting("netmask");
  if (address.empty()) {
    address = "127.0.0.1";
    netmask = "255.0.0.0";
  }
  set_runtime_setting("ip_adr", address, "RW", 0);
  if (!netmask.empty()) set_runtime_setting("netmask", netmask, "RW", 0);
  for (const char* name : {"gateway", "dns_server1"}) {
    str v = get_setting(name);
    if (!v.empty()) set_runtime_setting(name, v, "RW", 0);
  }
  return false;
}

// The payload of a taken frame: for an IPv4 UDP datagram to port 68,
// addressed to us or to all, with the IP header length as given.
bool frame_payload(const str& frame, str& payload) {
  static const unsigned char kBroadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  if (frame.length() < 14) return false;
  if (memcmp(frame.data(), lid_mac(), 6) != 0 && memcmp(frame.data(), kBroadcast, 6) != 0) return false;
  if (byte_at(frame, 12) != 0x08 || byte_at(frame, 13) != 0x00) return false;
  int ip_length = static_cast<int>(byte_at(frame, 14) & 0x0f) * 4;
  if ((byte_at(frame, 14) >> 4) != 4 || ip_length < 20 || byte_at(frame, 14 + 9) != 17) return false;
  int udp = 14 + ip_length;
  if (frame.length() < udp + 8) return false;
  if ((byte_at(frame, udp + 2) << 8 | byte_at(frame, udp + 3)) != 68) return false;
  payload = frame.substr(udp + 8);
  return true;
}

// Steps of an answer to the DISCOVER/REQUEST exchange before its type is
// looked at; false when it is dropped.
bool check_server(dhcp_client& c, const str& options, const str& payload) {
  str server = dhcp_option_value(54, options);
  if (server.length() >= 4) {
    str text = ip_to_text(server.left(4));
    if (!c.server_id.empty() && !(c.server_id == text)) {
      lid_log(5, "DHCP: Declining packet from >%s<, already selected >%s<\n", text.c_str(), c.server_id.c_str());
      return false;
    }
    c.server_id = text;
  }
  if (c.server_id.empty()) {
    lid_log(4, "DHCP: Server identifier empty!? Skipping packet!\n");
    return false;
  }
  c.retransmit.stop();
  if (c.state != dhcp_state::requesting) {
    c.leased = ip_to_text(payload.substr(16, 4));
    lid_log(5, "DHCP: Received IP address %s\n", c.leased.c_str());
  }
  return true;
}

bool take_ack(dhcp_client& c, const dhcp_findings& findings) {
  if (c.leased.empty() || is_ipv6_text(c.leased) || !ipv4_conflict_check(c.leased)) {
    dhcp_apply_update_vlan(findings);
    dhcp_apply_network(findings, c.leased);
    c.state = dhcp_state::bound;
    dhcp_arm_lease(c, findings.lease, false);
    return true;
  }
  str decline = dhcp_build_message(c, kDhcpDecline, c.exchange_id, findings.host_name, str());
  dhcp_send_raw(decline, c.packet_fd);
  dhcp_handle_nak(c);
  return false;
}

}  // namespace

dhcp_client::~dhcp_client() {
  close_fd(packet_fd);
  close_fd(keep68_fd);
  close_fd(inform_fd);
}

int dhcp_fd(const dhcp_client& c) { return c.bound ? c.port68.fd() : -1; }

void dhcp_show_progress(const dhcp_client& c) {
  if (c.send_count == 0) lcd_clear();
  lcd_draw_text(0, 2, "Sending DHCP requests...");
  lcd_draw_text(0, 3, str(static_cast<char>(255), c.send_count + 1));
  lcd_flush();
}

void dhcp_transmit(dhcp_client& c) {
  if (c.send_count >= kMaxSends) {
    lid_log(0, "DHCP: No answer to DHCP discover, try again after 5 minutes\n");
    if (!c.leased.empty() && c.state == dhcp_state::bound) {
      dhcp_arm_lease(c, 300, true);
      return;
    }
    // An offer whose REQUESTs go unanswered is given up for a new
    // discovery: a renewal payload never goes out on the packet socket.
    if (c.state == dhcp_state::requesting) restart_discovery(c);
    c.send_count = 0;
    dhcp_show_progress(c);
  }
  ++c.send_count;
  if (c.state == dhcp_state::bound) {
    c.port68.send(c.current);
    c.retransmit.start(4000, [&c] { dhcp_transmit(c); });
    return;
  }
  if (!c.current_framed || !dhcp_send_raw(c.current, c.packet_fd)) {
    c.state = dhcp_state::stopped;
    return;
  }
  c.retransmit.start(4000, [&c] { dhcp_transmit(c); });
  dhcp_show_progress(c);
}

bool dhcp_start(dhcp_client& c) {
  if (!platform::network_owned()) return host_stand_in(c);
  bool on = !get_setting("dhcp").equals("off") && file_size("/qeltconfig/raw_settings") < 0;
  if (on) {
    if (!acquire(c)) return false;
  } else {
    c.state = dhcp_state::bound;
  }
  bool from_runtime = on;
  str address = get_setting("ip_adr", from_runtime);
  str netmask = get_setting("netmask", from_runtime);
  str gateway = get_setting("gateway", from_runtime);
  str dns = get_setting("dns_server1", from_runtime);
  if (on && c.state != dhcp_state::bound) address = str();
  if (!on) {
    // A value stored here stays; an empty one would keep the answer of a
    // later DHCPINFORM out, so only what the configuration names is stored.
    const std::pair<const char*, const str*> fixed[] = {
        {"ip_adr", &address}, {"netmask", &netmask}, {"gateway", &gateway}, {"dns_server1", &dns}};
    for (const auto& [name, value] : fixed)
      if (!value->empty()) set_runtime_setting(name, *value, "RW", 0);
  }
  if (address.empty()) return c.state == dhcp_state::bound;
  str plain = address.field(0, '/');
  if (is_ipv6_text(plain)) {
    int prefix = address.field(1, '/').to_int(0);
    configure_interface_ipv6(plain, prefix == 0 ? 64 : prefix, gateway, network_device);
    c.bound = true;
    return false;
  }
  if (on || !ipv4_conflict_check(address)) {
    dhcp_configure_interface(address, netmask, gateway, network_device);
    c.bound = true;
    c.port68.set_port(68, str(), 0, str());
    if (!on) {
      dhcp_inform(c, dhcp_inform_codes(), false, false);
      c.inform_marker = c.inform_id;
    }
    return true;
  }
  ipv4_conflict_wait();
  make_parent_dirs("/tmp/ipv4_conflict_mode.bin");
  file_write_all("/tmp/ipv4_conflict_mode.bin", "true");
  return false;
}

bool dhcp_handle_answer(dhcp_client& c, const str& packet, bool framed) {
  str payload = packet;
  if (framed && !frame_payload(packet, payload)) return false;
  if (payload.length() < kBootpLength + 4) return false;
  str options = payload.substr(kBootpLength);
  if (!options.starts_with(str("\x63\x82\x53\x63", 4), true)) return false;
  str xid = payload.substr(4, 4);
  bool exchange = !c.exchange_id.empty() && xid.equals(c.exchange_id, true);
  bool inform = !exchange && !c.inform_id.empty() && xid.equals(c.inform_id, true);
  if (exchange) {
    lid_log(9, "DHCP: Received answer for ip allocation\n");
    if (!check_server(c, options, payload)) return false;
  } else if (inform) {
    lid_log(9, "DHCP: Received answer to inform\n");
  } else {
    return false;
  }
  int type = static_cast<int>(byte_at(dhcp_option_value(53, options), 0));
  bool taken = false;
  if (inform) {
    taken = type == kDhcpAck;
  } else if (c.state == dhcp_state::selecting) {
    taken = type == kDhcpOffer;
  } else if (c.state == dhcp_state::requesting) {
    if (type == kDhcpNak) {
      dhcp_handle_nak(c);
      return false;
    }
    taken = type == kDhcpAck;
  } else if (c.state == dhcp_state::bound) {
    taken = type == kDhcpAck || type == kDhcpNak;
  }
  if (!taken) return false;
  lid_log(8, "DHCP: Parsing answer of type %d\n", type);
  dhcp_findings findings;
  dhcp_parse_options(options, inform ? c.inform_copy : dhcp_acquire_codes(), findings);
  if (inform) {
    dhcp_inform_answered(c);
    dhcp_apply_update_vlan(findings);
    dhcp_apply_network(findings, c.leased);
    return true;
  }
  switch (c.state) {
    case dhcp_state::selecting:
      c.state = dhcp_state::requesting;
      set_current(c, dhcp_build_message(c, kDhcpRequest, c.exchange_id, findings.host_name, str()), true);
      c.send_count = 0;
      dhcp_transmit(c);
      return true;
    case dhcp_state::requesting:
      return take_ack(c, findings);
    case dhcp_state::bound:
      if (type == kDhcpNak) {
        dhcp_handle_nak(c);
        return true;
      }
      dhcp_arm_lease(c, findings.lease, false);
      dhcp_apply_renewal(findings);
      return true;
    default:
      return false;
  }
}

bool dhcp_handle_nak(dhcp_client& c) {
  ++c.nak_count;
  if (c.bound) {
    c.state = dhcp_state::stopped;
    lid_log(5, "DHCP: Renewing IP failed (received NAK)\n");
    lpcp_send_restart_request(lpcp_link_global());
    return false;
  }
  if (c.nak_count < 4) {
    restart_discovery(c);
    dhcp_transmit(c);
    lid_log(5, "DHCP: Received NAK, retry %d\n", c.nak_count);
    return true;
  }
  c.state = dhcp_state::stopped;
  int seconds = dhcp_random_between(10, 20);
  str text = "Reboot in " + str(seconds, 0) + " secs";
  lid_log(5, "DHCP: Received NAK, giving up!%s\n", text.c_str());
  lcd_clear();
  lcd_draw_text(0, 1, "DHCP got NAK");
  lcd_draw_text(0, 2, text);
  lcd_flush();
  lid_sleep(seconds);
  lid_exit(-1);
  return false;
}

void dhcp_arm_lease(dhcp_client& c, uint32_t lease, bool t1_only) {
  if (!c.server_id.empty()) c.port68.set_destination(67, c.server_id);
  c.exchange_id = str();
  set_current(c, dhcp_build_message(c, kDhcpRequest, c.exchange_id, str(), c.leased).substr(kDhcpFrameHeader), false);
  c.send_count = 0;
  if (lease >= kInfiniteLease) {
    lid_log(6, "DHCP: infinite lease time\n");
    c.t1.stop();
    c.t2.stop();
    return;
  }
  if (lease <= 1) {
    dhcp_transmit(c);
    return;
  }
  uint32_t t1 = lease / 2;
  lid_log(6, "DHCP: t1 %lu\n", static_cast<unsigned long>(t1));
  dhcp_t1_timer(c, t1);
  if (t1_only) return;
  uint32_t t2 = static_cast<uint32_t>(static_cast<uint64_t>(lease) * 7 / 8);
  lid_log(6, "DHCP: t2 %lu\n", static_cast<unsigned long>(t2));
  dhcp_t2_timer(c, t2);
}

namespace {

// A lease timer of `rest` seconds, a day at a time: `final` when the rest
// fits in one day, else `again` with the rest beyond it.
void arm_daily(dhcp_client& c, lid::timeout& timer, const char* name, uint32_t rest, void (*final)(dhcp_client&),
               void (*again)(dhcp_client&, uint32_t)) {
  if (rest <= kOneDay) {
    lid_log(6, "DHCP: %s final restart %lu secs\n", name, static_cast<unsigned long>(rest));
    timer.start(rest, [&c, final] { final(c); }, 1);
    return;
  }
  const uint32_t beyond = rest - kOneDay;
  timer.start(kOneDay, [&c, again, beyond] { again(c, beyond); }, 1);
  lid_log(6, "DHCP: %s restart %lu secs, rest %lu\n", name, static_cast<unsigned long>(kOneDay),
          static_cast<unsigned long>(rest - kOneDay));
}

}  // namespace

void dhcp_t1_timer(dhcp_client& c, uint32_t rest) { arm_daily(c, c.t1, "t1", rest, dhcp_transmit, dhcp_t1_timer); }

void dhcp_t2_timer(dhcp_client& c, uint32_t rest) { arm_daily(c, c.t2, "t2", rest, dhcp_t2_elapsed, dhcp_t2_timer); }

void dhcp_t2_elapsed(dhcp_client&) {
  lid_log(0, "DHCP: No answer to DHCP discover, t2 elapsed --> reboot\n");
  lpcp_send_restart_request(lpcp_link_global());
}

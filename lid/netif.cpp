#include "lid/netif.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
// After net/if.h: the kernel header then leaves out what libc defines.
#include <linux/if_vlan.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "core/ip.h"
#include "lid/lidutil.h"
#include "lid/lldp.h"
#include "lid/raw_socket.h"
#include "lid/settings_files.h"
#include "lid/sockets.h"
#include "platform/network.h"
#include "platform/platform.h"

str network_device = "eth0";

namespace {

unsigned char g_mac[6] = {0};

// The old packet socket type: domain 17, type 10, every protocol.
int open_packet_socket() {
  int fd = socket(AF_PACKET, SOCK_PACKET | SOCK_CLOEXEC, htons(3));
  if (fd < 0) return -1;
  int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void name_request(ifreq& ifr, const str& name) {
  memset(&ifr, 0, sizeof ifr);
  strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
}

void set_address(ifreq& ifr, const str& bytes) {
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  memcpy(&a.sin_addr, bytes.data(), 4);
  memcpy(&ifr.ifr_addr, &a, sizeof a);
}

bool address_ioctl(int fd, unsigned long request, const str& name, const str& bytes) {
  ifreq ifr;
  name_request(ifr, name);
  set_address(ifr, bytes);
  return ioctl(fd, request, &ifr) == 0;
}

bool skipped(const char* what, const str& name) {
  if (platform::network_owned()) return false;
  lid_log(6, "%s %s skipped on this host\n", what, name.c_str());
  return true;
}

// The kernel's in6_ifreq (linux/ipv6.h clashes with netinet/in.h).
struct in6_ifreq_record {
  in6_addr addr;
  uint32_t prefixlen;
  int ifindex;
};

}  // namespace

const unsigned char* lid_mac() { return g_mac; }
void set_lid_mac(const unsigned char mac[6]) { memcpy(g_mac, mac, 6); }

str ipv4_text_to_bytes(const str& text) {
  str out;
  for (int i = 0; i < 4; ++i) {
    str field = text.field(i, '.');
    out.append(static_cast<char>(field.to_int(0) & 0xff));
  }
  return out;
}

str ipv4_broadcast(const str& address, const str& netmask) {
  str out;
  for (int i = 0; i < 4; ++i) {
    unsigned a = static_cast<unsigned char>(address[i]);
    unsigned m = static_cast<unsigned char>(netmask[i]);
    out.append(static_cast<char>((a & 255) | (~m & 255)));
  }
  return out;
}

void set_placeholder_address(const str& name) {
  if (skipped("set_placeholder_address", name)) return;
  int fd = open_packet_socket();
  if (fd < 0) return;
  ifreq ifr;
  name_request(ifr, name);
  bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  if (ok) {
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | 0x63);
    ok = ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  }
  ok = ok && address_ioctl(fd, SIOCSIFADDR, name, ipv4_text_to_bytes("192.0.2.77"));
  ok = ok && address_ioctl(fd, SIOCSIFNETMASK, name, ipv4_text_to_bytes("0.0.0.0"));
  ok = ok && address_ioctl(fd, SIOCSIFBRDADDR, name, ipv4_text_to_bytes("255.255.255.255"));
  if (ok) {
    name_request(ifr, name);
    if (ioctl(fd, SIOCGIFHWADDR, &ifr) == 0) memcpy(g_mac, ifr.ifr_hwaddr.sa_data, 6);
  }
  close(fd);
}

void dhcp_configure_interface(const str& address, const str& netmask, const str& gateway, const str& name) {
  ipv6_mode = 0;
  if (skipped("dhcp_configure_interface", name)) return;
  int fd = open_packet_socket();
  if (fd < 0) return;
  str a = ipv4_text_to_bytes(address);
  str m = ipv4_text_to_bytes(netmask);
  address_ioctl(fd, SIOCSIFADDR, name, a);
  address_ioctl(fd, SIOCSIFNETMASK, name, m);
  address_ioctl(fd, SIOCSIFBRDADDR, name, ipv4_broadcast(a, m));
  if (gateway != "0.0.0.0") {
    rtentry route = {};
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    memcpy(&route.rt_dst, &any, sizeof any);
    memcpy(&route.rt_genmask, &any, sizeof any);
    sockaddr_in via = any;
    memcpy(&via.sin_addr, ipv4_text_to_bytes(gateway).data(), 4);
    memcpy(&route.rt_gateway, &via, sizeof via);
    route.rt_flags = RTF_UP | RTF_GATEWAY;
    route.rt_metric = 1;
    char device[IFNAMSIZ] = {0};
    strncpy(device, name.c_str(), IFNAMSIZ - 1);
    route.rt_dev = device;
    ioctl(fd, SIOCADDRT, &route);
  }
  close(fd);
}

void configure_interface_ipv6(const str& address, int prefix, const str& gateway, const str& name) {
  ipv6_mode = 1;
  if (skipped("configure_interface_ipv6", name)) return;
  int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  str bytes = ip_from_text(address);
  int index = static_cast<int>(if_nametoindex(name.c_str()));
  if (bytes.length() == 16) {
    in6_ifreq_record req = {};
    memcpy(&req.addr, bytes.data(), 16);
    req.prefixlen = static_cast<uint32_t>(prefix);
    req.ifindex = index;
    ioctl(fd, SIOCSIFADDR, &req);
    if (gateway != "::") {
      in6_rtmsg route = {};
      int keep = prefix / 8;
      if (keep > 16) keep = 16;
      memcpy(&route.rtmsg_dst, bytes.data(), static_cast<size_t>(keep));
      route.rtmsg_dst_len = static_cast<uint16_t>(prefix);
      route.rtmsg_metric = 1;
      route.rtmsg_flags = RTF_UP;
      str via = ip_from_text(gateway);
      if (!gateway.empty() && via.length() == 16) {
        route.rtmsg_flags |= RTF_GATEWAY;
        memcpy(&route.rtmsg_gateway, via.data(), 16);
      }
      route.rtmsg_ifindex = index;
      ioctl(fd, SIOCADDRT, &route);
    }
  }
  close(fd);
}

str interface_address(const str& name) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "0.0.0.0";
  ifreq ifr;
  name_request(ifr, name.left(15));
  str out = "0.0.0.0";
  if (ioctl(fd, SIOCGIFADDR, &ifr) == 0) {
    sockaddr_in a;
    memcpy(&a, &ifr.ifr_addr, sizeof a);
    out = ip_to_text(str(reinterpret_cast<const char*>(&a.sin_addr), 4));
  }
  close(fd);
  return out;
}

bool interface_mac(const str& name, unsigned char out[6]) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq ifr;
  name_request(ifr, name);
  bool ok = ioctl(fd, SIOCGIFHWADDR, &ifr) == 0;
  if (ok) memcpy(out, ifr.ifr_hwaddr.sa_data, 6);
  close(fd);
  return ok;
}

int interface_index(const str& name) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  ifreq ifr;
  name_request(ifr, name);
  int index = ioctl(fd, SIOCGIFINDEX, &ifr) == 0 ? ifr.ifr_ifindex : 0;
  close(fd);
  return index;
}

void vlan_choice(int& vlan, int& priority) {
  str vlan_text, priority_text;
  int v = 0, p = 0, d = 0;
  if (lldp_load_settings(v, p, d)) {
    vlan_text = str(v, 0);
    priority_text = str(p, 0);
  } else {
    vlan_text = get_setting("vlan_id");
    priority_text = get_setting("vlan_qos");
  }
  vlan = vlan_text.to_int(0);
  priority = priority_text.to_int(0);
  if (vlan > 4094 || vlan < 0) vlan = 0;
  if (priority > 7 || priority < 0) priority = 0;
}

void setup_vlan_interface() {
  int vlan = 0, priority = 0;
  vlan_choice(vlan, priority);
  if (vlan == 0) return;
  dhcp_configure_interface("0.0.0.0", "0.0.0.0", "0.0.0.0", "eth0");
  network_device = "eth0." + str(vlan, 0);
  if (skipped("setup_vlan_interface", network_device)) return;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  vlan_ioctl_args args = {};
  args.cmd = ADD_VLAN_CMD;
  strncpy(args.device1, "eth0", sizeof args.device1 - 1);
  args.u.VID = vlan;
  if (ioctl(fd, SIOCSIFVLAN, &args) != 0) lid_log(5, "VLAN: cannot add %s\n", network_device.c_str());
  for (int skb = 0; skb < 8; ++skb) {
    for (int cmd : {SET_VLAN_EGRESS_PRIORITY_CMD, SET_VLAN_INGRESS_PRIORITY_CMD}) {
      vlan_ioctl_args map = {};
      map.cmd = cmd;
      strncpy(map.device1, network_device.c_str(), sizeof map.device1 - 1);
      map.u.skb_priority = static_cast<unsigned>(skb);
      map.vlan_qos = static_cast<short>(priority);
      ioctl(fd, SIOCSIFVLAN, &map);
    }
  }
  close(fd);
  fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  ifreq ifr;
  name_request(ifr, network_device);
  if (ioctl(fd, SIOCGIFFLAGS, &ifr) == 0) {
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    ioctl(fd, SIOCSIFFLAGS, &ifr);
  }
  close(fd);
}

void set_accept_redirects() {
  if (skipped("set_accept_redirects", network_device)) return;
  str path = "/proc/sys/net/ipv4/conf/" + network_device + "/accept_redirects";
  // The host's own /proc: the namespace's settings are its own.
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (write(fd, "0", 1) != 1) lid_log(6, "cannot write %s\n", path.c_str());
    close(fd);
  }
  icmp_open_socket();
}

// The DHCPINFORM (RFC 2131, 3.4) of a phone with a static IPv4 address. It
// holds back the start of phoneapp until answered or 30 seconds have
// passed.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "lid/dhcp.h"
#include "lid/dhcp_inform.h"
#include "lid/dhcp_private.h"
#include "lid/lidutil.h"
#include "lid/netif.h"
#include "lid/settings_files.h"

namespace {

void close_inform_socket(dhcp_client& c) {
  if (c.inform_fd >= 0) close(c.inform_fd);
  c.inform_fd = -1;
}

void finish(dhcp_client& c) {
  c.inform_id = str();
  c.inform_guard.stop();
  c.inform_retransmit.stop();
  c.inform_running = false;
  close_inform_socket(c);
}


void send_inform(dhcp_client& c) {
  if (!c.server_id.empty()) c.port68.send(c.inform_message.substr(kDhcpFrameHeader));
  dhcp_send_raw(c.inform_message, c.inform_fd);
  c.inform_retransmit.start(2000, [&c] { dhcp_inform(c, list<unsigned char>(), true, false); });
}

bool open_inform_socket(dhcp_client& c) {
  c.inform_fd = socket(AF_PACKET, SOCK_PACKET | SOCK_CLOEXEC, htons(3));
  if (c.inform_fd < 0) {
    lid_log(0, "DHCP:  inform failed cause no socket\n");
    return false;
  }
  int on = 1;
  if (setsockopt(c.inform_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    lid_log(0, "DHCP:  inform-socket setup for Broadcast failed\n");
    close_inform_socket(c);
    return false;
  }
  sockaddr by_name = {};
  by_name.sa_family = AF_PACKET;
  strncpy(by_name.sa_data, network_device.c_str(), sizeof by_name.sa_data - 1);
  if (bind(c.inform_fd, &by_name, sizeof by_name) != 0) {
    lid_log(0, "DHCP:  inform failed cause no bind\n");
    close_inform_socket(c);
    return false;
  }
  return true;
}

}  // namespace

bool is_ipv6_text(const str& text) { return text.count_char(':') > 1; }

void dhcp_inform(dhcp_client& c, const list<unsigned char>& codes, bool resend, bool start) {
  bool prepared = !c.inform_message.empty();
  if (resend && prepared) send_inform(c);
  if (start && prepared) {
    lid_log(9, "DHCP:  sending inform\n");
    send_inform(c);
    c.inform_guard.start(30000, [&c] { finish(c); });
    c.inform_running = true;
  }
  if (codes.empty()) return;
  if (c.inform_fd < 0 && !open_inform_socket(c)) return;
  c.inform_copy = codes;
  c.inform_id = str();
  c.inform_message = dhcp_build_message(c, kDhcpInform, c.inform_id, str(), get_setting("ip_adr", true));
}

void dhcp_inform_answered(dhcp_client& c) { finish(c); }

bool dhcp_inform_pending(dhcp_client& c) {
  if (c.inform_running) return !c.inform_marker.empty() && c.inform_marker.equals(c.inform_id, true);
  if (c.inform_marker.empty() || !c.inform_marker.equals(c.inform_id, true)) return false;
  dhcp_inform(c, list<unsigned char>(), false, true);
  return true;
}

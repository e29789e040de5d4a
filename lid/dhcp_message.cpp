// DHCP messages as whole Ethernet frames (RFC 2131, 2132), their sending
// on the packet socket, and the option lists asked for.

#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

#include "core/mac_address.h"
#include "lid/dhcp_private.h"
#include "lid/identity.h"
#include "lid/lidutil.h"
#include "lid/netif.h"
#include "lid/raw_socket.h"
#include "lid/settings_files.h"

namespace {

list<unsigned char>* g_acquire = nullptr;
list<unsigned char>* g_inform = nullptr;

list<unsigned char>* read_codes(const char* setting) {
  auto* codes = new list<unsigned char>;
  for (const str& item : read_setting_from_files(setting).tokenize(" ", str(), true))
    codes->push_back(static_cast<unsigned char>(item.to_int(0) & 0xff));
  return codes;
}

str be16(unsigned v) { return str(static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)); }

str zeros(int n) { return str(static_cast<char>(0), n); }

str codes_text(const list<unsigned char>& codes) {
  str out;
  for (unsigned char c : codes) out.append(static_cast<char>(c));
  return out;
}

str host_name_for(const str& given) {
  if (!given.empty()) return given;
  str name = get_setting("phone_name");
  if (!name.empty()) return name;
  str mac = get_setting("mac", true);
  if (mac.length() > 6) return str(lid::kModel) + "-" + mac.right(6);
  return str();
}

str vendor_options() {
  str mac = MacAddress::ToText(lid_mac(), false);
  str subs = dhcp_option_tlv(1, lid::kMakerOui) + dhcp_option_tlv(2, mac.right(6)) + dhcp_option_tlv(3, lid::kModel);
  str value("\x00\x00\x0d\xe9", 4);
  value.append(static_cast<char>(subs.length()));
  return value + subs;
}

}  // namespace

const list<unsigned char>& dhcp_acquire_codes() {
  if (g_acquire == nullptr) g_acquire = read_codes("dhcp_options_on_ip_aquire");
  return *g_acquire;
}

const list<unsigned char>& dhcp_inform_codes() {
  if (g_inform == nullptr) g_inform = read_codes("dhcp_options_on_inform");
  return *g_inform;
}

void dhcp_forget_codes() {
  delete g_acquire;
  delete g_inform;
  g_acquire = g_inform = nullptr;
}

str dhcp_option_tlv(int code, const str& value) {
  str out(static_cast<char>(code), 1);
  out.append(static_cast<char>(value.length() & 0xff));
  return out + value;
}

uint16_t ip_header_checksum(const str& bytes) {
  uint32_t sum = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (int i = 0; i < bytes.length(); i += 2) {
    uint32_t word = static_cast<uint32_t>(p[i]) << 8;
    if (i + 1 < bytes.length()) word |= p[i + 1];
    sum += word;
  }
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum & 0xffff);
}

str dhcp_build_message(const dhcp_client& c, int type, str& id_record, const str& host_name,
                       const str& client_address) {
  if (id_record.empty()) {
    for (int i = 0; i < 4; ++i) id_record.append(static_cast<char>(random() & 0xff));
  }
  str client = client_address.empty() ? zeros(4) : ipv4_text_to_bytes(client_address);
  str payload;
  payload.append("\x01\x01\x06\x00", 4);
  payload += id_record.left(4);
  payload += zeros(4);  // secs, flags (no broadcast bit)
  payload += client;
  payload += zeros(12);  // yiaddr, siaddr, giaddr
  payload.append(reinterpret_cast<const char*>(lid_mac()), 6);
  payload += zeros(10 + 64 + 128);
  payload.append("\x63\x82\x53\x63", 4);

  payload += dhcp_option_tlv(53, str(static_cast<char>(type), 1));
  if ((type == kDhcpRequest || type == kDhcpDecline) && client_address.empty()) {
    if (!c.leased.empty()) payload += dhcp_option_tlv(50, ipv4_text_to_bytes(c.leased));
    if (!c.server_id.empty()) payload += dhcp_option_tlv(54, ipv4_text_to_bytes(c.server_id));
  }
  if (type != kDhcpDecline) {
    payload += dhcp_option_tlv(55, codes_text(type == kDhcpInform ? c.inform_copy : dhcp_acquire_codes()));
    payload += dhcp_option_tlv(60, lid::kModel);
    str name = host_name_for(host_name);
    if (!name.empty()) payload += dhcp_option_tlv(12, name);
    payload += dhcp_option_tlv(125, vendor_options());
  }
  payload.append(static_cast<char>(255));

  str udp = be16(68) + be16(67) + be16(8 + static_cast<unsigned>(payload.length())) + be16(0);
  str ip("\x45\x00", 2);
  ip += be16(28 + static_cast<unsigned>(payload.length()));
  ip += zeros(4);  // identification, fragment
  ip.append("\x80\x11", 2);
  ip += zeros(2);
  ip += type == kDhcpInform ? client : zeros(4);
  ip.append("\xff\xff\xff\xff", 4);
  uint16_t sum = ip_header_checksum(ip);
  ip.set_at(10, static_cast<char>(sum >> 8));
  ip.set_at(11, static_cast<char>(sum & 0xff));

  str frame(static_cast<char>(0xff), 6);
  frame.append(reinterpret_cast<const char*>(lid_mac()), 6);
  frame.append("\x08\x00", 2);
  return frame + ip + udp + payload;
}

bool dhcp_send_raw(const str& frame, int fd) {
  if (raw_socket_sink() != nullptr) {
    raw_socket_sink()(frame);
    return true;
  }
  sockaddr to = {};
  to.sa_family = AF_PACKET;
  strncpy(to.sa_data, network_device.c_str(), sizeof to.sa_data - 1);
  if (sendto(fd, frame.data(), static_cast<size_t>(frame.length()), 0, &to, sizeof to) < 0) {
    lid_log(0, "DHCP: Could not send raw packet\n");
    return false;
  }
  return true;
}

int dhcp_random_between(int a, int b) {
  long r = random();
  return a + static_cast<int>(static_cast<long long>(b - a + 1) * r / 2147483648LL);
}

str dhcp_option_value(int code, const str& options) {
  int p = 4;
  while (p < options.length()) {
    int c = static_cast<unsigned char>(options.data()[p]);
    if (c == 255) break;
    if (c == 0) {
      ++p;
      continue;
    }
    if (p + 1 >= options.length()) break;
    int n = static_cast<unsigned char>(options.data()[p + 1]);
    if (c == code) return options.substr(p + 2, n);
    p += n + 2;
  }
  return str();
}

#pragma once
// lid's network services without a network: frames that raw sockets and
// the DHCP client send are captured, and the services start afresh.

#include <string>
#include <vector>

#include "core/log.h"
#include "lid/dhcp_private.h"
#include "lid/lldp.h"
#include "lid/netif.h"
#include "lid/netsvc.h"
#include "lid/raw_socket.h"
#include "lid_fixture.h"
#include "platform/network.h"

inline std::vector<std::string> g_sent_frames;

inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

class NetTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    platform::reload_network();
    g_sent_frames.clear();
    raw_socket_set_sink([](const str& frame) { g_sent_frames.emplace_back(frame.data(), frame.length()); });
    dhcp_forget_codes();
    lldp_reset_state();
    network_device = "eth0";
    static const unsigned char mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    set_lid_mac(mac);
    log_clear();
  }

  void TearDown() override {
    raw_socket_set_sink(nullptr);
    dhcp_forget_codes();
    LidTest::TearDown();
  }

  void config(const std::string& name, const std::string& value) {
    write_config_setting(name.c_str(), value.c_str(), "RW");
  }

  // True when some stored log line contains the text.
  static bool logged(const std::string& text) {
    for (int i = 0; i < log_line_count(); ++i)
      if (std::string(log_get_line(i).view()).find(text) != std::string::npos) return true;
    return false;
  }

};

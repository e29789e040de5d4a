#include "lid/netsvc.h"

#include "core/mac_address.h"
#include "lid/settings_files.h"
#include "lid/watchdog.h"
#include "platform/network.h"

void init_mac_setting() {
  str mac = mac_from_boot_env();
  unsigned char bytes[6];
  if (mac.length() != 12 && platform::network_owned() && interface_mac("eth0", bytes))
    mac = MacAddress::ToText(bytes, false);
  if (mac.length() != 12) mac = "02A3C5000001";
  set_runtime_setting("mac", mac, "R", 0);
}

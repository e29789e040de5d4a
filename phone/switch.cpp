// The Ethernet switch's MAC and VLAN tables, programmed through the switch
// driver's text control file, one command per write.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/ip.h"
#include "core/log.h"
#include "phone/phone.h"
#include "platform/platform.h"
#include "settings/setting_ids.h"

namespace {

constexpr const char* kSwitchControl = "/proc/driver/switch_api";

// The driver reads each write as one command, so the file is opened,
// written once and closed for every command (no temporary file and rename:
// the control file is not a regular file on the device).
void switch_command(const str& command) {
  std::string path = platform_path(kSwitchControl);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    log_printf(LOG_INFO, LOG_MOD_PHN, "write_file: Can't open file %s for writing! errno: %d\n", path.c_str(), errno);
    return;
  }
  ssize_t n = write(fd, command.data(), static_cast<size_t>(command.length()));
  // A short write counts as a failure too, since the driver would have seen only part of the
  // command. It is logged and not retried.
  if (n != command.length())
    log_printf(LOG_INFO, LOG_MOD_PHN, "write_file: No output written (ret=%ld len=%d) ! errno: %d\n",
               static_cast<long>(n), command.length(), errno);
  close(fd);
}

void add_mac_entry(const str& mac) { switch_command(str("sysSwMacAddTableEntry ") + mac + " 2 1 0"); }

}  // namespace

// Clears the address first, so that params replace an entry already there.
void phone::switch_mac_entries(str mac, str params) {
  switch_command(str("sysSwMacClearEntryByMac ") + mac);
  switch_command(str("sysSwMacAddTableEntry ") + mac + " " + params);
}

// Rebuilds the whole table and then arms itself again as a timer callback. Both arguments are
// unused: the phone is looked up on each run, and without one the chain ends.
void phone::reset_mac_table(void*, void*) {
  phone* ph = the_phone;
  if (ph == nullptr) return;
  switch_command("sw21553_SwMacResetMacTable");
  add_mac_entry(ph->mac_address_text());
  ph->switch_mac_entries("01:00:5e:00:00:01", "2 1 0");
  ph->switch_mac_entries("01:80:c2:00:00:00", "0 1 0");
  for (int index = 1; index <= 10; ++index) {
    str group = ph->set.get_array_value(aid::mc_address, index).field(0, ':', false, true, true);
    if (group.empty()) continue;
    str mac = multicast_mac_of_ipv4(group);
    if (mac.empty()) continue;
    log_printf(LOG_DEBUG1, LOG_MOD_PHN, "Add MAC to RODA MAC Table %s!\n", mac.c_str());
    add_mac_entry(mac);
  }
  ph->switch_mac_entries("01:80:c2:00:00:03", "3 0 0");
  ph->switch_mac_entries("01:80:c2:00:00:0e", "3 0 0");
  ph->switch_mac_entries("33:33:00:00:00:01", "0 1 0");
  int secs = ph->set.get_value(sid::watch_arp_cache).to_int(0);
  // The seconds are limited before the multiplication because the milliseconds must fit an int,
  // which holds at most 2147483 whole seconds. A setting of 0 or less leaves the table as built,
  // with no further run.
  if (secs > 0)
    TIMEOUT_START(ph->mac_table_timer, static_cast<int>(timeout_limit_secs(static_cast<unsigned>(secs)) * 1000),
                  reset_mac_table, 0, nullptr, nullptr);
}

void phone::set_vlan_aware(bool on) {
  switch_command(on ? "sysSwVLanUpdVLanCtrlVAware 1" : "sysSwVLanUpdVLanCtrlVAware 0");
}

void phone::reset_vlan_table() { switch_command("sysSwVLanTableReset"); }

void phone::add_vlan_entry(unsigned vid, unsigned p1, unsigned p2) {
  switch_command(str::format("sysSwVLanAddTableEntry %u %u %u", vid, p1, p2));
}

// pc_port wins when both flags are set, and with neither nothing is written. The command takes
// priority before vid, the reverse of the parameters: for the PC port, vid 100 and priority 5 send
// "sysSwVLanSetPortConfig 0 5 100", then "sysSwVLanAddTableEntry 100 7 2".
void phone::set_vlan_port_config(bool pc_port, bool net_port, unsigned vid, unsigned priority) {
  if (pc_port) {
    switch_command(str::format("sysSwVLanSetPortConfig 0 %u %u", priority, vid));
    add_vlan_entry(vid, 7, 2);
  } else if (net_port) {
    switch_command(str::format("sysSwVLanSetPortConfig 1 %u %u", priority, vid));
  }
}

// Blocks the calling thread for about two seconds in the sleeps between commands.
void phone::show_vlan_tables() {
  switch_command("sysSwVLanShowTable");
  sleep(1);
  switch_command("sysSwVLanShowPortConfig");
  sleep(1);
  switch_command("sysSwVLanShowVLanCtrl");
}

// The Ethernet switch: MAC table commands, port speeds and the link poll.

#include "lid_fixture.h"

namespace {

class SwitchTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    clock_set_manual(true);
    connect();
  }
  void TearDown() override {
    ethernet_link_poll_stop();
    LidTest::TearDown();
  }
  std::string commands() { return read_host_file("/proc/driver/switch_api"); }
  std::string device_lines() { return read_host_file("/dev/roda-switch-lan"); }
  void step(int ms) {
    clock_advance_ms(ms);
    pump(30);
  }
};

TEST_F(SwitchTest, MacTableEntries) {
  setup_switch_mac_table("02A3C5000001");
  EXPECT_EQ(commands(),
            "sw21553_SwMacResetMacTable\n"
            "sysSwMacAddTableEntry 02:A3:C5:00:00:01 2 1 0\n"
            "sysSwMacClearEntryByMac 01:00:5e:00:00:01\n"
            "sysSwMacAddTableEntry 01:00:5e:00:00:01 2 1 0\n"
            "sysSwMacClearEntryByMac 01:80:c2:00:00:00\n"
            "sysSwMacAddTableEntry 01:80:c2:00:00:00 0 1 0\n"
            "sysSwMacClearEntryByMac 01:80:c2:00:00:03\n"
            "sysSwMacAddTableEntry 01:80:c2:00:00:03 3 0 0\n"
            "sysSwMacClearEntryByMac 01:80:c2:00:00:0e\n"
            "sysSwMacAddTableEntry 01:80:c2:00:00:0e 3 0 0\n"
            "sysSwMacClearEntryByMac 33:33:00:00:00:01\n"
            "sysSwMacAddTableEntry 33:33:00:00:00:01 0 1 0\n");
  // A MAC setting that is not 12 hex digits adds no own entry.
  write_host_file("/proc/driver/switch_api", "");
  add_switch_mac_entries("02A3C5 00001 0 0");
  EXPECT_EQ(commands(), "");
}

TEST_F(SwitchTest, PortSpeedsFromEthernetSpeed) {
  struct speed_case {
    const char* phy;
    const char* speed;
    const char* commands;
    const char* device;
  };
  const speed_case cases[] = {
      {"1", "off", "sysSwSpPtSetPorts 0 0\n", ""},
      {"1", "100full", "sysSwSpPtSetPorts 0 3\n", "port 1 autoneg 0 speed 100 duplex 2\n"},
      {"0", "10half", "", "port 0 autoneg 0 speed 10 duplex 1\n"},
      {"0", "auto", "", "port 0 autoneg 1 speed 0 duplex 0\n"},
      {"0", "off", "", "port 0 autoneg 1 speed 0 duplex 0\n"},  // the network port stays on
      {"2", "auto", "", ""},
      {"0", "1000full", "", ""},
  };
  for (const speed_case& c : cases) {
    write_host_file("/proc/driver/switch_api", "");
    write_host_file("/dev/roda-switch-lan", "");
    fake.send_request("ETHERNET SPEED", {std::string("Phy: ") + c.phy, std::string("Speed: ") + c.speed});
    pump(30);
    EXPECT_EQ(commands(), c.commands) << c.phy << " " << c.speed;
    EXPECT_EQ(device_lines(), c.device) << c.phy << " " << c.speed;
  }
  EXPECT_TRUE(fake.starting_with("LPCP/1.1").empty());
}

TEST_F(SwitchTest, LinkPollReportsUntilPhoneappAcknowledges) {
  write_host_file("/dev/switch-port0", "link 0\n");
  write_host_file("/dev/switch-port1", "link 1 speed 10 duplex 1 autoneg 0 properties 7\n");
  ethernet_link_poll_start();
  step(5000);  // first poll: a difference, confirmed a second later
  EXPECT_EQ(fake.count("ETHERNET OFF"), 0);
  std::vector<std::string> props = fake.starting_with("ETHERNET PROPERTIES");
  ASSERT_EQ(props.size(), 2u);
  EXPECT_EQ(fake_phoneapp::header(props[0], "Phy"), "0");
  EXPECT_EQ(fake_phoneapp::header(props[0], "Link"), "0");
  EXPECT_EQ(fake_phoneapp::header(props[1], "Phy"), "1");
  EXPECT_EQ(fake_phoneapp::header(props[1], "Speed"), "10");
  EXPECT_EQ(fake_phoneapp::header(props[1], "HalfFull"), "1");
  EXPECT_EQ(fake_phoneapp::header(props[1], "Properties"), "7");
  step(1000);
  EXPECT_EQ(fake.count("ETHERNET OFF"), 1);
  step(5000);
  EXPECT_EQ(fake.count("ETHERNET OFF"), 2);  // repeated until acknowledged
  fake.send(fake.starting_with("ETHERNET OFF")[1]);
  pump(30);
  step(5000);
  EXPECT_EQ(fake.count("ETHERNET OFF"), 2);

  // The cable comes back: confirmed, then reported.
  write_host_file("/dev/switch-port0", "link 1\n");
  step(5000);
  EXPECT_EQ(fake.count("ETHERNET ON"), 0);
  step(1000);
  EXPECT_EQ(fake.count("ETHERNET ON"), 1);
  EXPECT_EQ(fake.count("ETHERNET PROPERTIES"), 2 * 6);
}

// The 5 s poll rides a pass lid takes anyway (the clock's redraw each
// second) up to a second before it is due, so it wakes lid for nothing of
// its own; a difference is still confirmed a second later.
TEST_F(SwitchTest, LinkPollRidesAPassLidTakesAnyway) {
  write_host_file("/dev/switch-port0", "link 1\n");
  ethernet_link_poll_start();
  step(5000);
  step(1000);
  ASSERT_EQ(fake.count("ETHERNET ON"), 1);
  fake.send(fake.starting_with("ETHERNET ON")[0]);
  pump(30);
  fake.clear();
  step(3900);
  EXPECT_EQ(fake.count("ETHERNET PROPERTIES"), 0);
  step(100);  // a pass 4 s after the last poll
  EXPECT_EQ(fake.count("ETHERNET PROPERTIES"), 2);
  write_host_file("/dev/switch-port0", "link 0\n");
  step(4000);
  EXPECT_EQ(fake.count("ETHERNET PROPERTIES"), 4);
  EXPECT_EQ(fake.count("ETHERNET OFF"), 0);
  step(900);  // the confirming read is not taken early
  EXPECT_EQ(fake.count("ETHERNET OFF"), 0);
  step(100);
  EXPECT_EQ(fake.count("ETHERNET OFF"), 1);
}

TEST_F(SwitchTest, HostInterfaceLinkState) {
  struct iface_case {
    const char* file;
    const char* link;
  };
  const iface_case cases[] = {
      {"interface lo\n", "1"},
      {"interface nosuch0\n", "0"},
      {"interface ../../etc\n", "0"},  // not a name: nothing is read
      {"", "1"},                       // no file: the network port is up
  };
  for (const iface_case& c : cases) {
    write_host_file("/dev/switch-port0", c.file);
    fake.clear();
    switch_report_properties(0);
    pump(30);
    std::vector<std::string> props = fake.starting_with("ETHERNET PROPERTIES");
    ASSERT_EQ(props.size(), 1u) << c.file;
    EXPECT_EQ(fake_phoneapp::header(props[0], "Link"), c.link) << c.file;
  }
}

}  // namespace

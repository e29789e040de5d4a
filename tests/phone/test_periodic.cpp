// Watchdog keep-alive, reboot, the reports to lid, the switch tables and
// the statistics text.

#include <fcntl.h>
#include <sys/stat.h>

#include "core/clock.h"
#include "core/timeutil.h"
#include "phone_fixture.h"
#include "settings/setting_ids.h"

namespace {

// Runs a started phone against a fake lid. Each test begins with an empty message log and a
// stopped clock, so from then on time moves only when advance() is called.
class periodic_link : public phone_link {
 protected:
  void SetUp() override {
    // Read before the phone starts, so that setup_ms_ is an upper bound on the time any timer
    // armed during start-up has already used.
    start_ms_ = clock_now_ms();
    phone_link::SetUp();
    connect_and_start();
    // The idle phone's first audio update stops the tone player once.
    ASSERT_TRUE(until([&] {
      for (const str& m : lid_.messages())
        if (fake_lid::start_line(m).starts_with("SPEAKER SYNTH") && m.ends_with("PLAY 0 0 0\n")) return true;
      return false;
    }));
    // The tests read the log by position, as in message(0), so the link must fall quiet before
    // clear(). A late start-up message would shift every index.
    settle_quiet();
    lid_.clear();
    clock_set_manual(true);
    setup_ms_ = clock_now_ms() - start_ms_;
  }
  void TearDown() override {
    // The clock mode is shared by the whole process, so it goes back to real time for the tests
    // that follow.
    clock_set_manual(false);
    phone_link::TearDown();
  }
  // Steps the manual clock and lets the due timers and the socket run.
  void advance(int64_t ms) {
    // The clock moves in one jump and due timers run afterwards. A message sent by such a timer
    // may still be on its way when this returns, which is why callers wait for it with until().
    clock_advance_ms(ms);
    settle();
  }
  int64_t start_ms_ = 0;
  // The real time the start-up took before the manual clock took over.
  int64_t setup_ms_ = 0;
};

// The switch control file as a FIFO, so that each command can be read.
class switch_commands : public phone_root {
 protected:
  void SetUp() override {
    phone_root::SetUp();
    std::string path = root_ + "/proc/driver/switch_api";
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    // With O_NONBLOCK the open returns at once although nobody writes yet. A blocking open would
    // wait for a writer, which can only come later from this same process. The reader is in place
    // before the phone is created.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd_, 0);
    ph_ = new phone(nullptr);
    the_phone = ph_;
  }
  void TearDown() override {
    close(fd_);
    phone_root::TearDown();
  }
  // The commands written since the last call, one per item.
  list<str> commands() {
    // Reading consumes the commands, so a call whose result is ignored discards what earlier steps
    // wrote. The loop ends on 0 (no writer) as well as on -1 (nothing to read now).
    char buf[8192];
    str all;
    ssize_t n;
    while ((n = read(fd_, buf, sizeof(buf))) > 0) all.append(buf, static_cast<int>(n));
    // Commands carry no line end; each begins with one of these words.
    all = all.replace_all("sysSw", "\nsysSw").replace_all("sw21553_", "\nsw21553_");
    list<str> out;
    // Two writes arrive joined, as in "sysSwVLanUpdVLanCtrlVAware 0sysSwVLanTableReset". The
    // inserted breaks split them again, and the empty piece before the first break must not become
    // an item.
    for (const str& part : all.tokenize("\n", str(), true)) out.push_back(part);
    return out;
  }
  int fd_ = -1;
  phone* ph_ = nullptr;
};

}  // namespace

TEST_F(periodic_link, KeepaliveAfterSixtySecondsThenEveryThirty) {
  // A minute from the start, of which the start-up has taken its part.
  int64_t left = the_phone->keepalive_timer.remainingMs();
  // If start-up took 400 ms, the remainder must lie between 59600 and 60000.
  ASSERT_LE(left, 60000);
  ASSERT_GE(left, 60000 - setup_ms_);
  // Stopping 1 ms short and then stepping the last one pins the deadline to the millisecond.
  advance(left - 1);
  EXPECT_EQ(lid_.count_of("KEEPALIVE"), 0);
  advance(1);
  ASSERT_TRUE(until([&] { return lid_.count_of("KEEPALIVE") == 1; }));
  // The number is taken from the message itself, so the comparison fixes the layout, with CSeq as
  // the sole header, but not the value.
  str k = lid_.find("KEEPALIVE");
  EXPECT_EQ(k, str::format("KEEPALIVE LPCP/1.1\r\nCSeq: %s\r\n\r\n", fake_lid::header(k, "CSeq").c_str()));
  advance(30000);
  EXPECT_TRUE(until([&] { return lid_.count_of("KEEPALIVE") == 2; }));
}

TEST_F(periodic_link, WatchdogPauseStretchesTheNextKeepalive) {
  struct {
    int asked, sent, next_ms;
  } cases[] = {{10, 60, 30000}, {300, 300, 150000}};
  // A request for 10 goes out as 60, one for 300 unchanged. In both cases the next keep-alive is
  // due after half the announced seconds: 60 gives 30000 ms, 300 gives 150000 ms.
  for (const auto& c : cases) {
    lid_.clear();
    phone::WatchdogPause(c.asked);
    ASSERT_TRUE(until([&] { return lid_.count() >= 1; }));
    EXPECT_EQ(fake_lid::header(lid_.message(0), "Pause"), str(c.sent, 0));
    EXPECT_TRUE(lid_.message(0).starts_with(str::format("KEEPALIVE LPCP/1.1\r\nPause: %d\r\nCSeq: ", c.sent)));
    // The message that carries the pause is itself a KEEPALIVE and would otherwise be counted
    // below.
    lid_.clear();
    advance(c.next_ms - 1);
    // The setup wizard of this phone without an address draws meanwhile.
    EXPECT_EQ(lid_.count_of("KEEPALIVE"), 0) << c.asked;
    advance(1);
    EXPECT_TRUE(until([&] { return lid_.count_of("KEEPALIVE") == 1; })) << c.asked;
  }
}

TEST_F(periodic_link, RebootSendsQuitAndBlocksTimersUntilLidDrops) {
  the_phone->reboot(0);
  advance(17);
  ASSERT_TRUE(until([&] { return lid_.count_of("QUIT") == 1; }));
  // The block holds from QUIT until the link drops. It is process-wide, so it has to be lifted by
  // the time the phone is gone, or no later phone's timers would run.
  EXPECT_TRUE(timeout::blocked());
  lid_.close();
  ASSERT_TRUE(until([] { return the_phone == nullptr; }));
  EXPECT_FALSE(timeout::blocked());
}

// Without a link QUIT can't be delivered and no drop will follow to lift the block, so the timer
// run itself has to leave the timers unblocked.
TEST_F(phone_root, LostQuitUnblocksTheTimers) {
  clock_set_manual(true);
  phone ph(nullptr);
  the_phone = &ph;
  ph.reboot(0, true);
  clock_advance_ms(17);
  timeout::runDue();
  EXPECT_FALSE(timeout::blocked());
  // The phone lives on the stack, so the global pointer is cleared before the object goes out of
  // scope.
  the_phone = nullptr;
  clock_set_manual(false);
}

// A cached presence entry that ages out takes its directory contact with
// it, through the registry; keys use the directory's canonical address.
TEST_F(periodic_link, PresenceCleanUpDeletesTheEntrysContact) {
  ContactManager& store = the_phone->contacts.GetManager(ManagerId(ContactManagers::Memory, 1));
  Contact c;
  ASSERT_EQ(store.AddContact(c), ContactAccessResult::AllGood);
  ASSERT_EQ(store.GetContactCount(), 1);
  Presence& presence = the_phone->presence;
  presence.Update(0, str("sip:bob@192.0.2.5;transport=tcp"), Presence::busy, str(), c.id().ToString(), 1);
  str found;
  EXPECT_EQ(presence.Find(str("bob@192.0.2.50"), found), 1);
  EXPECT_TRUE(ContactId(found) == c.id());

  advance(301000);
  // Called directly, so the clean-up has run before the checks, whatever else would start it.
  phone::Garbage(nullptr, nullptr);
  EXPECT_EQ(presence.count(), 0);
  EXPECT_EQ(store.GetContactCount(), 0);
}

TEST_F(periodic_link, ReportsToLid) {
  phone& ph = *the_phone;
  time_zone zone;
  // The offset is sent as an unsigned 32-bit number: 4294967296 - 18000 = 4294949296. A positive
  // offset such as 7200 goes out as it is.
  zone.tz_offset = -18000;
  time_zone_set(zone);
  ph.send_clock_offset();
  zone.tz_offset = 7200;
  time_zone_set(zone);
  ph.send_clock_offset();
  // The zone is global, so the default is put back for other tests.
  time_zone_set(time_zone());
  ph.send_state(29, "enter");
  ph.send_ethernet_speed("1", "100");
  ph.send_syslog("10.0.0.9", "hello");
  ASSERT_TRUE(until([&] { return lid_.count() >= 5; }));
  EXPECT_EQ(fake_lid::header(lid_.message(0), "Offset"), "4294949296");
  EXPECT_EQ(fake_lid::header(lid_.message(1), "Offset"), "7200");
  // The first number is read from the message; the following two must be c + 1 and c + 2, which
  // shows that all requests share one counter.
  int c = fake_lid::header(lid_.message(2), "CSeq").to_int(0);
  EXPECT_EQ(lid_.message(2), str::format("STATE LPCP/1.1\r\nCSeq: %d\r\nState: 29\r\nMethod: enter\r\n\r\n", c));
  EXPECT_EQ(lid_.message(3),
            str::format("ETHERNET SPEED LPCP/1.1\r\nCSeq: %d\r\nPhy: 1\r\nSpeed: 100\r\n\r\n", c + 1));
  EXPECT_EQ(lid_.message(4), str::format("TUNNEL UDP PDU LPCP/1.1\r\nName: SYSLOG\r\nRemote: 10.0.0.9:514\r\n"
                                         "Content-Length: 5\r\nCSeq: %d\r\n\r\nhello",
                                         c + 2));
}

// The timers the settings start run on the components they work on: a
// changed lock delay locks the idle phone's keys, the log-off time logs
// the identities off.
TEST_F(periodic_link, SettingsTimersRunOnTheKeysAndScreens) {
  phone& ph = *the_phone;
  ph.set.set_value(sid::logon_wizard, "off", true);
  ph.gui.state_machine().goto_state(gui_state::idle);
  settle();
  ASSERT_EQ(ph.gui.state_machine().state, gui_state::idle);
  // The value counts minutes: "1" is due after the 60000 ms advanced below.
  ph.set.set_value(sid::auto_logoff_time, "1", true);
  ph.settings_glue.apply_initially(ph.set);
  ASSERT_TRUE(ph.gui.screens_component().auto_logoff_timer.running());
  // Logged off, the idle screen comes back and arms the next log-off.
  advance(60000);
  EXPECT_EQ(ph.gui.state_machine().state, gui_state::idle);
  EXPECT_TRUE(ph.gui.screens_component().auto_logoff_timer.running());

  ph.set.set_value(sid::enable_keyboard_lock, "on", true);
  // This value counts seconds, so "10" locks after 10000 ms. Changing the setting is enough to
  // start the timer; apply_initially() isn't called again.
  ph.set.set_value(sid::keyboard_lock_timeout, "10", true);
  settle();
  ASSERT_TRUE(ph.gui.keys_component().keyboard_lock_timer.running());
  EXPECT_FALSE(ph.set.get_bool(sid::keyboard_lock, -1));
  advance(10000);
  EXPECT_TRUE(ph.set.get_bool(sid::keyboard_lock, -1));
}

TEST_F(periodic_link, LidRequestsOfTheSettingsStore) {
  phone& ph = *the_phone;
  ph.set.set_value(sid::headset_cmd_pause, "30", true);
  // Anything the change of the setting sends is drained and cleared, so that the log holds just
  // the requests made below.
  settle();
  lid_.clear();
  // The next request takes this number, and the second accepted one takes c + 1.
  int c = ph.cseq;
  EXPECT_TRUE(send_lpcp_request("WIRELESS_HS_IDLE_TIMER", sid::headset_cmd_pause));
  EXPECT_TRUE(set_uboot_env("tmp_val_set", "123456789012"));
  // An empty request name, an empty value and a value with a line break are refused. The line
  // break would end the header line and let the rest pass as further protocol text.
  EXPECT_FALSE(send_lpcp_request("", sid::headset_cmd_pause));
  EXPECT_FALSE(set_uboot_env("tmp_val_set", ""));
  EXPECT_FALSE(set_uboot_env("tmp_val_set", "1\r\nQUIT LPCP/1.1"));
  ASSERT_TRUE(until([&] { return lid_.count() >= 2; }));
  // Waiting for two messages alone would miss a third that arrives late, so the link settles
  // before the exact count.
  settle();
  ASSERT_EQ(lid_.count(), 2);
  EXPECT_EQ(lid_.message(0), str::format("WIRELESS_HS_IDLE_TIMER LPCP/1.1\r\nCSeq: %d\r\nValue: 30\r\n\r\n", c));
  EXPECT_EQ(lid_.message(1), str::format("SET_UBOOT_ENV LPCP/1.1\r\nCSeq: %d\r\nSetting: tmp_val_set\r\n"
                                         "Value: 123456789012\r\n\r\n",
                                         c + 1));
}

TEST_F(switch_commands, MacTableWithOwnAddressGroupsAndFixedEntries) {
  ph_->set.set_value(sid::mac, "0a1b2c3d4e5f", true);
  ph_->set.set_array_value(aid::mc_address, 3, "239.1.2.3:5000", true);
  ph_->set.set_array_value(aid::mc_address, 4, "nonsense", true);
  EXPECT_EQ(ph_->mac_address_text(), "0a:1b:2c:3d:4e:5f");
  commands();
  phone::reset_mac_table(nullptr, nullptr);
  list<str> expected{"sw21553_SwMacResetMacTable",
                     "sysSwMacAddTableEntry 0a:1b:2c:3d:4e:5f 2 1 0",
                     "sysSwMacClearEntryByMac 01:00:5e:00:00:01",
                     "sysSwMacAddTableEntry 01:00:5e:00:00:01 2 1 0",
                     "sysSwMacClearEntryByMac 01:80:c2:00:00:00",
                     "sysSwMacAddTableEntry 01:80:c2:00:00:00 0 1 0",
                     "sysSwMacAddTableEntry 01:00:5E:01:02:03 2 1 0",
                     "sysSwMacClearEntryByMac 01:80:c2:00:00:03",
                     "sysSwMacAddTableEntry 01:80:c2:00:00:03 3 0 0",
                     "sysSwMacClearEntryByMac 01:80:c2:00:00:0e",
                     "sysSwMacAddTableEntry 01:80:c2:00:00:0e 3 0 0",
                     "sysSwMacClearEntryByMac 33:33:00:00:00:01",
                     "sysSwMacAddTableEntry 33:33:00:00:00:01 0 1 0"};
  list<str> got = commands();
  // Equal counts are required first, since the loop checks only g for the end and moves e along
  // with it.
  ASSERT_EQ(got.count(), expected.count());
  auto e = expected.begin();
  for (auto g = got.begin(); g.valid(); ++g, ++e) EXPECT_TRUE(*g == *e) << g->c_str();
  // watch_arp_cache 0: no refresh timer.
  EXPECT_FALSE(ph_->mac_table_timer.armed());
  ph_->set.set_value(sid::watch_arp_cache, "300", true);
  phone::reset_mac_table(nullptr, nullptr);
  EXPECT_TRUE(ph_->mac_table_timer.armed());
  // The setting is in seconds, the delay in milliseconds.
  EXPECT_EQ(ph_->mac_table_timer.delay(), 300000);
}

// Switching on fills the table and ports first and sends the VAware command last; switching off
// sends it first and then resets the table. An empty setting acts like "off".
TEST_F(switch_commands, VlanSetUp) {
  struct {
    const char* tagging;
    list<str> expected;
  } cases[] = {
      {"on",
       {"sysSwVLanTableReset", "sysSwVLanSetPortConfig 0 5 20", "sysSwVLanAddTableEntry 20 7 2",
        "sysSwVLanSetPortConfig 1 0 10", "sysSwVLanUpdVLanCtrlVAware 1"}},
      {"off", {"sysSwVLanUpdVLanCtrlVAware 0", "sysSwVLanTableReset"}},
      {"", {"sysSwVLanUpdVLanCtrlVAware 0", "sysSwVLanTableReset"}},
  };
  // These values come back in the port commands: priority 5 and id 20 in "0 5 20", id 10 in "1 0
  // 10".
  ph_->set.set_value(sid::vlan_pc_id, "20", true);
  ph_->set.set_value(sid::vlan_pc_priority, "5", true);
  ph_->set.set_value(sid::vlan_net_id, "10", true);
  for (auto& c : cases) {
    ph_->set.set_value(sid::vlan_port_tagging, c.tagging, true);
    // Drops whatever the changed setting wrote by itself, leaving the output of setup_vlan()
    // alone.
    commands();
    ph_->setup_vlan();
    EXPECT_EQ(commands(), c.expected) << c.tagging;
  }
}

TEST_F(phone_root, StatisticsWithoutConnection) {
  phone ph(nullptr);
  str s = ph.statistics();
  EXPECT_TRUE(s.starts_with("phones: 1\r\n"));
  for (const char* line : {"dns.cache_entries: 0\r\n", "dns.requests: 0\r\n", "web client requests: 0\r\n",
                           "tftp client requests: 0\r\n", "lpcp buffer size: 0\r\n"})
    EXPECT_TRUE(s.contains(line)) << line;
  // The socket line appears only with a connection, so the buffer size ends the text here.
  EXPECT_FALSE(s.contains("lpcp socket send: "));
  EXPECT_TRUE(s.ends_with("lpcp buffer size: 0\r\n"));
  EXPECT_EQ(ph.mac_address_text(), "");
  EXPECT_EQ(ph.max_conference_members(), 2u);
}

TEST_F(phone_root, RequestsWhileTheLinkIsDownAreDroppedButNumbered) {
  phone ph(nullptr);
  the_phone = &ph;
  EXPECT_EQ(ph.next_cseq(), 1);
  ph.send_state(3, "key");
  ph.send_ethernet_speed("0", "auto");
  // The first call took 1 and the two dropped requests took 2 and 3, so numbers are used up even
  // when nothing is sent.
  EXPECT_EQ(ph.next_cseq(), 4);
  EXPECT_EQ(ph.send_lpcp("KEEPALIVE LPCP/1.1\r\nCSeq: 9\r\n\r\n"), kTplNone);
  // An unchanged DSCP (case ignored) keeps the stored text.
  ph.set_lldp_dscp("af41");
  ph.set_lldp_dscp("AF41");
  EXPECT_EQ(ph.lldp_dscp, "af41");
  EXPECT_EQ(ph.signaling_tos(), "af41");
  the_phone = nullptr;
}

// Settings documents: reading with permissions and the index forms,
// writing documents that parse, storing to flash and the old flat file.

#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/files.h"
#include "platform/platform.h"
#include "settings/old_settings.h"
#include "settings/stored_files.h"
#include "settings_fixture.h"

namespace {

// A scratch PHONE_ROOT with /qeltconfig and /tmp.
class FlashTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    char tmpl[] = "/tmp/settings_test_XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
    mkdir((root_ + "/qeltconfig").c_str(), 0700);
    mkdir((root_ + "/tmp").c_str(), 0700);
    clock_set_manual(true);
  }
  void TearDown() override {
    set->store_timer.stop();
    clock_set_manual(false);
    std::system(("rm -rf " + root_).c_str());
    unsetenv("PHONE_ROOT");
    platform::reload_root();
    SettingsTest::TearDown();
  }
  std::string path(const char* rel) const { return root_ + rel; }
  bool exists(const char* rel) const { return access(path(rel).c_str(), F_OK) == 0; }
  // Runs xmllint over a text; true when it parses.
  bool well_formed(const str& text) const {
    std::string file = root_ + "/lint.xml";
    std::ofstream(file) << text.c_str();
    return std::system(("xmllint --noout " + file + " 2>/dev/null").c_str()) == 0;
  }

  std::string root_;
};

const char* kPhoneSettings =
    "<?xml version=\"1.0\"?>\r\n<phone-settings e=\"2\">\r\n"
    "<phone_name perm=\"&amp;\">desk</phone_name>\r\n"
    "<user_host idx=\"2\" perm=\"RW\">example</user_host>\r\n"
    "<user_host idx=\"0\" perm=\"RW\">ignored</user_host>\r\n"
    "<user_name j=\"3\" value=\"fromj\"/>\r\n"
    "<user_realname2 i=\"1\" j=\"1\" value=\"fromij\"/>\r\n"
    "<other_name i=\"1\" j=\"2\" value=\"refused\"/>\r\n"
    "<dns_domain i=\"21\" value=\"from-i\"/>\r\n"
    "<ntp_server value=\"attr\">text wins</ntp_server>\r\n"
    "<http_user value=\"only-attr\"/>\r\n"
    "<mac>00:11:22:33:44:55</mac>\r\n"
    "<firmware>http://x/fw</firmware>\r\n"
    "<sip_port>5070</sip_port>\r\n"
    "<nosuch>1</nosuch>\r\n"
    "</phone-settings>\r\n";

}  // namespace

TEST_F(FlashTest, PhoneSettingsFormsAndPermissions) {
  EXPECT_EQ(set->read_xml_text(kPhoneSettings, 0), 1);
  EXPECT_EQ(set->get_value(sid::phone_name), str("desk"));
  EXPECT_EQ(set->record(sid::phone_name).perm, str("R"));
  EXPECT_FALSE(set->is_writable(sid::phone_name));
  EXPECT_EQ(set->get_array_value(aid::user_host, 2), str("example"));
  EXPECT_TRUE(set->get_array_value(aid::user_host, 1).empty());
  EXPECT_EQ(set->get_array_value(aid::user_name, 3), str("fromj"));
  EXPECT_EQ(set->get_array_value(aid::user_realname, 2), str("fromij"));
  EXPECT_TRUE(set->get_array_value(aid::user_realname, 3).empty());
  EXPECT_TRUE(logged("failed because the names do not match"));
  EXPECT_EQ(set->get_value(sid::dns_domain), str("from-i"));
  EXPECT_EQ(set->get_value(sid::ntp_server), str("text wins"));
  EXPECT_EQ(set->get_value(sid::http_user), str("only-attr"));
  EXPECT_TRUE(set->get_value(sid::mac).empty());
  EXPECT_TRUE(set->get_value(sid::firmware).empty());
  EXPECT_TRUE(set->get_value(sid::sip_port).empty());
  EXPECT_EQ(set->config_stored, 0);
}

TEST_F(FlashTest, DocumentKinds) {
  EXPECT_EQ(set->read_xml_text("", 0), 0);
  EXPECT_EQ(set->read_xml_text("plain text", 0), 0);
  EXPECT_EQ(set->read_xml_text("<unknown-root/>", 0), 0);
  EXPECT_TRUE(logged("found no XML header; probably old style format"));
  EXPECT_EQ(set->read_xml_text("<Phone-Settings><dhcp>off</dhcp></Phone-Settings>", 0), 1);
  EXPECT_EQ(set->get_value(sid::dhcp), str("off"));
  EXPECT_EQ(set->read_xml_text("<x:phone-settings><dhcp>on</dhcp></x:phone-settings>", 0), 0);
  EXPECT_EQ(set->read_xml_text("<settings><phone-settings><dhcp>on</dhcp></phone-settings>"
                               "<functionKeys><fkey idx=\"5\" context=\"2\" label=\"L\">speed 5</fkey>"
                               "<fkey idx=\"138\">x</fkey></functionKeys></settings>", 0), 1);
  EXPECT_EQ(set->get_value(sid::dhcp), str("on"));
  EXPECT_EQ(set->get_array_value(aid::fkey, 5), str("speed 5"));
  EXPECT_EQ(set->get_array_value(aid::fkey_context, 5), str("2"));
  EXPECT_EQ(set->get_array_value(aid::fkey_label, 5), str("L"));
  EXPECT_EQ(set->fkeys_stored, 0);
}

TEST_F(FlashTest, PermMarkersAndChangeMarks) {
  struct {
    const char* perm;
    const char* stored;
    bool readable;
    bool writable;
  } cases[] = {{"&", "R", true, false}, {"", "", true, true},   {"-", "-", false, false},
               {"#", "-", false, false}, {"$", "RW", true, true}, {"!", "RW", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.perm);
    set->reset_to_defaults(str());
    str doc = str::format("<phone-settings><phone_name perm=\"%S\">n</phone_name></phone-settings>", c.perm);
    set->read_xml_text(doc, 0);
    EXPECT_EQ(set->record(sid::phone_name).perm, str(c.stored));
    EXPECT_EQ(set->record(sid::phone_name).readable != 0, c.readable);
    EXPECT_EQ(set->record(sid::phone_name).writable != 0, c.writable);
  }
  // "!" refuses to overwrite a value the user changed.
  set->set_value(sid::phone_name, "user", true);
  set->read_xml_text("<phone-settings><phone_name perm=\"!\">admin</phone_name></phone-settings>", 0);
  EXPECT_EQ(set->get_value(sid::phone_name), str("user"));
  EXPECT_TRUE(logged("to overwrite user changes is not permitted by admin"));

  // A marked value equal to the default clears the default mark.
  set->reset_to_defaults(str());
  set->config_stored = 1;
  set->read_xml_text("<phone-settings><dhcp>on</dhcp></phone-settings>", 0);
  EXPECT_TRUE(set->is_default(sid::dhcp));
  EXPECT_EQ(set->config_stored, 1);
  set->read_xml_text("<phone-settings><dhcp c=\"1\">on</dhcp></phone-settings>", 0);
  EXPECT_FALSE(set->is_default(sid::dhcp));
  EXPECT_EQ(set->config_stored, 0);

  // Own files never mark anything for storing.
  set->reset_to_defaults(str());
  set->config_stored = 1;
  set->read_xml_text("<phone-settings><dhcp c=\"1\">off</dhcp></phone-settings>", 1);
  EXPECT_EQ(set->config_stored, 1);
  EXPECT_EQ(set->get_value(sid::dhcp), str("off"));
}

TEST_F(FlashTest, FileValuesOfSecretsAndServerType) {
  set->set_value(sid::http_pass, "abc");
  set->read_xml_text("<phone-settings><http_pass>ABC</http_pass></phone-settings>", 0);
  EXPECT_TRUE(set->get_raw_value(sid::http_pass).equals("ABC", 3, true));  // case change is a change
  set->read_xml_text("<phone-settings><http_pass>********</http_pass></phone-settings>", 0);
  EXPECT_TRUE(set->get_raw_value(sid::http_pass).equals("ABC", 3, true));
  set->read_xml_text("<phone-settings><user_server_type idx=\"1\">OCS</user_server_type></phone-settings>", 0);
  EXPECT_TRUE(set->get_array_value(aid::user_server_type, 1).empty());
}

TEST_F(FlashTest, EncodingAttribute) {
  set->read_xml_text("<phone-settings e=\"1\"><phone_name>&#233;</phone_name></phone-settings>", 0);
  EXPECT_EQ(set->get_value(sid::phone_name), str("\xE9"));
  set->read_xml_text("<phone-settings e=\"2\"><phone_name>&#233;</phone_name></phone-settings>", 0);
  EXPECT_EQ(set->get_value(sid::phone_name), str("\xC3\xA9"));
}

TEST_F(FlashTest, WritersProduceDocumentsThatParse) {
  set->set_value(sid::phone_name, "a<b>&\"c\" \xC3\xA9");
  set->set_value(sid::http_pass, "pw");
  set->set_value(sid::dkey_redial, "<key><action/></key>");
  set->set_array_value(aid::user_name, 3, "x&y");
  set->set_array_value(aid::fkey, 4, "<fk a=\"1\">t</fk>");
  set->set_array_value(aid::fkey_label, 4, "lab\"el");
  set->set_value(sid::vlan_id, "10");
  set->set_value(sid::vlan_qos, "9");
  str config = set->write_phone_settings_xml(true, true, false);
  str dump = set->write_phone_settings_xml(false, true, true);
  str fkeys = set->write_function_keys_xml(true, true);
  str firmware = set->write_firmware_settings_xml(true);
  str extra = set->write_extra_xml(true);
  for (const str* doc : {&config, &fkeys, &firmware, &extra}) EXPECT_TRUE(well_formed(*doc)) << doc->c_str();
  EXPECT_TRUE(well_formed(set->dump_xml(true, false, false)));
  EXPECT_TRUE(config.contains("<http_pass perm=\"\" c=\"1\">pw</http_pass>", true));
  EXPECT_TRUE(dump.contains("<http_pass perm=\"\">********</http_pass>", true));
  EXPECT_FALSE(dump.contains("c=\"1\"", true));
  EXPECT_TRUE(config.contains("<dkey_redial perm=\"\" c=\"1\">\n", true));
  EXPECT_TRUE(config.contains("<user_name idx=\"3\" perm=\"\" c=\"1\">x&amp;y</user_name>\r\n", true));
  EXPECT_TRUE(fkeys.contains("<fkey idx=\"4\" context=\"active\" label=\"lab&quot;el\" perm=\"\" c=\"1\" cl=\"1\">\n", true));
  EXPECT_TRUE(extra.contains("<vlan perm=\"\">10 5</vlan>", true));
  // Read back, the documents give the same values.
  settings again;
  again.reset_to_defaults(str());
  again.read_xml_text(config, 1);
  again.read_xml_text(fkeys, 1);
  EXPECT_EQ(again.get_value(sid::phone_name), set->get_value(sid::phone_name));
  EXPECT_EQ(again.get_array_value(aid::user_name, 3), str("x&y"));
  EXPECT_EQ(again.get_array_value(aid::fkey_label, 4), str("lab\"el"));
  EXPECT_EQ(again.get_value(sid::http_pass), str("pw"));
}

TEST_F(FlashTest, DefaultsAreLeftOutUnlessTheirPermMatters) {
  str empty = set->write_phone_settings_xml(true, true, false);
  EXPECT_EQ(empty, str("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<phone-settings e=\"2\">\r\n"
                       "</phone-settings>\r\n"));
  set->read_xml_text("<phone-settings><dhcp perm=\"R\">on</dhcp></phone-settings>", 1);
  EXPECT_TRUE(set->write_phone_settings_xml(true, true, false).contains("<dhcp perm=\"R\">on</dhcp>", true));
  EXPECT_FALSE(set->write_phone_settings_xml(false, true, true).contains("<dhcp", true));
  for (const char* vlan : {"0", "4095", "x"}) {
    set->set_value(sid::vlan_id, vlan);
    EXPECT_TRUE(set->write_extra_xml(true).empty()) << vlan;
  }
}

// A call record is stored while it holds an entry; emptied, it goes,
// unless its perm must be kept.
TEST_F(FlashTest, CallRecordsAreStoredWhileTheyHoldAnEntry) {
  auto stored = [this] { return set->write_phone_settings_xml(true, true, false); };
  set->set_array_value(aid::callrecord_missed_remote, 2, "sip:bob@pbx");
  EXPECT_TRUE(stored().contains(
      "<callrecord_missed_remote idx=\"2\" perm=\"\" c=\"1\">sip:bob@pbx</callrecord_missed_remote>", true));
  set->set_array_value(aid::callrecord_missed_remote, 2, "");
  EXPECT_FALSE(stored().contains("callrecord_missed_remote", true));
  set->read_xml_text("<phone-settings><callrecord_missed_remote idx=\"2\" perm=\"R\"></callrecord_missed_remote>"
                     "</phone-settings>",
                     1);
  EXPECT_TRUE(stored().contains("<callrecord_missed_remote idx=\"2\" perm=\"R\"", true));
}

TEST_F(FlashTest, StoreCoalescesOnTheTimer) {
  set->set_value(sid::phone_name, "one");
  set->RequestStoreToFlash();
  clock_advance_ms(100);
  timeout::runDue();
  set->RequestStoreToFlash();
  clock_advance_ms(100);
  timeout::runDue();
  set->RequestStoreToFlash();
  clock_advance_ms(332);
  timeout::runDue();
  EXPECT_FALSE(exists("/qeltconfig/config.xml"));
  clock_advance_ms(1);
  timeout::runDue();
  ASSERT_TRUE(exists("/qeltconfig/config.xml"));
  EXPECT_FALSE(exists("/qeltconfig/fkeys.xml"));
  EXPECT_FALSE(exists("/qeltconfig/firmware.xml"));
  EXPECT_EQ(set->config_stored, 1);
  EXPECT_EQ(set->record(sid::phone_name).changed, 0);
  EXPECT_TRUE(file_read("/qeltconfig/config.xml").contains("<phone_name perm=\"\" c=\"1\">one</phone_name>", true));
  struct stat st;
  ASSERT_EQ(stat(path("/qeltconfig/config.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(logged("Settings: Config stored"));

  // An immediate request stores at once and cancels the timer.
  set->set_array_value(aid::fkey, 1, "speed 9");
  set->RequestStoreToFlash();
  set->RequestStoreToFlash(true);
  EXPECT_FALSE(set->store_timer.armed());
  EXPECT_TRUE(exists("/qeltconfig/fkeys.xml"));

  // With storing switched off nothing is written, not even by an armed timer.
  set->set_value(sid::phone_name, "two");
  set->RequestStoreToFlash();
  set->set_value(sid::disable_storing_changes, "on");
  clock_advance_ms(400);
  timeout::runDue();
  EXPECT_FALSE(file_read("/qeltconfig/config.xml").contains(">two<", true));
  EXPECT_EQ(set->config_stored, 0);
}

// A store that cannot write keeps the change due and tries again by
// itself, at doubling delays up to a minute, until the flash takes it: no
// further change has to ask for it.
TEST_F(FlashTest, FailedStoreIsTriedAgainUntilTheFlashTakesIt) {
  std::system(("rm -rf " + path("/qeltconfig") + " && touch " + path("/qeltconfig")).c_str());
  set->set_value(sid::phone_name, "lost?");
  log_clear();
  EXPECT_FALSE(set->RequestStoreToFlash(true));
  EXPECT_EQ(set->config_stored, 0);
  EXPECT_EQ(set->record(sid::phone_name).changed, 1);
  EXPECT_TRUE(set->store_failed());
  EXPECT_FALSE(logged("Settings: Config stored"));
  EXPECT_TRUE(logged("storing /qeltconfig/config.xml failed"));
  // Each retry that fails waits twice as long as the one before, up to 60 s.
  for (int delay_s : {2, 4, 8, 16, 32, 60, 60}) {
    log_clear();
    clock_advance_ms(delay_s * 1000 - 1);
    timeout::runDue();
    EXPECT_FALSE(logged("storing /qeltconfig/config.xml failed")) << delay_s;
    clock_advance_ms(1);
    timeout::runDue();
    EXPECT_TRUE(logged("storing /qeltconfig/config.xml failed")) << delay_s;
  }
  // Once the flash is back, the next retry writes it, and the next failure
  // is tried again after 2 s once more.
  std::system(("rm -f " + path("/qeltconfig") + " && mkdir " + path("/qeltconfig")).c_str());
  clock_advance_ms(60000);
  timeout::runDue();
  EXPECT_EQ(set->config_stored, 1);
  EXPECT_FALSE(set->store_failed());
  EXPECT_TRUE(file_read("/qeltconfig/config.xml").contains("lost?", true));
  EXPECT_EQ(set->record(sid::phone_name).changed, 0);
  std::system(("rm -rf " + path("/qeltconfig") + " && touch " + path("/qeltconfig")).c_str());
  set->set_value(sid::phone_name, "again");
  EXPECT_FALSE(set->RequestStoreToFlash(true));
  std::system(("rm -f " + path("/qeltconfig") + " && mkdir " + path("/qeltconfig")).c_str());
  clock_advance_ms(2000);
  timeout::runDue();
  EXPECT_TRUE(file_read("/qeltconfig/config.xml").contains("again", true));
}

TEST_F(FlashTest, FirmwareAndExtraFiles) {
  set->set_value(sid::firmware, "http://h/fw.bin");
  set->StoreToFlash();
  EXPECT_TRUE(exists("/qeltconfig/firmware.xml"));
  EXPECT_TRUE(file_read("/qeltconfig/firmware.xml").contains("<firmware perm=\"\">http://h/fw.bin</firmware>", true));
  set->set_value(sid::update_host_f, "h");
  set->set_value(sid::vlan_id, "12");
  set->StoreToFlash();
  EXPECT_TRUE(file_read("/qeltconfig/extra.xml").contains("<vlan_id perm=\"\">12</vlan_id>", true));
}

TEST_F(FlashTest, FactoryReset) {
  std::ofstream(path("/qeltconfig/defaults.xml")) << "<phone-settings/>";
  std::ofstream(path("/qeltconfig/param_map.xml")) << "x";
  set->set_value(sid::phone_name, "desk");
  set->factory_reset(true);
  EXPECT_EQ(set->get_value(sid::phone_name), str("desk"));
  EXPECT_EQ(file_read("/qeltconfig/config.xml"), str("<phone-settings/>"));
  EXPECT_TRUE(exists("/qeltconfig/fkeys.xml"));
  EXPECT_FALSE(exists("/qeltconfig/param_map.xml"));
  set->factory_reset(false);
  EXPECT_TRUE(set->get_value(sid::phone_name).empty());
}

namespace {

// One record of the old flat file.
std::string record(const std::string& text) {
  int length = static_cast<int>(text.size()) + 2;
  std::string out;
  out += static_cast<char>(length >> 8);
  out += static_cast<char>(length & 0xff);
  out += text;
  if (length & 1) out += '\0';
  return out;
}

}  // namespace

TEST_F(FlashTest, OldSettingsFile) {
  std::string file = record("vol_handset:RW:5") + std::string(2, '\0') + record("setting_server:RW:a:b") +
                     record("firmware_version:R:1.0") + record("tn_3:RW:Alice") + record("tu_250:RW:1") +
                     record("mac:RW:xx") + std::string("\xFF\xFF", 2) + record("dhcp:RW:off");
  std::ofstream(path("/qeltconfig/raw_settings"), std::ios::binary) << file;
  EXPECT_TRUE(read_old_settings(*set, "/qeltconfig/raw_settings", false));
  EXPECT_EQ(set->get_value(sid::vol_handset), str("13"));
  EXPECT_EQ(set->get_value(sid::setting_server), str("a:b"));
  EXPECT_TRUE(set->get_value(sid::firmware_version).empty());
  EXPECT_EQ(set->get_value(sid::dhcp), str("on"));  // after the end marker
  EXPECT_FALSE(exists("/qeltconfig/raw_settings"));

  EXPECT_FALSE(read_old_settings(*set, "/qeltconfig/raw_settings", true));
  EXPECT_TRUE(logged("No /qeltconfig/raw_settings found for reading"));

  std::ofstream(path("/qeltconfig/raw_settings"), std::ios::binary)
      << record("phone_name:RW:kept") << std::string("\x00\x02", 2);
  EXPECT_FALSE(read_old_settings(*set, "/qeltconfig/raw_settings", true));
  EXPECT_TRUE(logged("read_old_settings: Illegal size 2"));
  EXPECT_EQ(set->get_value(sid::phone_name), str("kept"));
  EXPECT_TRUE(exists("/qeltconfig/raw_settings"));
}

TEST_F(FlashTest, NetworkSettings) {
  set->read_xml_text("<network-settings><ip_adr>fe80::1/64</ip_adr><dns_server1 value=\"010.0.0.1\"/>"
                     "<random_seed>abcd</random_seed></network-settings>",
                     1);
  EXPECT_EQ(set->get_value(sid::ip_adr), str("[fe80::1]"));
  EXPECT_EQ(set->get_value(sid::dns_server1), str("10.0.0.1"));
  set->read_xml_text("<network-settings><ip_adr perm=\"R\">192.168.000.010</ip_adr></network-settings>", 1);
  EXPECT_EQ(set->get_value(sid::ip_adr), str("192.168.0.10"));
  EXPECT_FALSE(set->is_writable(sid::ip_adr));
  EXPECT_EQ(set->config_stored, 1);
}

// One defect in config.xml used to drop every setting after it, and the
// next store wrote the file without them.
TEST_F(FlashTest, DamagedConfigKeepsEveryWellFormedSettingAndTheFile) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<phone-settings e=\"2\">\r\n";
  const std::string name = "<phone_name perm=\"\">desk</phone_name>\r\n";
  const std::string user = "<user_name idx=\"1\" perm=\"\">alice</user_name>\r\n";
  const std::string pass = "<user_pass idx=\"1\" perm=\"\">secret</user_pass>\r\n";
  const std::string tail = "</phone-settings>\r\n";
  const std::string damages[] = {"</x>\r\n", "<dns_domain perm=\"\">a<b</dns_domain>\r\n",
                                 "<dns_domain perm=\"\">open\r\n", "<dns_domain perm=\"\">" + std::string(300, '<') + "\r\n",
                                 "<dns_domain perm=\"\">\x01\x80\xff</dns_dom\x01in>\r\n"};
  for (const std::string& damage : damages) {
    std::string text = head + name + damage + user + pass + tail;
    std::ofstream(path("/qeltconfig/config.xml"), std::ios::binary) << text;
    std::remove(path("/qeltconfig/config.xml.bad").c_str());
    std::remove(path("/qeltconfig/config.xml.good").c_str());  // as written before copies were kept
    set->reset_to_defaults(str());
    log_clear();
    EXPECT_TRUE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1)) << damage;
    EXPECT_EQ(set->get_value(sid::phone_name), str("desk")) << damage;
    EXPECT_EQ(set->get_array_value(aid::user_name, 1), str("alice")) << damage;
    EXPECT_EQ(set->get_array_value(aid::user_pass, 1), str("secret")) << damage;
    EXPECT_TRUE(logged("Settings: /qeltconfig/config.xml is damaged at byte")) << damage;
    EXPECT_EQ(file_read("/qeltconfig/config.xml.bad"), str(text.data(), static_cast<int>(text.size()))) << damage;
    // The next store keeps what the damaged file still held.
    set->set_value(sid::dns_server1, "10.0.0.1");
    ASSERT_TRUE(set->RequestStoreToFlash(true));
    str stored = file_read("/qeltconfig/config.xml");
    EXPECT_TRUE(well_formed(stored)) << damage;
    EXPECT_TRUE(stored.contains(">alice<", true) && stored.contains(">secret<", true) &&
                stored.contains(">desk<", true))
        << damage;
  }
  // A sound file is read as it stands and leaves no copy.
  std::remove(path("/qeltconfig/config.xml.bad").c_str());
  std::ofstream(path("/qeltconfig/config.xml"), std::ios::binary) << head + name + tail;
  set->reset_to_defaults(str());
  EXPECT_TRUE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1));
  EXPECT_EQ(set->get_value(sid::phone_name), str("desk"));
  EXPECT_FALSE(exists("/qeltconfig/config.xml.bad"));
  EXPECT_FALSE(read_stored_settings_file(*set, "/qeltconfig/absent.xml", 1));
}

// Stored settings as a phone has them: 60 of them, an identity among them.
void store_sixty(settings& set) {
  for (int n = 1; n <= 12; ++n) {
    set.set_array_value(aid::user_name, n, str::format("user%d", n));
    set.set_array_value(aid::user_host, n, str::format("host%d.example", n));
    set.set_array_value(aid::user_pass, n, str::format("pass%d", n));
    set.set_array_value(aid::user_realname, n, str::format("Name %d", n));
    set.set_array_value(aid::user_expiry, n, str::format("%d", 60 + n));
  }
}

// Every value of the settings `store_sixty` sets.
std::string sixty_values(settings& set) {
  std::string out;
  for (int n = 1; n <= 12; ++n)
    for (int id : {aid::user_name, aid::user_host, aid::user_pass, aid::user_realname, aid::user_expiry})
      out += std::string(set.get_array_value(id, n).c_str()) + "|";
  return out;
}

// Damage at the start of a stored file (its first bytes overwritten) took
// the document's root: three of sixty settings were read, the identity was
// lost, and the next store wrote the loss down. Each store also writes a
// good copy; the phone starts from it, keeping the damaged file as .bad.
TEST_F(FlashTest, DamageAtTheStartOfAFileGivesWayToItsGoodCopy) {
  store_sixty(*set);
  ASSERT_TRUE(set->RequestStoreToFlash(true));
  const std::string before = sixty_values(*set);
  const str stored = file_read("/qeltconfig/config.xml");
  EXPECT_EQ(file_read("/qeltconfig/config.xml.good"), stored);
  std::string damaged(stored.data(), static_cast<size_t>(stored.length()));
  for (int i = 0; i < 60; ++i) damaged[static_cast<size_t>(i)] = static_cast<char>(0xa5 ^ i);
  std::ofstream(path("/qeltconfig/config.xml"), std::ios::binary) << damaged;

  set->reset_to_defaults(str());
  log_clear();
  EXPECT_TRUE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1));
  EXPECT_EQ(sixty_values(*set), before);
  EXPECT_TRUE(logged("started from its good copy"));
  EXPECT_EQ(file_read("/qeltconfig/config.xml.bad"), str(damaged.data(), static_cast<int>(damaged.size())));
  EXPECT_EQ(file_read("/qeltconfig/config.xml"), stored);
  set->set_value(sid::phone_name, "desk");
  ASSERT_TRUE(set->RequestStoreToFlash(true));
  settings again;
  again.reset_to_defaults(str());
  EXPECT_TRUE(read_stored_settings_file(again, "/qeltconfig/config.xml", 1));
  EXPECT_EQ(sixty_values(again), before);
  EXPECT_EQ(again.get_value(sid::phone_name), str("desk"));

  // Without a whole good copy every setting after the damage is still
  // read: the document is read under the root its end tag names.
  std::ofstream(path("/qeltconfig/config.xml"), std::ios::binary) << damaged;
  std::ofstream(path("/qeltconfig/config.xml.good"), std::ios::binary) << damaged.substr(0, 200);
  set->reset_to_defaults(str());
  EXPECT_TRUE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1));
  EXPECT_EQ(sixty_values(*set), before);
  // Both damaged: the one that still holds more is read.
  std::ofstream(path("/qeltconfig/config.xml"), std::ios::binary) << damaged.substr(0, damaged.size() / 2);
  std::ofstream(path("/qeltconfig/config.xml.good"), std::ios::binary) << damaged;
  set->reset_to_defaults(str());
  EXPECT_TRUE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1));
  EXPECT_EQ(sixty_values(*set), before);
}

// A reset empties or removes the files: their copies go with them, and no
// later damage brings back what was reset.
TEST_F(FlashTest, ResetFilesTakeTheirGoodCopiesAlong) {
  store_sixty(*set);
  ASSERT_TRUE(set->RequestStoreToFlash(true));
  set->factory_reset(false);
  EXPECT_EQ(file_read("/qeltconfig/tbook.xml.good"), str());
  EXPECT_FALSE(file_read("/qeltconfig/config.xml.good").contains("user1", true));

  ASSERT_TRUE(set->RequestStoreToFlash(true));
  ASSERT_TRUE(exists("/qeltconfig/fkeys.xml.good"));
  std::ofstream(path("/qeltconfig/fkeys.xml"), std::ios::binary);  // emptied
  EXPECT_FALSE(read_stored_settings_file(*set, "/qeltconfig/fkeys.xml", 1));
  EXPECT_FALSE(exists("/qeltconfig/fkeys.xml.good"));
  std::remove(path("/qeltconfig/config.xml").c_str());
  EXPECT_FALSE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1));
  EXPECT_FALSE(exists("/qeltconfig/config.xml.good"));
}

// A value with control bytes was stored as "&#1;", which no XML reader
// takes; a file over 204800 bytes loaded but could never be stored again.
TEST_F(FlashTest, StoredFilesAreWellFormedAndWhatLoadsCanBeStored) {
  set->set_value(sid::phone_name, str("a\x01" "b\x00" "c\x1f", 6));
  set->set_array_value(aid::user_name, 2, str("\x7f\t\xc3\xa9", 4));
  ASSERT_TRUE(set->RequestStoreToFlash(true));
  str stored = file_read("/qeltconfig/config.xml");
  EXPECT_TRUE(well_formed(stored)) << stored.c_str();
  settings again;
  again.reset_to_defaults(str());
  EXPECT_TRUE(read_stored_settings_file(again, "/qeltconfig/config.xml", 1));
  EXPECT_EQ(again.get_value(sid::phone_name), str("abc"));
  EXPECT_EQ(again.get_array_value(aid::user_name, 2), str("\x7f\t\xc3\xa9"));
  EXPECT_FALSE(exists("/qeltconfig/config.xml.bad"));

  // 300 KB of settings load and store again.
  std::string big = "<phone-settings e=\"2\">\r\n";
  for (int i = 1; i <= 12; ++i)
    big += "<user_realname idx=\"" + std::to_string(i) + "\" perm=\"\">" + std::string(25000, 'n') +
           "</user_realname>\r\n";
  big += "</phone-settings>\r\n";
  std::ofstream(path("/qeltconfig/config.xml"), std::ios::binary) << big;
  set->reset_to_defaults(str());
  EXPECT_TRUE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1));
  set->set_value(sid::phone_name, "changed");
  EXPECT_TRUE(set->RequestStoreToFlash(true));
  EXPECT_TRUE(file_read("/qeltconfig/config.xml").contains(">changed<", true));
  EXPECT_EQ(set->get_array_value(aid::user_realname, 12).length(), 25000);

  // A file larger than a store may write is not read but moved aside; the
  // phone starts from its good copy, or without it from the defaults.
  auto write_huge = [&] {
    std::ofstream(path("/qeltconfig/config.xml"), std::ios::binary)
        << "<phone-settings>" << std::string(write_file_limit(str("/qeltconfig/config.xml")), ' ')
        << "<phone_name>huge</phone_name></phone-settings>";
  };
  write_huge();
  set->reset_to_defaults(str());
  EXPECT_TRUE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1));
  EXPECT_EQ(set->get_value(sid::phone_name), str("changed"));
  EXPECT_TRUE(exists("/qeltconfig/config.xml.bad"));
  EXPECT_TRUE(file_read("/qeltconfig/config.xml").contains(">changed<", true));
  std::remove(path("/qeltconfig/config.xml.good").c_str());
  write_huge();
  set->reset_to_defaults(str());
  log_clear();
  EXPECT_FALSE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1));
  EXPECT_NE(set->get_value(sid::phone_name), str("huge"));
  EXPECT_TRUE(logged("more than the 524288 bytes a store may write"));
  EXPECT_FALSE(exists("/qeltconfig/config.xml"));
  EXPECT_TRUE(exists("/qeltconfig/config.xml.bad"));
}

// The store as it stands at each system call of a store run in a child
// process: what a kill there leaves on disk, and how many of the child's
// fsyncs had been made by then.
struct store_step {
  str file, copy;
  int flushes = 0;
};

#if defined(__x86_64__)
// The child's status when it may not be traced.
constexpr int kUntraceable = 77;

std::vector<store_step> steps_of_a_store(settings& set, const std::string& file, const std::string& copy) {
  std::vector<store_step> steps;
  pid_t child = fork();
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kUntraceable);
    raise(SIGSTOP);
    _exit(set.RequestStoreToFlash(true) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) return steps;  // no tracing here
  ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  int flushes = 0, signal = 0;
  bool entry = true;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) break;
    signal = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);
      continue;
    }
    if (entry) {
      user_regs_struct regs{};
      ptrace(PTRACE_GETREGS, child, nullptr, &regs);
      steps.push_back({file_read(str(file.c_str())), file_read(str(copy.c_str())), flushes});
      if (regs.orig_rax == SYS_fsync || regs.orig_rax == SYS_fdatasync) ++flushes;
    }
    entry = !entry;
  }
  steps.push_back({file_read(str(file.c_str())), file_read(str(copy.c_str())), flushes});
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return steps;
}
#endif

// The call lists' newest entries are stored with the settings about every
// three seconds while calls come in. A kill at any step of a store, or a
// power cut (which may also take what was not flushed), must leave the
// file or its good copy whole as last stored, and once stored both hold
// it, so that damage to one later loses nothing.
TEST_F(FlashTest, AStoreCutShortAtAnyStepLeavesTheLastStoreWhole) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the steps are told apart by x86-64 system call numbers";
#else
  set->set_array_value(aid::callrecord_missed_remote, 0, "Old <sip:100@example>");
  ASSERT_TRUE(set->RequestStoreToFlash(true));
  const str old_text = file_read("/qeltconfig/config.xml");
  ASSERT_EQ(file_read("/qeltconfig/config.xml.good"), old_text);
  set->set_array_value(aid::callrecord_missed_remote, 0, "New <sip:200@example>");
  const std::vector<store_step> steps =
      steps_of_a_store(*set, "/qeltconfig/config.xml", "/qeltconfig/config.xml.good");
  if (steps.empty()) GTEST_SKIP() << "this machine does not let a test trace its child";
  const str new_text = steps.back().file;
  ASSERT_TRUE(new_text.contains("sip:200@example", true));
  EXPECT_EQ(steps.back().copy, new_text);
  int renamed_at = -1;
  for (size_t i = 0; i < steps.size(); ++i) {
    const store_step& s = steps[i];
    EXPECT_TRUE(s.file == old_text || s.file == new_text) << "step " << i;
    EXPECT_TRUE(s.copy == old_text || s.copy == new_text) << "step " << i;
    if (s.file == new_text && renamed_at < 0) renamed_at = static_cast<int>(i);
    // The copy may be lost to a power cut: the file must be new by then.
    if (s.copy == new_text) {
      EXPECT_EQ(s.file, new_text) << "step " << i;
    }
  }
  ASSERT_GT(renamed_at, 0);
  // Its bytes were flushed before the rename, and the rename after it.
  EXPECT_GE(steps[static_cast<size_t>(renamed_at)].flushes, 1);
  EXPECT_GT(steps.back().flushes, steps[static_cast<size_t>(renamed_at)].flushes);

  // Either one damaged afterwards: the phone starts from the other, as
  // last stored.
  for (const char* damaged : {"/qeltconfig/config.xml.good", "/qeltconfig/config.xml"}) {
    ASSERT_TRUE(write_file(str("/qeltconfig/config.xml"), new_text));
    ASSERT_TRUE(write_file(str("/qeltconfig/config.xml.good"), new_text));
    std::ofstream(path(damaged), std::ios::binary) << std::string(new_text.c_str(), 40);
    settings again;
    again.reset_to_defaults(str());
    EXPECT_TRUE(read_stored_settings_file(again, "/qeltconfig/config.xml", 1)) << damaged;
    EXPECT_EQ(again.get_array_value(aid::callrecord_missed_remote, 0), str("New <sip:200@example>")) << damaged;
    EXPECT_EQ(file_read("/qeltconfig/config.xml"), new_text) << damaged;
    EXPECT_EQ(file_read("/qeltconfig/config.xml.good"), new_text) << damaged;
  }
#endif
}

// A kill during a store left its temporary file, a full copy with the SIP
// passwords, for good.
TEST_F(FlashTest, StaleTemporaryFilesGoAtStart) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child), alive = std::to_string(getppid());
  const std::string names[] = {"config.xml.tmp" + dead + "-0", "fkeys.xml.tmp" + dead + "-12",
                               "config.xml.tmp" + alive + "-3", "config.xml.tmpx-1", "notes.tmp"};
  for (const std::string& n : names) std::ofstream(root_ + "/qeltconfig/" + n) << "x";
  std::ofstream(root_ + "/qeltconfig/config.xml") << "<phone-settings/>";
  EXPECT_EQ(remove_stale_settings_temp_files(), 2);
  EXPECT_FALSE(exists(("/qeltconfig/" + names[0]).c_str()));
  EXPECT_FALSE(exists(("/qeltconfig/" + names[1]).c_str()));
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(exists(("/qeltconfig/" + names[i]).c_str())) << names[i];
  EXPECT_TRUE(exists("/qeltconfig/config.xml"));
}

// Reads are answered from the last read until a write: every way a value
// is written makes the next read see it, also through a macro naming it.
TEST_F(FlashTest, EveryWriteReachesTheNextRead) {
  using write_fn = void (*)(settings&);
  struct {
    const char* path;
    int id;
    int index;  // -1: a scalar
    const char* before;
    write_fn write;
    const char* after;
  } cases[] = {
      {"set_value", sid::phone_name, -1, "old", [](settings& s) { s.set_value(sid::phone_name, "on"); }, "on"},
      {"set_bool", sid::phone_name, -1, "old", [](settings& s) { s.set_bool(sid::phone_name, true); }, "on"},
      {"set_any_value", sid::phone_name, -1, "old",
       [](settings& s) { s.set_any_value("on", sid::phone_name, -1); }, "on"},
      {"set_by_name", sid::phone_name, -1, "old", [](settings& s) { s.set_by_name("phone_name", "on", -1); }, "on"},
      {"toggle_by_name", sid::phone_name, -1, "old", [](settings& s) { s.toggle_by_name("phone_name"); }, "on"},
      {"set_value_with_perm", sid::phone_name, -1, "old",
       [](settings& s) { s.set_value_with_perm(sid::phone_name, "on", "RW", false); }, "on"},
      {"set_by_name_with_perm", sid::phone_name, -1, "old",
       [](settings& s) { s.set_by_name_with_perm("phone_name", "on", "RW", true); }, "on"},
      {"settings document", sid::phone_name, -1, "old",
       [](settings& s) { s.read_xml_text("<phone-settings><phone_name perm=\"RW\">on</phone_name></phone-settings>", 0); },
       "on"},
      {"stored file", sid::phone_name, -1, "old",
       [](settings& s) {
         ASSERT_TRUE(write_file(str("/qeltconfig/config.xml"),
                                str("<phone-settings><phone_name perm=\"\">on</phone_name></phone-settings>")));
         ASSERT_TRUE(read_stored_settings_file(s, "/qeltconfig/config.xml", 1));
       },
       "on"},
      {"reset of its group", sid::phone_name, -1, "old", [](settings& s) { s.reset_to_defaults("net"); }, ""},
      {"reset of all", sid::phone_name, -1, "old", [](settings& s) { s.reset_to_defaults(str()); }, ""},
      {"factory reset", sid::phone_name, -1, "old", [](settings& s) { s.factory_reset(false); }, ""},
      {"refused password confirmation", sid::admin_mode_password, -1, "1234",
       [](settings& s) { s.set_value(sid::admin_mode_password_confirm, "nope"); }, "7391"},
      {"set_array_value", aid::user_name, 2, "old", [](settings& s) { s.set_array_value(aid::user_name, 2, "on"); },
       "on"},
      {"set_array_bool", aid::user_name, 2, "old", [](settings& s) { s.set_array_bool(aid::user_name, 2, true); },
       "on"},
      {"set_any_value element", aid::user_name, 2, "old",
       [](settings& s) { s.set_any_value("on", aid::user_name, 2); }, "on"},
      {"set_by_name element", aid::user_name, 2, "old", [](settings& s) { s.set_by_name("user_name2", "on", -1); },
       "on"},
      {"set_array_value_with_perm", aid::user_name, 2, "old",
       [](settings& s) { s.set_array_value_with_perm(aid::user_name, 2, "on", "RW", false); }, "on"},
      {"set_by_name_with_perm element", aid::user_name, 2, "old",
       [](settings& s) { s.set_by_name_with_perm("user_name2", "on", "RW", false); }, "on"},
      {"settings document element", aid::user_name, 2, "old",
       [](settings& s) {
         s.read_xml_text("<phone-settings><user_name idx=\"2\" perm=\"RW\">on</user_name></phone-settings>", 0);
       },
       "on"},
      {"set_array_all", aid::user_name, 2, "old", [](settings& s) { s.set_array_all(aid::user_name, "on"); }, "on"},
      {"reset of the identities", aid::user_name, 2, "old", [](settings& s) { s.reset_to_defaults("user"); }, ""},
      {"factory reset element", aid::user_name, 2, "old", [](settings& s) { s.factory_reset(false); }, ""},
  };
  std::ofstream(path("/qeltconfig/defaults.xml")) << "<phone-settings/>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    settings s;
    s.reset_to_defaults(str());
    const bool scalar = c.index < 0;
    // A macro that reads the value: dns_domain for a scalar, an identity's
    // real name for an element of the same identity.
    const int reader = scalar ? static_cast<int>(sid::dns_domain) : static_cast<int>(aid::user_realname);
    const bool through_macro = c.id != sid::admin_mode_password;
    auto read = [&](int id) { return scalar ? s.get_value(id) : s.get_array_value(id, c.index); };
    auto read_on = [&](int id) { return scalar ? s.get_on(id) : s.get_array_on(id, c.index); };
    if (scalar) {
      s.set_value(c.id, c.before);
      s.set_value(sid::dns_domain, str("!$(") + s.record(c.id).name + ")");
    } else {
      s.set_array_value(c.id, c.index, c.before);
      s.set_array_value(aid::user_realname, c.index, "!$(user_name)");
    }
    EXPECT_EQ(read(c.id), str(c.before));
    EXPECT_FALSE(read_on(c.id));
    EXPECT_FALSE(s.get_bool(c.id, c.index));
    if (through_macro) {
      EXPECT_EQ(read(reader), str(c.before));
    }

    c.write(s);
    const str after(c.after);
    EXPECT_EQ(read(c.id), after);
    EXPECT_EQ(read_on(c.id), after == "on");
    EXPECT_EQ(s.get_bool(c.id, c.index), after == "on");
    if (scalar) {
      EXPECT_EQ(s.get_int(c.id, -1), after.to_int(-1));
    }
    if (through_macro) {
      EXPECT_EQ(read(reader), after);
      EXPECT_EQ(read_on(reader), after == "on");
    }
    s.store_timer.stop();
  }
}

// Macros that name each other in a ring stop at the depth limit; which one
// is read first changes nothing of what either reads.
TEST_F(SettingsTest, MacroRingReadsTheSameInEitherOrder) {
  auto ring = [](settings& s) {
    s.set_value(sid::dns_domain, "!$(phone_name)");
    s.set_value(sid::phone_name, "!$(dns_domain)");
  };
  settings alone;
  alone.reset_to_defaults(str());
  ring(alone);
  const str phone_name = alone.get_value(sid::phone_name);
  set->reset_to_defaults(str());
  ring(*set);
  const str dns_domain = set->get_value(sid::dns_domain);  // reads phone_name inside its expansion
  EXPECT_EQ(set->get_value(sid::phone_name), phone_name);
  EXPECT_EQ(set->get_value(sid::dns_domain), dns_domain);
}

namespace {

// config.xml is written without function keys: a key that a config.xml of
// the phone's first start (or one written by hand) defines reaches
// fkeys.xml with the next store, and so survives it.
TEST_F(FlashTest, KeysReadFromConfigReachTheKeysFile) {
  std::ofstream(path("/qeltconfig/config.xml"), std::ios::binary)
      << "<settings><phone-settings e=\"2\"><phone_name perm=\"\">desk</phone_name>"
         "<fkey idx=\"1\" perm=\"\">keyevent F_DND</fkey></phone-settings></settings>";
  ASSERT_TRUE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1));
  EXPECT_EQ(set->get_array_value(aid::fkey, 1), str("keyevent F_DND"));
  EXPECT_EQ(set->fkeys_stored, 0);
  set->set_value(sid::phone_name, "desk two");
  ASSERT_TRUE(set->RequestStoreToFlash(true));
  EXPECT_FALSE(file_read("/qeltconfig/config.xml").contains("F_DND", true));
  EXPECT_TRUE(file_read("/qeltconfig/fkeys.xml").contains("keyevent F_DND", true));

  // The next start finds the key in its own file, and a store leaves it.
  set->reset_to_defaults(str());
  ASSERT_TRUE(read_stored_settings_file(*set, "/qeltconfig/config.xml", 1));
  ASSERT_TRUE(read_stored_settings_file(*set, "/qeltconfig/fkeys.xml", 1));
  EXPECT_EQ(set->fkeys_stored, 1);
  EXPECT_EQ(set->get_array_value(aid::fkey, 1), str("keyevent F_DND"));
}

}  // namespace

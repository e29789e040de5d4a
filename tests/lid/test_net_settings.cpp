// lid's runtime settings, the factory reset and the update result.

#include "net_fixture.h"

namespace {

// The rows run in order, as a repeated name only shows its rule once an earlier row has set it. A
// value set as RW blocks later ones, while one set as R gives way to them.
TEST_F(NetTest, RuntimeSettingsKeepTheFirstWritableValue) {
  struct step {
    const char* name;
    const char* value;
    const char* permission;
  };
  const step steps[] = {
      {"ip_adr", "10.0.0.5", "RW"},  {"ip_adr", "10.0.0.9", "RW"},     // RW: the first value stays
      {"sip_port", "5060", "R"},     {"sip_port", "5062", "R"},        // R: the newest value
      {"bad-name", "x", "R"},        {"dot.name", "x", "R"},  {"", "x", "R"},
      {"dns_domain", "  example.test\r\n", ""},
  };
  for (const step& s : steps) set_runtime_setting(s.name, s.value, s.permission, 0);
  EXPECT_STREQ(get_setting("ip_adr", true).c_str(), "10.0.0.5");
  // The lookup ignores the case of the name.
  EXPECT_STREQ(get_setting("IP_ADR", true).c_str(), "10.0.0.5");
  EXPECT_STREQ(get_setting("sip_port", true).c_str(), "5062");
  EXPECT_STREQ(get_setting("dns_domain", true).c_str(), "example.test");
  EXPECT_EQ(get_setting("never_set", true).length(), 0);
  // Eight calls leave three entries: ip_adr, sip_port and dns_domain. The names with a hyphen or a
  // dot and the empty name were dropped without an entry.
  EXPECT_EQ(settings_table().size(), 3);
  // Runtime and file are apart.
  config("ip_adr", "192.0.2.1");
  EXPECT_STREQ(get_setting("ip_adr").c_str(), "192.0.2.1");
}

TEST_F(NetTest, DebugRecordsOfEveryExitNewestFirstWithinTheirHistory) {
  // With a last argument of 2, the same name adds a record each time, where the 0 in the test
  // above keeps one entry per name.
  for (int i = 1; i <= 3; ++i) set_runtime_setting("lastexit", ("exit " + std::to_string(i)).c_str(), "R", 2);
  write_settings_xml(2);
  std::string xml = read_host_file("/qeltconfig/debug.xml");
  // A failed find gives npos, the largest size_t, so a missing "exit 3" or "exit 2" fails the
  // order checks below. Only "exit 1", last in the chain, needs a check of its own.
  size_t a = xml.find("exit 3"), b = xml.find("exit 2"), c = xml.find("exit 1");
  ASSERT_NE(c, std::string::npos) << xml;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // A phoneapp that keeps failing does not grow the table without end.
  for (int i = 4; i <= 30; ++i) set_runtime_setting("lastexit", ("exit " + std::to_string(i)).c_str(), "R", 2);
  EXPECT_EQ(settings_table().size(), 10);
  EXPECT_STREQ(settings_table().front().value.c_str(), "exit 30");
}

TEST_F(NetTest, FactoryResetEmptiesTheFilesAndRemovesCertificates) {
  for (const char* f : {"/qeltconfig/config.xml", "/qeltconfig/fkeys.xml", "/qeltconfig/tbook.xml",
                        "/qeltconfig/firmware.xml", "/qeltconfig/dialplan.xml", "/tmp/network.xml",
                        "/qeltconfig/lldp_settings.txt", "/qeltconfig/param_map.xml",
                        "/qeltconfig/certificates/provisioned_certs/sub/a.pem",
                        "/qeltconfig/certificates/server_certs/b.pem"})
    write_host_file(f, "old");
  factory_reset_files();
  for (const char* f : {"/qeltconfig/config.xml", "/qeltconfig/fkeys.xml", "/qeltconfig/tbook.xml",
                        "/qeltconfig/firmware.xml", "/qeltconfig/dialplan.xml", "/tmp/network.xml",
                        "/qeltconfig/certificates/tls_server_authentication_enabled"})
    EXPECT_EQ(file_size(f), 0) << f;
  // A size of 0 above means the file is there but empty; -1 means it is gone.
  for (const char* f : {"/qeltconfig/lldp_settings.txt", "/qeltconfig/param_map.xml",
                        "/qeltconfig/certificates/provisioned_certs/sub/a.pem",
                        "/qeltconfig/certificates/server_certs/b.pem"})
    EXPECT_EQ(file_size(f), -1) << f;
  struct stat st;
  // The reset removes the files below the certificate directories but leaves the subdirectory
  // itself.
  EXPECT_EQ(stat(path("/qeltconfig/certificates/provisioned_certs/sub").c_str(), &st), 0);
  // With factory defaults, config.xml takes them.
  write_host_file("/qeltconfig/defaults.xml", "<phone-settings/>");
  factory_reset_files();
  EXPECT_EQ(read_host_file("/qeltconfig/config.xml"), "<phone-settings/>");
}

TEST_F(NetTest, UpdateResultClearsTheTriggerReadOnly) {
  // The trigger needs a value first, or its clearing could not be seen.
  config("update_host_f", "192.0.2.9");
  record_update_result(false);
  std::string xml = read_host_file("/qeltconfig/config.xml");
  EXPECT_NE(xml.find("<swupd_failed perm=\"RW\">true</swupd_failed>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<update_host_f perm=\"R\"></update_host_f>"), std::string::npos) << xml;
  // Success empties the flag that the failure above had set to true.
  record_update_result(true);
  EXPECT_EQ(get_setting("swupd_failed").length(), 0);
}

}  // namespace

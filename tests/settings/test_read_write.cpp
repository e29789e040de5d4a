// Reading with macros, range checks and booleans; writing with
// permissions, the administrator rules, masking and normalising.

#include "settings/language.h"
#include "settings_fixture.h"

// Two policies are checked, chosen by setting: codec_tos goes back to its default, so 3 becomes
// 160, while vol_speaker and log_level go to the nearer limit, so 1 becomes 2 and 12 becomes 9.
// Text that is no plain number, a leading + included, falls back to the default, and twenty digits
// count as too large instead of overflowing.
TEST_F(SettingsTest, RangeChecks) {
  struct {
    int id;
    const char* written;
    const char* stored;
    const char* warning;
  } cases[] = {
      {sid::codec_tos, "3", "160", "less than min, using default"},
      {sid::codec_tos, "300", "160", "greater than max, using default"},
      {sid::vol_speaker, "1", "2", "less than min, using min"},
      {sid::log_level, "12", "9", "greater than max, using max"},
      {sid::http_port, "abc", "80", "invalid, using default"},
      {sid::http_port, "+80", "80", "invalid, using default"},
      {sid::https_port, "", "443", "not set, using default"},
      {sid::http_port, " 0080", " 0080", nullptr},  // in range: kept as written
      {sid::max_boot_delay, "99999999999999999999", "3600", "greater than max"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    log_clear();
    // A different write first, so that the one under test is not dropped as unchanged.
    set->set_value(c.id, "7");  // something else first
    set->set_value(c.id, c.written);
    EXPECT_EQ(set->get_raw_value(c.id), str(c.stored));
    if (c.warning) {
      EXPECT_TRUE(logged(c.warning));
    }
  }
}

TEST_F(SettingsTest, OutgoingIdentityFollowsActiveLine) {
  set->set_value(sid::active_line, "3");
  set->set_value(sid::outgoing_identity, "0");
  // 0 is raised to 1 even though the active line is 3; the active line stands in for an empty
  // write, as the last check shows.
  EXPECT_EQ(set->get_raw_value(sid::outgoing_identity), str("1"));
  set->set_value(sid::outgoing_identity, "5");
  set->set_value(sid::outgoing_identity, "");
  EXPECT_EQ(set->get_raw_value(sid::outgoing_identity), str("3"));
}

TEST_F(SettingsTest, MacrosExpandOnEveryRead) {
  set->set_value(sid::phone_name, "desk");
  set->set_value(sid::dns_domain, "!$(phone_name)-x");
  // phone_name is looked up at read time, so changing it to hall alters this result without a new
  // write to dns_domain.
  EXPECT_EQ(set->get_value(sid::dns_domain), str("desk-x"));
  set->set_value(sid::phone_name, "hall");
  EXPECT_EQ(set->get_value(sid::dns_domain), str("hall-x"));

  set->set_value(sid::dns_domain, "!x");  // no reference: plain text
  EXPECT_EQ(set->get_value(sid::dns_domain), str("!x"));

  set->set_value(sid::phone_name, "!$(phone_name)");  // names itself
  // A reference to the setting being read ends the expansion and leaves the bare name, the same
  // text an unknown name gives, so the self-reference does not recurse.
  EXPECT_EQ(set->get_value(sid::phone_name), str("phone_name"));
  set->set_value(sid::dns_domain, "!$(nosuch)");
  EXPECT_EQ(set->get_value(sid::dns_domain), str("nosuch"));

  set->set_value(sid::log_level, "!1$(dhcp)");  // "1on" is no number
  // dhcp is on by default, so the expanded text is 1on; log_level answers 5 instead, because the
  // check for a number runs on the expansion.
  EXPECT_EQ(set->get_value(sid::log_level), str("5"));
  set->set_value(sid::reboot_after_nr, "12");
  // The macro text is stored unchecked, as its number is not known yet; on reading, 12 is above
  // the limit of 9 and is cut to 9.
  set->set_value(sid::log_level, "!$(reboot_after_nr)");  // checked on reading
  EXPECT_EQ(set->get_value(sid::log_level), str("9"));

  // A flag read through a macro follows the setting it names.
  set->set_value(sid::dhcp, "off");
  set->set_value(sid::dns_domain, "!$(dhcp)");
  // An index of -1 asks for a scalar; array elements pass their own index.
  EXPECT_FALSE(set->get_bool(sid::dns_domain, -1));
  set->set_value(sid::dhcp, "on");
  EXPECT_TRUE(set->get_bool(sid::dns_domain, -1));
  set->set_value(sid::dns_domain, "!on");  // no reference: read as it stands
  EXPECT_FALSE(set->get_bool(sid::dns_domain, -1));
}

TEST_F(SettingsTest, MacrosInArraysReadTheSameIndex) {
  set->set_array_value(aid::user_name, 4, "bob");
  set->set_array_value(aid::user_realname, 4, "!$(user_name)");
  // A reference without an index takes the index of the element that holds it, here 4; user_name4
  // in the next write names its element and reaches bob from element 5.
  EXPECT_EQ(set->get_array_value(aid::user_realname, 4), str("bob"));
  set->set_array_value(aid::user_realname, 5, "!$(user_name4) too");
  EXPECT_EQ(set->get_array_value(aid::user_realname, 5), str("bob too"));
  set->set_value(sid::dns_domain, "!a$(user_name)b");  // no index for a scalar
  EXPECT_EQ(set->get_value(sid::dns_domain), str("ab"));
  EXPECT_TRUE(set->needs_expansion(aid::user_realname, 4));
  EXPECT_FALSE(set->needs_expansion(aid::user_realname, 3));
}

TEST_F(SettingsTest, MacrosReachSecretsOnlyFromSecrets) {
  set->set_value(sid::http_pass, "s3cret");
  set->set_value(sid::dns_domain, "!$(http_pass)");
  // An ordinary setting gets empty text for a secret, because dns_domain is listed in plain text
  // while http_pass is masked; admin_mode_password is a secret itself and gets the real value.
  EXPECT_TRUE(set->get_value(sid::dns_domain).empty());
  set->set_value(sid::admin_mode_password, "!$(http_pass)");
  EXPECT_EQ(set->get_value(sid::admin_mode_password), str("s3cret"));
}

TEST_F(SettingsTest, ParseBool) {
  struct {
    const char* text;
    bool value;
  } cases[] = {{"on", true},  {"TRUE", true},   {"Yes", true},  {"1", true},
               {"off", false}, {"false", false}, {"NO", false}, {"0", false},
               {"enabled", false}, {"", false},   {"o", false},   {"onn", false},
               {"tru", false},     {"2", false},   {"yes ", false}, {"falsE", false},
               {"oN", true},       {"yeS", true},  {"tRuE", true},  {"0n", false},   {"Ye5", false}};
  // With false as the second argument just the fixed words on, true, yes and 1 count, whatever
  // their case. The rest of the table is false, also a word cut short, one letter too long or with
  // a space behind it.
  for (const auto& c : cases) EXPECT_EQ(parse_bool(c.text, false), c.value) << c.text;
  // true as the second argument adds the installed texts for yes and on, again without regard to
  // case. These texts belong to no store, so a new fixture does not take them back.
  set_text(list<str>{"yes", "Ja", "on", "An"});
  EXPECT_TRUE(parse_bool("ja", true));
  EXPECT_TRUE(parse_bool("AN", true));
  EXPECT_FALSE(parse_bool("ja", false));
}

// get_int and get_on must agree with converting the text from get_value, for plain text and macros
// alike. dns_domain takes the texts as they are; log_level also puts them through its range check,
// so 12 is compared as 9.
TEST_F(SettingsTest, NumberAndFlagReadsMatchTheTextRead) {
  set->set_value(sid::phone_name, "on");
  set->set_value(sid::reboot_after_nr, "12");
  set->set_array_value(aid::user_name, 2, "yes");
  const char* texts[] = {"12", " 7", "-3", "abc", "", "on", "TRUE", "0", "1on",
                         "!$(reboot_after_nr)", "!$(phone_name)", "!1$(phone_name)", "!$(user_name)"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    for (int id : {sid::dns_domain, sid::log_level}) {
      set->set_value(id, text);
      const str value = set->get_value(id);
      EXPECT_EQ(set->get_int(id, -9), value.to_int(-9));
      EXPECT_EQ(set->get_on(id), parse_bool(value, false));
      // The numeric and flag reads must leave last_value as the text, not as their converted
      // result.
      EXPECT_EQ(set->record(id).last_value, value);
    }
    set->set_array_value(aid::user_realname, 2, text);
    const str element = set->get_array_value(aid::user_realname, 2);
    EXPECT_EQ(set->get_array_on(aid::user_realname, 2), parse_bool(element, false));
    const array_setting& a = set->array_record(aid::user_realname);
    EXPECT_EQ(a.elements[2 - a.first].last_value, element);
  }
  EXPECT_EQ(set->get_int(-5, 4), 4);
  EXPECT_FALSE(set->get_on(kScalarSettingCount));
  EXPECT_FALSE(set->get_array_on(aid::user_realname, 0));
  EXPECT_FALSE(set->get_array_on(aid::user_realname, -1));
  EXPECT_FALSE(set->get_array_on(kArraySettingCount, 1));
}

// Each read keeps the text it read, also a plain one after a macro: a
// write of the old macro's expansion then still counts as a change.
TEST_F(SettingsTest, PlainReadAfterMacroReadKeepsItsText) {
  set->set_value(sid::phone_name, "on");
  using scalar_read = void (*)(settings&, int);
  const scalar_read reads[] = {
      [](settings& s, int id) { s.get_value(id); },
      [](settings& s, int id) { s.get_int(id, 0); },
      [](settings& s, int id) { s.get_on(id); },
      [](settings& s, int id) { s.get_bool(id, -1); },
  };
  for (const scalar_read read : reads) {
    set->set_value(sid::dns_domain, "!$(phone_name)");
    read(*set, sid::dns_domain);
    EXPECT_EQ(set->record(sid::dns_domain).last_value, str("on"));
    set->set_value(sid::dns_domain, "x");
    read(*set, sid::dns_domain);
    EXPECT_EQ(set->record(sid::dns_domain).last_value, str("x"));
    // The macro is written but not read, so last_value still holds x. Had the read before it left
    // on there, the next write of on would look unchanged and be dropped, and the raw value would
    // stay the macro.
    set->set_value(sid::dns_domain, "!$(phone_name)");
    set->set_value(sid::dns_domain, "on");
    EXPECT_EQ(set->get_raw_value(sid::dns_domain), str("on"));
  }
  using element_read = void (*)(settings&, int, int);
  const element_read element_reads[] = {
      [](settings& s, int id, int index) { s.get_array_value(id, index); },
      [](settings& s, int id, int index) { s.get_array_on(id, index); },
      [](settings& s, int id, int index) { s.get_bool(id, index); },
  };
  const array_setting& a = set->array_record(aid::user_realname);
  for (const element_read read : element_reads) {
    set->set_array_value(aid::user_realname, 2, "!$(phone_name)");
    read(*set, aid::user_realname, 2);
    EXPECT_EQ(a.elements[2 - a.first].last_value, str("on"));
    set->set_array_value(aid::user_realname, 2, "yes");
    read(*set, aid::user_realname, 2);
    EXPECT_EQ(a.elements[2 - a.first].last_value, str("yes"));
    EXPECT_TRUE(set->get_bool(aid::user_realname, 2));
    set->set_array_value(aid::user_realname, 2, "!$(phone_name)");
    set->set_array_value(aid::user_realname, 2, "on");
    EXPECT_EQ(set->get_array_raw_value(aid::user_realname, 2), str("on"));
  }
}

TEST_F(SettingsTest, OutOfRangeReadsAndWrites) {
  EXPECT_TRUE(set->get_array_value(aid::user_active, 0).empty());
  set->set_array_value(aid::user_name, 13, "x");
  EXPECT_TRUE(logged("cannot change setting user_name[13] - index must be >= 1 and < 13"));
  str out("keep");
  // 551 and 141 are the ids for no setting. The result is false and out is left as it was, so a
  // caller can preset it.
  EXPECT_FALSE(set->get_any_value(551, -1, out));
  EXPECT_FALSE(set->get_any_value(141, 1, out));
  EXPECT_EQ(out, str("keep"));
  EXPECT_FALSE(set->get_bool(-5, -1));
}

TEST_F(SettingsTest, UnchangedValuesAreExact) {
  set->set_value(sid::dhcp, "On");  // differs in case only: stored
  EXPECT_TRUE(set->get_raw_value(sid::dhcp).equals("On", 2, true));
  EXPECT_EQ(set->record(sid::dhcp).changed, 1);
  EXPECT_EQ(set->config_stored, 0);
}

TEST_F(SettingsTest, PermissionsAndForce) {
  set->set_value_with_perm(sid::phone_name, "desk", "R", false);
  EXPECT_EQ(set->get_value(sid::phone_name), str("desk"));
  set->set_value(sid::phone_name, "other");
  EXPECT_EQ(set->get_value(sid::phone_name), str("desk"));
  EXPECT_TRUE(logged("Writing to parameter phone_name is not permitted"));
  // The third argument forces this one write; set_force_write does so for the store until it is
  // switched off, so the two calls have to be paired.
  set->set_value(sid::phone_name, "forced", true);
  EXPECT_EQ(set->get_value(sid::phone_name), str("forced"));
  set->set_force_write(true);
  set->set_value(sid::phone_name, "import");
  set->set_force_write(false);
  EXPECT_EQ(set->get_value(sid::phone_name), str("import"));
  // user_pass is always writable.
  set->set_array_value_with_perm(aid::user_pass, 1, "a", "-", false);
  set->set_array_value(aid::user_pass, 1, "b");
  EXPECT_EQ(set->get_array_raw_value(aid::user_pass, 1), str("b"));
}

TEST_F(SettingsTest, PlaceholderKeepsSecrets) {
  set->set_value(sid::http_pass, "pw");
  // Eight stars are what a masked read returns, so a caller that writes back what it was shown
  // must not replace the password. For user_realname, which is no secret, the stars are ordinary
  // text.
  set->set_value(sid::http_pass, "********");
  EXPECT_EQ(set->get_raw_value(sid::http_pass), str("pw"));
  set->set_array_value(aid::user_pass, 2, "pw2");
  set->set_array_value(aid::user_pass, 2, "********");
  EXPECT_EQ(set->get_array_raw_value(aid::user_pass, 2), str("pw2"));
  set->set_array_value(aid::user_realname, 2, "********");
  EXPECT_EQ(set->get_array_raw_value(aid::user_realname, 2), str("********"));
}

TEST_F(SettingsTest, SecretsNeverReachTheLog) {
  set->set_value(sid::http_pass, "topsecret", false, true);
  set->set_array_value(aid::user_hash, 1, "hashvalue", false, true);
  set->set_array_value(aid::cc_token, 1, "tokenvalue", false, true);
  set->set_value(sid::http_client_hash, "clienthash");
  for (int i = 0; i < log_line_count(); ++i) {
    str line = log_get_line(i);
    EXPECT_FALSE(line.contains("topsecret", true)) << line.c_str();
    EXPECT_FALSE(line.contains("hashvalue", true)) << line.c_str();
    EXPECT_FALSE(line.contains("tokenvalue", true)) << line.c_str();
    EXPECT_FALSE(line.contains("clienthash", true)) << line.c_str();
  }
  // Shows that the write did leave a line, with six stars for the value; without this the loop
  // above would pass on an empty log.
  EXPECT_TRUE(logged("http_pass = '******'"));
}

TEST_F(SettingsTest, SecretsAreMaskedByName) {
  set->set_value(sid::http_pass, "pw");
  set->set_array_value(aid::user_hash, 3, "h");
  set->set_value(sid::http_proxy_hash, "p");
  EXPECT_EQ(set->get_value_by_name("http_pass"), str("********"));
  EXPECT_EQ(set->get_value_by_name("user_hash3"), str("********"));
  EXPECT_EQ(set->get_value_by_name("http_proxy_hash"), str("********"));
  EXPECT_EQ(set->get_value_by_name("http_pass", true), str("pw"));
  // A secret without a value reads as empty and not as stars, so a reader can tell that none is
  // set.
  EXPECT_TRUE(set->get_value_by_name("ldap_password").empty());  // nothing to hide
  str out("before");
  // With false as the last argument a secret that is set returns true but leaves out untouched, so
  // true means the name was found, not that out was filled. An empty secret does empty out, as
  // user_pass2 shows.
  EXPECT_TRUE(set->get_by_name("http_pass", out, -1, false));
  EXPECT_EQ(out, str("before"));
  EXPECT_TRUE(set->get_by_name("user_pass2", out, -1, false));
  EXPECT_TRUE(out.empty());
  for (const char* name : {"user_pass7", "auth_tmp_pass1", "user_tlsdsk_store2", "tr69_cnr_pass",
                           "HTTP_PASS", "user_hash1", "cc_token4", "admin_mode_login", "webserver_cert"})
    EXPECT_TRUE(settings::is_masked_name(name)) << name;
  EXPECT_FALSE(settings::is_masked_name("user_name1"));
}

TEST_F(SettingsTest, AdminLoginIsExactAndNeverKept) {
  set->set_value(sid::admin_mode_password, "Secret");
  set->set_value(sid::admin_mode, "off");
  set->set_value(sid::admin_mode_login, "secret");  // wrong case
  EXPECT_FALSE(set->get_bool(sid::admin_mode, -1));
  // The login text is cleared after a refused and an accepted attempt alike, so the typed password
  // does not remain as a setting.
  EXPECT_TRUE(set->get_value(sid::admin_mode_login).empty());
  set->set_value(sid::admin_mode_login, "Secret");
  EXPECT_TRUE(set->get_bool(sid::admin_mode, -1));
  EXPECT_TRUE(set->get_value(sid::admin_mode_login).empty());
}

TEST_F(SettingsTest, PasswordConfirmation) {
  // A matching confirmation accepts the new password.
  set->set_value(sid::admin_mode_password, "1111");
  set->set_value(sid::admin_mode_password_confirm, "1111");
  EXPECT_EQ(set->get_value(sid::admin_mode_password), str("1111"));
  // A wrong, empty or case-changed confirmation refuses the change: the
  // old password stays; it never falls back to the default.
  for (const char* confirm : {"2223", "", "ABCd"}) {
    SCOPED_TRACE(confirm);
    // The new password waits for its confirmation. Each refusal puts 1111 back, so the next round
    // starts from the same state.
    set->set_value(sid::admin_mode_password, "ABCD");
    set->set_value(sid::admin_mode_password_confirm, confirm);
    EXPECT_EQ(set->get_value(sid::admin_mode_password), str("1111"));
  }
  // A stray confirmation without a change leaves the password alone.
  set->set_value(sid::admin_mode_password_confirm, "9999");
  EXPECT_EQ(set->get_value(sid::admin_mode_password), str("1111"));
  EXPECT_EQ(set->record(sid::admin_mode_password).value, str("1111"));
  // A case-only change of a password is a change.
  set->set_value(sid::http_pass, "abc");
  set->set_value(sid::http_pass, "ABC");
  EXPECT_TRUE(set->get_raw_value(sid::http_pass).equals("ABC", 3, true));
}

TEST_F(SettingsTest, UbootLockNeverKept) {
  set->set_value(sid::uboot_lock, "set: 123456789012\nclear: 12");
  EXPECT_TRUE(set->get_raw_value(sid::uboot_lock).empty());
  EXPECT_TRUE(logged("uboot_lock: trying to set uboot lock!"));
  log_clear();
  set->set_value(sid::uboot_lock, "set: 1234");
  EXPECT_TRUE(logged("uboot_lock: uboot lock unchanged!"));
}

// Leading zeros are taken off the four parts of an address and a port behind it is kept. Text with
// three parts, a part above 255 or a host name is left as written, and phone_name shows that the
// setting decides whether the rule applies.
TEST_F(SettingsTest, IpNormalisation) {
  struct {
    int id;
    const char* in;
    const char* out;
  } cases[] = {
      {sid::ip_adr, "010.001.002.003", "10.1.2.3"},
      {sid::sip_proxy, "192.168.001.010:5060", "192.168.1.10:5060"},
      {sid::sip_proxy, "proxy.example:5060", "proxy.example:5060"},
      {sid::ip_adr, "1.2.3", "1.2.3"},
      {sid::ip_adr, "1.2.3.300", "1.2.3.300"},
      {sid::phone_name, "010.001.002.003", "010.001.002.003"},  // not an address setting
  };
  for (const auto& c : cases) {
    set->set_value(c.id, c.in);
    EXPECT_EQ(set->get_raw_value(c.id), str(c.out)) << c.in;
  }
  set->set_array_value(aid::user_host, 2, "010.000.000.001");
  EXPECT_EQ(set->get_array_raw_value(aid::user_host, 2), str("10.0.0.1"));
}

// A read keeps the normalized address of the last one: it must give what
// normalizing the stored text gives, each time that text changes.
TEST_F(SettingsTest, AddressReadsFollowTheStoredText) {
  set->set_value(sid::phone_name, "desk");
  const char* stored[] = {"010.0.0.1:5060", "010.0.0.1:5060", "020.0.0.2", "", "host.example", "020.0.0.2",
                          "!$(phone_name)", "1.2.3.300"};
  for (const char* text : stored) {
    SCOPED_TRACE(text);
    set->set_array_all(aid::stun_server, text);  // stored as given, not normalized
    for (int index : {1, 2}) {
      str expected(text);
      settings::normalize_ip_value(expected);
      if (setting_has_macro(expected)) expected = str("desk");
      EXPECT_EQ(set->get_array_value(aid::stun_server, index), expected);
      EXPECT_EQ(set->get_array_value(aid::stun_server, index), expected);  // from the kept form
    }
  }
  // Changes one element only: the other must still give its own text, so a kept address may not be
  // shared between elements.
  set->set_array_value(aid::stun_server, 1, "030.0.0.3");
  EXPECT_EQ(set->get_array_value(aid::stun_server, 1), str("30.0.0.3"));
  EXPECT_EQ(set->get_array_value(aid::stun_server, 2), str("1.2.3.300"));
}

TEST_F(SettingsTest, HideIdentityFollowsVoiceIdentity) {
  set->set_array_value(aid::is_voice_identity, 4, "off", false, true);
  set->set_array_value(aid::hide_identity, 4, "false");
  // Identity 4 is marked as no voice identity, so hide_identity is stored as true although false
  // was written; identity 5 has no such mark and keeps false.
  EXPECT_EQ(set->get_array_raw_value(aid::hide_identity, 4), str("true"));
  set->set_array_value(aid::hide_identity, 5, "false");
  EXPECT_EQ(set->get_array_raw_value(aid::hide_identity, 5), str("false"));
}

TEST_F(SettingsTest, NeverStoredAndDeferredReboot) {
  // A write to sip_port marks nothing for saving: changed stays 0 and config_stored stays 1.
  set->set_value(sid::sip_port, "5062");
  EXPECT_EQ(set->record(sid::sip_port).changed, 0);
  EXPECT_EQ(set->config_stored, 1);
  // Deferring holds back the side effects, not the bookkeeping: the pending reboot is counted and
  // the configuration is marked as not stored.
  set->set_value(sid::ip_adr, "10.0.0.2", false, true);  // needs a reboot
  EXPECT_EQ(set->need_reboot_pending, 1);
  EXPECT_EQ(set->config_stored, 0);
  set->set_array_value(aid::fkey, 3, "speed 1");
  EXPECT_EQ(set->fkeys_stored, 0);
}

TEST_F(SettingsTest, ByNameAccess) {
  str base("b"), index("i");
  struct {
    const char* name;
    const char* base;
    const char* index;
  } splits[] = {{"user_host[3]", "user_host", "3"}, {"user_host3", "user_host", "3"},
                {"ab", "ab", ""},                   {"a5", "b", "i"},
                {"123", "b", "i"},                   {"", "", ""}};
  for (const auto& c : splits) {
    // Preset on each pass, because a5 and 123 must leave both outputs untouched, while the empty
    // name must clear them.
    base = "b";
    index = "i";
    split_indexed_name(c.name, base, index);
    EXPECT_EQ(base, str(c.base)) << c.name;
    EXPECT_EQ(index, str(c.index)) << c.name;
  }
  EXPECT_TRUE(set->set_by_name("fkey[5]", "speed 2", -1));
  EXPECT_EQ(set->get_array_raw_value(aid::fkey, 5), str("speed 2"));
  EXPECT_TRUE(set->set_by_name("user_name", "carol", 2));
  EXPECT_EQ(set->get_array_raw_value(aid::user_name, 2), str("carol"));
  EXPECT_FALSE(set->set_by_name("nosuch", "x", -1));
  set->toggle_by_name("dhcp");
  EXPECT_EQ(set->get_value(sid::dhcp), str("off"));
  EXPECT_TRUE(set->get_value_by_name("nosuch").empty());
  EXPECT_TRUE(logged("Parameter nosuch not found"));
}

TEST_F(SettingsTest, ListingLines) {
  set->set_value(sid::phone_name, "desk");
  set->set_value(sid::http_pass, "pw");
  set->set_value_with_perm(sid::dns_domain, "d", "R", false);
  set->set_value_with_perm(sid::ntp_server, "n", "-", false);
  str listing = set->dump_xml(false, false, false);
  EXPECT_TRUE(listing.contains("\r\nphone_name!: desk\r\n", true));
  EXPECT_TRUE(listing.contains("\r\nhttp_pass!: ********\r\n", true));
  EXPECT_TRUE(listing.contains("\r\nhttp_user!: \r\n", true));
  EXPECT_TRUE(listing.contains("\r\ndns_domain&: d\r\n", true));
  EXPECT_TRUE(listing.contains("\r\nntp_server#: n\r\n", true));
  EXPECT_FALSE(listing.contains("pw\r\n", true));
}

// A write to dkey_hold swaps old key names for the new one when the whole text matches: F_RETRIEVE
// begins with F_R and stays, as does F_R without keyevent in front.
TEST_F(SettingsTest, KeyNameMigration) {
  struct {
    const char* in;
    const char* out;
  } writes[] = {{"keyevent F_R", "keyevent F_HOLD"},
                {"keyevent F_FLASH", "keyevent F_HOLD"},
                {"keyevent F_RETRIEVE", "keyevent F_RETRIEVE"},
                {"F_R", "F_R"}};
  for (const auto& c : writes) {
    set->set_value(sid::dkey_hold, c.in);
    EXPECT_EQ(set->get_raw_value(sid::dkey_hold), str(c.out)) << c.in;
  }
  set->set_value(sid::dkey_redial, "keyevent F_UP");
  set->set_value(sid::gui_fkey2, "keyevent F_HELP");
  set->set_array_value(aid::fkey, 7, "keyevent F_DOWN");
  set->set_array_value(aid::redirect_identity_allways, 1, "Yes");
  set->set_array_value(aid::redirect_identity_allways, 2, "2");
  set->set_value(sid::phone_type, "");
  set->set_value(sid::firmware_status, "FAILED");
  // One pass over the store: it renames keys in scalars and arrays, empties the redirect entry Yes
  // but keeps 2, fills the empty phone_type and turns the firmware status FAILED into
  // swupd_failed.
  set->migrate_key_names();
  EXPECT_EQ(set->get_raw_value(sid::dkey_redial), str("keyevent F_PREV_ID"));
  EXPECT_EQ(set->get_raw_value(sid::gui_fkey2), str("keyevent F_SUPPORT"));
  EXPECT_EQ(set->get_array_raw_value(aid::fkey, 7), str("keyevent F_NEXT_ID"));
  EXPECT_TRUE(set->get_array_raw_value(aid::redirect_identity_allways, 1).empty());
  EXPECT_EQ(set->get_array_raw_value(aid::redirect_identity_allways, 2), str("2"));
  EXPECT_EQ(set->get_raw_value(sid::phone_type), str("qelt456"));
  EXPECT_TRUE(set->get_raw_value(sid::firmware_status).empty());
  EXPECT_EQ(set->get_raw_value(sid::swupd_failed), str("true"));
}

TEST_F(SettingsTest, SpecialNames) {
  str name("dfks"), value("on");
  // true means the name was dealt with here: without an index, dfks sets its twelve elements. With
  // index 3 the same name is not special and the call returns false.
  EXPECT_TRUE(set->set_special_by_name(name, -1, value));
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(set->get_array_raw_value(aid::dfks, n), str("on"));
  name = "dfks";
  EXPECT_FALSE(set->set_special_by_name(name, 3, value));
  name = "headset_device";
  value = "HEADSET_RJ";
  EXPECT_TRUE(set->set_special_by_name(name, -1, value));
  EXPECT_EQ(set->get_value(sid::headset_active), str("on"));
  name = "server_managed_dnd_state";
  EXPECT_FALSE(set->set_special_by_name(name, 3, value));
  EXPECT_EQ(name, str("server_managed_dnd_state"));
  set->set_array_value(aid::using_server_managed_dnd, 3, "on");
  EXPECT_FALSE(set->set_special_by_name(name, 3, value));
  // The call still returns false but has rewritten name, so a caller must go on with name as it is
  // after the call. The renaming depends on using_server_managed_dnd for the same identity.
  EXPECT_EQ(name, str("dnd_mode"));
  struct {
    const char* in;
    const char* id;
    const char* qos;
  } vlans[] = {{"12 5", "12", "5"}, {"12", "", ""}, {"x 5", "", ""}, {"7  3 ", "7", "3"}, {" 7 3", "", ""}};
  for (const auto& c : vlans) {
    // The pair is taken when the text starts with a number and a second one follows; extra spaces
    // after the first are fine. Otherwise both settings are emptied, so 12 alone wipes the 12 and
    // 5 stored before it.
    set->set_vlan_pair(c.in);
    EXPECT_EQ(set->get_value(sid::vlan_id), str(c.id)) << c.in;
    EXPECT_EQ(set->get_value(sid::vlan_qos), str(c.qos)) << c.in;
  }
}

TEST_F(SettingsTest, SideEffectsInsideTheStore) {
  set->set_value(sid::handsfree_mode, "echoic");
  EXPECT_EQ(set->get_value(sid::vol_speaker_mic), str("5"));
  set->set_value(sid::firmware_interval, "30");
  EXPECT_EQ(set->get_value(sid::firmware_interval), str("on"));
  set->set_value(sid::firmware_interval, "60");
  EXPECT_EQ(set->get_value(sid::firmware_interval), str("60"));
  set->set_value(sid::status_msgs_that_are_blocked, "PhoneHasVoiceMessages PhoneHasTextMessages");
  set->set_value(sid::status_msgs_that_show_directly, "CurrentIdentityHasVoiceMessages X");
  // Switching the mailbox off swaps the prefixes PhoneHas and CurrentIdentityHas in both lists, in
  // either direction; the unknown word X stays in its place.
  set->set_value(sid::mailbox_active, "off");
  EXPECT_EQ(set->get_value(sid::status_msgs_that_are_blocked),
            str("CurrentIdentityHasVoiceMessages CurrentIdentityHasTextMessages"));
  EXPECT_EQ(set->get_value(sid::status_msgs_that_show_directly), str("PhoneHasVoiceMessages X"));
  set->set_value(sid::enable_keyboard_lock, "off");
  set->set_value(sid::keyboard_lock, "on");
  // Switched on in between so that the second off is a change, which is what releases the lock.
  set->set_value(sid::enable_keyboard_lock, "on");
  set->set_value(sid::enable_keyboard_lock, "off");
  EXPECT_EQ(set->get_value(sid::keyboard_lock), str("off"));
}

TEST_F(SettingsTest, CyclicStoreTimer) {
  set->set_value(sid::settings_cyclic_store_timer, "2");
  auto* t = set->timers.Find("cyclic_store_settings");
  ASSERT_NE(t, nullptr);
  // Hours to milliseconds: 2 * 3600 * 1000 = 7200000.
  EXPECT_EQ(t->timer.delay(), 7200000);
  set->set_value(sid::settings_cyclic_store_timer, "0");
  EXPECT_EQ(set->timers.Find("cyclic_store_settings"), nullptr);
}

TEST_F(SettingsTest, PresenceListsAndIdentityBatch) {
  set->begin_identity_batch();
  set->set_array_value(aid::user_name, 2, "a");
  // Inside a batch the store remembers one identity and that work is pending, without marking
  // identity_dirty. batch_identity is the index from 1, with 0 for none, while identity_dirty
  // counts from 0, so identity 2 is identity_dirty[1].
  EXPECT_EQ(set->batch_identity, 2);
  EXPECT_EQ(set->identity_batch_pending, 1);
  EXPECT_EQ(set->identity_dirty[1], 0);
  set->set_array_value(aid::user_name, 5, "b");
  EXPECT_EQ(set->batch_identity, 5);
  set->end_identity_batch();
  EXPECT_EQ(set->batch_identity, 0);
  EXPECT_EQ(set->identity_batch_pending, 0);
  // Outside a batch the identity is marked at once, and notify_identities clears the mark.
  set->set_array_value(aid::user_host, 3, "h");
  EXPECT_EQ(set->identity_dirty[2], 1);
  set->notify_identities();
  EXPECT_EQ(set->identity_dirty[2], 0);
}

TEST_F(SettingsTest, DialPlanFormFields) {
  // The leading space matters: the text before it is the ENUM word, empty here. Field _0 switches
  // that word and field _1 replaces the first code, so 49 turns into 44.
  set->set_array_value(aid::user_dp_exp, 2, " 49 30");
  set->set_dial_plan_part("user_dp_exp2_0", "on");
  EXPECT_EQ(set->get_array_value(aid::user_dp_exp, 2), str("ENUM 49 30"));
  set->set_dial_plan_part("user_dp_exp2_1", "44");
  EXPECT_EQ(set->get_array_value(aid::user_dp_exp, 2), str("ENUM 44 30"));
  set->set_dial_plan_part("user_dp_exp2_0", "off");  // ENUM off, the codes stay
  EXPECT_EQ(set->get_array_value(aid::user_dp_exp, 2), str(" 44 30"));
  set->set_dial_plan_part("user_dp_expX_1", "7");  // no identity number: nothing
  set->set_dial_plan_part("user_dp_exp2", "7");
  EXPECT_EQ(set->get_array_value(aid::user_dp_exp, 2), str(" 44 30"));
}

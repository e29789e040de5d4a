// The catalogue: every id, name and default, the array ranges, lookups by
// name and the reset groups.

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "settings/language.h"
#include "settings_fixture.h"

namespace {

// Joins the path onto PHONE_SOURCE_DIR, or onto the current directory when that variable is unset.
// The .def files are read as text while the tests run, so a run from elsewhere without the
// variable opens nothing and stops at the ASSERT on in.good().
std::string source_file(const char* rel) {
  const char* dir = std::getenv("PHONE_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + rel;
}

// The arguments of a catalogue line "KIND(a, b, "text", ...)": plain
// arguments as they stand, a quoted one unquoted and unescaped, nullptr as
// the empty text. Empty when the line is not of that kind.
std::vector<std::string> arguments(const std::string& line, const std::string& kind) {
  std::vector<std::string> out;
  // A prefix match, as rfind may look at position 0 only. It also guards back(): an empty line
  // fails the first test, so back() is not called on an empty string. A row with anything after
  // its last ')' is taken as no row.
  if (line.rfind(kind + "(", 0) != 0 || line.back() != ')') return out;
  size_t i = kind.size() + 1, end = line.size() - 1;
  while (i < end) {
    std::string arg;
    if (line[i] == '"') {
      for (++i; i < end && line[i] != '"'; ++i) {
        if (line[i] == '\\' && line[i + 1] == 'n') {
          arg += '\n';
          ++i;
          continue;
        }
        // Other escapes stand for the character after the backslash, so \" is added as a quote
        // here instead of ending the loop.
        if (line[i] == '\\') ++i;
        arg += line[i];
      }
      ++i;
    } else {
      while (i < end && line[i] != ',') arg += line[i++];
      if (arg == "nullptr") arg.clear();
    }
    // Empty texts are pushed too, since callers pick arguments by position and check their number.
    out.push_back(arg);
    while (i < end && (line[i] == ',' || line[i] == ' ')) ++i;
  }
  return out;
}

// The text must be longer than the tail: "_port" alone does not match. The size check runs first,
// so the subtraction cannot wrap.
bool ends_with(const std::string& text, const char* tail) {
  const std::string t(tail);
  return text.size() > t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

TEST_F(SettingsTest, EveryScalarRoundTripsIdNameAndDefault) {
  std::ifstream in(source_file("settings/setting_catalogue.def"));
  ASSERT_TRUE(in.good());
  std::string line;
  std::set<int> ids;
  std::set<std::string> names;
  while (std::getline(in, line)) {
    std::vector<std::string> m = arguments(line, "SCALAR");
    // Comments, blank lines and rows of another kind come back empty and are passed over. When
    // SCALAR rows gain or lose an argument this number must follow, or no row is checked and the
    // last line of the test fails.
    if (m.size() != 7) continue;
    int id = std::stoi(m[0]);
    // A second row under one id or name would shadow the first.
    EXPECT_TRUE(ids.insert(id).second) << line;
    // Names are compared in lower case because find_setting ignores case: two rows differing in
    // case alone would collide.
    EXPECT_TRUE(names.insert(str(m[1].c_str()).to_lower().c_str()).second) << line;
    str name(m[1].c_str());
    const std::string& def = m[2];
    SCOPED_TRACE(line);
    EXPECT_EQ(set->find_setting(name), id);
    EXPECT_EQ(set->find_setting(name.to_upper()), id);
    EXPECT_TRUE(set->record(id).name.equals(name, true));
    // The raw value is compared so that a default holding a macro is not expanded first.
    EXPECT_EQ(std::string(set->get_raw_value(id).c_str()), def);
    EXPECT_EQ(set->record(id).need_reboot, std::stoi(m[3]));
    EXPECT_TRUE(set->is_default(id));
    EXPECT_TRUE(set->is_writable(id));
  }
  EXPECT_FALSE(ids.empty());
}

// Ports, timers and intervals are read as numbers: a default that is not
// one turns a timer or a listener off without a word. (Switches named
// after a time-out are on/off settings.)
TEST_F(SettingsTest, NumericDefaultsAreNumbers) {
  std::ifstream in(source_file("settings/setting_catalogue.def"));
  ASSERT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> m = arguments(line, "SCALAR");
    // Empty, on and off defaults are skipped before the name is looked at, which is how on/off
    // settings named after a time-out get past the check.
    if (m.size() != 7 || m[2].empty() || m[2] == "on" || m[2] == "off") continue;
    const std::string& name = m[1];
    const bool port = ends_with(name, "_port");
    if (!port && !ends_with(name, "_timeout") && !ends_with(name, "_interval") && !ends_with(name, "_time")) continue;
    SCOPED_TRACE(line);
    // An ASSERT, because std::stoi below throws on text that does not start with a number.
    ASSERT_TRUE(str(m[2].c_str()).is_number());
    const int value = std::stoi(m[2]);
    EXPECT_GE(value, 0);
    if (port) {
      EXPECT_LE(value, 65535);
    }
  }
}

TEST_F(SettingsTest, EveryArrayRoundTripsIdNameRangeAndDefault) {
  std::ifstream in(source_file("settings/array_catalogue.def"));
  ASSERT_TRUE(in.good());
  std::string line;
  std::set<int> ids;
  while (std::getline(in, line)) {
    std::vector<std::string> m = arguments(line, "ARRAY");
    if (m.size() != 10) continue;
    int id = std::stoi(m[0]);
    EXPECT_TRUE(ids.insert(id).second) << line;
    str name(m[1].c_str());
    int first = std::stoi(m[2]);
    int end = std::stoi(m[3]);
    const std::string& def = m[4];
    SCOPED_TRACE(line);
    EXPECT_EQ(set->find_array_setting(name), id);
    EXPECT_EQ(set->array_record(id).first, first);
    EXPECT_EQ(set->array_record(id).end, end);
    // The range is half open: first is the lowest valid index and end the one just past the
    // highest, so both neighbours must be refused.
    EXPECT_FALSE(set->array_in_range(id, first - 1));
    EXPECT_FALSE(set->array_in_range(id, end));
    for (int i = first; i < end; ++i) {
      EXPECT_EQ(std::string(set->get_array_raw_value(id, i).c_str()), def);
      str element = name + str(i, 0);
      // Elements are held from position 0 but named by index: user_name starts at 1, so user_name3
      // is elements[2].
      EXPECT_TRUE(set->array_record(id).elements[i - first].name.equals(element, true));
    }
  }
  EXPECT_FALSE(ids.empty());
}

// Pins ids by number, so a row inserted into a catalogue that shifts later ids fails here even
// though the round-trip tests, which take their ids from the same file, still pass.
TEST_F(SettingsTest, IdsOtherPartsRelyOn) {
  EXPECT_EQ(sid::webserver_type, 39);
  EXPECT_EQ(sid::no_setting, 551);
  EXPECT_EQ(aid::no_array_setting, 141);
  EXPECT_EQ(aid::user_host, 3);
  EXPECT_EQ(aid::user_no_auto_logoff, 140);
  struct {
    const char* name;
    int id;
    const char* def;
  } named[] = {{"mac", 15, ""},           {"snmp_trusted_addresses", 159, ""}, {"snmp_port", 160, "161"},
               {"uboot_version", 300, ""}, {"ocip_port", 311, "2208"},         {"prioritise_asserted", 325, "on"},
               {"garbage_timeout", 500, "300"}, {"sip_port", 146, ""},         {"outgoing_identity", 51, ""},
               {"contact_source_priority", 540, "Ldap InternalTbook Sip Memory"},
               {"dial_from_wui", 548, "on"}, {"test_call_codes", 549, "off"}, {"test_call_destination", 550, ""}};
  for (const auto& c : named) {
    EXPECT_EQ(set->find_setting(c.name), c.id) << c.name;
    EXPECT_EQ(set->get_value(c.id), str(c.def)) << c.name;
  }
  EXPECT_EQ(set->get_value(sid::webserver_type), str("http_https"));
  EXPECT_EQ(set->get_value(sid::enum_suffix), str("e164.arpa"));
}

TEST_F(SettingsTest, NameLookups) {
  struct {
    const char* name;
    int scalar;
    int array;
  } cases[] = {
      {"unused_setting", 164, aid::no_array_setting},  // lowest id without a setting
      {"LANGUAGE", 0, aid::no_array_setting},
      {"nosuch", sid::no_setting, aid::no_array_setting},
      {"user_host", sid::no_setting, 3},
      {"user_host3", sid::no_setting, aid::no_array_setting},
      {"", sid::no_setting, aid::no_array_setting},
  };
  // Neither lookup splits an index off: user_host is found as array 3, while user_host3 is unknown
  // to both. Upper case is accepted, and an empty name finds nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(set->find_setting(c.name), c.scalar);
    EXPECT_EQ(set->find_array_setting(c.name), c.array);
  }
}

TEST_F(SettingsTest, ArraysWithoutDescriptorAreEmpty) {
  for (int id : {122, 123}) {
    EXPECT_EQ(set->array_record(id).first, set->array_record(id).end);
    EXPECT_TRUE(set->get_array_value(id, 0).empty());
    // The forced write passes over permissions but not over the range check; with first and end
    // both 0 no index fits.
    set->set_array_value(id, 0, "x", true);
    EXPECT_TRUE(logged("index must be >= 0 and < 0"));
  }
}

TEST_F(SettingsTest, ResetGroupsMatchExactSubstrings) {
  set->set_value(sid::ip_adr, "10.0.0.1");
  set->set_value(sid::phone_name, "desk");
  set->set_value(sid::language, "German");
  set->set_value(sid::sip_retry_t1, "700");
  set->set_array_value(aid::fkey, 5, "speed 12");
  set->set_array_value(aid::user_name, 2, "alice");

  set->reset_to_defaults("Main");  // case matters: nothing
  EXPECT_EQ(set->get_value(sid::language), str("German"));

  set->reset_to_defaults("net");
  EXPECT_TRUE(set->get_value(sid::ip_adr).empty());
  EXPECT_TRUE(set->get_value(sid::phone_name).empty());
  EXPECT_EQ(set->get_value(sid::language), str("German"));
  EXPECT_FALSE(set->is_default(sid::language));

  // One argument can cover several groups: this resets language, which "net" left at German, and
  // sip_retry_t1 from 700 to 500.
  set->reset_to_defaults("mainstack");
  EXPECT_TRUE(set->get_value(sid::language).empty());
  EXPECT_EQ(set->get_value(sid::sip_retry_t1), str("500"));

  set->reset_to_defaults("fkey");
  EXPECT_EQ(set->get_array_value(aid::fkey, 5), str("line"));
  EXPECT_EQ(set->get_array_value(aid::fkey_context, 5), str("active"));
  EXPECT_EQ(set->get_array_value(aid::user_name, 2), str("alice"));

  set->reset_to_defaults("user");
  EXPECT_TRUE(set->get_array_value(aid::user_name, 2).empty());
}

TEST(LanguageKeys, EveryKeyRoundTrips) {
  std::ifstream in(source_file("settings/language_keys.def"));
  ASSERT_TRUE(in.good());
  std::string line;
  std::set<std::string> gui_keys, web_keys;
  // This test has no fixture, so it silences stderr itself and switches it back on at the end. The
  // ASSERT that can leave early comes before this line, so it does not leave stderr off.
  log_set_stderr(false);
  while (std::getline(in, line)) {
    std::vector<std::string> g = arguments(line, "GUI_KEY");
    std::vector<std::string> w = arguments(line, "WEB_KEY");
    const std::vector<std::string>& m = g.empty() ? w : g;
    if (m.size() != 2) continue;
    int id = std::stoi(m[0]);
    str key(m[1].c_str());
    SCOPED_TRACE(line);
    if (!g.empty()) {
      EXPECT_TRUE(gui_keys.insert(m[1]).second) << "a second id for one key";
      EXPECT_EQ(get_lang_id(key), id);
      EXPECT_EQ(get_lang_id(str("LANG_") + key), id);
      EXPECT_STREQ(lang_key_of(id), key.c_str());
    } else {
      EXPECT_TRUE(web_keys.insert(m[1]).second) << "a second id for one key";
      EXPECT_EQ(get_wlang_id(key), id);
      EXPECT_EQ(get_wlang_id(str("wlang_") + key), id);
      EXPECT_STREQ(wlang_key_of(id), key.c_str());
    }
  }
  EXPECT_FALSE(gui_keys.empty());
  EXPECT_FALSE(web_keys.empty());
  EXPECT_EQ(lang_yes, 90);
  EXPECT_EQ(lang_on, 92);
  EXPECT_EQ(wlang_iso_code, 0);
  log_set_stderr(true);
}

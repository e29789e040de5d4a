// The parameter map file, its lookups and the values read through it.

#include "core/timeutil.h"
#include "param_fixture.h"
#include "support/logged.h"

namespace {

// Puts lines into the parameter map as text, asks for a value, type or modifier by path and
// compares the string that comes back. A line reads type, colon, path, an optional modifier
// character, an equals sign and the value; the first line of a map is a header. Values may hold
// references in braces, which get_parameter_value fills from the settings store when its second
// argument is true and returns as written when it is false. A miss comes back as the text
// NOTFOUND, so it differs from a parameter that is empty.
TEST_F(ParamMapTest, FactoryCopyIsReadUntilTheFirstWrite) {
  write("/qeltconfig/param_map.org", "h\nstring:Device.A=1\n");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.A"), true)), "1");
  EXPECT_TRUE(logged("Read Param Map from org file"));
  EXPECT_EQ(file("/qeltconfig/param_map.xml"), "");
  // The write goes to param_map.xml alone. The org copy must still hold Device.A=1 afterwards,
  // since it is the factory state.
  ASSERT_TRUE(map.update_value(str("Device.A"), str("2"), true, true));
  EXPECT_EQ(file("/qeltconfig/param_map.xml"), "h\nstring:Device.A=2\n");
  EXPECT_EQ(file("/qeltconfig/param_map.org"), "h\nstring:Device.A=1\n");
}

TEST_F(ParamMapTest, LookupsMatchWholePathsAndSkipHeaderAndComments) {
  // PortB stands before Port on purpose: a lookup by prefix would stop at it and return 2 for
  // Device.A.Port. The # inside the value of Device.C is enough to make the whole line a comment.
  use_map(
      "string:Device.A.PortB=2\n"
      "string:Device.A.Port!=1\n"
      "string:Device.C=x#y\n"
      "\r\n"
      "int:Device.D&=4");  // last line without LF
  EXPECT_EQ(S(map.get_parameter_value(str("Device.A.Port"), true)), "1");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.A.PortB"), true)), "2");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.A.Por"), true)), "NOTFOUND");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.C"), true)), "NOTFOUND");
  EXPECT_EQ(S(map.get_parameter_type(str("Device.D"))), "int");
  // The character before the equals sign is the modifier: ! reads as read-only, & as unsupported.
  // A path without a line has its own answer, kParamNoLine.
  EXPECT_EQ(map.get_parameter_modifier(str("Device.A.Port")), kParamReadOnly);
  EXPECT_EQ(map.get_parameter_modifier(str("Device.D")), kParamUnsupported);
  EXPECT_EQ(map.get_parameter_modifier(str("Device.E")), kParamNoLine);
  EXPECT_EQ(map.get_parameter_modifier(str("header")), kParamNoLine);

  // The header is never a parameter, even when it looks like one.
  map.set_map(str("string:Device.H=1\nstring:Device.I=2\n"), str(), false);
  EXPECT_EQ(S(map.get_parameter_value(str("Device.H"), true)), "NOTFOUND");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.I"), true)), "2");
}

TEST_F(ParamMapTest, NextLineStopsBeforeALastLineWithoutLf) {
  // The first call lands on the header h, the second on a. The third fails because b has no LF,
  // although the lookups above do find Device.D on such a line.
  param_map_cursor c(str("h\na\nb"));
  EXPECT_TRUE(c.next_line());
  EXPECT_TRUE(c.next_line());
  EXPECT_EQ(S(c.current), "a");
  EXPECT_FALSE(c.next_line());
  EXPECT_TRUE(logged("set_line: Corrupt Param Map File."));
}

TEST_F(ParamMapTest, UpdateValueKeepsModifierAndComparesExactly) {
  use_map("string:Device.X!=old\nstring:Device.Y=abc\n");
  // Blanks around the value are trimmed and the ! stays in place. update_value does not refuse a
  // read-only line; set_parameter_value does.
  ASSERT_TRUE(map.update_value(str("Device.X"), str(" new "), false, true));
  EXPECT_EQ(text(), "header\nstring:Device.X!=new\nstring:Device.Y=abc\n");
  // abc and ABC differ only in case, so a comparison that ignored case would take the value as
  // unchanged and skip the write.
  ASSERT_TRUE(map.update_value(str("Device.Y"), str("ABC"), false, true));
  EXPECT_EQ(S(map.get_parameter_value(str("Device.Y"), true)), "ABC");
  // Without apply, or for a value with a line break, nothing changes.
  EXPECT_TRUE(map.update_value(str("Device.Y"), str("z"), false, false));
  // The text after the line break is a well-formed line, so accepting it would add a parameter
  // Device.Z to the map.
  EXPECT_FALSE(map.update_value(str("Device.Y"), str("a\nstring:Device.Z=1"), false, true));
  EXPECT_FALSE(map.update_value(str("Device.Q"), str("z"), false, true));
  EXPECT_EQ(text(), "header\nstring:Device.X!=new\nstring:Device.Y=ABC\n");
}

TEST_F(ParamMapTest, ValuesResolveReferences) {
  set.set_array_value(aid::user_name, 1, str("bob"));
  set.set_value(sid::dhcp, str("on"));
  set.set_array_value(aid::user_host, 1, str("pbx:5070;transport=tcp"));
  set.set_array_value(aid::user_outbound, 1, str("proxy:5060;transport=tls;lr"));
  set.set_array_value(aid::user_name, 2, str("{MAX_IDENT}"));
  set.set_array_value(aid::user_pass, 1, str("s3cret"));
  set.set_value(sid::mac, str("0090AB123456"));
  use_map(
      "string:Device.Name=abc{user_name|1}def\n"
      "string:Device.Out=abc{user_name|99}def\n"
      "string:Device.Dhcp={dhcp}\n"
      "string:Device.Mode={DHCP}\n"
      "string:Device.Max=x{MAX_IDENT}y\n"
      "string:Device.Port={REGISTRARSERVERPORT|1}\n"
      "string:Device.Port2={REGISTRARSERVERPORT|2}\n"
      "string:Device.Transport={REGISTRARSERVERTRANSPORT|1}\n"
      "string:Device.Two={user_name|1}+{dhcp}\n"
      "string:Device.Inner={user_name|2}\n"
      "string:Device.Secret={user_pass|1}\n"
      "string:Device.Serial={serialnumber}\n"
      "string:Device.Unknown={no_such_setting}\n"
      "string:Device.Raw={dhcp}\n"
      "string:Device.Profile.VoiceProfile.2.Line.1.State={LINECALLSTATE|1}\n"
      "string:Device.LineStatus={LINESTATUS|0}\n");
  // An index out of range turns the whole value into NOTFOUND, literal text included. {dhcp} shows
  // the stored on as 1, but {DHCP} gives the word DHCP, so case matters. x{MAX_IDENT}y gives just
  // 12, without the letters around it. The serial number is the last six digits of the MAC, and a
  // password reads as empty.
  const struct {
    const char* path;
    const char* value;
  } cases[] = {
      {"Device.Name", "abcbobdef"},
      {"Device.Out", "NOTFOUND"},
      {"Device.Dhcp", "1"},
      {"Device.Mode", "DHCP"},
      {"Device.Max", "12"},
      {"Device.Port", "5070"},
      {"Device.Port2", "5060"},
      {"Device.Transport", "transport=tls"},
      {"Device.Two", "bob+1"},
      {"Device.Inner", "{MAX_IDENT}"},  // a setting's text is not resolved again
      {"Device.Secret", ""},
      {"Device.Serial", "123456"},
      {"Device.Unknown", "NOTFOUND"},
      {"Device.Profile.VoiceProfile.2.Line.1.State", "call 3/1"},
      {"Device.LineStatus", "Up"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(map.get_parameter_value(str(c.path), true)), c.value) << c.path;
  EXPECT_EQ(S(map.get_parameter_value(str("Device.Raw"), false)), "{dhcp}");
}

TEST_F(ParamMapTest, GenericParametersNameSettingsWhenSwitchedOn) {
  set.set_value(sid::language, str("Deutsch"));
  set.set_array_value(aid::user_name, 3, str("carol"));
  use_map("string:Device.A=1\n");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.X_Qelt_Enable_GenericParameters"), true)), "0");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.X_Qelt.X_Qelt_language"), true)), "NOTFOUND");
  use_map("bool:Device.X_Qelt_Enable_GenericParameters=on\n");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.X_Qelt_Enable_GenericParameters"), true)), "on");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.X_Qelt.X_Qelt_language"), true)), "Deutsch");
  // The trailing number is the index, so user_name3 reads entry 3 of user_name. Index 99 gives an
  // empty string here, where the reference {user_name|99} gives NOTFOUND.
  EXPECT_EQ(S(map.get_parameter_value(str("Device.X_Qelt.X_Qelt_user_name3"), true)), "carol");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.X_Qelt.X_Qelt_user_name99"), true)), "");
  EXPECT_EQ(S(map.get_parameter_value(str("Device.X_Qelt.X_Qelt_admin_mode_password"), true)), "");
}

TEST_F(ParamMapTest, ConfigFileExportHidesSecrets) {
  set.set_value(sid::tr69_acs_passwd, str("acs-secret"));
  use_map("string:Device.Config={CURRENT_CONFIG_FILE}\n");
  str config = map.get_parameter_value(str("Device.Config"), true);
  // Checked first, so that the missing secret below cannot be the result of an empty export.
  EXPECT_TRUE(config.contains(str("phone-settings"), true));
  EXPECT_FALSE(config.contains(str("acs-secret"), true));
}

}  // namespace

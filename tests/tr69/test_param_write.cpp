// Writing values, names and attributes, notification and object instances
// through the parameter map.

#include "Common/eventloop/timer.h"
#include "param_fixture.h"
#include "support/logged.h"

namespace {

// Changes the parameter map and the settings behind it, then checks the map text, the saved file
// and what the fixture's host recorded. set_parameter_value takes a path, a value, a key and an
// apply flag: with the flag off it only returns the code the write would get, with it on it acts.
// A plain value is stored in the map line, while a line holding a reference passes the value on to
// the setting it names. Some paths also start an action, such as a fetch, an update or a delayed
// re-registration. The later tests cover names, attributes, change notices, object instances and a
// downloaded map.
const char* kWritableMap =
    "string:Device.ManagementServer.ParameterKey!=\n"
    "string:Device.Lit=old\n"
    "string:Device.RO!=fixed\n"
    "string:Device.NS&=x\n"
    "string:Device.Lang={language}\n"
    "string:Device.Line.1.Host={user_host|1}\n"
    "string:Device.Line.1.OutboundProxyPort={OUTBOUNDPROXYPORT|1}\n"
    "string:Device.X_Qelt_ConfigUrl=\n"
    "string:Device.X_Qelt_UpdateUrl=\n"
    "string:Device.ManagementServer.PeriodicInformInterval=60\n"
    "string:Device.ManagementServer.Password=\n"
    "bool:Device.X_Qelt_ReregisterTrigger=on\n"
    "bool:Device.X_Qelt_Enable_GenericParameters=on\n";

TEST_F(ParamMapTest, CheckPassChangesNothingAndApplyWrites) {
  use_map(kWritableMap);
  std::string before = text();
  // The modifier picks the code: ! gives kFaultNotWritable, while & gives the same
  // kFaultInvalidName as a path that is not in the map. The two URL parameters refuse an empty
  // value although their lines start out empty. UploadGUI has no line in this map.
  const struct {
    const char* path;
    const char* value;
    int check;
  } cases[] = {
      {"Device.Lit", "new", kParamOk},
      {"Device.RO", "x", kFaultNotWritable},
      {"Device.NS", "x", kFaultInvalidName},
      {"Device.Missing", "x", kFaultInvalidName},
      {"Device.Lang", "Deutsch", kParamOk},
      {"Device.Line.1.Host", "pbx", kParamOk},
      {"Device.X_Qelt_ConfigUrl", "", kFaultInvalidValue},
      {"Device.X_Qelt_ConfigUrl", "http://acs.example/c.xml", kParamOk},
      {"Device.X_Qelt_UpdateUrl", "", kFaultInvalidValue},
      {"Device.X_Qelt_UpdateUrl", "https://fw.example/fw.bin", kParamOk},
      {"Device.X_Qelt_UploadGUI", "x", kFaultInvalidName},
      {"Device.Lit", "two\nlines", kFaultInvalidValue},
      {"Device.X_Qelt.X_Qelt_user_host2", "pbx2", kParamOk},
      {"Device.X_Qelt.X_Qelt_no_such", "1", kFaultInvalidName},
  };
  for (const auto& c : cases)
    EXPECT_EQ(map.set_parameter_value(str(c.path), str(c.value), str("k1"), false), c.check) << c.path;
  // None of the accepted cases may have left a trace: not in the map text, the language setting,
  // the fetch list or the update URL. The two host cases would have armed the timer had they been
  // applied.
  EXPECT_EQ(text(), before);
  EXPECT_EQ(S(set.get_value(sid::language)), S(set.record(sid::language).value));
  EXPECT_TRUE(host.fetched.empty());
  EXPECT_TRUE(host.update_url.empty());
  EXPECT_FALSE(map.reregister_timer.armed());

  EXPECT_EQ(map.set_parameter_value(str("Device.Lit"), str("new"), str("k1"), true), kParamOk);
  EXPECT_EQ(S(map.get_parameter_value(str("Device.Lit"), true)), "new");
  // The key given with an applied write is stored in ParameterKey, even though that line is marked
  // read-only for ordinary writes.
  EXPECT_EQ(S(map.get_parameter_value(str("Device.ManagementServer.ParameterKey"), true)), "k1");
  EXPECT_EQ(file("/qeltconfig/param_map.xml"), text());
  EXPECT_EQ(map.set_parameter_value(str("Device.Lang"), str("Deutsch"), str("k2"), true), kParamOk);
  EXPECT_EQ(S(set.get_value(sid::language)), "Deutsch");
  // The line keeps its reference and only the setting changes. Storing Deutsch in the line would
  // cut the parameter off from later changes of the setting.
  EXPECT_EQ(S(map.get_parameter_value(str("Device.Lang"), false)), "{language}");
  EXPECT_EQ(map.set_parameter_value(str("Device.X_Qelt_ConfigUrl"), str("http://acs.example/c.xml"), str(), true),
            kParamOk);
  ASSERT_EQ(host.fetched.size(), 1u);
  // The fetched address has port 80 filled in, as the URL named none. The update URL below is
  // passed on exactly as written.
  EXPECT_EQ(host.fetched[0], "http://acs.example:80/c.xml");
  EXPECT_EQ(map.set_parameter_value(str("Device.X_Qelt_UpdateUrl"), str("https://fw.example/fw.bin"), str(), true),
            kParamOk);
  EXPECT_EQ(host.update_url, "https://fw.example/fw.bin");
  EXPECT_EQ(map.set_parameter_value(str("Device.ManagementServer.PeriodicInformInterval"), str("600"), str(), true),
            kParamOk);
  EXPECT_EQ(host.inform_seconds, 600);
}

TEST_F(ParamMapTest, WritesToOneLineReregisterItOnceAfterFiveSeconds) {
  use_map(kWritableMap);
  ASSERT_EQ(map.set_parameter_value(str("Device.Line.1.Host"), str("pbx"), str(), true), kParamOk);
  clock_advance_ms(3000);
  timeout::runDue();
  ASSERT_EQ(map.set_parameter_value(str("Device.X_Qelt.X_Qelt_user_host1"), str("pbx2"), str(), true), kParamOk);
  clock_advance_ms(4000);
  timeout::runDue();
  // Seven seconds have passed since the first write but only four since the second, so the second
  // write has restarted the wait. One more second completes the five.
  EXPECT_TRUE(host.reregistered.empty());
  clock_advance_ms(1000);
  timeout::runDue();
  EXPECT_EQ(host.reregistered, std::vector<int>{1});
  EXPECT_EQ(S(set.get_array_value(aid::user_host, 1)), "pbx2");
}

TEST_F(ParamMapTest, OutboundProxyPortEditsTheProxySetting) {
  use_map(kWritableMap);
  set.set_array_value(aid::user_outbound, 1, str("proxy:5060;transport=tcp;lr"));
  ASSERT_EQ(map.set_parameter_value(str("Device.Line.1.OutboundProxyPort"), str("5070"), str(), true), kParamOk);
  // Only the port is replaced and the transport is kept, but the lr parameter behind it is
  // dropped.
  EXPECT_EQ(S(set.get_array_value(aid::user_outbound, 1)), "proxy:5070;transport=tcp");
  set.set_array_value(aid::user_outbound, 1, str());
  ASSERT_EQ(map.set_parameter_value(str("Device.Line.1.OutboundProxyPort"), str("5070"), str(), true), kParamOk);
  // Without a proxy there is no host to attach the port to, so a placeholder host carries it.
  EXPECT_EQ(S(set.get_array_value(aid::user_outbound, 1)), "dummyoutbound:5070");
  // A semicolon would start a new parameter inside the proxy setting. The value is already refused
  // in the check pass.
  EXPECT_EQ(map.set_parameter_value(str("Device.Line.1.OutboundProxyPort"), str("x;y"), str(), false),
            kFaultInvalidValue);
}

TEST_F(ParamMapTest, SecretsAreMaskedInTheLog) {
  use_map(kWritableMap);
  // Both writes run without apply, so the check pass too has to keep the values out of the log.
  // One secret is a map line, the other a setting named by its generic path.
  map.set_parameter_value(str("Device.ManagementServer.Password"), str("pw-one"), str(), false);
  map.set_parameter_value(str("Device.X_Qelt.X_Qelt_user_pass1"), str("pw-two"), str(), false);
  EXPECT_FALSE(logged("pw-one"));
  EXPECT_FALSE(logged("pw-two"));
}

TEST_F(ParamMapTest, NamesAndAttributes) {
  use_map(
      "string:Device.Services.VoiceService.1.X!=a\n"
      "string:Device.Services.VoiceService.1.Y=b\n"
      "string:Device.Z*=c\n");
  // With true only the next level is listed, so the two leaves below VoiceService. fold into one
  // entry. With false both leaves are listed.
  EXPECT_EQ(S(map.GetParameterNames(str("Device.Services."), true)),
            "<ParameterList soap-enc:arrayType=\"cwmp:ParameterInfoStruct[1]\"><ParameterInfoStruct><Name>"
            "Device.Services.VoiceService.</Name><Writable>false</Writable></ParameterInfoStruct></ParameterList>");
  EXPECT_TRUE(map.GetParameterNames(str("Device.Services."), false).contains(str("cwmp:ParameterInfoStruct[2]"), true));
  // A partial path has to end in a dot; Device.Serv stops in the middle of a name and matches
  // nothing.
  EXPECT_EQ(S(map.GetParameterNames(str("Device.Serv"), false)), "FAULT");
  EXPECT_EQ(S(map.GetParameterNames(str(), false)), "FAULT");
  EXPECT_TRUE(map.GetParameterNames(str("Device.Z"), false).contains(str("<Writable>1</Writable>"), true));

  // A path ending in a dot reaches all lines below it. There is one place for a modifier, so *
  // replaces the ! on X and is added to Y, which had none.
  ASSERT_TRUE(map.set_parameter_attribute(str("Device.Services."), kParamActive));
  EXPECT_EQ(text(),
            "header\nstring:Device.Services.VoiceService.1.X*=a\nstring:Device.Services.VoiceService.1.Y*=b\n"
            "string:Device.Z*=c\n");
  ASSERT_TRUE(map.set_parameter_attribute(str("Device.Z"), kParamSilent));
  EXPECT_FALSE(map.set_parameter_attribute(str("Device.Nothing"), kParamActive));
  // Read-only is a modifier but not a notification level, so it cannot be set as an attribute.
  EXPECT_FALSE(map.set_parameter_attribute(str("Device.Z"), kParamReadOnly));
  // Every line of the path changes, comments and a last line without LF
  // stay as they are.
  use_map("string:Device.A=1\r\n# Device.A=2\nstring:Device.B=2\nstring:Device.A!=3\nstring:Device.A=4");
  ASSERT_TRUE(map.set_parameter_attribute(str("Device.A"), kParamActive));
  EXPECT_EQ(text(), "header\nstring:Device.A*=1\n# Device.A=2\nstring:Device.B=2\nstring:Device.A*=3\n"
                    "string:Device.A=4");
  use_map("string:Device.Services.VoiceService.1.X!=a\nstring:Device.Services.VoiceService.1.Y*=b\n"
          "string:Device.Z$=c\n");
  list<str> paths;
  paths.push_back(str("Device.Services."));
  paths.push_back(str("Device.Z"));
  paths.push_back(str("Device.Missing"));
  str attrs = map.get_parameter_attributes(paths);
  EXPECT_TRUE(attrs.starts_with(str("<ParameterList xsd:type=\"ParameterAttributeStruct[4]\">"), true)) << attrs.c_str();
  // In the answer the modifier $ becomes notification 0 and * becomes 2.
  EXPECT_TRUE(attrs.contains(str("<Name>Device.Z</Name><Notification>0</Notification>"), true));
  EXPECT_TRUE(attrs.contains(str("<Name>Device.Services.VoiceService.1.Y</Name><Notification>2</Notification>"), true));
}

TEST_F(ParamMapTest, DeviceChangesNotifyByModifier) {
  set.set_value(sid::tr69_use_acs, str("on"));
  use_map("string:Device.Lang*={language}\nstring:Device.Name=$={phone_name}\nstring:Device.Ntp={ntp_server}\n");
  // The call names a setting, and the map finds the line whose value refers to it. The * on
  // Device.Lang makes the notice active, no modifier makes it passive, and http_port has no line
  // here, so it reports nothing.
  map.parameter_changed(sid::language);
  map.parameter_changed(sid::ntp_server);
  map.parameter_changed(sid::http_port);
  EXPECT_EQ(host.changes, (std::vector<std::string>{"Device.Lang active", "Device.Ntp passive"}));
  // Writes on behalf of the server stay silent.
  host.changes.clear();
  map.suppress_notify = 1;
  map.parameter_changed(sid::language);
  EXPECT_TRUE(host.changes.empty());
}

TEST_F(ParamMapTest, FirstUseDateIsTakenOnce) {
  use_map("dateTime:Device.DeviceInfo.FirstUseDate={UPTIME}\n");
  // The line starts with a reference. The first call leaves a date in its place, and a second call
  // must not disturb that date.
  map.init_first_use_date();
  EXPECT_EQ(S(map.get_parameter_value(str("Device.DeviceInfo.FirstUseDate"), true)), "2026-01-02T03:04:05");
  host.set = nullptr;
  map.init_first_use_date();
  EXPECT_EQ(S(map.get_parameter_value(str("Device.DeviceInfo.FirstUseDate"), true)), "2026-01-02T03:04:05");
}

TEST_F(ParamMapTest, AddObjectFillsTheFirstFreeInstance) {
  use_map(
      "string:Device.A.Line.0.Name={user_name|0}+{user_host|0}\n"
      "string:Device.A.Line.1.Name={user_name|1}\n"
      "string:Device.A.Line.3.Name={user_name|3}");
  // Instance 0 is the template. 1 and 3 are taken, so its line is copied as 2. The old last line
  // has no LF and gets one before the copy is appended. Only the first reference is renumbered:
  // user_name becomes index 2, user_host stays at 0.
  EXPECT_EQ(map.AddObject(str("Device.A.Line.")), 2);
  EXPECT_EQ(text(),
            "header\nstring:Device.A.Line.0.Name={user_name|0}+{user_host|0}\nstring:Device.A.Line.1.Name={user_name|1}\n"
            "string:Device.A.Line.3.Name={user_name|3}\nstring:Device.A.Line.2.Name={user_name|2}+{user_host|0}\n");
  EXPECT_EQ(map.AddObject(str("Device.A.Line.")), 4);
  EXPECT_EQ(map.AddObject(str("Device.B.")), -1);  // no template

  std::string many;
  // The template 0 and the instances 1 to 100 all exist, which leaves no number to hand out.
  for (int i = 0; i <= 100; ++i) many += "string:Device.C." + std::to_string(i) + ".N=x\n";
  use_map(many);
  EXPECT_EQ(map.AddObject(str("Device.C.")), -1);
  EXPECT_TRUE(logged("AddObject: Could not extract a free instance number"));
}

TEST_F(ParamMapTest, DeleteObjectTakesOnlyWholeInstances) {
  use_map(
      "string:Device.A.Line.3.Name=a\n"
      "string:Device.A.Line.30.Name=b\n"
      "string:Device.A.Line.3.User=c\n");
  // Refused in turn are a path without the final dot, the template instance 0, a path without a
  // number and an instance that does not exist. Removing the template would leave AddObject
  // nothing to copy.
  EXPECT_EQ(map.DeleteObject(str("Device.A.Line.3")), kFaultInvalidName);
  EXPECT_EQ(map.DeleteObject(str("Device.A.Line.0.")), kFaultInvalidName);
  EXPECT_EQ(map.DeleteObject(str("Device.A.Line.")), kFaultInvalidName);
  EXPECT_EQ(map.DeleteObject(str("Device.A.Line.4.")), kFaultInvalidName);
  // The final dot keeps instance 30 out of the match, while both lines of instance 3 go.
  EXPECT_EQ(map.DeleteObject(str("Device.A.Line.3.")), kParamOk);
  EXPECT_EQ(text(), "header\nstring:Device.A.Line.30.Name=b\n");
  EXPECT_EQ(file("/qeltconfig/param_map.xml"), text());
}

TEST_F(ParamMapTest, DownloadedMapReplacesTheOldOneOnlyWhenGood) {
  use_map("string:Device.A=1\n");
  // The body is a good map, so only the status 404 can be the reason to keep the old one.
  map.param_map_downloaded(WebUri(str("http://h/m")), 404, str("h\nstring:Device.A=2\n"));
  EXPECT_EQ(S(map.get_parameter_value(str("Device.A"), true)), "1");
  map.param_map_downloaded(WebUri(str("http://h/m")), 200, str("h\nstring:Device.A=2\n"));
  EXPECT_EQ(S(map.get_parameter_value(str("Device.A"), true)), "2");
  EXPECT_EQ(file("/qeltconfig/param_map.xml"), "h\nstring:Device.A=2\n");
}

}  // namespace

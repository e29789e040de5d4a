// The loudspeaker, headset and hook keys: which device takes the audio,
// when a key goes off hook, and what putting the handset down ends.

#include <gtest/gtest.h>

#include "fake_key_host.h"

namespace {

using screen = key_host::screen;

}  // namespace

// Each case pairs a key with a device other than the one it puts down: ONHOOK with the loudspeaker
// and the headset, HEADSET_ONHOOK with the loudspeaker and the handset. The key still counts as
// handled, hence the 1, but the host sees no action.
TEST(KeyHooks, PuttingDownADeviceThatCarriesNoAudioChangesNothing) {
  struct {
    const char* key;
    int device;
  } cases[] = {
      {"ONHOOK", key_host::loudspeaker},
      {"ONHOOK", key_host::headset},
      {"HEADSET_ONHOOK", key_host::loudspeaker},
      {"HEADSET_ONHOOK", key_host::handset},
  };
  for (const auto& c : cases) {
    fake_key_host host;
    host.add(1, CallState::connected);
    host.device = c.device;
    EXPECT_EQ(run(c.key, host), 1) << c.key << " " << c.device;
    EXPECT_TRUE(host.log.empty()) << c.key << " " << c.device << ": " << joined(host.log);
  }
}

// The log joins the host's actions in the order they happened, so a case fails on a wrong order as
// well as on a wrong action. The same handset key gives different results by call state, shown
// screen and settings: a connected call ends with disconnect_on_onhook, yet on the transfer screen
// it moves to device 0 despite that setting.
TEST(KeyHooks, HandsetDownEndsTakesOrKeepsTheCallsBySettingAndState) {
  struct {
    const char* name;
    std::vector<int> states;
    screen shown;
    std::map<std::string, std::string> settings;
    std::string log;
  } cases[] = {
      {"one call ends", {CallState::connected}, screen::connected, {{"disconnect_on_onhook", "on"}},
       "end 1; device 0"},
      {"kept on the loudspeaker", {CallState::connected}, screen::connected, {}, "device 0; dest 6"},
      {"in Transfer the call goes on", {CallState::connected}, screen::transfer, {{"disconnect_on_onhook", "on"}},
       "device 0; dest 6"},
      {"conference held", {CallState::connected, CallState::connected}, screen::other, {{"conf_hangup", "on"}},
       "hold calls 1 2"},
      {"conference ended", {CallState::connected, CallState::connected}, screen::other,
       {{"conf_hangup", "on"}, {"cancel_conference", "on"}}, "end 1 2"},
      {"calling ends, then tidy", {CallState::calling}, screen::other, {}, "end 1; tidy; best forced"},
      {"held call kept", {CallState::holding}, screen::other, {}, "device 0; tidy; best forced"},
      {"number entry tidied", {CallState::offhook}, screen::other, {}, "tidy; best forced"},
  };
  for (const auto& c : cases) {
    fake_key_host host;
    int id = 1;
    // Ids count up from 1 in the order of the states, which is how "hold calls 1 2" names both
    // calls of a conference.
    for (int s : c.states) host.add(id++, s);
    host.device = key_host::handset;
    host.shown = c.shown;
    // Settings a case leaves out stay as the fake host has them, so an empty map tests the
    // behaviour without any of these options.
    for (const auto& [k, v] : c.settings) host.settings[k] = v;
    EXPECT_EQ(run("ONHOOK", host), 1) << c.name;
    EXPECT_EQ(joined(host.log), c.log) << c.name;
  }
}

// Call 1 is held and call 2 is the one hung up. They are joined if the held call came in and the
// own call went out. If both went out, the star code setting must be on and the held remote must
// carry the code, as in "<sip:*55@pbx>". In the other cases call 2 ends and call 1 is left alone.
TEST(KeyHooks, TransferOnHangupJoinsOnlyTheRightCalls) {
  struct {
    const char* name;
    bool own_incoming, held_incoming;
    const char* held_remote;
    bool starcode;
    std::string log;
  } cases[] = {
      {"own call incoming", true, false, "<sip:1@pbx>", false, "end 2"},
      {"held call incoming", false, true, "<sip:1@pbx>", false, "join 1 2"},
      {"both outgoing", false, false, "<sip:1@pbx>", true, "end 2"},
      {"both outgoing, star code", false, false, "<sip:*55@pbx>", true, "join 1 2"},
      {"star code off", false, false, "<sip:*55@pbx>", false, "end 2"},
  };
  for (const auto& c : cases) {
    fake_key_host host;
    host.add(1, CallState::holding, c.held_incoming, c.held_remote);
    host.add(2, CallState::connected, c.own_incoming);
    host.device = key_host::handset;
    // Both settings are on in each case, so "end 2" means that the conditions for joining failed
    // and not that the feature was off.
    host.settings["disconnect_on_onhook"] = "on";
    host.settings["transfer_on_hangup"] = "on";
    if (c.starcode) host.settings["transfer_on_hangup_with_starcode"] = "on";
    KeyHandler handler;
    handler.HangUpCall(2, host);
    EXPECT_EQ(joined(host.log), c.log) << c.name;
  }
}

// With the value 1 the key is accepted but nothing happens; the call ends only at the following
// call with 0. The empty log in between pins that down.
TEST(KeyHooks, SpeakerKeyEndsTheLoudspeakerCallUnlessKept) {
  fake_key_host host;
  host.add(1, CallState::connected);
  host.settings["disconnect_on_onhook"] = "on";
  KeyHandler handler;
  EXPECT_EQ(handler.HandleAudioKey(KeyHandler::Speaker, 1, host), 1);
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(handler.HandleAudioKey(KeyHandler::Speaker, 0, host), 1);
  EXPECT_EQ(joined(host.log), "end 1; device 0");

  // This host differs in two ways: the handset is lifted, and disconnect_on_onhook is not set. The
  // key then only toggles the speaker and returns 0, and the call goes on.
  fake_key_host lifted;
  lifted.add(1, CallState::connected);
  lifted.lifted = true;
  EXPECT_EQ(handler.HandleAudioKey(KeyHandler::Speaker, 0, lifted), 0);
  EXPECT_EQ(joined(lifted.log), "toggle speaker");
}

TEST(KeyHooks, OffhookMovesTheCallToTheHandset) {
  fake_key_host host;
  host.add(1, CallState::connected);
  EXPECT_EQ(run("OFFHOOK", host), 1);
  EXPECT_EQ(joined(host.log), "device 2");
}

TEST(KeyHooks, OffhookAnswersARingingCallWithoutTheFinalRedraw) {
  // The first incoming call after start-up has the id -1.
  fake_key_host host;
  // A negative id must therefore count as a real call; code that took -1 for "no call" would leave
  // this one ringing.
  host.add(-1, CallState::ringing);
  host.device = key_host::handset;
  host.settings["offhook_accept_calls"] = "on";
  KeyHandler handler;
  // The device is set before the call is answered, even though the handset is already the current
  // device. The exact log also shows that no "best forced" follows.
  handler.HandleOnOffKey(KeyHandler::Offhook, 1, host);
  EXPECT_EQ(joined(host.log), "device 2; answer -1");
}

// Both hosts share the first four actions. Only offhook_dial_prompt adds "offhook call; best
// forced" and leaves the host marked inactive.
TEST(KeyHooks, SpeakerInIdleOpensTheDialPromptOnlyWhenAsked) {
  fake_key_host prompt;
  prompt.settings["offhook_dial_prompt"] = "on";
  EXPECT_EQ(run("SPEAKER", prompt), 1);
  EXPECT_EQ(joined(prompt.log),
            "toggle speaker; set headset_active off; hold others; clear edit; offhook call; best forced");
  EXPECT_TRUE(prompt.inactive);

  fake_key_host plain;
  run("SPEAKER", plain);
  EXPECT_EQ(joined(plain.log), "toggle speaker; set headset_active off; hold others; clear edit");
}

TEST(KeyHooks, HeadsetOffhookDuringAnAnnouncementTakesItToTheHeadset) {
  fake_key_host host;
  host.mcpa = true;
  // Starting from true makes the last check meaningful: the key has to clear the flag itself.
  host.inactive = true;
  EXPECT_EQ(run("HEADSET_OFFHOOK", host), 1);
  EXPECT_EQ(joined(host.log), "set headset_active on; earpiece single; device 1");
  EXPECT_FALSE(host.inactive);
}

TEST(KeyHooks, HeadsetDownDuringAnAnnouncement) {
  fake_key_host host;
  host.mcpa = true;
  host.device = key_host::headset;
  // The value is written "On" here, while other tests use "on".
  host.settings["headset_active"] = "On";
  EXPECT_EQ(run("HEADSET_ONHOOK", host), 1);
  EXPECT_EQ(joined(host.log), "toggle headset");

  // Without an announcement the calls end.
  fake_key_host call;
  call.add(1, CallState::connected);
  call.device = key_host::headset;
  KeyHandler handler;
  // The log is read only after the second call and so covers both. With dual off the key returns
  // 0; with dual on it returns 1, and the whole log is the move to device 0 with its destination.
  EXPECT_EQ(handler.HandleHookKey(1, call), 0);
  call.dual = true;
  EXPECT_EQ(handler.HandleHookKey(1, call), 1);
  EXPECT_EQ(joined(call.log), "device 0; dest 6");
}

// Key actions of the keys a GUI state leaves: what each type does, and the
// rules of muting, blocking, transfer, conference and the directories.

#include <gtest/gtest.h>

#include "fake_key_host.h"

namespace {

using screen = key_host::screen;

// Builds the same line as goto_screen() of the fake host, so that expectations can name a screen
// and do not depend on its number.
std::string go(screen s) { return "goto " + std::to_string(static_cast<int>(s)); }

}  // namespace

TEST(KeyExecute, WhatEachPlainTypeDoesInIdle) {
  // A result of 0 goes with keys that are not handled here, including a name that does not exist;
  // 1 means handled, even if nothing had to be done, as with F_HOLD without a call. F_RETRIEVE
  // passes on F_MESSAGE, not its own name, while RETRIEVE passes itself.
  struct {
    const char* key;
    int result;
    std::string log;  // every action, in order
  } cases[] = {
      {"F_OK", 0, ""},
      {"LEFT", 0, ""},
      {"VOLUME_UP", 0, ""},
      {"F_CLOCK", 0, ""},
      {"F_DELETE", 0, ""},
      {"F_CONF_SPLIT", 0, ""},
      {"KEY_F_PKEY_LIST", 0, ""},
      {"F_NOSUCHKEY", 0, ""},
      {"F_PRESENCE", 1, go(screen::change_presence)},
      {"F_STATUS", 1, go(screen::status_messages)},
      {"F_DIALOG", 1, go(screen::dialog)},
      {"F_REGS", 1, "menu 2"},
      {"F_CALL_LIST", 1, "call lists 0"},
      {"F_LIST_MISSED", 1, "call lists 1"},
      {"F_REDIAL", 1, "call lists 2"},
      {"F_ACCEPTED_LIST", 1, "call lists 3"},
      {"F_REDIRECT_ON", 1, "redirect"},
      {"F_REDIRECT_OFF", 1, "redirect off"},
      {"F_PARKORBIT", 1, "park"},
      {"F_CONTACTPOOL", 1, "contact pool"},
      {"F_FAVORITES", 1, "addressbook 1"},
      {"PHONE_BOOK", 1, "addressbook 0"},
      {"RETRIEVE", 1, "message RETRIEVE"},
      {"F_RETRIEVE", 1, "message F_MESSAGE"},
      {"F_HOLD", 1, ""},  // no call: not even a redraw
      {"F_CMC", 1, ""},   // no call to give a code to
  };
  // Each key meets a new host without calls or settings, and the whole log is compared, so one
  // additional action fails the row.
  for (const auto& c : cases) {
    fake_key_host host;
    EXPECT_EQ(run(c.key, host), c.result) << c.key;
    EXPECT_EQ(joined(host.log), c.log) << c.key;
  }
}

TEST(KeyExecute, MuteTogglesDndInIdleTheRingerOrTheMicrophone) {
  fake_key_host idle;
  EXPECT_EQ(run("MUTE", idle), 0);
  EXPECT_TRUE(idle.log.empty());
  // Without this setting the key has no use in idle and was refused above with 0. The log is still
  // empty, so the same host can be used on.
  idle.settings["mute_is_dnd_in_idle"] = "on";
  EXPECT_EQ(run("F_MUTE", idle), 1);
  EXPECT_EQ(joined(idle.log), "dnd");

  // The first incoming call after start-up has the id -1.
  fake_key_host ringing_only;
  ringing_only.add(-1, CallState::ringing);
  EXPECT_EQ(run("MUTE", ringing_only), 1);
  EXPECT_EQ(joined(ringing_only.log), "ringer mute");

  fake_key_host with_call;
  // With a connected call beside the ringing one, the key acts on the microphone and leaves the
  // ringer alone. F_UNMUTE toggles just as the mute keys do.
  with_call.add(-1, CallState::ringing);
  with_call.add(2, CallState::connected);
  EXPECT_EQ(run("F_UNMUTE", with_call), 1);
  EXPECT_EQ(joined(with_call.log), "mic mute; tone");
}

TEST(KeyExecute, AbortBlocksTheRingingCallerThenRejects) {
  fake_key_host host;
  // The number to block is taken from the remote party of the ringing call: the name without its
  // quotes, the address without its brackets. Blocking comes before the rejection.
  host.add(-1, CallState::ringing, true, "\"Bob\" <sip:200@pbx.example.com>");
  EXPECT_EQ(run("F_ABORT", host), 1);
  EXPECT_EQ(joined(host.log), "block Bob sip:200@pbx.example.com; reject");

  // Without a ringing call there is nobody to block, but the rejection is still requested.
  fake_key_host none;
  EXPECT_EQ(run("F_DENYALL", none), 1);
  EXPECT_EQ(joined(none.log), "reject");
}

TEST(KeyExecute, DenyRejectsCancelsTheConferenceOrEndsTheCall) {
  fake_key_host ringing;
  // A ringing call goes first: it is rejected and the connected call 2 stays untouched.
  ringing.add(-1, CallState::ringing);
  ringing.add(2, CallState::connected);
  run("F_DENY", ringing);
  EXPECT_EQ(joined(ringing.log), "reject");

  fake_key_host two;
  // Nothing rings and there are two calls, so the key goes to the conference handling, together
  // with its name; the word "short" comes from the setting.
  two.add(1, CallState::connected);
  two.add(2, CallState::on_hold);
  two.settings["short_cancel_denies_call"] = "on";
  run("F_DENY", two);
  EXPECT_EQ(joined(two.log), "conference cancel F_DENY short");

  fake_key_host one;
  one.add(1, CallState::connected);
  run("F_DENY", one);
  EXPECT_EQ(joined(one.log), "connected cancel");
}

TEST(KeyExecute, TransferFromASoftKeyDeflectsTheRingingCall) {
  // One call connected, a second ringing.
  fake_key_host soft;
  soft.add(1, CallState::connected);
  soft.add(2, CallState::ringing);
  // With the same two calls as in the next block, only this flag makes the key take the ringing
  // call 2 instead of the connected call 1.
  soft.softkey = true;
  run("F_TRANSFER", soft);
  EXPECT_EQ(soft.transfer_id, 2);
  EXPECT_EQ(joined(soft.log), go(screen::transfer));

  fake_key_host fixed;
  fixed.add(1, CallState::connected);
  fixed.add(2, CallState::ringing);
  run("TRANSFER", fixed);
  EXPECT_EQ(fixed.transfer_id, 1);
  EXPECT_EQ(joined(fixed.log), go(screen::transfer));

  fake_key_host alone;
  alone.add(-1, CallState::ringing);
  run("TRANSFER", alone);
  // The id -1 is a real call here; had no call been chosen, the field would hold no_call.
  EXPECT_EQ(alone.transfer_id, -1);
  EXPECT_EQ(joined(alone.log), go(screen::transfer));

  // An answered incoming call is the one transferred.
  fake_key_host answered;
  answered.add(-1, CallState::connected);
  run("TRANSFER", answered);
  EXPECT_EQ(answered.transfer_id, -1);
  EXPECT_EQ(joined(answered.log), go(screen::transfer));

  // With deflection disabled the ringing call is not taken.
  fake_key_host disabled;
  disabled.add(2, CallState::ringing);
  disabled.settings["disable_deflection"] = "on";
  // The key does nothing at all: no call is marked, and the transfer screen does not open either.
  run("TRANSFER", disabled);
  EXPECT_EQ(disabled.transfer_id, key_host::no_call);
  EXPECT_TRUE(disabled.log.empty());
}

TEST(KeyExecute, TransferJoinsTheHeldCallOrHoldsWhenBlindTransferIsOff) {
  fake_key_host join;
  // With joining switched on, the held call 1 is connected to the active call 2 at once, held call
  // first, and no target is asked for.
  join.add(1, CallState::holding);
  join.add(2, CallState::connected);
  join.settings["call_join_xfer"] = "on";
  run("TRANSFER", join);
  EXPECT_EQ(joined(join.log), "attended 1 2; best");

  fake_key_host no_blind;
  no_blind.add(2, CallState::connected);
  // As no target may be entered, the key puts the call on hold instead of opening the transfer
  // screen.
  no_blind.settings["disable_blind_transfer"] = "on";
  run("TRANSFER", no_blind);
  EXPECT_EQ(joined(no_blind.log), "hold 2; best");

  fake_key_host preset;
  preset.add(2, CallState::connected);
  // A target chosen beforehand is used without asking. It serves for one transfer only and is
  // cleared, so that the next transfer does not go to 300 again.
  preset.preset_target = str("300");
  run("TRANSFER", preset);
  EXPECT_EQ(joined(preset.log), "blind 2 300");
  EXPECT_TRUE(preset.preset_target.empty());
}

TEST(KeyExecute, ConferenceDialsTheConferencingNumberFirst) {
  fake_key_host host;
  host.add(1, CallState::connected);
  host.add(2, CallState::connected);
  // A conference is already running, yet the number configured for the line is dialled first and
  // the conference is left as it is.
  host.conference = true;
  host.settings["active_line"] = "1";
  host.settings["conferencing1"] = "8000";
  run("CONFERENCE", host);
  EXPECT_EQ(joined(host.log), "dial 8000 CONFERENCE");

  // Without a number the key ends the running conference: the flag is cleared, then all calls are
  // put on hold, then the screen follows.
  host.settings["conferencing1"] = "";
  host.log.clear();
  run("F_CONF_ON", host);
  EXPECT_EQ(joined(host.log), "conference off; hold all; best");

  fake_key_host single;
  single.add(1, CallState::connected);
  run("TKEY_CONFERENCE", single);
  EXPECT_EQ(joined(single.log), "start conference");
}

TEST(KeyExecute, HoldTakesTheFirstConnectedOrHeldCall) {
  fake_key_host host;
  // The ringing call comes first in the list but cannot be held, so the search has to pass over it
  // and take call 3.
  host.add(1, CallState::ringing);
  host.add(3, CallState::connected);
  EXPECT_EQ(run("F_HOLD_PRIVATE", host), 1);
  EXPECT_EQ(joined(host.log), "hold 3 private; best");
}

TEST(KeyExecute, CmcOnlyWithExactlyOneCall) {
  fake_key_host one;
  one.add(5, CallState::on_hold);
  EXPECT_EQ(run("F_CMC", one), 1);
  EXPECT_EQ(joined(one.log), "cmc 5");

  // With two calls it is not clear which one the code belongs to, so the key is used up with 1 and
  // asks for nothing.
  fake_key_host two;
  two.add(1, CallState::connected);
  two.add(2, CallState::connected);
  EXPECT_EQ(run("F_CMC", two), 1);
  EXPECT_TRUE(two.log.empty());
}

TEST(KeyExecute, DirectoriesOpenTheirContactLists) {
  fake_key_host ldap;
  // The initial query is a "*" as typed text, the sort setting is passed on as it stands, and a
  // transfer selection in progress is handed to the list.
  ldap.settings["perform_initial_query_in_ldap_state"] = "on";
  ldap.settings["ldap_sort_results"] = "true";
  ldap.settings["ldap_predict_text"] = "on";
  ldap.selection = true;
  run("F_DIRECTORY_SEARCH", ldap);
  EXPECT_EQ(joined(ldap.log), "input 1; contacts 3 '*' true predict transfer; cursor 0");

  // With no settings the typed text and the sort order are empty; the blank before the semicolon
  // is where the sort order would be.
  fake_key_host ocip;
  run("F_OCIP", ocip);
  EXPECT_EQ(joined(ocip.log), "input 1; contacts 4 '' ; cursor 2");

  fake_key_host abs;
  // The key counts as handled although the account does not fit, since the user gets a message for
  // 3000 ms. With a fitting account the list opens, and no cursor mode is set.
  EXPECT_EQ(run("F_ABS", abs), 1);
  EXPECT_EQ(joined(abs.log), "popup Error: ABS supports only OCS accounts! 3000");
  abs.ocs = true;
  abs.log.clear();
  run("F_ABS", abs);
  EXPECT_EQ(joined(abs.log), "input 0; contacts 1 '' false");
}

TEST(KeyExecute, PhoneBookOpensTheCallersEntryOrTheBook) {
  fake_key_host connected;
  connected.shown = screen::connected;
  // The call is an outgoing one: the entry shown is that of the remote party, whichever side
  // started the call.
  connected.add(1, CallState::connected, false, "\"Ann\" <sip:201@pbx>");
  run("F_ADR_BOOK", connected);
  EXPECT_EQ(joined(connected.log), "entry Ann sip:201@pbx");

  fake_key_host ringing;
  ringing.shown = screen::ringing;
  ringing.add(-1, CallState::ringing, true, "\"Bob\" <sip:200@pbx>");
  run("PHONE_BOOK", ringing);
  EXPECT_EQ(joined(ringing.log), "entry Bob sip:200@pbx");

  // In Transfer the list is opened to pick the target.
  fake_key_host transfer;
  // The call has a remote party here as well, so the screen alone decides that the whole book
  // opens and not that party's entry.
  transfer.shown = screen::transfer;
  transfer.add(1, CallState::connected);
  run("PHONE_BOOK", transfer);
  EXPECT_TRUE(transfer.selection);
  EXPECT_EQ(joined(transfer.log), "addressbook 0");
}

TEST(KeyExecute, SafeTransferMarksTheTransferCallAndReturnsTheEditResult) {
  fake_key_host host;
  // The key marks the transfer call and then returns whatever the number entry reports, here 1.
  host.transfer_id = 7;
  host.edit_result = 1;
  EXPECT_EQ(run("F_SAFETRANSFER", host), 1);
  EXPECT_EQ(joined(host.log), "safe 7");
  // No transfer call is set, so nothing is marked; the 0 is the default edit_result of the host.
  fake_key_host none;
  EXPECT_EQ(run("F_SAFETRANSFER", none), 0);
  EXPECT_TRUE(none.log.empty());
}

TEST(KeyExecute, RunActionExecutesTheTypeOfTheWord) {
  fake_key_host host;
  KeyHandler handler;
  // The words of RunAction() are not the names of the keys: F_MISSED_LIST opens the same list as
  // the key F_LIST_MISSED in the table above.
  handler.RunAction(str("F_MISSED_LIST"), host);
  EXPECT_EQ(joined(host.log), "call lists 1");
}

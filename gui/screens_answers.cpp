// What the screens tell the GUI object.

#include "gui/screens_answers.h"

#include "emergency/emergency_calls.h"
#include "gui/gui.h"
#include "provisioning/prov_utils.h"
#include "provisioning/provisioning.h"

// Passes what the screens raise on to the GUI object and its parts: the action URL, the firmware
// lookup, pop-ups and the emergency location. location_must_show answers through its reference
// argument, overwriting what the caller put there.
void screens_answers::setup_finished() {
  gui_.action_urls_component().send_action_url("setup_finished", str(), str());
  ProvUtils::UcLookUpFirmwareUpdateViaDNS(gui_, gui_.links().web_client, false);
}

void screens_answers::software_update_postponed() { ::postpone_software_update(gui_); }

void screens_answers::message_requested(const str& title, const str& text, int ms, int flag) {
  gui_.show_message(title, text, ms, flag);
}

void screens_answers::location_must_show(bool& must) { must = gui_.links().emergency.must_show_location(); }

void screens_answers::location_seen() { gui_.links().emergency.set_location_dismissed(true); }

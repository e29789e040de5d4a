#pragma once
// What a calls component outside a GUI stands on: the world's services, a
// state machine whose conference flag a test sets, and the identities
// (every one registered), the audio, the display (asked by no calls) and
// the text entry the calls type into. The settings view is the test's.

#include "gui/audio/audio.h"
#include "gui/base/selection_list.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/gui_world.h"
#include "gui/identities/identities.h"
#include "gui/state/screen_stack.h"
#include "gui/state/state_machine.h"

// The states the machine enters go into `entered` as "GOTO <name>" when
// a test points it at a log.
class calls_machine_host : public state_machine_events {
 public:
  int conference = 0;
  void conference_active(bool& active) override { active = conference != 0; }
  void state_step(gui_state s, const char* method) override {
    if (entered != nullptr && str(method) == "enter") entered->push_back("GOTO " + gui_state_machine::state_name(s));
  }
  list<str>* entered = nullptr;
};

// What the display flushes its canvas to: nothing is drawn over the
// frame, no icon, no device; the flushes are counted.
class quiet_display_host : public canvas_owner {
 public:
  bool display_disabled() override { return false; }
  void flush_overlay() override { ++flushes; }
  audio_icon audio_device_icon() override { return audio_icon::none; }
  DisplayDevice* canvas_display() override { return nullptr; }
  int flushes = 0;
};

struct calls_world {
  // The media requests go to `media` (null: dropped); the phone's host
  // drives the audio when `drives_audio` is set.
  calls_world(gui_settings_view& settings, MediaInterface* media, bool drives_audio)
      : services(world_services(media, drives_audio)),
        identities{settings, machine, services},
        audio{settings, services.media, world.lpcp, world.mwi, machine, ring_timer, services.fetches},
        display{settings, world.lpcp, world.host, machine, display_host},
        edit{settings, services, identities.identities, machine, choices, display} {
    for (identity_state& s : identities.identities) s.registration_state = reg_state::registered;
  }
  calls_world(const calls_world&) = delete;
  calls_world& operator=(const calls_world&) = delete;

  gui_world world;
  gui_services services;
  calls_machine_host machine_host;
  gui_screen_stack screens;
  gui_state_machine machine{screens};
  state_machine_events_registration machine_subscription{machine.events, machine_host};
  gui_identities identities;
  timeout ring_timer;
  gui_audio audio;
  quiet_display_host display_host;
  gui_display display;
  SelectionListCtx choices;
  gui_edit edit;

 private:
  gui_services world_services(MediaInterface* media, bool drives_audio) {
    if (media != nullptr) world.media = media;
    world.host.audio = drives_audio;
    return world.services(nullptr);
  }
};

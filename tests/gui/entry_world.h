#pragma once
// What a component of the number entry's layer (the dialling, the phone
// book) stands on besides the world, the machine, the identities and the
// display its test makes: a real text entry on a quiet host, the audio and
// the calls.

#include "Common/eventloop/timer.h"
#include "gui/audio/audio.h"
#include "gui/base/selection_list.h"
#include "gui/base/services.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/gui_world.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"

struct entry_world {
  entry_world(gui_settings_view& settings, gui_services& services, gui_world& world, gui_state_machine& machine,
              gui_identities& identities, gui_display& display, SelectionListCtx& list)
      : edit{settings, services, identities.identities, machine, list, display},
        audio{settings, services.media, world.lpcp, world.mwi, machine, ring_timer, services.fetches},
        calls{settings, services, identities, audio, display, edit, machine, nullptr} {}
  entry_world(const entry_world&) = delete;
  entry_world& operator=(const entry_world&) = delete;

  gui_edit edit;
  timeout ring_timer;
  gui_audio audio;
  gui_calls calls;
};

#pragma once
// What a keys component outside a GUI stands on: the world's services, a
// state machine, the identities, the audio, the display, the text entry
// and the calls on quiet hosts (no call until a test adds its channels), call-list screens
// that show nothing and a host whose presses go to the machine's current
// screen. The settings view is the test's.

#include "contacts/contact_manager_registry.h"
#include "gui/audio/audio.h"
#include "gui/base/gui_records.h"
#include "gui/calls/calls.h"
#include "gui/calls_world.h"
#include "gui/edit/edit.h"
#include "gui/gui_world.h"
#include "gui/identities/identities.h"
#include "gui/keys/keys.h"
#include "gui/lists/call_list_screens.h"
#include "gui/minibrowser/browser.h"
#include "gui/state/screen_stack.h"
#include "gui/state/state_machine.h"
#include "models/presence.h"
#include "settings/settings.h"
#include "support/quiet_call_lists.h"
#include "tests/fkeys/fake_fkey_host.h"
#include "tests/fkeys/fake_key_host.h"

// Call-list screens that show nothing: no list is ever open.
class quiet_call_list_screens {
 public:
  quiet_call_list_screens() {
    db.reset_to_defaults(str());
    lists.store = &db;
  }

 private:
  settings db;
  gui_settings_view view{&db};
  Presence presence;
  quiet_call_lists lists;

 public:
  CallListsUtils screens{view, lists.lists, lists.contacts, presence};
};

// The keys' questions answered for a phone without documents: nothing
// typed, a press handed to the current screen.
class quiet_keys_host : public keys_events {
 public:
  // A press goes to the current screen, as in the GUI.
  void screen_key(const str& key, bool& handled) override { handled = machine != nullptr && machine->on_key(key); }

  gui_state_machine* machine = nullptr;
};

// A function key's type, which the calls ask of the key actions (not
// built here), read from the keys' settings; the keys answer the rest.
class keys_calls_answers : public calls_events {
 public:
  void fkey_type(int key, str& type) override { type = keys->fkey_type(key); }
  gui_keys* keys = nullptr;
};

struct keys_world {
  // The media requests go to `media` (null: dropped).
  explicit keys_world(gui_settings_view& settings, MediaInterface* media = nullptr)
      : services(world_services(media)),
        identities{settings, machine, services},
        audio{settings, services.media, services.lpcp, world.mwi, machine, ring_timer, services.fetches},
        display{settings, services.lpcp, world.host, machine, display_host},
        edit{settings, services, identities.identities, machine, edit_list, display},
        calls{settings, services, identities, audio, display, edit, machine, nullptr},
        keys{settings, services, machine, identities, audio, display, edit, calls, call_lists.screens, key_actions,
             fkey_actions} {
    key_answers.keys = &keys;
    host.machine = &machine;
  }
  keys_world(const keys_world&) = delete;
  keys_world& operator=(const keys_world&) = delete;

  gui_world world;
  gui_services services;
  gui_screen_stack screens;
  gui_state_machine machine{screens};
  gui_identities identities;
  timeout ring_timer;
  gui_audio audio;
  quiet_display_host display_host;
  gui_display display;
  SelectionListCtx edit_list;
  gui_edit edit;
  keys_calls_answers key_answers;
  gui_calls calls;
  quiet_call_list_screens call_lists;
  quiet_keys_host host;
  fake_key_host key_actions;
  fake_fkey_host fkey_actions;
  gui_keys keys;
  event_subscription<keys_events> host_subscription{keys.events, host};
  calls_events_registration key_answers_heard{calls.events, key_answers};

 private:
  gui_services world_services(MediaInterface* media) {
    if (media != nullptr) world.media = media;
    return world.services(nullptr);
  }
};

// The keys a state's key handler leaves, and the audio and hook keys the
// phone book's screens hand on, go to the key actions.

#include "core/log.h"
#include "fkeys/key_handler.h"
#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/keys/keys.h"
#include "gui/state/state_machine.h"

bool gui_keys::unhandled_key(const str& key) {
  KeyHandler& handler = services_.key_handler;
  const KeyHandler::ActionType type = handler.ActionByName(key);
  // Number entry opened by lifting the handset ends when it goes down,
  // whichever device the entry screen routes to.
  if (type == KeyHandler::Onhook && calls_.channels.count() == 1 && calls_.find_channel(line_status::offhook).valid()) {
    handler.HangUp(list<unsigned>(), key_actions_);
    return true;
  }
  const int result = handler.Execute(type, key_actions_);
  if (log_get_level(LOG_MOD_GUI) >= 8)
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "KeyHandler: %s (type %d) in state %s, device %d: %d\n", key.c_str(),
               static_cast<int>(type), gui_state_machine::state_name(machine_.state).c_str(), audio_.audio_device,
               result);
  return result != 0;
}

int gui_keys::audio_key(const str& key) {
  KeyHandler& handler = services_.key_handler;
  return handler.HandleAudioKey(handler.ActionByName(key), 0, key_actions_);
}

void gui_keys::off_hook_key(const str& key) {
  KeyHandler& handler = services_.key_handler;
  handler.HandleOnOffKey(handler.ActionByName(key), 1, key_actions_);
}

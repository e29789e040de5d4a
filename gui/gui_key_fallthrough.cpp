// The keys a state's key handler leaves go to the key actions.

#include "core/log.h"
#include "fkeys/key_handler.h"
#include "gui/gui_object.h"

bool gui_object::unhandled_key(const str& key) {
  KeyHandler& handler = links_.key_handler;
  const KeyHandler::ActionType type = handler.ActionByName(key);
  // Number entry opened by lifting the handset ends when it goes down,
  // whichever device the entry screen routes to.
  if (type == KeyHandler::Onhook && channels.count() == 1 && find_channel(line_status::offhook).valid()) {
    handler.HangUp(list<unsigned>(), key_glue);
    return true;
  }
  const int result = handler.Execute(type, key_glue);
  if (log_get_level(LOG_MOD_GUI) >= 8)
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "KeyHandler: %s (type %d) in state %s, device %d: %d\n", key.c_str(),
               static_cast<int>(type), state_name(state).c_str(), audio_device, result);
  return result != 0;
}

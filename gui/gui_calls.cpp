// The GUI's calls: the listener that answers gui_calls, and the channel
// questions the lower libraries ask of the GUI.

#include "gui/gui_calls.h"

#include "contacts/call_lists.h"
#include "contacts/mwi.h"
#include "core/log.h"
#include "gui/gui.h"
#include "device/media_interface.h"
#include "sip/message/from_to_spec.h"
#include "settings/settings.h"
#include "sip/base/sip_tools.h"
#include "sip/sip_interface.h"

// ---- The listener ----------------------------------------------------------------

void gui_calls_listener::ring_time_over() { gui_.on_key(str("CANCEL")); }
void gui_calls_listener::message_to_show(const str& title, const str& text, int ms) {
  gui_.show_message(title, text, ms, 0);
}

// ---- Channels ----------------------------------------------------------------

line_status* gui_object::find_channel_by_id(const str& id) {
  gui_calls::channel_iterator it = calls_.find_channel_by_id_text(id);
  return it.valid() ? &*it : nullptr;
}
str gui_object::connected_channel_call_id(bool holding_too) { return calls_.connected_channel_call_id(holding_too); }

// The calls' construction and the channel lookup the channels' own timers
// use.

#include "gui/calls/calls.h"

gui_calls::gui_calls(gui_calls_host& host, ContactManagerRegistry& contacts, CallLists* lists)
    : channels(1, contacts, lists), host_(host) {}

gui_calls::channel_iterator gui_calls::find_channel_by_id(int id) {
  for (channel_iterator it = channels.begin(); it.valid(); ++it)
    if (it->id == id) return it;
  return channels.end();
}

#pragma once
// The calls' own host: a deletion of a channel is done as the GUI does
// and recorded ("DROP" and the reason) when `log` is set. The method
// carries no `override`, so that the host may lose it under it.

#include "gui/calls/calls.h"

class quiet_calls_host : public gui_calls_host {
 public:
  void delete_channel(channel_iterator channel, int reason) {
    if (log != nullptr) log->push_back("DROP " + str(reason, 0));
    calls->delete_channel(channel, reason);
  }

  gui_calls* calls = nullptr;
  list<str>* log = nullptr;
};

#pragma once
// The key records the keys component holds: a key event, a function key
// as a shared line or a monitored dialog, and a function key a server
// drives.

#include "core/str.h"
#include "gui/base/gui_records.h"
#include "gui/base/monitor_state.h"

// A key event: the key, when it went down (presses only) and when it came.
struct key_event_record {
  str key;
  gui_time pressed;
  gui_time event;
};

// A function key as a shared-line appearance or a monitored dialog: its
// state and four texts describing it.
struct key_dialog_state {
  monitor_state state = monitor_state::idle;
  str texts[4];
};

// A function key a server drives by notification bodies (k=, c=, o=, i=,
// n=, a=, e=, l=, s=).
struct fkey_remote_state {
  str key;
  str c;
  int colour = 0;  // 0 red or remote, 1 green or local, 2 orange
  str i;
  str n;
  str action;
  str e;
  str l;
  str state;
  str sender;  // the party whose notification last set n

  fkey_remote_state() { reset(); }
  // The reset values; key and sender are left alone.
  void reset() {
    c = "off";
    colour = 0;
    i.clear();
    n.clear();
    action = "invite";
    e = "push";
    l.clear();
    state = "idle";
  }
};

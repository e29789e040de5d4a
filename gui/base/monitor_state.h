#pragma once
// The state of a function key's shared-line appearance or monitored
// dialog, as the dialog and appearance notifications give it. The numbers
// are the values the key records have always held.

enum class monitor_state : int {
  idle = 0,        // no call, or a state not named below
  ringing = 1,     // dialog "ringing", appearance "alerting"
  talking = 2,     // dialog "talking", appearance "active" or "bridge-active"
  held = 3,        // appearance "held", "bridge-held" or "held-private"
  proceeding = 4,  // dialog "proceeding", appearance "seized", "progressing" or "proceeding"
};

#pragma once
// An identity's registration state as the GUI records it. The numbers are
// the values the records have always held.

enum class reg_state : int {
  registered = 0,
  failed = 1,
  registering = 2,
  closed = 3,
  inactive = 4,
  empty = 5,       // after construction and every reset
  configured = 6,  // counts as configured without a user name and host
};

#pragma once
// The blocking waits of lid's start-up (DHCP acquisition, the address
// conflict check and the wait after a conflict). Each pass selects over the
// wait's own descriptors and the 802.1X and LLDP sockets, until the first
// timer of lid's queue is due (without a limit when none is queued); when
// nothing is ready the first due timer runs.

#include <sys/select.h>

#include <initializer_list>

// select()'s result: negative on an error, 0 when a timer ran.
int startup_wait_pass(std::initializer_list<int> fds, fd_set& ready);
// One frame of each ready 802.1X and LLDP socket to its handler.
void startup_serve_link(const fd_set& ready);
bool fd_ready(int fd, const fd_set& ready);

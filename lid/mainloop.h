#pragma once
// lid's program entry: options, start-up and the poll() loop.

struct dhcp_client;

// Parses the command line; false after printing the usage text.
bool lid_parse_options(int argc, char** argv);
void print_usage();
// The start-up steps, in order; the DHCP client is lid_main's, handed to
// each pass after.
void lid_startup(dhcp_client& dhcp);
void lid_install_crash_handlers();
// One pass of the loop; `max_wait_ms` >= 0 caps the poll() wait (tests).
// Returns false when the loop is to end (a reboot on a host).
bool lid_loop_pass(dhcp_client& dhcp, int max_wait_ms = -1);
extern int lid_connected;
int lid_main(int argc, char** argv);

#pragma once
// An orderly stop of the phone from outside (SIGTERM, or SIGINT on a
// host): phoneapp is asked to shut down as for a reboot, so that it
// unregisters and ends its subscriptions, and sends QUIT when done; it is
// killed when that has not happened within `sip_shutdown_timeout`.

// Installs the SIGTERM and SIGINT handlers.
void shutdown_install_handlers();
// A descriptor that turns readable when a stop was requested (-1 before
// the handlers are installed); the loop watches it so that no wait outlasts
// the request.
int shutdown_wake_fd();
// True once a stop was requested.
bool shutdown_requested();
// One step of the stop, called on every loop pass once it was requested:
// false when lid is to end now (phoneapp gone, never up, or out of time).
bool shutdown_step();
// Requests a stop (what the handlers do), and forgets it; for tests.
void shutdown_request();
void shutdown_clear();

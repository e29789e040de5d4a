#!/usr/bin/python3
"""Texts of the screens, on the real phone in host mode driven through the
key FIFO and checked as pictures of $PHONE_ROOT/tmp/display.pbm. By mode:
  titles  identity 1 registered at a sipp registrar (a fixed port: the
          network is the test's own): the settings menu's "Active line",
          "Edit line" and "Location" entries open pages titled by the
          language file (screens/menu_active_line.pbm, menu_edit_line.pbm,
          menu_location.pbm), not by the phone's type; CANCEL leads back to
          the settings menu each time.

Usage: screen_texts.py <lid> <phoneapp> <mode>; exits 77 when a program or
sipp is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of
comparing.
"""
import sys

import phone_calls as screens
import phone_e2e as e2e

REGISTRAR_PORT = 5062
# The entries' places in the settings menu of a phone without server-side
# forwarding.
PAGES = [(22, "menu_active_line"), (24, "menu_edit_line"), (37, "menu_location")]
# The settings menu's top rows, above its status line (settings_screens.py).
MENU_ROWS = 50


def registered_phone(lid, phoneapp, work, failures, started, extra=()):
    """Identity 1 (alice) registered at a sipp registrar on the fixed port,
    so that the pages list the same account text every time."""
    if not e2e.started_registrar(work, REGISTRAR_PORT, failures, started):
        return None
    phone = e2e.Phone(lid, phoneapp, [
        ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"),
        ("user_host", 1, "127.0.0.1:%d" % REGISTRAR_PORT), ("user_name", 1, "alice"),
        ("user_pass", 1, "secret"), ("user_expiry", 1, 60),
        # The key itself, not its key event, which the key actions run.
        ("dkey_settings", None, "")] + list(extra), work)
    started.append(phone)
    if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as alice@", 15):
        failures.append("the phone did not come up and register")
        return None
    return phone


def settings_menu_shown(phone, rows=MENU_ROWS, seconds=30):
    """Whether the display's top rows come to show the settings menu's
    picture (never written over: settings_screens.py makes it)."""
    want = screens.region(screens.read_picture("settings_menu"), 0, rows)
    return e2e.wait(lambda: screens.region(screens.frame(phone) or [], 0, rows) == want, seconds)


def titles(lid, phoneapp, work, failures, started):
    phone = registered_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    for row, picture in PAGES:
        screens.press(phone, "SETTINGS")
        if not settings_menu_shown(phone):
            failures.append("SETTINGS does not show the settings menu:\n" + screens.text_of(phone))
            return
        screens.press(phone, *(["DOWN"] * row + ["ENTER"]))
        if not screens.expect(failures, phone, picture):
            return
        # Back on the settings menu (its title bar; the entry stays
        # selected), which SETTINGS leaves for the idle screen.
        screens.press(phone, "CANCEL")
        if not settings_menu_shown(phone, 10, 20):
            failures.append("CANCEL on %s did not lead back to the settings menu" % picture)
            return
        screens.press(phone, "SETTINGS")
        screens.leaves(failures, phone, "settings_menu", 0, 10)


MODES = {"titles": titles}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in MODES:
        print(__doc__)
        return 2
    status = e2e.in_own_network()
    if status is not None:
        return status
    return e2e.run_modes("screen_texts", {name: e2e.steps_mode(steps) for name, steps in MODES.items()}, __doc__)


if __name__ == "__main__":
    sys.exit(main())

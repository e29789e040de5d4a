#!/usr/bin/python3
"""The settings menu of the real phone in host mode, driven through the key
FIFO: SETTINGS opens the menu document (checked against a picture of the
display), DOWN moves to the "guess number" entry, ENTER turns it on, the
row shows it in its place
and config.xml stores it; SETTINGS again leaves the menu. The menu's time zone
entry opens the wizard's zone list with the configured zone selected; DOWN
and ENTER choose the next zone, which config.xml stores with its offset,
and the menu shows again.

Usage: settings_screens.py <lid> <phoneapp>; exits 77 when a program is
missing.
"""
import os
import re
import sys
import time

import phone_calls as screens
import phone_e2e as e2e

# Rows above the status line, which the status messages may fill.
TOP, HEIGHT = 0, 50
GUESS_NUMBER_ROW = 14  # the entry's place in the menu
# The title and the menu's five lines.
ENTRY_HEIGHT = 55


def expect(failures, phone, name, height=None):
    """The top rows (`height` of them, else HEIGHT) show picture `name`;
    with E2E_UPDATE_SCREENS the rows of the settled screen become it."""
    if os.environ.get("E2E_UPDATE_SCREENS"):
        state = {"rows": None, "since": time.time()}

        def settled():
            rows = screens.frame(phone)
            if rows != state["rows"]:
                state["rows"], state["since"] = rows, time.time()
            return rows is not None and time.time() - state["since"] > 2
        e2e.wait(settled, 30)
    return screens.expect(failures, phone, name, TOP, height or HEIGHT, 20)


def stored(phone, name):
    m = re.search(r"<%s[^>]*>([^<]*)</%s>" % (name, name), e2e.read(phone.path("qeltconfig/config.xml")))
    return m.group(1) if m else None


def time_zone(failures, phone):
    screens.press(phone, "SETTINGS")
    if not expect(failures, phone, "settings_menu"):
        return
    screens.press(phone, "DOWN", "ENTER")
    if not expect(failures, phone, "wizard_zone_list"):
        return
    screens.press(phone, "DOWN", "ENTER")
    want = {"timezone": "HUN+1", "utc_offset": "3600"}
    if not e2e.wait(lambda: all(stored(phone, k) == v for k, v in want.items()), 30):
        failures.append("config.xml holds %s, not %s" % ({k: stored(phone, k) for k in want}, want))
    expect(failures, phone, "settings_after_time_zone")


def run(lid, phoneapp, work):
    failures = []
    phone = e2e.started_phone(lid, phoneapp, [("ip_adr", None, "127.0.0.1"), ("netmask", None, "255.0.0.0"),
                                                 ("guess_number", None, "off"),
                                                 ("timezone", None, "GER+1"),
                                                 # The key itself, not its key event, which the key
                                                 # actions run.
                                                 ("dkey_settings", None, "")], work)
    if phone is None:
        return 1
    try:
        screens.press(phone, "SETTINGS")
        if expect(failures, phone, "settings_menu"):
            screens.press(phone, *(["DOWN"] * GUESS_NUMBER_ROW))
            # The entry is on the menu's last line, which the pictures of
            # the change take in.
            expect(failures, phone, "settings_guess_number_off", ENTRY_HEIGHT)
            screens.press(phone, "ENTER")
            expect(failures, phone, "settings_guess_number_on", ENTRY_HEIGHT)
            if not e2e.wait(lambda: stored(phone, "guess_number") == "on", 30):
                failures.append("config.xml holds guess_number %r, not \"on\"" % stored(phone, "guess_number"))
            screens.press(phone, "SETTINGS")
            screens.leaves(failures, phone, "settings_guess_number_on", TOP, ENTRY_HEIGHT)
            time_zone(failures, phone)
    finally:
        phone.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    return e2e.run_driver("settings-screens", run, ())


if __name__ == "__main__":
    sys.exit(main())

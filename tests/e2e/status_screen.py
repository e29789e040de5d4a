#!/usr/bin/python3
"""The status-message list reached from the idle screen's soft key F4 on
the real phone in host mode (with forwarding when busy on, which the list
names), driven through the key FIFO right after the
identity registered and the phone took the hook back, and checked once it
settled (the selected message read) as the picture screens/status_list.pbm
(rows below the title bar) of $PHONE_ROOT/tmp/display.pbm; CANCEL goes
back to the idle screen (screens/status_idle.pbm: its fourth soft key
opens the list while a message waits).

Usage: status_screen.py <lid> <phoneapp>; exits 77 when a program or sipp
is missing. E2E_UPDATE_SCREENS=1 writes the picture instead of comparing.
"""
import sys

import phone_e2e as e2e
import phone_calls as screens
import idle_screens

BODY_TOP = idle_screens.BODY_TOP
BODY_ROWS = idle_screens.BODY_ROWS


def steps(failures, phone):
    if not screens.expect(failures, phone, "status_idle", BODY_TOP, BODY_ROWS, 30):
        return
    before = screens.frame(phone)
    idle_screens.press(phone, "F4")
    # The selected message shows its unread mark for a second, then stays
    # read: the settled list is the picture.
    if screens.expect_settled(failures, phone, "status_list", lambda: True, before, 30, BODY_TOP, BODY_ROWS):
        idle_screens.press(phone, "CANCEL")
        screens.expect(failures, phone, "status_idle", BODY_TOP, BODY_ROWS, 30)


def run(lid, phoneapp, work):
    # Forwarding when busy is on: its message is listed, though not shown
    # on the idle screen's status line.
    rows = [("redirect_on_busy", None, "on"), ("redirect_busy_number", None, "201"),
            ("status_msgs_that_show_directly", None, "PhoneProvisioningFailed")]
    return idle_screens.with_idle_phone(lid, phoneapp, work, rows, steps, hook_url=True)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("status-screen", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The status-message list reached from the idle screen's soft key F4 on
the real phone in host mode, driven through the key FIFO right after the
identity registered and the phone took the hook back, and checked as the picture screens/status_list.pbm
(rows below the title bar) of $PHONE_ROOT/tmp/display.pbm; CANCEL goes
back to the idle screen.

Usage: status_screen.py <lid> <phoneapp>; exits 77 when a program or sipp
is missing. E2E_UPDATE_SCREENS=1 writes the picture instead of comparing.
"""
import sys

import phone_e2e as e2e
import phone_calls as screens
import idle_screens

BODY_TOP = 10
BODY_ROWS = 54


def run(lid, phoneapp, work):
    failures = []
    registrar = phone = None
    try:
        registrar, phone, problem = e2e.registered_phone(
            lid, phoneapp, work, e2e.free_port(),
            [("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on"),
             ("ignore_security_warning", None, "on"), idle_screens.onhook_setting()])
        if problem:
            failures.append(problem)
        else:
            if not idle_screens.to_idle(phone, hook_url=True):
                failures.append("the phone did not take the hook back")
            elif screens.expect(failures, phone, "idle_registered", BODY_TOP, BODY_ROWS, 30):
                idle_screens.press(phone, "F4")
                if screens.expect(failures, phone, "status_list", BODY_TOP, BODY_ROWS, 30):
                    idle_screens.press(phone, "CANCEL")
                    screens.expect(failures, phone, "idle_registered", BODY_TOP, BODY_ROWS, 30)
    finally:
        if phone:
            phone.stop()
        if registrar:
            registrar.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("status-screen", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

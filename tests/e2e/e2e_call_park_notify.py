#!/usr/bin/python3
"""A call-park server's NOTIFY, on the real phone in host mode.

Identity 1 registers at a sipp registrar and rests on the idle screen. A
sipp park server's NOTIFY ("application/ms-call-park+xml": the call parked
at 700 timed out) is answered 200, and the phone shows the message naming
the park target (screens/call_park_unparked.pbm) over the idle screen.

Usage: e2e_call_park_notify.py <lid> <phoneapp>; exits 77 when a program or
sipp is missing.
"""
import sys

import phone_e2e as e2e
import phone_calls as screens
import idle_message_waiting
import idle_screens


def steps(work):
    def run_steps(failures, phone):
        top, rows = idle_screens.BODY_TOP, idle_screens.BODY_ROWS
        if not screens.expect(failures, phone, "idle_registered", top, rows, 30):
            return
        before = screens.frame(phone)
        if not idle_message_waiting.notify(work, phone, failures, "e2e_call_park_notify_uac.xml"):
            return
        screens.expect_settled(failures, phone, "call_park_unparked", lambda: True, before, 30)
    return run_steps


def run(lid, phoneapp, work):
    # The NOTIFY goes out once the phone took the hook back: the late hook
    # would take the phone to idle over the message.
    return idle_screens.with_idle_phone(lid, phoneapp, work, [], steps(work), hook_url=True)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("call-park-notify", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Message waiting set and cleared, on the real phone in host mode.

Identity 1 registers at a sipp registrar and rests on the idle screen. A
sipp voice-mail server's message-summary NOTIFY ("Messages-Waiting: yes",
"Voice-Message: 2/8") is answered 200; the idle screen shows the counts
(screens/idle_voice_messages.pbm) and the message LED blinks (led13 in
tmp/leds.txt). A second NOTIFY ("Messages-Waiting: no") is answered 200
too; the LED goes off and the idle screen is the plain one again
(screens/idle_registered.pbm).

Usage: e2e_contacts_mwi.py <lid> <phoneapp>; exits 77 when a program or
sipp is missing.
"""
import re
import sys

import phone_e2e as e2e
import phone_calls as screens
import idle_message_waiting
import idle_screens


def led13(phone):
    match = re.search(r"(?m)^led13 (.*)$", e2e.read(phone.path("tmp/leds.txt")))
    return match.group(1) if match else ""


def steps(work):
    def run_steps(failures, phone):
        top, rows = idle_screens.BODY_TOP, idle_screens.BODY_ROWS
        if not screens.expect(failures, phone, "idle_registered", top, rows, 30):
            return
        if led13(phone).startswith("blink"):
            failures.append("the message LED blinks before any message: " + led13(phone))
        before = screens.frame(phone)
        if not idle_message_waiting.notify(work, phone, failures):
            return
        if not e2e.wait(lambda: led13(phone).startswith("blink"), 20):
            failures.append("the message LED does not blink: " + led13(phone))
        screens.expect_settled(failures, phone, "idle_voice_messages", lambda: True, before, 30, top, rows)
        before = screens.frame(phone)
        if not idle_message_waiting.notify(work, phone, failures, "e2e_contacts_mwi_clear_uac.xml"):
            return
        if not e2e.wait(lambda: not led13(phone).startswith("blink"), 20):
            failures.append("the message LED still blinks: " + led13(phone))
        screens.expect_settled(failures, phone, "idle_registered", lambda: True, before, 30, top, rows)
    return run_steps


def run(lid, phoneapp, work):
    return idle_screens.with_idle_phone(lid, phoneapp, work, [], steps(work))


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("contacts-mwi", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

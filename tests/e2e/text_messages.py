#!/usr/bin/python3
"""A text message outside a call, on the real phone in host mode.

Identity 1 registers at a sipp registrar and rests on the idle screen. A
sipp peer sends a MESSAGE for alice's address of record that is not meant
for the desktop; it is answered 200 and kept for identity 1. The message
key (RETRIEVE) shows it in a pop-up titled with the sender
(screens/text_message_popup.pbm) and removes it; CANCEL closes the pop-up
and the phone is idle again (screens/idle_registered.pbm). A second
message is the one the key shows next.

Usage: text_messages.py <lid> <phoneapp>; exits 77 when a program or sipp
is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of comparing.
"""
import sys

import phone_e2e as e2e
import phone_calls as screens
import idle_message_waiting
import idle_screens


def send(work, phone, failures, text="Lunch at noon?"):
    """The MESSAGE of text_message_uac.xml with `text` for alice's address
    of record; True when it got its 200."""
    return idle_message_waiting.notify(work, phone, failures, "text_message_uac.xml", [
        "-key", "aor", "sip:alice@127.0.0.1:%d" % phone.registrar.port, "-key", "text", text])


def steps(work):
    def run_steps(failures, phone):
        top, rows = idle_screens.BODY_TOP, idle_screens.BODY_ROWS
        if not screens.expect(failures, phone, "idle_registered", top, rows, 30):
            return
        before = screens.frame(phone)
        if not send(work, phone, failures):
            return
        if "unknown identity index" in phone.text():
            failures.append("the message was dropped:\n" + phone.tail(1500))
            return
        screens.press(phone, "RETRIEVE")
        screens.expect_settled(failures, phone, "text_message_popup", lambda: True, before, 30)
        screens.press(phone, "CANCEL")
        if not screens.expect(failures, phone, "idle_registered", top, rows, 30):
            return
        # The shown message is gone: the next one is shown next.
        before = screens.frame(phone)
        if not send(work, phone, failures, "Second one"):
            return
        screens.press(phone, "RETRIEVE")
        screens.expect_settled(failures, phone, "text_message_popup_second", lambda: True, before, 30)
        screens.press(phone, "CANCEL")
        screens.expect(failures, phone, "idle_registered", top, rows, 30)
    return run_steps


def run(lid, phoneapp, work):
    return idle_screens.with_idle_phone(lid, phoneapp, work, [], steps(work))


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("text-messages", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""What the phone shows of an action URL's answer, on the real phone in
host mode.

Identity 1 registers at a sipp registrar. Putting the handset down on the
way to the idle screen requests the on-hook action URL from an HTTP server
of the test's own on 127.0.0.1, which answers with a minibrowser text
document: the display shows it (screens/front_desk_document.pbm).
CANCEL closes it and the idle screen is back.

Usage: e2e_gui_leftovers.py <lid> <phoneapp>; exits 77 when a program or
sipp is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of
comparing.
"""
import sys

import idle_screens as idle
import phone_calls as screens
import phone_e2e as e2e

DOCUMENT = (b"<QeltIPPhoneText><Title>Front desk</Title>"
            b"<Text>Visitor waiting at reception</Text></QeltIPPhoneText>")


def run(lid, phoneapp, work):
    web = e2e.HttpRecorder(pages={"/desk.xml": DOCUMENT})
    extra = [("action_onhook_url", None, "http://127.0.0.1:%d/desk.xml" % web.port)]

    def steps(failures, phone):
        if not e2e.wait(lambda: web.got("/desk.xml"), 30):
            failures.append("putting the handset down requested no action URL")
            return
        if not screens.expect(failures, phone, "front_desk_document"):
            return
        e2e.press_key(phone, "CANCEL")
        screens.expect(failures, phone, "idle_registered", idle.BODY_TOP, idle.BODY_ROWS, 30)

    try:
        return idle.with_idle_phone(lid, phoneapp, work, extra, steps)
    finally:
        web.stop()


if __name__ == "__main__":
    sys.exit(e2e.run_driver("gui-leftovers", run, (e2e.SIPP,)))

#!/usr/bin/python3
"""The hook switch while a full-screen document shows, on the real phone in
host mode, driven through the key FIFO.

Identity 1 registers at a sipp registrar. Putting the handset down on the
way to the idle screen requests the on-hook action URL from an HTTP server
of the test's own on 127.0.0.1, which answers the first request with a text
document: the display shows it (screens/front_desk_document.pbm).
Lifting the handset then leaves the document for number entry
on the handset (screens/enter_number.pbm) and requests the off-hook action
URL; putting it down brings back the idle screen. On the Settings
document, UP moves the selection back up.

Usage: e2e_minibrowser_keys.py <lid> <phoneapp>; exits 77 when a program
or sipp is missing.
"""
import sys

import idle_screens as idle
import phone_calls as screens
import phone_e2e as e2e

DOCUMENT = (b"<QeltIPPhoneText><Title>Front desk</Title>"
            b"<Text>Visitor waiting at reception</Text></QeltIPPhoneText>")


def answers():
    """Only the first on-hook request gets the document; the later ones,
    and the off-hook requests, are plain answers that show nothing."""
    sent = []

    def answer(path, _count):
        if path == "/desk.xml" and not sent:
            sent.append(path)
            return 200, DOCUMENT
        return 200, b"ok"
    return answer


def settings_up(failures, phone):
    """UP moves the Settings document's selection back: DOWN, DOWN, UP shows
    what one DOWN showed."""
    idle_rows = screens.frame(phone)
    screens.press(phone, "SETTINGS")
    if screens.settled_frame(phone, 30, away_from=idle_rows) is None:
        failures.append("SETTINGS did not open the settings screen")
        return
    menu = screens.frame(phone)
    screens.press(phone, "DOWN")
    second = screens.settled_frame(phone, 30, away_from=menu)
    if second is None:
        failures.append("DOWN did not move the settings selection")
        return
    screens.press(phone, "DOWN")
    if screens.settled_frame(phone, 30, away_from=second) is None:
        failures.append("a second DOWN did not move the settings selection")
        return
    screens.press(phone, "UP")
    if not e2e.wait(lambda: screens.frame(phone) == second, 30):
        failures.append("UP did not move the settings selection back:\n" + screens.text_of(phone))


def run(lid, phoneapp, work):
    web = e2e.HttpRecorder(answer=answers())
    extra = [("action_onhook_url", None, "http://127.0.0.1:%d/desk.xml" % web.port),
             ("action_offhook_url", None, "http://127.0.0.1:%d/lifted" % web.port),
             # The key itself, not its key event.
             ("dkey_settings", None, "")]

    def lifted():
        with web.lock:
            return sum(1 for path, _ in web.requests if path == "/lifted")

    def steps(failures, phone):
        if not screens.expect(failures, phone, "front_desk_document"):
            return
        before = lifted()
        e2e.press_key(phone, "OFFHOOK")
        if not e2e.wait(lambda: lifted() > before, 30):
            failures.append("lifting the handset over the document requested no off-hook action URL")
        if not screens.expect(failures, phone, "enter_number"):
            return
        e2e.press_key(phone, "ONHOOK")
        if not screens.expect(failures, phone, "idle_registered", idle.BODY_TOP, idle.BODY_ROWS, 30):
            return
        settings_up(failures, phone)

    try:
        return idle.with_idle_phone(lid, phoneapp, work, extra, steps)
    finally:
        web.stop()


if __name__ == "__main__":
    sys.exit(e2e.run_driver("minibrowser-keys", run, (e2e.SIPP,)))

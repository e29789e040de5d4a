#!/usr/bin/python3
"""The idle screen and the screens reached from it, on the real phone in
host mode, driven through the key FIFO and checked as pictures of
$PHONE_ROOT/tmp/display.pbm (the rows below the title bar, which holds the
date and the running clock) against screens/idle_*.pbm.

The phone starts on its start-up screen; lifting and replacing the handset
brings it to the idle screen. Identity 1 registers at a sipp registrar and shows its idle text with the
registered marker, above the status line (the provisioning result, as no
provisioning server is configured) and the idle soft keys.

Usage: idle_screens.py <lid> <phoneapp>; exits 77 when a program or sipp
is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of comparing.
"""
import sys

import phone_e2e as e2e
import phone_calls as screens

BODY_TOP = 10
BODY_ROWS = 54


def press(phone, key):
    e2e.press_key(phone, key)


def to_idle(phone, hook_url=False):
    """Lifts the handset and puts it back once the screen changed: the
    phone then rests on the idle screen, whatever the start-up showed.
    The phone takes the hook 150 ms late, so a key sent at once may reach
    it before the hook and then be undone by it; with `hook_url` (the
    phone has the row of onhook_setting()) this waits until the phone took
    the hook."""
    before = screens.frame(phone)
    press(phone, "OFFHOOK")
    e2e.wait(lambda: screens.frame(phone) not in (None, before), 20)
    press(phone, "ONHOOK")
    return not hook_url or phone.wait_log(r"Sending post request http://127\.0\.0\.1:\d+/onhook", 30)


def onhook_setting():
    """A settings row whose action URL makes the phone log the moment it
    takes the hook (nobody listens there; the log line is what counts)."""
    return ("action_onhook_url", None, "http://127.0.0.1:%d/onhook" % e2e.free_port(e2e.socket.SOCK_STREAM))


def with_idle_phone(lid, phoneapp, work, extra, steps, hook_url=False, tap=False, files=None):
    """Identity 1 ("Alice desk") registered at a sipp registrar, the phone
    brought to the idle screen (with `hook_url`, once it took the hook;
    with `tap`, its LPCP link watched by phone.tap; `files` in its root as
    Phone takes them), then steps(failures,
    phone), where phone.registrar and phone.sip_port name the registrar
    and the phone's SIP port; everything started is stopped. Gives the
    exit status."""
    failures = []
    registrar = phone = None
    rows = [("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on"),
            ("ignore_security_warning", None, "on")] + list(extra)
    if hook_url:
        rows.append(onhook_setting())
    try:
        sip_port = e2e.free_port()
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, rows, files=files, tap=tap)
        if problem:
            failures.append(problem)
        elif not to_idle(phone, hook_url):
            failures.append("the phone did not take the hook back")
        else:
            phone.registrar, phone.sip_port = registrar, sip_port
            steps(failures, phone)
    finally:
        if phone:
            phone.stop()
        if registrar:
            registrar.stop()
    return e2e.verdict(failures, None, 0, phone)


def run(lid, phoneapp, work):
    return with_idle_phone(lid, phoneapp, work, [], lambda failures, phone: screens.expect(
        failures, phone, "idle_registered", BODY_TOP, BODY_ROWS, 20))


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("idle-screens", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

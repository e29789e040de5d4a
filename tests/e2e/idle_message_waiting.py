#!/usr/bin/python3
"""Message waiting on the idle phone, on the real phone in host mode.

Identity 1 registers at a sipp registrar and the phone rests on the idle
screen (screens/idle_registered.pbm) with `mwi_notification` "beep". A
sipp voice-mail server sends it a message-summary NOTIFY (two new, eight
old voice messages): the phone sends lid the message-waiting beep (the
SPEAKER SYNTH request seen on the LPCP link between the two programs), then
the stop script once the beep is over, and the idle screen's status line
shows the counts (screens/idle_voice_messages.pbm).

Usage: idle_message_waiting.py <lid> <phoneapp>; exits 77 when a program or
sipp is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of
comparing.
"""
import sys

import phone_e2e as e2e
import phone_calls as screens
import idle_screens

BEEP = "PLAY 200 20 528\nPLAY 100 0 0\nLOOP 2 3 0\n"
STOP = "PLAY 0 0 0\n"


def scripts(phone):
    """The bodies of the SPEAKER SYNTH requests so far."""
    return [b.decode(errors="replace") for w, _, b in phone.tap.sent_messages() if w == "SPEAKER SYNTH"]


def notify(work, phone, failures, scenario="mwi_notify_uac.xml", args=()):
    """One request of the sipp scenario (a message summary unless named,
    with further sipp `args`) to the phone's registered contact; True
    when it got its 200."""
    sender = e2e.Sipp(scenario, work, ["127.0.0.1:%d" % phone.sip_port, "-s", "alice", "-key", "ruri",
                                       e2e.registered_contact(phone.registrar), "-m", "1",
                                       "-timeout", "30s", "-timeout_error"] + list(args))
    try:
        status = sender.wait(30)
        if status != 0:
            failures.append("%s got no 200 (%s): %s" % (scenario, status, [f for _, f, _, _ in sender.messages()]))
            return False
        return True
    finally:
        sender.stop()


def steps(work):
    def run_steps(failures, phone):
        top, rows = idle_screens.BODY_TOP, idle_screens.BODY_ROWS
        if not screens.expect(failures, phone, "idle_registered", top, rows, 30):
            return
        if BEEP in scripts(phone):
            failures.append("the phone beeped before any message")
        before = screens.frame(phone)
        if not notify(work, phone, failures):
            return
        if not e2e.wait(lambda: BEEP in scripts(phone), 20):
            failures.append("no message-waiting beep reached lid: %s" % scripts(phone))
            return
        # The beep ends with the next redraw of the idle screen.
        after = lambda: scripts(phone)[scripts(phone).index(BEEP) + 1:]
        if not e2e.wait(lambda: STOP in after(), 20):
            failures.append("the beep was not stopped: %s" % after())
        screens.expect_settled(failures, phone, "idle_voice_messages", lambda: True, before, 30, top, rows)
    return run_steps


def run(lid, phoneapp, work):
    return idle_screens.with_idle_phone(lid, phoneapp, work, [("mwi_notification", None, "beep")], steps(work),
                                        tap=True)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("idle-message-waiting", lid, phoneapp, lambda work: run(lid, phoneapp, work),
                     tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

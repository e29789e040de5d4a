#!/usr/bin/python3
"""The call lists on the real phone in host mode, driven through the key
FIFO and checked as pictures of $PHONE_ROOT/tmp/display.pbm against
screens/call_lists_*.pbm.

Identity 1 registers at a sipp registrar. A sipp caller cancels its call:
the idle screen shows the missed call; the Calls soft key opens the choice
of lists, its first item the Missed list, and the entry calls the caller
back (a sipp callee on the caller's port gets the INVITE and answers 486);
the phone is idle again, the missed call seen. A sipp caller whose call is answered fills the
Received list. The phone restarts on a check-sync NOTIFY (challenged and
sent again with the identity's credentials; the restart stores the
newest entries in the call-record settings) and comes up again on the same
root: the Dialed and Received lists still hold their entries, and the
Dialed entry calls the callee again; the redial key opens the Dialed list
at once and its entry calls the callee once more.

The list items begin with the time of the call, so the pictures of the
lists cover the title and the soft keys, not the items.

Usage: e2e_call_lists_screens.py <lid> <phoneapp>; exits 77 when a
program or sipp is missing. E2E_UPDATE_SCREENS=1 writes the pictures
instead of comparing.
"""
import sys

import phone_e2e as e2e
import phone_calls as screens
import idle_screens

TITLE_ROWS = 9
SOFTKEY_TOP = 53
SOFTKEY_ROWS = 11


def invites(sipp):
    return [m for d, f, m, _ in sipp.messages() if d == "recv" and f.startswith("INVITE ")]


def list_screen(failures, phone, name):
    """The list titled as `name`_title with the soft keys every list shows."""
    screens.expect(failures, phone, name + "_title", 0, TITLE_ROWS)
    screens.expect(failures, phone, "call_lists_list_keys", SOFTKEY_TOP, SOFTKEY_ROWS)


def idle_again(failures, phone, when):
    if not screens.shows(phone, "idle_registered", idle_screens.BODY_TOP, idle_screens.BODY_ROWS, 40):
        failures.append("the phone is not idle again %s:\n%s" % (when, screens.text_of(phone)))
        return False
    return True


def call_back(failures, phone, work, port, keys, what):
    """The shown list's entry, chosen with `keys`, calls a busy sipp callee
    on `port`; the phone ends on the idle screen."""
    callee = e2e.Sipp("busy_callee_uas.xml", work, ["-m", "1", "-timeout", "90s", "-timeout_error"], port=port)
    try:
        if not callee.wait_bound():
            failures.append("the sipp callee did not start: " + callee.output())
            return None
        screens.press(phone, *keys)
        if not e2e.wait(lambda: invites(callee), 90):
            failures.append("%s: no INVITE reached the callee" % what)
            return None
        status = callee.wait(90)
        if status != 0:
            failures.append("%s: the callee's scenario failed (%s)" % (what, status))
        idle_again(failures, phone, "after " + what)
        return invites(callee)[0]
    finally:
        callee.stop()


def run(lid, phoneapp, work):
    failures = []
    sip_port = e2e.free_port()
    started = []
    try:
        rows = [("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on"),
                ("ignore_security_warning", None, "on"), idle_screens.onhook_setting()]
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, rows)
        started += [registrar, phone]
        if problem:
            failures.append(problem)
            return e2e.verdict(failures, None, 0, None)
        # Keys go in only once the phone took the hook back: a key sent
        # before it would be undone by the hook.
        if not idle_screens.to_idle(phone, hook_url=True):
            failures.append("the phone did not take the hook at the start\n" + phone.tail())
            return e2e.verdict(failures, None, 0, phone)
        idle_again(failures, phone, "at the start")
        target = e2e.registered_contact(registrar)

        # A missed call.
        caller = e2e.Sipp("invite_cancel_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri",
                                                          target, "-m", "1", "-timeout", "60s", "-timeout_error"])
        started.append(caller)
        if caller.wait(90) != 0:
            failures.append("the cancelling caller's scenario failed: %s" % caller.output()[-800:])
        screens.expect(failures, phone, "idle_missed_1", idle_screens.BODY_TOP, idle_screens.BODY_ROWS)
        screens.press(phone, "F2")
        screens.expect(failures, phone, "call_lists_choice")
        screens.press(phone, "ENTER")
        list_screen(failures, phone, "call_lists_missed")
        invite = call_back(failures, phone, work, caller.port, ["ENTER"], "the missed call's entry")
        if invite and not invite.startswith("INVITE sip:sipp@127.0.0.1:%d" % caller.port):
            failures.append("the call back went to %s" % invite.splitlines()[0])

        # An answered call.
        answered = screens.call_in(registrar, work, sip_port, 1000)
        started.append(answered)
        if not e2e.wait(lambda: any(d == "recv" and f.startswith("SIP/2.0 180") for d, f, _, _ in answered.messages()),
                        90):
            failures.append("the second call did not ring")
        screens.press(phone, "OFFHOOK")
        if answered.wait(120) != 0:
            failures.append("the answered caller's scenario failed: %s" % answered.output()[-800:])
        screens.press(phone, "ONHOOK")
        idle_again(failures, phone, "after the answered call")

        # The phone restarts the way a server asks it to.
        rebooter = e2e.Sipp("e2e_call_lists_reboot_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-key", "ruri", target,
                                                                    "-au", "alice", "-ap", "secret", "-m", "1",
                                                                    "-timeout", "60s", "-timeout_error"])
        started.append(rebooter)
        if not phone.wait_log(r"Reboot request\(", 90):
            failures.append("the check-sync NOTIFY asked for no restart")
            return e2e.verdict(failures, None, 0, phone)
        if not e2e.wait(lambda: phone.proc.poll() is not None, 120):
            failures.append("lid did not end after the restart request")
        phone.stop()
        for name in ("dialed", "received", "missed"):
            if not e2e.stored_setting(phone, "callrecord_%s_remote" % name, 0):
                failures.append("no %s entry in the call-record settings" % name)
        again = e2e.Phone(lid, phoneapp, [], work, root=phone.root)
        started.append(again)
        if not again.wait_ready(120) or not again.wait_log(r"Registered at registrar as alice@", 90):
            failures.append("the phone did not come up again\n" + again.tail())
            return e2e.verdict(failures, None, 0, again)
        if not idle_screens.to_idle(again, hook_url=True):
            failures.append("the phone did not take the hook after the restart\n" + again.tail())
            return e2e.verdict(failures, None, 0, again)
        idle_again(failures, again, "after the restart")
        screens.press(again, "F2", "DOWN", "DOWN")
        screens.expect(failures, again, "call_lists_choice_received")
        screens.press(again, "ENTER")
        list_screen(failures, again, "call_lists_received")
        screens.press(again, "F1", "UP")
        screens.expect(failures, again, "call_lists_choice_dialed")
        screens.press(again, "ENTER")
        list_screen(failures, again, "call_lists_dialed")
        call_back(failures, again, work, caller.port, ["ENTER"], "the stored Dialed entry")
        # The redial key opens the Dialed list at once.
        screens.press(again, "REDIAL")
        list_screen(failures, again, "call_lists_dialed")
        call_back(failures, again, work, caller.port, ["ENTER"], "the Dialed entry the redial key showed")
        return e2e.verdict(failures, None, 0, again)
    finally:
        for p in reversed(started):
            if p:
                p.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    lid, phoneapp = sys.argv[1:3]
    return e2e.drive("call-lists", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

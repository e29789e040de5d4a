#!/usr/bin/python3
"""Auto redial from the keys of the real phone, against a busy sipp callee.

The phone's identity 1 is registered at a sipp registrar; auto_redial is on
with a wait of 5 seconds. "2" (a speed-dial entry for the callee) and ENTER
call it; its 486 brings the redial offer on the screen. ENTER arms it: the
screen counts the seconds down and the phone calls again; busy again, the
countdown starts by itself and the third INVITE follows. CANCEL then drops
the waiting number.

Usage: auto_redial.py <lid> <phoneapp>; exits 77 when a program or sipp is
missing. E2E_UPDATE_SCREENS=1 writes the screen pictures instead of
comparing them.
"""
import sys

import phone_calls as calls
import phone_e2e as e2e


def invites(callee):
    return len([f for d, f, _, _ in callee.messages() if d == "recv" and f.startswith("INVITE ")])


def run(lid, phoneapp, work):
    failures = []
    sip_port = e2e.free_port()
    callee = e2e.Sipp("busy_callee_uas.xml", work, ["-m", "3", "-timeout", "90s", "-timeout_error"])
    registrar = phone = None
    try:
        if not callee.wait_bound():
            failures.append("the sipp callee did not start: " + callee.output())
            return e2e.verdict(failures, None, 0, None)
        registrar, phone, problem = calls.started_phone(
            lid, phoneapp, work, sip_port,
            [("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % callee.port), ("auto_redial", None, "on"),
             ("auto_redial_value", None, "5"), ("display_method", None, "display_number")])
        if problem:
            failures.append(problem)
            return e2e.verdict(failures, None, 0, None)
        calls.press(phone, "2", "ENTER")
        if not e2e.wait(lambda: invites(callee) >= 1, 20):
            failures.append("no INVITE reached the callee")
            return e2e.verdict(failures, None, 0, phone)
        # Busy: the offer waits for the user; nothing is dialled meanwhile.
        if not calls.expect(failures, phone, "redial_offer", 0, 64, 20):
            return e2e.verdict(failures, None, 0, phone)
        calls.press(phone, "ENTER")
        calls.expect(failures, phone, "redial_count_4", 0, 39, 20)
        if not e2e.wait(lambda: invites(callee) >= 2, 30):
            failures.append("the armed redial sent no second INVITE")
            return e2e.verdict(failures, None, 0, phone)
        # Busy again: the countdown runs without a key.
        calls.expect(failures, phone, "redial_count_4", 0, 39, 20)
        if not e2e.wait(lambda: invites(callee) >= 3, 30):
            failures.append("the second busy redialled no more")
            return e2e.verdict(failures, None, 0, phone)
        calls.expect(failures, phone, "redial_count_4", 0, 39, 20)
        calls.press(phone, "CANCEL")
        calls.leaves(failures, phone, "redial_count_4", 0, 39, 20)
        status = callee.wait(30)
        if status != 0:
            failures.append("the callee's scenario failed (%s): %s" % (status, [f for _, f, _, _ in
                                                                                callee.messages()]))
        if invites(callee) != 3:
            failures.append("the callee got %d INVITEs, not 3" % invites(callee))
        return e2e.verdict(failures, None, 0, phone)
    finally:
        for p in (callee, phone, registrar):
            if p:
                p.stop()


def main():
    return e2e.run_driver("auto-redial", run, (e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

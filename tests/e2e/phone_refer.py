#!/usr/bin/python3
"""A REFER from outside any dialog makes the idle phone call its target.

The phone's identity 1 is registered at a sipp registrar on 127.0.0.1. A
sipp referrer sends a REFER naming carol; it is challenged and answers
the Digest challenge with identity 1's credentials; the phone answers 202 and opens number entry with
carol; ENTER calls her, and the referrer gets the call's progress as
sipfrag NOTIFYs, the last one ending the subscription. ONHOOK ends the call.

Usage: phone_refer.py <lid> <phoneapp>; exits 77 when a program or sipp is
missing.
"""
import sys

import phone_e2e as e2e
from phone_calls import press, started_phone
from phone_transfer import connected, finished, peers, stop_all


def run(lid, phoneapp, work):
    failures = []
    carol, = peers(work, "talking_callee_uas.xml")
    registrar = phone = referrer = None
    try:
        if not carol.wait_bound():
            failures.append("the sipp peer carol did not start: " + carol.output())
            return e2e.verdict(failures, None, 0, None)
        sip_port = e2e.free_port()
        registrar, phone, problem = started_phone(lid, phoneapp, work, sip_port)
        if problem:
            failures.append(problem)
            return e2e.verdict(failures, None, 0, None)
        referrer = e2e.Sipp("refer_uac.xml", work, [
            "127.0.0.1:%d" % sip_port, "-key", "ruri", e2e.registered_contact(registrar), "-key", "target",
            "sip:carol@127.0.0.1:%d" % carol.port, "-m", "1", "-timeout", "60s", "-timeout_error"])
        if not e2e.wait(lambda: any(d == "recv" and f.startswith("SIP/2.0 202") for d, f, _, _ in
                                    referrer.messages()), 20):
            failures.append("the REFER got no 202: %s" % [f for _, f, _, _ in referrer.messages()])
            return e2e.verdict(failures, None, 0, None)
        # The 202 goes out as the phone opens number entry with the target,
        # before any key of the FIFO is read.
        press(phone, "ENTER")
        if not e2e.wait(lambda: connected(carol), 20):
            failures.append("the phone did not call carol")
            return e2e.verdict(failures, None, 0, None)
        finished(failures, referrer, "the referrer")
        notifies = [m for d, f, m, _ in referrer.messages() if d == "recv" and f.startswith("NOTIFY ")]
        if not notifies or "SIP/2.0 200" not in notifies[-1] or \
                "terminated" not in (e2e.header(notifies[-1], "Subscription-State") or ""):
            failures.append("the last NOTIFY does not report the answered call: %s" % notifies[-1:])
        press(phone, "ONHOOK")
        finished(failures, carol, "carol")
    finally:
        stop_all((referrer, carol, phone, registrar), phone, failures)
    return e2e.verdict(failures, None, 0, None)


if __name__ == "__main__":
    sys.exit(e2e.run_driver("refer", run, (e2e.SIPP,)))

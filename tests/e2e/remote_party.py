#!/usr/bin/python3
"""The caller as the real phone shows it while it rings.

A sipp caller with the display name "Front Desk" whose INVITE asserts the
identity "Carol Asserted" calls the registered phone; the Ringing screen's
title (display.pbm) names the asserted caller.

Usage: remote_party.py <lid> <phoneapp>; exits 77 when a program or sipp
is missing.
"""
import sys

import phone_e2e as e2e
from phone_calls import expect

TITLE_ROWS = 10


def steps(lid, phoneapp, work, failures, started):
    sip_port = e2e.free_port()
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, [
        ("display_method", None, "display_name")])
    started += [registrar, phone]
    if problem:
        failures.append(problem)
        return
    caller = e2e.Sipp("remote_party_caller_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-s", "100", "-key", "ruri",
                                                             e2e.registered_contact(registrar), "-m", "1",
                                                             "-timeout", "120s"])
    started.append(caller)
    if not e2e.wait(lambda: any(d == "recv" and f.startswith("SIP/2.0 180") for d, f, _, _ in caller.messages()), 30):
        failures.append("the phone does not ring")
        return
    expect(failures, phone, "ringing_asserted_caller", 0, TITLE_ROWS)


if __name__ == "__main__":
    sys.exit(e2e.run_driver("remote_party", lambda lid, phoneapp, work: e2e.run_steps(steps, lid, phoneapp, work),
                            (e2e.SIPP,)))

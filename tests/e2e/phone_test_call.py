#!/usr/bin/python3
"""The service codes of the dialling screen that start a test call, on the
real phone against a sipp callee on 127.0.0.1.

The phone's identity 1 is registered at a sipp registrar;
test_call_destination names the callee. Driven through the key FIFO:
OFFHOOK, then a code and "#". By mode:
  on   with test_call_codes on, "#*8378#" sends the INVITE to the callee
       at once; the call connects and ONHOOK sends BYE. "*#8378" followed
       by a digit was typed first, and stays an ordinary number.
  off  with test_call_codes at its default, "#*8378#" stays an ordinary
       number: nothing reaches the callee.

Usage: phone_test_call.py <lid> <phoneapp> on|off; exits 77 when a program
or sipp is missing.
"""
import sys

import phone_e2e as e2e


def invites(callee):
    return [m for d, f, m, _ in callee.messages() if d == "recv" and f.startswith("INVITE ")]


def press(phone, *keys):
    for key in keys:
        e2e.press_key(phone, key)
        e2e.wait(lambda: False, 0.3)


def start(lid, phoneapp, work, failures, scenario, extra):
    """A sipp callee running `scenario` and a registered phone with `extra`
    settings (callee_port stands for the callee's port in a value):
    (callee, registrar, phone), with None for what did not come up (the
    reason is in failures)."""
    callee_port = e2e.free_port()
    callee = e2e.Sipp(scenario, work, ["-m", "1", "-timeout", "60s", "-timeout_error"], port=callee_port)
    if not callee.wait_bound():
        failures.append("the sipp callee did not start: " + callee.output())
        return callee, None, None
    rows = [(name, index, value.replace("callee_port", str(callee_port))) for name, index, value in extra]
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, e2e.free_port(), rows)
    if problem:
        failures.append(problem)
        return callee, registrar, None
    return callee, registrar, phone


def hang_up(failures, phone, callee):
    """ONHOOK a second after the last step; the callee's scenario must end
    well."""
    e2e.wait(lambda: False, 1)
    press(phone, "ONHOOK")
    if callee.wait(20) != 0:
        failures.append("the callee's scenario failed: %s" % [f for _, f, _, _ in callee.messages()])


def answered(callee):
    return any(d == "sent" and f.startswith("SIP/2.0 200") for d, f, _, _ in callee.messages())


def run(lid, phoneapp, work, failures, codes_on):
    extra = [("test_call_destination", None, "127.0.0.1:callee_port")]
    if codes_on:
        extra.append(("test_call_codes", None, "on"))
    callee = registrar = phone = None
    try:
        callee, registrar, phone = start(lid, phoneapp, work, failures, "talking_callee_uas.xml", extra)
        if not phone:
            return
        press(phone, "OFFHOOK")
        if codes_on:
            press(phone, "*", "#", "8", "3", "7", "8", "1")
            e2e.wait(lambda: False, 2)
            if invites(callee):
                failures.append("a code followed by a digit called the test destination")
                return
            press(phone, "CANCEL", "OFFHOOK")
        press(phone, "#", "*", "8", "3", "7", "8", "#")
        if not codes_on:
            if e2e.wait(lambda: invites(callee), 4):
                failures.append("the code called the test destination with the codes off")
            return
        if not e2e.wait(lambda: invites(callee), 20):
            failures.append("no INVITE reached the test destination")
            return
        target = invites(callee)[0].split("\n", 1)[0]
        if "127.0.0.1:%d" % callee.port not in target:
            failures.append("the INVITE is not for the test destination: " + target)
        if not e2e.wait(lambda: answered(callee), 20):
            failures.append("the callee did not answer")
            return
        hang_up(failures, phone, callee)
    finally:
        stop(failures, phone, callee, registrar)


def stop(failures, phone, *peers):
    if phone and failures:
        print(phone.tail())
    for p in peers + (phone,):
        if p:
            p.stop()


def main():
    modes = {"on": lambda l, p, w, f: run(l, p, w, f, True),
             "off": lambda l, p, w, f: run(l, p, w, f, False)}
    return e2e.run_modes("test-call", modes, __doc__)


if __name__ == "__main__":
    sys.exit(main())

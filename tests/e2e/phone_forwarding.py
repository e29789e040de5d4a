#!/usr/bin/python3
"""Do-not-disturb and call forwarding of the real phone, against a sipp
caller on 127.0.0.1. The phone's identity 1 is registered at a sipp
registrar; by mode:
  dnd      DND is turned on with the DND key (seen in the settings log, so
           this mode logs at level 9): a call gets "480 Do Not Disturb"
           and never rings.
  always   forward always to 500: the call gets a 302 whose Contact is 500.
  busy     forward on busy to 600: the call rings, CANCEL refuses it, and
           it gets a 302 to 600.
  timeout  forward when not answered after 2 s to 700: the call rings,
           then gets a 302 to 700.

Usage: phone_forwarding.py <lid> <phoneapp> dnd|always|busy|timeout; exits
77 when a program or sipp is missing.
"""
import functools
import sys

import phone_e2e as e2e
from phone_calls import press, started_phone
from phone_transfer import stop_all

MODES = {
    "dnd": ([("log_level", None, "9")], None, "480"),
    "always": ([("redirect_allways", None, "on"), ("redirect_number", None, "500")], "500", "302"),
    "busy": ([("redirect_on_busy", None, "on"), ("redirect_busy_number", None, "600")], "600", "302"),
    "timeout": ([("redirect_on_timeout", None, "on"), ("redirect_time", None, "2"),
                 ("redirect_time_number", None, "700")], "700", "302"),
}


def final(caller):
    """The caller's final response, or None."""
    for d, f, m, _ in caller.messages():
        if d == "recv" and f.startswith("SIP/2.0 ") and f.split()[1] >= "200":
            return f, m
    return None


def run_mode(lid, phoneapp, work, failures, mode):
    settings, target, code = MODES[mode]
    registrar = phone = caller = None
    try:
        sip_port = e2e.free_port()
        registrar, phone, problem = started_phone(lid, phoneapp, work, sip_port, settings)
        if problem:
            failures.append(problem)
            return
        if mode == "dnd":
            press(phone, "DND")
            if not phone.wait_log(r"dnd_mode\S* = 'on'", 20):
                failures.append("the DND key did not turn DND on")
                return
        caller = e2e.Sipp("refused_caller_uac.xml", work, [
            "127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri",
            e2e.registered_contact(registrar), "-m", "1", "-timeout", "40s", "-timeout_error"])
        if mode == "busy":
            if not e2e.wait(lambda: any(d == "recv" and f.startswith("SIP/2.0 180") for d, f, _, _ in
                                        caller.messages()), 20):
                failures.append("the call did not ring")
                return
            press(phone, "CANCEL")
        if not e2e.wait(lambda: final(caller) is not None, 30):
            failures.append("the caller got no final answer: %s" % [f for _, f, _, _ in caller.messages()])
            return
        first, message = final(caller)
        if first.split()[1] != code:
            failures.append("the caller got %s, not %s" % (first, code))
        if mode == "dnd" and "Do Not Disturb" not in first:
            failures.append("the refusal does not say do-not-disturb: %s" % first)
        if target:
            contact = e2e.header(message, "Contact") or ""
            if "sip:%s@" % target not in contact:
                failures.append("the 302 does not send the caller to %s: %s" % (target, contact))
        rang = any(d == "recv" and f.startswith("SIP/2.0 180") for d, f, _, _ in caller.messages())
        if rang != (mode in ("busy", "timeout")):
            failures.append("the call %s rang" % ("never" if not rang else "should not have"))
        status = caller.wait(20)
        if status != 0:
            failures.append("the caller's scenario failed (%s): %s" % (status, [f for _, f, _, _ in
                                                                                caller.messages()]))
    finally:
        stop_all((caller, phone, registrar), phone, failures)


def main():
    modes = {mode: functools.partial(run_mode, mode=mode) for mode in MODES}
    return e2e.run_modes("forwarding", modes, __doc__)


if __name__ == "__main__":
    sys.exit(main())

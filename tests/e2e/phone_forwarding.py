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
  key      a redirect key P1 without a target (after the web user name
           was set): P1 opens the editor for the forwarding target, 200
           ENTER stores redirect_number 200 with forwarding always on and
           changes no other setting; the key's LED lights; a call gets a
           302 to 200; P1 again switches forwarding off (the LED goes
           dark, config.xml holds it within seconds) and the idle screen
           shows.

Usage: phone_forwarding.py <lid> <phoneapp> dnd|always|busy|timeout|key; exits
77 when a program or sipp is missing.
"""
import functools
import re
import sys

import phone_e2e as e2e
from phone_calls import expect, press, started_phone
from phone_transfer import stop_all

# The idle screen's soft keys (the lines above them show the identity
# with a port of the run, and status messages).
IDLE_TOP, IDLE_ROWS = 51, 13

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


def stored_settings(phone):
    """Every setting config.xml holds, by name and index."""
    text = e2e.read(phone.path("qeltconfig/config.xml"))
    return {(m.group(1), m.group(2)): m.group(3)
            for m in re.finditer(r'<(\w+)(?: idx="(\d+)")?[^>/]*>([^<]*)</\1>', text)}


def led_on(phone, led):
    return re.search(r"(?m)^led%d on" % led, e2e.read(phone.path("tmp/leds.txt"))) is not None


def call_forwarded(failures, work, sip_port, registrar, target):
    caller = e2e.Sipp("refused_caller_uac.xml", work, [
        "127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri",
        e2e.registered_contact(registrar), "-m", "1", "-timeout", "40s", "-timeout_error"])
    if not e2e.wait(lambda: final(caller) is not None, 30):
        failures.append("the caller got no final answer: %s" % [f for _, f, _, _ in caller.messages()])
        return caller
    first, message = final(caller)
    contact = e2e.header(message, "Contact") or ""
    if first.split()[1] != "302" or "sip:%s@" % target not in contact:
        failures.append("the caller was not sent to %s: %s %s" % (target, first, contact))
    if caller.wait(20) != 0:
        failures.append("the caller's scenario failed: %s" % [f for _, f, _, _ in caller.messages()])
    return caller


def run_key(lid, phoneapp, work, failures):
    registrar = phone = caller = None
    try:
        sip_port = e2e.free_port()
        registrar, phone, problem = started_phone(lid, phoneapp, work, sip_port, [
            ("fkey", 0, "redirect"), ("http_user", None, "admin")])
        if problem:
            failures.append(problem)
            return
        expect(failures, phone, "idle_softkeys", IDLE_TOP, IDLE_ROWS)
        before = stored_settings(phone)
        # The key opens the number editor (with no title texts it looks like
        # any empty editor): the digits typed show in it.
        press(phone, "P1")
        press(phone, "2", "0", "0")
        expect(failures, phone, "redirect_target_200")
        press(phone, "ENTER")
        if not e2e.wait(lambda: stored_settings(phone).get(("redirect_number", None)) == "200", 20):
            failures.append("redirect_number was not stored as 200: %s" % stored_settings(phone))
            return
        after = stored_settings(phone)
        if after.get(("redirect_allways", None)) != "on":
            failures.append("forwarding always was not switched on: %s" % after.get(("redirect_allways", None)))
        changed = {k: (before.get(k), v) for k, v in after.items()
                   if before.get(k) != v and k[0] not in ("redirect_number", "redirect_allways")}
        if changed:
            failures.append("the forwarding target changed other settings too: %s" % changed)
        if not e2e.wait(lambda: led_on(phone, 1), 10):
            failures.append("the redirect key's LED did not light:\n" + e2e.read(phone.path("tmp/leds.txt")))
        caller = call_forwarded(failures, work, sip_port, registrar, "200")
        press(phone, "P1")
        if not e2e.wait(lambda: not led_on(phone, 1), 10):
            failures.append("P1 again did not switch forwarding off: its LED stays lit")
        # Off is the default, which config.xml leaves out.
        if not e2e.wait(lambda: stored_settings(phone).get(("redirect_allways", None)) in (None, "off"), 15):
            failures.append("forwarding switched off on the idle screen was not stored: redirect_allways %s" %
                            stored_settings(phone).get(("redirect_allways", None)))
        expect(failures, phone, "idle_softkeys", IDLE_TOP, IDLE_ROWS)
    finally:
        stop_all((caller, phone, registrar), phone, failures)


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
    modes["key"] = run_key
    return e2e.run_modes("forwarding", modes, __doc__)


if __name__ == "__main__":
    sys.exit(main())

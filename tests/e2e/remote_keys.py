#!/usr/bin/python3
"""Remote key records from a server, and from a stranger.

The phone (registrar filter off, so that every sender reaches the SIP
stack) has P1 as the button of remote key 1. An application/x-buttons
NOTIFY from 127.0.0.2, which is none of the identity's servers, is
answered 401 and leaves the key's LED off; the same NOTIFY from the
registrar's address 127.0.0.1 is answered 200 and lights the LED.

Usage: remote_keys.py <lid> <phoneapp>; exits 77 when a program or sipp is
missing.
"""
import re
import sys

import phone_e2e as e2e


def led_on(phone):
    return re.search(r"(?m)^led1 on", e2e.read(phone.path("tmp/leds.txt"))) is not None


def notify(registrar, work, sip_port, source):
    sender = e2e.Sipp("remote_keys_notify_uac.xml", work, [
        "127.0.0.1:%d" % sip_port, "-i", source, "-s", "alice", "-key", "ruri", e2e.registered_contact(registrar),
        "-m", "1", "-timeout", "30s", "-timeout_error"])
    sender.wait(30)
    answers = [f for d, f, _, _ in sender.messages() if d == "recv" and f.startswith("SIP/2.0 ")]
    sender.stop()
    return answers


def steps(lid, phoneapp, work, failures, started):
    sip_port = e2e.free_port()
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, [
        ("filter_registrar", None, "off"), ("fkey", 0, "button 1")])
    started += [registrar, phone]
    if problem:
        failures.append(problem)
        return
    answers = notify(registrar, work, sip_port, "127.0.0.2")
    if not answers or not answers[-1].startswith("SIP/2.0 401"):
        failures.append("the stranger's key records were not challenged: %s" % answers)
    if e2e.wait(lambda: led_on(phone), 3):
        failures.append("the stranger's key records lit the LED")
    answers = notify(registrar, work, sip_port, "127.0.0.1")
    if not answers or not answers[-1].startswith("SIP/2.0 200"):
        failures.append("the server's key records were not taken: %s" % answers)
    if not e2e.wait(lambda: led_on(phone), 15):
        failures.append("the server's key records do not light the LED:\n" + e2e.read(phone.path("tmp/leds.txt")))


def run(lid, phoneapp, work):
    return e2e.run_steps(steps, lid, phoneapp, work)


if __name__ == "__main__":
    sys.exit(e2e.run_driver("remote_keys", run, (e2e.SIPP,)))

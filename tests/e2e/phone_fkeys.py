#!/usr/bin/python3
"""Function keys and key LEDs of the real phone, against sipp peers on
127.0.0.1. The phone's identity 1 is registered at a sipp registrar; keys
are pressed through the key FIFO, and the LEDs read in
$PHONE_ROOT/tmp/leds.txt. By mode:
  speed  a speed-dial key P1 places a call: the INVITE reaches the sipp
         callee at the key's target, with the dial-time DTMF parameter
         left out of the request URI.
  blf    two BLF keys P1 and P2 watch one target: the phone sends one
         dialog SUBSCRIBE to it; the notifier's NOTIFY of an early
         incoming call makes both key LEDs and the message LED blink.
  mwi    a message-summary NOTIFY lights the message LED (slow blink);
         RETRIEVE shows the message-waiting summary.
  web    the web page sets P2 to a speed dial and its key sequence
         (command.htm KEY) presses P2: the call reaches the callee.
  deflect  a sipp call rings; the speed-dial key P1 (300) deflects it: the
         caller gets a 302 whose Contact is the dial URI of 300 at the
         identity's registrar, and the phone is idle again.

Usage: phone_fkeys.py <lid> <phoneapp> speed|blf|mwi|web|deflect; exits 77 when a
program or sipp is missing. E2E_UPDATE_SCREENS=1 writes the screen pictures
instead of comparing them.
"""
import os
import re
import socket
import subprocess
import sys

import phone_e2e as e2e
import phone_calls

CURL = "/usr/bin/curl"
USER, PASSWORD = "user", "webpass"


def leds(phone):
    return e2e.read(phone.path("tmp/leds.txt"))


def led_line(phone, led, pattern):
    """Whether the LED's line in leds.txt matches the pattern."""
    return re.search(r"(?m)^led%d %s" % (led, pattern), leds(phone)) is not None


def received(sipp, method):
    return [m for d, f, m, _ in sipp.messages() if d == "recv" and f.startswith(method + " ")]


def callee_and_phone(lid, phoneapp, work, failures, keys, extra=()):
    """A sipp callee and a registered phone whose function keys are
    keys(callee_port) rows; (callee, registrar, phone) or Nones."""
    callee = e2e.Sipp("fkey_callee_uas.xml", work, ["-m", "1", "-timeout", "60s", "-timeout_error"])
    if not callee.wait_bound():
        failures.append("the sipp callee did not start: " + callee.output())
        return callee, None, None
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, e2e.free_port(),
                                                     keys(callee.port) + list(extra))
    if problem:
        failures.append(problem)
    return callee, registrar, phone


def check_call(failures, callee, phone, target_user):
    if not e2e.wait(lambda: received(callee, "INVITE"), 20):
        failures.append("no INVITE reached the callee")
        return
    invite = received(callee, "INVITE")[0]
    first = invite.split("\n", 1)[0]
    if ("sip:%s@127.0.0.1" % target_user) not in first or "dtmf" in first:
        failures.append("the INVITE went to %r" % first)
    status = callee.wait(30)
    if status != 0:
        failures.append("the callee's scenario failed (%s): %s" % (status, [f for _, f, _, _ in callee.messages()]))


def speed(lid, phoneapp, work, failures):
    callee = registrar = phone = None
    try:
        callee, registrar, phone = callee_and_phone(
            lid, phoneapp, work, failures,
            lambda port: [("fkey", 0, "speed &lt;sip:bob@127.0.0.1:%d&gt;;dtmf=12" % port)])
        if not phone or failures:
            return
        phone_calls.press(phone, "P1")
        check_call(failures, callee, phone, "bob")
    finally:
        for p in (callee, phone, registrar):
            if p:
                p.stop()


def blf(lid, phoneapp, work, failures):
    notifier = registrar = phone = None
    try:
        notifier = e2e.Sipp("blf_notifier_uas.xml", work, ["-timeout", "90s"])
        if not notifier.wait_bound():
            failures.append("the sipp notifier did not start: " + notifier.output())
            return
        target = "sip:120@127.0.0.1:%d" % notifier.port
        registrar, phone, problem = e2e.registered_phone(
            lid, phoneapp, work, e2e.free_port(), [("fkey", 0, "blf " + target), ("fkey", 1, "blf " + target)])
        if problem:
            failures.append(problem)
            return
        if not e2e.wait(lambda: received(notifier, "SUBSCRIBE"), 20):
            failures.append("no SUBSCRIBE reached the notifier")
            return
        subscribe = received(notifier, "SUBSCRIBE")[0]
        if (e2e.header(subscribe, "Event") or "").split(";")[0].strip() != "dialog":
            failures.append("the SUBSCRIBE is not for dialog events:\n" + subscribe)
        # The monitored party rings: both keys blink slowly, the message LED fast.
        if not e2e.wait(lambda: led_line(phone, 1, "blink 2000") and led_line(phone, 2, "blink 2000"), 20):
            failures.append("the BLF LEDs do not blink:\n" + leds(phone))
        if not e2e.wait(lambda: led_line(phone, 13, "blink 500"), 10):
            failures.append("the message LED does not blink fast:\n" + leds(phone))
        if len(received(notifier, "SUBSCRIBE")) != 1:
            failures.append("%d SUBSCRIBEs for one target" % len(received(notifier, "SUBSCRIBE")))
    finally:
        for p in (notifier, phone, registrar):
            if p:
                p.stop()


def mwi(lid, phoneapp, work, failures):
    registrar = phone = notify = None
    try:
        sip_port = e2e.free_port()
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port)
        if problem:
            failures.append(problem)
            return
        if led_line(phone, 13, "blink"):
            failures.append("the message LED blinks before any message")
        notify = e2e.Sipp("mwi_notify_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri",
                                                       e2e.registered_contact(registrar), "-m", "1",
                                                       "-timeout", "30s", "-timeout_error"])
        status = notify.wait(30)
        if status != 0:
            failures.append("the NOTIFY got no 200 (%s): %s" % (status, [f for _, f, _, _ in notify.messages()]))
            return
        if not e2e.wait(lambda: led_line(phone, 13, "blink 2000"), 20):
            failures.append("the message LED does not blink slowly:\n" + leds(phone))
        phone_calls.press(phone, "RETRIEVE")
        # The two counts (the identity line above them holds a port of the run).
        phone_calls.expect(failures, phone, "mwi_counts", 29, 20)
    finally:
        for p in (notify, phone, registrar):
            if p:
                p.stop()


def curl(args):
    cmd = [CURL, "-s", "-S", "--max-time", "10", "-u", "%s:%s" % (USER, PASSWORD)] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout.decode(errors="replace")


def web(lid, phoneapp, work, failures):
    callee = registrar = phone = None
    http_port = e2e.free_port(socket.SOCK_STREAM)
    try:
        callee = e2e.Sipp("fkey_callee_uas.xml", work, ["-m", "1", "-timeout", "60s", "-timeout_error"])
        if not callee.wait_bound():
            failures.append("the sipp callee did not start: " + callee.output())
            return
        registrar, phone, problem = e2e.registered_phone(
            lid, phoneapp, work, e2e.free_port(),
            [("http_port", None, http_port), ("https_port", None, e2e.free_port(socket.SOCK_STREAM)),
             ("http_user", None, USER), ("http_pass", None, PASSWORD)], html=True)
        if problem:
            failures.append(problem)
            return
        base = "http://127.0.0.1:%d/" % http_port
        if not e2e.wait(lambda: curl([base + "fkeys.htm"])[0] == 0, 20):
            failures.append("the web server does not answer")
            return
        page = curl([base + "advanced_network.htm"])[1]
        at = page.find('name="hidden_tag"')
        tag = page[page.rfind('value="', 0, at) + 7:at - 2] if at > 0 else ""
        target = "sip:carol@127.0.0.1:%d" % callee.port
        rc, _ = curl(["--data-urlencode", "SETTINGS=Save", "--data-urlencode", "f_op1=speed",
                      "--data-urlencode", "f_arg1=" + target,
                      "--data-urlencode", "hidden_tag=" + tag, base + "fkeys.htm"])
        if rc != 0:
            failures.append("the key form was not taken")
        rc, _ = curl(["--data-urlencode", "KEY=P2", "--data-urlencode", "hidden_tag=" + tag, base + "command.htm"])
        if rc != 0:
            failures.append("command.htm failed")
        check_call(failures, callee, phone, "carol")
    finally:
        for p in (callee, phone, registrar):
            if p:
                p.stop()


def final_answer(caller):
    for d, f, m, _ in caller.messages():
        if d == "recv" and f.startswith("SIP/2.0 ") and f.split()[1] >= "200":
            return f, m
    return None


def deflect(lid, phoneapp, work, failures):
    registrar = phone = caller = None
    try:
        sip_port = e2e.free_port()
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, [("fkey", 0, "speed 300")])
        if problem:
            failures.append(problem)
            return
        before = phone_calls.frame(phone)
        caller = e2e.Sipp("refused_caller_uac.xml", work, [
            "127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri", e2e.registered_contact(registrar),
            "-m", "1", "-timeout", "40s", "-timeout_error"])
        # The title with the caller (the bell below it moves).
        if not phone_calls.expect_settled(failures, phone, "ringing_sipp", lambda: any(
                d == "recv" and f.startswith("SIP/2.0 180") for d, f, _, _ in caller.messages()), before, height=10):
            return
        phone_calls.press(phone, "P1")
        if not e2e.wait(lambda: final_answer(caller) is not None, 20):
            failures.append("the caller got no final answer: %s" % [f for _, f, _, _ in caller.messages()])
            return
        first, message = final_answer(caller)
        contact = e2e.header(message, "Contact") or ""
        if first.split()[1] != "302" or "sip:300@127.0.0.1" not in contact:
            failures.append("the call was not deflected to the dial URI of 300: %s %s" % (first, contact))
        if caller.wait(20) != 0:
            failures.append("the caller's scenario failed: %s" % [f for _, f, _, _ in caller.messages()])
        phone_calls.expect(failures, phone, "idle_softkeys", 51, 13)
    finally:
        for p in (caller, phone, registrar):
            if p:
                p.stop()


def main():
    return e2e.run_modes("fkeys", {"speed": speed, "blf": blf, "mwi": mwi, "web": web, "deflect": deflect}, __doc__)


if __name__ == "__main__":
    sys.exit(main())

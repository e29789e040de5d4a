#!/usr/bin/python3
"""The phone book's word on callers of the real phone, against a sipp
caller (sipp@127.0.0.1) on 127.0.0.1. The phone's identity 1 is registered
at a sipp registrar and its phone book holds the caller; by mode:
  deny  the entry's type is "deny": the call gets "486 Busy Here" and never
        rings.
  vip   do-not-disturb is on, the entry's type is "vip": the call rings all
        the same; CANCEL refuses it.

Usage: phone_book_callers.py <lid> <phoneapp> deny|vip; exits 77 when a
program or sipp is missing.
"""
import functools
import sys

import phone_e2e as e2e
from phone_calls import press
from phone_forwarding import final
from phone_transfer import stop_all

MODES = {
    "deny": [],
    "vip": [("dnd_mode", 1, "on")],
}


def phone_book(kind):
    return ('<tbook e="2"><item name="Sipp" number="sip:sipp@127.0.0.1" type="%s"/>'
            '<item name="Other" number="sip:other@127.0.0.1" type="friend"/></tbook>\n' % kind).encode()


def rang(caller):
    return any(d == "recv" and f.startswith("SIP/2.0 180") for d, f, _, _ in caller.messages())


def run_mode(lid, phoneapp, work, failures, mode):
    registrar = phone = caller = None
    try:
        sip_port = e2e.free_port()
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, MODES[mode],
                                                         files={"qeltconfig/tbook.xml": phone_book(mode)})
        if problem:
            failures.append(problem)
            return
        caller = e2e.Sipp("refused_caller_uac.xml", work, [
            "127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri",
            e2e.registered_contact(registrar), "-m", "1", "-timeout", "40s", "-timeout_error"])
        if mode == "vip":
            if not e2e.wait(lambda: rang(caller), 20):
                failures.append("the VIP's call did not ring through do-not-disturb: %s" %
                                [f for _, f, _, _ in caller.messages()])
                return
            press(phone, "CANCEL")
        if not e2e.wait(lambda: final(caller) is not None, 30):
            failures.append("the caller got no final answer: %s" % [f for _, f, _, _ in caller.messages()])
            return
        first, _ = final(caller)
        if mode == "deny":
            if not first.startswith("SIP/2.0 486"):
                failures.append("the denied caller got %s, not 486" % first)
            if rang(caller):
                failures.append("the denied caller's call rang")
        status = caller.wait(20)
        if status != 0:
            failures.append("the caller's scenario failed (%s): %s" % (status, [f for _, f, _, _ in
                                                                                caller.messages()]))
    finally:
        stop_all((caller, phone, registrar), phone, failures)


def main():
    modes = {mode: functools.partial(run_mode, mode=mode) for mode in MODES}
    return e2e.run_modes("phone-book", modes, __doc__)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""A client matter code typed during a call on the real phone, against a
sipp callee on 127.0.0.1.

The phone's identity 1 is registered at a sipp registrar; cmc_feature is
on. Driven through the key FIFO: OFFHOOK, "2" (a speed-dial entry for the
callee) and ENTER; once the callee answered, the third soft key (F3, the
code key in a call) opens the code entry; "4711" and ENTER send it to the
callee as an INFO with X-ClientCode 4711; ONHOOK sends BYE.

Usage: phone_cmc.py <lid> <phoneapp> code; exits 77 when a program or sipp
is missing.
"""
import sys

import phone_e2e as e2e
from phone_test_call import answered, hang_up, press, start, stop


def received(callee, method):
    return [m for d, f, m, _ in callee.messages() if d == "recv" and f.startswith(method + " ")]


def code(lid, phoneapp, work, failures):
    callee = registrar = phone = None
    try:
        callee, registrar, phone = start(lid, phoneapp, work, failures, "cmc_callee_uas.xml", [
            ("cmc_feature", None, "on"), ("speed", 2, "Bob &lt;sip:bob@127.0.0.1:callee_port&gt;")])
        if not phone:
            return
        press(phone, "OFFHOOK", "2", "ENTER")
        if not e2e.wait(lambda: answered(callee), 30):
            failures.append("the call did not connect: %s" % [f for _, f, _, _ in callee.messages()])
            return
        e2e.wait(lambda: False, 1)
        press(phone, "F3", "4", "7", "1", "1", "ENTER")
        if not e2e.wait(lambda: received(callee, "INFO"), 20):
            failures.append("no INFO with the code reached the callee")
            return
        info = received(callee, "INFO")[0]
        if e2e.header(info, "X-ClientCode") != "4711":
            failures.append("the INFO does not carry the code:\n" + info)
        hang_up(failures, phone, callee)
    finally:
        stop(failures, phone, callee, registrar)


def main():
    return e2e.run_modes("cmc", {"code": code}, __doc__)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The real phone against a registrar that calls every answer stale.

Such a registrar got REGISTERs without pause (27,209 in 120 s). The phone
may answer a stale challenge once per new nonce and only a few times in a
row; then the failure path and its back-off take over. The nonces hold an
escaped quote, which the phone's Authorization must quote again.

Usage: phone_stale_registrar.py <lid> <phoneapp>; exits 77 when a program
or sipp is missing.
"""
import re
import sys
import time

import phone_e2e as e2e

WINDOW = 12


def run(lid, phoneapp, work):
    failures = []
    registrar = phone = None
    try:
        registrar = e2e.Sipp("stale_uas.xml", work)
        if not registrar.wait_bound():
            print("FAIL: the sipp registrar did not start:", registrar.output())
            return 1
        phone = e2e.Phone(lid, phoneapp, [
            ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"),
            ("user_host", 1, "127.0.0.1:%d" % registrar.port), ("user_name", 1, "alice"),
            ("user_pass", 1, "secret"), ("user_expiry", 1, 60),
        ], work)
        if not phone.wait_ready():
            print("FAIL: the phone did not come up\n" + phone.tail())
            return 1
        time.sleep(WINDOW)
        registers = [m for d, first, m, _ in registrar.messages() if d == "recv" and first.startswith("REGISTER ")]
        print("%d REGISTERs in %d s" % (len(registers), WINDOW))
        # The first REGISTER, the answer to the challenge, three answers to
        # stale ones with new nonces; then nothing until the back-off ends.
        if not 2 <= len(registers) <= 5:
            failures.append("%d REGISTERs in %d s, not 2 to 5" % (len(registers), WINDOW))
        answered = [e2e.header(m, "Authorization") or "" for m in registers[1:]]
        for auth in answered:
            if not re.search(r'nonce="q\\"[0-9]+"', auth):
                failures.append("the nonce was not quoted again: %s" % auth)
                break
    finally:
        for p in (phone, registrar):
            if p:
                p.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    lid = sys.argv[1] if len(sys.argv) > 1 else ""
    phoneapp = sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("stale", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The GUI's URL fetch from function keys of the real phone.

Key P1 holds an http URL on a web server of the test's own (127.0.0.1, a
kernel-chosen port): pressing it on the key FIFO makes the phone GET it
with "Accept: */*". P2 holds a URL of a scheme the phone does not fetch,
P3 a file URL that climbs out of the page folder towards the phone's
config.xml: both are only logged, and nothing reaches the web server.

Usage: gui_fetch.py <lid> <phoneapp>; exits 77 when a program is missing.
"""
import sys

import phone_e2e as e2e


def run(lid, phoneapp, work):
    failures = []
    web = e2e.HttpRecorder()
    phone = None
    try:
        settings = [
            ("fkey", 0, "url http://127.0.0.1:%d/pressed?k=1" % web.port),
            ("fkey", 1, "url gopher://127.0.0.1:%d/x" % web.port),
            ("fkey", 2, "url file:///../../qeltconfig/config.xml"),
        ]
        phone = e2e.started_phone(lid, phoneapp, settings, work)
        if phone is None:
            return 1
        e2e.press_key(phone, "P1")
        if not e2e.wait(lambda: web.got("/pressed"), 30):
            failures.append("pressing P1 fetched nothing: %r" % web.requests)
        elif web.got("/pressed")[0] != {"k": ["1"]} or web.accepts[0] != "*/*":
            failures.append("P1 fetched %r with Accept %r" % (web.requests[0], web.accepts[0]))
        if not phone.wait_log(r"Fetching URL: http://127\.0\.0\.1:%d/pressed\?k=1" % web.port, 20):
            failures.append("the fetch is not logged")
        e2e.press_key(phone, "P2")
        if not phone.wait_log(r"unsupported scheme in URL: gopher://127\.0\.0\.1:%d/x" % web.port, 30):
            failures.append("P2's scheme was not refused")
        e2e.press_key(phone, "P3")
        if not phone.wait_log(r"File >\S*qeltconfig/config\.xml< is empty or file doesn't exist!", 30):
            failures.append("P3's file URL was not refused")
        if len(web.requests) != 1:
            failures.append("the web server got %r" % web.requests)
    finally:
        for p in (phone, web):
            if p:
                p.stop()
    return e2e.verdict(failures, None, 0, phone)


if __name__ == "__main__":
    sys.exit(e2e.run_driver("gui_fetch", run, ()))

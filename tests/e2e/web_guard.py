#!/usr/bin/python3
"""The web interface of a real phone: slow request bodies do not shut the
administrator out, and a browser's first form of a session is stored.

slow_bodies: one connection from each of 40 addresses of 127/8 sends its
             request head whole and then its body a byte every 2 s; curl
             from the administrator's address gets its page within a few
             seconds, and no slow body is held for its 60 s.
first_form:  without a web password the pages need no login: a page loaded
             with none carries its form tag, and the form's POST sent as a
             browser sends it (curl --anyauth: first without credentials,
             then again with them once the phone asks, with Origin and
             Referer of the phone's page) stores the change; the same tag
             sent with credentials unasked is refused with 403.

Usage: web_guard.py <lid> <phoneapp> <mode>; exits 77 when a program or
sipp is missing.
"""
import socket
import sys
import threading
import time

import peer_limits as limits
import phone_e2e as e2e


class BodyTrickler:
    """One connection from `source` that sends a POST head whole and then
    its body a byte every `pace` seconds; records when the phone closed it."""

    def __init__(self, port, source, pace=2.0):
        self.closed_after = None
        self.stopped = False
        self.started = time.time()
        self.sock = socket.socket()
        self.sock.bind((source, 0))
        self.sock.settimeout(5)
        self.sock.connect(("127.0.0.1", port))
        self.sock.send(b"POST /index.htm HTTP/1.1\r\nHost: phone\r\nContent-Length: 10000\r\n\r\n")
        self.thread = threading.Thread(target=self.run, args=(pace,), daemon=True)
        self.thread.start()

    def run(self, pace):
        while not self.stopped:
            try:
                self.sock.send(b"x")
            except OSError:
                self.closed_after = time.time() - self.started
                return
            time.sleep(pace)

    def stop(self):
        self.stopped = True
        self.sock.close()


def run_slow_bodies(lid, phoneapp, work, failures):
    phone, base, port, _ = limits.web_phone(lid, phoneapp, work, failures)
    tricklers = []
    try:
        if failures:
            return
        good = ["-u", "%s:%s" % (limits.USER, limits.PASSWORD), base + "index.htm"]
        if limits.curl(good)[0] != "200":
            failures.append("the first login failed")
            return
        for i in range(40):
            try:
                tricklers.append(BodyTrickler(port, "127.0.5.%d" % (10 + i)))
            except OSError as e:
                failures.append("slow connection %d: %s" % (i, e))
                return
        start = time.time()
        if not e2e.wait(lambda: limits.curl(good, seconds=3)[0] == "200", 20, 0.5):
            failures.append("with 40 slow bodies from 40 addresses curl never got in")
        else:
            print("curl got in after %.1f s" % (time.time() - start))
        if not e2e.wait(lambda: all(t.closed_after is not None for t in tricklers), 40):
            failures.append("slow bodies are still open: %d" % sum(t.closed_after is None for t in tricklers))
        closes = [t.closed_after for t in tricklers if t.closed_after is not None]
        if closes and max(closes) > 30:
            failures.append("a slow body was held for %.0f s" % max(closes))
    finally:
        for t in tricklers:
            t.stop()
        phone.stop()


def run_first_form(lid, phoneapp, work, failures):
    phone, base, port, _ = limits.web_phone(lid, phoneapp, work, failures, [("http_pass", None, "")])
    try:
        if failures:
            return
        own = "http://127.0.0.1:%d" % port
        admin = "%s:%s" % (limits.ADMIN, limits.ADMIN_PASSWORD)

        def page_tag():
            return limits.form_tag(limits.curl([base + "advanced_network.htm"])[1])

        def name_now():
            return e2e.stored_setting(phone, "phone_name") or ""

        def save(name, auth):
            tag = page_tag()
            if not tag:
                failures.append("no form tag on the page served without a login")
            return limits.curl(auth + ["-H", "Origin: " + own, "-H", "Referer: %s/advanced_network.htm" % own,
                                       "--data", "phone_name=%s&SETTINGS=Save&hidden_tag=%s" % (name, tag),
                                       base + "advanced_network.htm"])[0]

        code = save("unasked", ["-u", admin])
        if code != "403" or e2e.wait(lambda: name_now() == "unasked", 3):
            failures.append("the tag of a page without login carried credentials sent unasked: %s" % code)
        code = save("desk", ["--anyauth", "-u", admin])
        if code != "200" or not e2e.wait(lambda: name_now() == "desk", 10):
            failures.append("the browser's first form was not stored: %s, phone_name %r" % (code, name_now()))
    finally:
        phone.stop()


MODES = {"slow_bodies": run_slow_bodies, "first_form": run_first_form}


def main():
    return e2e.run_modes("web-guard", MODES, "usage: web_guard.py <lid> <phoneapp> slow_bodies|first_form")


if __name__ == "__main__":
    sys.exit(main())

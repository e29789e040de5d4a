#!/usr/bin/python3
"""Connection requests to the real phone on its TR-069 port 7547.

curl --digest with the configured credentials is accepted with
"HTTP/1.1 200 Ok"; a request without credentials is challenged 25 times
in a row and the 26th is refused with 403 and closed. The failures count
for their source alone: while requests from 127.0.0.2 are refused, the
ACS's from 127.0.0.1 is still accepted, and its address, accepted
before, is challenged however often it asks.

The port is fixed, so the test runs in a network namespace of its own.
Usage: phone_tr69_requests.py <lid> <phoneapp>; exits 77 when a program is
missing or no namespace can be made.
"""
import socket
import subprocess
import sys

import phone_e2e as e2e

CURL = "/usr/bin/curl"
PORT = 7547


def raw_get(path="/", source="127.0.0.1"):
    """One GET on a connection of its own from `source`; the answer until
    the phone closes or 30 s pass (a loaded machine can hold the phone for
    seconds)."""
    s = socket.create_connection(("127.0.0.1", PORT), 30, (source, 0))
    s.settimeout(30)
    answer = b""
    try:
        s.sendall(("GET %s HTTP/1.1\r\nHost: phone\r\n\r\n" % path).encode())
        while True:
            data = s.recv(4096)
            if not data:
                break
            answer += data
            if b"Unauthorized request\r\n" in answer:
                break
    except socket.timeout:
        pass
    finally:
        s.close()
    return answer


def run(lid, phoneapp, work):
    failures = []
    phone = None
    try:
        phone = e2e.started_phone(lid, phoneapp, [("tr69_use_acs", None, "on"),
                                                   ("tr69_cnr_user", None, "acs"),
                                                   ("tr69_cnr_pass", None, "Secret"),
                                                   ("dns_domain", None, "example.net")], work)
        if phone is None:
            return 1
        if not e2e.wait(lambda: e2e.tcp_port_listening(PORT), 30):
            print("FAIL: nothing listens on %d\n%s" % (PORT, phone.tail()))
            return 1

        out = subprocess.run([CURL, "-s", "-i", "--max-time", "30", "--digest", "-u", "acs:Secret",
                              "http://127.0.0.1:%d/cr" % PORT], capture_output=True, timeout=60)
        if b"HTTP/1.1 200 Ok" not in out.stdout:
            failures.append("curl --digest: %r %r" % (out.stdout[-400:], out.stderr[-400:]))
        # A stranger's unauthenticated GETs: refused after 25, and the ACS
        # still gets in.
        stranger = [raw_get(source="127.0.0.2") for _ in range(26)]
        if not stranger[-1].startswith(b"HTTP/1.1 403"):
            failures.append("the stranger's 26th GET got %r" % stranger[-1][:80])
        out = subprocess.run([CURL, "-s", "-i", "--max-time", "30", "--digest", "-u", "acs:Secret",
                              "http://127.0.0.1:%d/cr" % PORT], capture_output=True, timeout=60)
        if b"HTTP/1.1 200 Ok" not in out.stdout:
            failures.append("the ACS was refused while a stranger is blocked: %r" % out.stdout[-400:])
        wrong = subprocess.run([CURL, "-s", "-i", "--max-time", "30", "--digest", "-u", "acs:secret",
                                "http://127.0.0.1:%d/cr" % PORT], capture_output=True, timeout=60)
        if b"200 Ok" in wrong.stdout:
            failures.append("a wrong password was accepted")

        # The ACS's address, accepted before, is challenged however often
        # it comes without credentials.
        answers = [raw_get() for _ in range(26)]
        challenged = [a for a in answers if a.startswith(b"HTTP/1.1 401 Unauthorized\r\nWww-Authenticate: Digest")]
        if len(challenged) != 26:
            failures.append("the ACS's address: %d challenges of 26: %r" % (len(challenged), answers[-1][:80]))
        if b'REALM="example.net"' not in answers[0]:
            failures.append("challenge without the realm: %r" % answers[0][:200])
    finally:
        if phone:
            phone.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    return e2e.run_driver("tr69-requests", run, (CURL,), own_net=True)


if __name__ == "__main__":
    sys.exit(main())

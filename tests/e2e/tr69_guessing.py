#!/usr/bin/python3
"""Guesses at the connection-request password of a real phone's TR-069
port 7547, each from another address: after 25 wrong passwords from
anywhere, not even the right one from an address that was not accepted
before is taken, while the ACS, accepted before, still is. Then, on a
fresh phone, 25 wrong passwords from the ACS's own address: each is
challenged, the ACS still gets in with the right one, and the guesses
count for the phone as a whole, so an address not accepted before is
refused.

The port is fixed, so the test runs in a network namespace of its own.
Usage: tr69_guessing.py <lid> <phoneapp>; exits 77 when a program is
missing or no namespace can be made.
"""
import subprocess
import sys

import phone_e2e as e2e
import phone_tr69_requests as requests


def digest_get(password, source):
    out = subprocess.run([requests.CURL, "-s", "-i", "--max-time", "30", "--interface", source, "--digest", "-u",
                          "acs:" + password, "http://127.0.0.1:%d/cr" % requests.PORT], capture_output=True, timeout=60)
    return out.stdout


def started(lid, phoneapp, work):
    phone = e2e.started_phone(lid, phoneapp, [("tr69_use_acs", None, "on"), ("tr69_cnr_user", None, "acs"),
                                              ("tr69_cnr_pass", None, "Secret"),
                                              ("dns_domain", None, "example.net")], work)
    if phone is not None and not e2e.wait(lambda: e2e.tcp_port_listening(requests.PORT), 30):
        print("FAIL: nothing listens on %d\n%s" % (requests.PORT, phone.tail()))
        phone.stop()
        return None
    return phone


def from_many_addresses(failures, phone):
    if b"HTTP/1.1 200 Ok" not in digest_get("Secret", "127.0.0.1"):
        failures.append("the ACS was not accepted")
    for i in range(25):
        answer = digest_get("guess%d" % i, "127.0.7.%d" % (10 + i))
        if b"200 Ok" in answer:
            failures.append("guess %d was accepted" % i)
    answer = digest_get("Secret", "127.0.7.99")
    if b"200 Ok" in answer or b"HTTP/1.1 403" not in answer:
        failures.append("after 25 guesses from 25 addresses the right password from a new one got %r" %
                        answer[-200:])
    if b"HTTP/1.1 200 Ok" not in digest_get("Secret", "127.0.0.1"):
        failures.append("the ACS, accepted before, was shut out")


def from_the_acs_address(failures, phone):
    if b"HTTP/1.1 200 Ok" not in digest_get("Secret", "127.0.0.1"):
        failures.append("the ACS was not accepted")
    for i in range(25):
        answer = digest_get("guess%d" % i, "127.0.0.1")
        if b"200 Ok" in answer or b"HTTP/1.1 403" in answer:
            failures.append("guess %d from the ACS's address got %r" % (i, answer[-120:]))
    if b"HTTP/1.1 200 Ok" not in digest_get("Secret", "127.0.0.1"):
        failures.append("after 25 guesses from its own address the ACS was shut out")
    answer = digest_get("Secret", "127.0.7.99")
    if b"200 Ok" in answer or b"HTTP/1.1 403" not in answer:
        failures.append("after 25 guesses from the ACS's address the right password from a new one got %r" %
                        answer[-200:])


def run(lid, phoneapp, work):
    failures = []
    phone = None
    try:
        for scenario in (from_many_addresses, from_the_acs_address):
            phone = started(lid, phoneapp, work)
            if phone is None:
                return 1
            scenario(failures, phone)
            if failures:
                break
            phone.stop()
            phone = None
    finally:
        if phone:
            phone.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    return e2e.run_driver("tr69-guessing", run, (requests.CURL,), own_net=True)


if __name__ == "__main__":
    sys.exit(main())

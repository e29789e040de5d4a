#!/usr/bin/python3
"""The call status of the real phone on its web pages.

A sipp caller whose display name holds markup calls the registered phone;
while it rings the identities page (curl) lists the call, and a client on
the push port is told of it with an accept link, with nothing of the
caller's markup left unescaped in either.

Usage: web_calls.py <lid> <phoneapp>; exits 77 when a program, sipp or
curl is missing.
"""
import os
import shutil
import socket
import subprocess
import sys
import time

import phone_e2e as e2e

CURL = "/usr/bin/curl"
USER, PASSWORD = "user", "web-pass"
PUSH_PORT = 1800


def curl(url):
    p = subprocess.run([CURL, "-s", "-S", "--max-time", "10", "-u", "%s:%s" % (USER, PASSWORD), url],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.stdout.decode(errors="replace") if p.returncode == 0 else ""


def steps(lid, phoneapp, work, failures, started):
    sip_port = e2e.free_port()
    http_port = e2e.free_port(socket.SOCK_STREAM)
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, [
        ("http_port", None, http_port), ("http_user", None, USER), ("http_pass", None, PASSWORD),
        ("admin_mode_password", None, "Adm1n-42"), ("log_level", None, "9"), ("with_flash", None, "on")])
    started += [registrar, phone]
    if problem:
        failures.append(problem)
        return
    # The page templates where lid's host mode serves them.
    shutil.copytree(os.path.join(e2e.HERE, "..", "..", "html"), phone.path("mnt/html"), dirs_exist_ok=True)
    base = "http://127.0.0.1:%d/" % http_port
    try:
        push = socket.create_connection(("127.0.0.1", PUSH_PORT), timeout=10)
    except OSError as e:
        failures.append("no push connection: %s" % e)
        return
    caller = e2e.Sipp("web_caller_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri",
                                                    e2e.registered_contact(registrar), "-m", "1",
                                                    "-timeout", "60s", "-timeout_error"])
    started.append(caller)
    if not e2e.wait(lambda: any(d == "recv" and f.startswith("SIP/2.0 180") for d, f, _, _ in caller.messages()), 20):
        failures.append("the phone does not ring")
        return
    lines = curl(base + "state_of_identity.htm")
    if "\nin\t" not in lines or "<b>" in lines:
        failures.append("the identities page does not list the call, escaped:\n" + lines)
    ring = pushed_ring(push)
    push.close()
    if "index?accept=" not in ring or "<b>" in ring or "</b>" in ring:
        failures.append("the push client is not told of the call, escaped:\n" + ring)


def pushed_ring(push):
    """The first pushed message with an accept link; all that came when none did."""
    data = b""
    end = time.time() + 20
    while time.time() < end:
        for message in data.split(b"\0\r\n"):
            if b"index?accept=" in message:
                return message.decode(errors="replace")
        try:
            chunk = push.recv(4096)
        except socket.timeout:
            continue
        if not chunk:
            break
        data += chunk
    return data.decode(errors="replace")


def run(lid, phoneapp, work):
    held = e2e.fixed_port_lock(PUSH_PORT)
    try:
        return e2e.run_steps(steps, lid, phoneapp, work)
    finally:
        if held:
            held.close()


if __name__ == "__main__":
    sys.exit(e2e.run_driver("web_calls", run, (e2e.SIPP, CURL), ))

#!/usr/bin/python3
"""The call status of the real phone on its web pages.

A sipp caller whose display name holds markup calls the registered phone;
while it rings the identities page (curl) lists the call, with nothing of
the caller's markup left unescaped.

Usage: web_calls.py <lid> <phoneapp>; exits 77 when a program, sipp or
curl is missing.
"""
import os
import shutil
import socket
import subprocess
import sys

import phone_e2e as e2e

CURL = "/usr/bin/curl"
USER, PASSWORD = "user", "web-pass"


def curl(url):
    p = subprocess.run([CURL, "-s", "-S", "--max-time", "10", "-u", "%s:%s" % (USER, PASSWORD), url],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.stdout.decode(errors="replace") if p.returncode == 0 else ""


def steps(lid, phoneapp, work, failures, started):
    sip_port = e2e.free_port()
    http_port = e2e.free_port(socket.SOCK_STREAM)
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, [
        ("http_port", None, http_port), ("http_user", None, USER), ("http_pass", None, PASSWORD),
        ("admin_mode_password", None, "Adm1n-42"), ("log_level", None, "9")])
    started += [registrar, phone]
    if problem:
        failures.append(problem)
        return
    # The page templates where lid's host mode serves them.
    shutil.copytree(os.path.join(e2e.HERE, "..", "..", "html"), phone.path("mnt/html"), dirs_exist_ok=True)
    base = "http://127.0.0.1:%d/" % http_port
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


def run(lid, phoneapp, work):
    return e2e.run_steps(steps, lid, phoneapp, work)


if __name__ == "__main__":
    sys.exit(e2e.run_driver("web_calls", run, (e2e.SIPP, CURL), ))

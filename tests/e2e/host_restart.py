#!/usr/bin/python3
"""The phone on a host as scripts/run starts it (scripts/run-loop): a
reboot asked for by a server starts lid and phoneapp again while the
script keeps running, and SIGTERM stops the phone in order: it removes its
binding at the registrar before it ends, and nothing of it is left.

The identity alice registers at a sipp registrar on 127.0.0.1; a
check-sync NOTIFY asks for the reboot.

Usage: host_restart.py <lid> <phoneapp>; exits 77 when a program or sipp
is missing.
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys

import phone_e2e as e2e

RUN_LOOP = os.path.join(e2e.HERE, "..", "..", "scripts", "run-loop")


def removals(registrar):
    """REGISTERs with Expires 0 the registrar got."""
    return [m for d, f, m, _ in registrar.messages()
            if d == "recv" and f.startswith("REGISTER ") and re.search(r"(?im)^Expires:\s*0\s*$", m)]


def prepared_root(work, settings):
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "qeltconfig"))
    with open(os.path.join(root, "qeltconfig", "config.xml"), "w") as f:
        f.write(e2e.config_xml(settings))
    shutil.copytree(os.path.join(e2e.HERE, "..", "..", "xml", "gui"), os.path.join(root, "mnt", "html", "xml", "gui"))
    return root


def run(lid, phoneapp, work):
    failures = []
    started = []
    loop = None
    log_path = os.path.join(work, "run-loop.log")
    log = open(log_path, "wb")

    def text():
        return e2e.read(log_path)

    def seen(pattern, count):
        return lambda: len(re.findall(pattern, text())) >= count
    try:
        registrar = e2e.started_registrar(work, e2e.free_port(), failures, started)
        if not registrar:
            return e2e.verdict(failures, None, 0, None)
        sip_port = e2e.free_port()
        root = prepared_root(work, [
            ("network_id_port", None, sip_port), ("ntp_server", None, "127.0.0.1"),
            ("http_port", None, e2e.free_port(socket.SOCK_STREAM)),
            ("https_port", None, e2e.free_port(socket.SOCK_STREAM)),
            ("user_host", 1, "127.0.0.1:%d" % registrar.port), ("user_name", 1, "alice"),
            ("user_pass", 1, "secret"), ("user_expiry", 1, 60)])
        loop = subprocess.Popen([RUN_LOOP, lid, phoneapp], env={"PHONE_ROOT": root, "PATH": "/usr/bin:/bin"},
                                stdout=log, stderr=subprocess.STDOUT)
        if not e2e.wait(seen(r"Registered at registrar as alice@", 1), 90):
            failures.append("the phone did not come up and register")
            return
        rebooter = e2e.Sipp("e2e_call_lists_reboot_uac.xml", work, [
            "127.0.0.1:%d" % sip_port, "-key", "ruri", e2e.registered_contact(registrar), "-au", "alice", "-ap",
            "secret", "-m", "1", "-timeout", "60s", "-timeout_error"])
        started.append(rebooter)
        if not e2e.wait(seen(r"The phone reboots: lid starts again", 1), 90):
            failures.append("lid was not started again after the reboot")
            return
        if loop.poll() is not None:
            failures.append("the run script ended with the reboot (status %s)" % loop.returncode)
            return
        if not removals(registrar):
            failures.append("the reboot removed no binding first")
        if not e2e.wait(seen(r"PHONE INIT DONE processed", 2), 90) or \
                not e2e.wait(seen(r"Registered at registrar as alice@", 2), 90):
            failures.append("the phone did not come up and register again after the reboot")
            return
        before = len(removals(registrar))
        loop.send_signal(signal.SIGTERM)
        try:
            status = loop.wait(60)
        except subprocess.TimeoutExpired:
            failures.append("the run script did not end after SIGTERM")
            return
        if status != 0:
            failures.append("the run script ended with status %d after SIGTERM" % status)
        if len(removals(registrar)) <= before:
            failures.append("stopping the phone did not remove its binding")
        left = e2e.processes_under(root)
        if left:
            failures.append("processes of the phone are left: %s" % left)
    finally:
        if loop and loop.poll() is None:
            e2e.stop_process(loop, signal.SIGKILL)
        for p in reversed(started):
            p.stop()
        log.close()
        if failures:
            print("--- run-loop output:\n" + text()[-6000:])
    return e2e.verdict(failures, None, 0, None)


if __name__ == "__main__":
    sys.exit(e2e.run_driver("host-restart", run, (e2e.SIPP,), own_net=True))

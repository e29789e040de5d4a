#!/usr/bin/python3
"""The display of the real phone in host mode: after start the frame in
$PHONE_ROOT/tmp/display.pbm is the GUI's own, not the start-up text lid
draws before phoneapp connects (a lid whose phoneapp never connects shows
that one); lifting the handset (OFFHOOK on the key FIFO) changes the
screen, and putting it down changes it again.

Usage: phone_gui.py <lid> <phoneapp>; exits 77 when a program is missing.
"""
import os
import sys
import tempfile
import shutil

import phone_e2e as e2e


def picture(phone):
    return e2e.read_bytes(os.path.join(phone.root, "tmp", "display.pbm"))


def settled(phone, seconds=15, quiet=0.5):
    """The picture once it has not changed for `quiet` seconds."""
    state = {"last": None, "since": 0.0}

    def still():
        now = picture(phone)
        if not now or now != state["last"]:
            state["last"] = now
            state["since"] = e2e.time.time()
            return False
        return e2e.time.time() - state["since"] >= quiet
    return state["last"] if e2e.wait(still, seconds, 0.1) else None


def changed_from(phone, before, seconds=10):
    got = {}

    def differs():
        now = picture(phone)
        got["now"] = now
        return bool(now) and now != before
    return got["now"] if e2e.wait(differs, seconds, 0.05) else None


def press(phone, key):
    with open(os.path.join(phone.root, "dev", "keys"), "w") as f:
        f.write(key + "\n")


def dark_pixels(pbm):
    # P4: "P4\n128 64\n" then 64 rows of 16 bytes.
    body = pbm.split(b"\n", 2)[2] if pbm.count(b"\n") >= 2 else b""
    return sum(bin(b).count("1") for b in body)


def run(lid, phoneapp, work):
    settings = [("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"),
                ("ip_adr", None, "127.0.0.1")]
    silent = os.path.join(work, "silent-phoneapp")
    with open(silent, "w") as f:
        f.write("#!/bin/sh\nexec sleep 60\n")
    os.chmod(silent, 0o755)
    lid_only = phone = None
    failures = []
    try:
        lid_only = e2e.Phone(lid, silent, settings, work)
        lid_frame = settled(lid_only)
        phone = e2e.Phone(lid, phoneapp, settings, work)
        if not phone.wait_ready():
            print("FAIL: the phone did not come up\n" + phone.tail())
            return 1
        start = settled(phone)
        if lid_frame is None or start is None:
            print("FAIL: no settled display picture (lid alone: %s, phone: %s)" % (lid_frame is not None,
                                                                                    start is not None))
            return 1
        if start == lid_frame:
            failures.append("the phone's frame is lid's start-up text")
        if dark_pixels(start) == 0:
            failures.append("the phone's frame is blank")
        press(phone, "OFFHOOK")
        lifted = changed_from(phone, start)
        if lifted is None:
            failures.append("OFFHOOK did not change the screen")
        else:
            press(phone, "ONHOOK")
            if changed_from(phone, lifted) is None:
                failures.append("ONHOOK did not change the screen")
    finally:
        for p in (phone, lid_only):
            if p:
                p.stop()
    if failures:
        print("FAIL: " + "; ".join(failures))
        if phone:
            print(phone.tail())
        return 1
    print("PASS")
    return 0


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    missing = e2e.check_programs(lid, phoneapp, ())
    if missing:
        print("SKIP: " + missing)
        return e2e.SKIP
    work = tempfile.mkdtemp(prefix="e2e-gui-")
    try:
        return run(lid, phoneapp, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

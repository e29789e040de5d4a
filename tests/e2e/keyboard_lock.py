#!/usr/bin/python3
"""The keyboard lock of the real phone, driven through the key FIFO.

Holding "*" locks the idle phone; while locked a digit key is held back;
holding "*" again opens the PIN editor, where a wrong PIN is refused and
the right one unlocks. The PIN, provisioned in clear, is on flash only as
a hash after its first use. Three wrong PINs in a row (max_pin_retry 3)
lock the keyboard for good.

Usage: keyboard_lock.py <lid> <phoneapp>; exits 77 when a program is
missing.
"""
import os
import sys

import phone_e2e as e2e

PIN = "4711"


def send(phone, *lines):
    with open(phone.path("dev/keys"), "w") as f:
        f.write("".join(line + "\n" for line in lines))


def count(phone, text):
    return phone.text().count(text)


def hold_star(phone, failures, expect, seconds=30):
    """Holds "*" until the log shows `expect` once more, then lets go."""
    before = count(phone, expect)
    send(phone, "* DOWN")
    ok = e2e.wait(lambda: count(phone, expect) > before, seconds)
    send(phone, "* UP")
    if not ok:
        failures.append("holding * did not log %r" % expect)
    return ok


def type_pin(phone, pin):
    """Types the digits and ENTER, each once the previous one was taken
    (pressed and released; the log hides the digits of a PIN)."""
    for key in list(pin) + ["ENTER"]:
        before = count(phone, "gui_object::OnKey(")
        send(phone, key)
        e2e.wait(lambda: count(phone, "gui_object::OnKey(") >= before + 2, 20, 0.05)


def steps(phone, failures):
    if not phone.wait_ready():
        failures.append("the phone did not come up")
        return
    if not hold_star(phone, failures, "GUI: Keyboard locked."):
        return
    config = phone.path("qeltconfig/config.xml")
    if not e2e.wait(lambda: "<keyboard_lock" in e2e.read(config) and
                    "on</keyboard_lock>" in e2e.read(config), 30):
        failures.append("the lock is not on flash")
    # While locked no digit reaches number entry.
    before = count(phone, "gui_object::OnKey(")
    send(phone, "5")
    e2e.wait(lambda: count(phone, "gui_object::OnKey(") >= before + 2, 20)
    if "Allocating channel" in phone.text():
        failures.append("a digit started number entry while locked")
    # Holding "*" again opens the PIN editor; a wrong PIN is refused.
    if not hold_star(phone, failures, "PIN entry opened (_PIN_UNLOCK_)"):
        return
    type_pin(phone, "1234")
    type_pin(phone, PIN)
    if not e2e.wait(lambda: "GUI: Keyboard unlocked using PIN." in phone.text(), 20):
        failures.append("the right PIN did not unlock")
    if "GUI: Keyboard unlocked using PIN." in phone.text().split("OnKey(ENTER,", 1)[1].split("OnKey(ENTER,")[0]:
        failures.append("the wrong PIN unlocked")
    # The clear PIN was replaced on flash by its hash.
    if not e2e.wait(lambda: ">%s<" % PIN not in e2e.read(config) and "$pin1$" in e2e.read(config), 30):
        failures.append("the PIN is still in clear on flash")
    # Three wrong PINs lock for good.
    hold_star(phone, failures, "GUI: Keyboard locked.")
    hold_star(phone, failures, "PIN entry opened (_PIN_UNLOCK_)")
    for wrong in ("1111", "2222", "3333"):
        type_pin(phone, wrong)
    if not e2e.wait(lambda: "GUI: Keyboard permanently locked." in phone.text(), 20):
        failures.append("three wrong PINs did not lock for good")
    if count(phone, "GUI: Keyboard unlocked using PIN.") != 1:
        failures.append("a wrong PIN unlocked")


def run(lid, phoneapp, work):
    failures = []
    phone = None
    try:
        phone = e2e.Phone(lid, phoneapp, [
            ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"),
            ("keyboard_lock_pw", None, PIN), ("max_pin_retry", None, "3"), ("keyboard_lock_emergency", None, ""),
            ("log_level", None, "9"),
        ], work)
        steps(phone, failures)
    finally:
        if phone:
            phone.stop()
    if failures:
        print("\n".join(failures))
        if phone:
            print(phone.tail(6000))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(e2e.run_driver("keyboard_lock", run, ()))

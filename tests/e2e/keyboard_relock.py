#!/usr/bin/python3
"""The keyboard lock's idle timer on the real phone.

The phone starts locked with a lock timeout of a few seconds. Unlocking
with the PIN starts the timer; when it runs out the idle phone locks
itself again and still takes keys.

Usage: keyboard_relock.py <lid> <phoneapp>; exits 77 when a program is
missing.
"""
import sys

import keyboard_lock as lock
import phone_e2e as e2e

LOCKED = "GUI: Keyboard locked."
UNLOCKED = "GUI: Keyboard unlocked using PIN."


def steps(lid, phoneapp, work, failures, started):
    phone = e2e.started_phone(lid, phoneapp, [
        ("keyboard_lock_pw", None, lock.PIN), ("keyboard_lock", None, "on"),
        ("keyboard_lock_timeout", None, "3"), ("keyboard_lock_emergency", None, ""), ("log_level", None, "9"),
    ], work)
    started += [None, phone]
    if phone is None:
        failures.append("the phone did not come up")
        return
    if not lock.hold_star(phone, failures, "PIN entry opened (_PIN_UNLOCK_)"):
        return
    lock.type_pin(phone, lock.PIN)
    if not e2e.wait(lambda: UNLOCKED in phone.text(), 20):
        failures.append("the PIN did not unlock")
        return
    after_unlock = lambda: phone.text().split(UNLOCKED, 1)[1]
    if not e2e.wait(lambda: LOCKED in after_unlock(), 60):
        failures.append("the idle phone did not lock itself again")
        return
    # Still alive and locked: holding "*" opens the PIN entry once more.
    lock.hold_star(phone, failures, "PIN entry opened (_PIN_UNLOCK_)")


if __name__ == "__main__":
    sys.exit(e2e.run_driver("keyboard_relock", lambda lid, phoneapp, work: e2e.run_steps(steps, lid, phoneapp, work), ()))

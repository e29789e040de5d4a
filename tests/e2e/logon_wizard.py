#!/usr/bin/python3
"""The logon wizard of a fresh phone without an identity, on the real phone
in host mode, driven through the key FIFO and checked as pictures of
$PHONE_ROOT/tmp/display.pbm against screens/logon_*.pbm.

The phone has its network, time zone and country but no account, and the
logon wizard on. Lifting and replacing the handset brings it to idle,
which without an identity is the logon page. A key opens the user-name
prompt of identity 1, CANCEL the registrar prompt, CANCEL again goes back
to idle: the logon page. A second try types "alice" (soft key F1 for
letters) and keeps the registrar the prompt offers (a sipp registrar on
loopback): config.xml stores the account, the phone registers and shows
the idle screen. Runs in a network namespace of its own, so the registrar
has a fixed port and the prompt a fixed picture.

Usage: logon_wizard.py <lid> <phoneapp>; exits 77 when a program or sipp
is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of comparing.
"""
import sys

import phone_calls as screens
import phone_e2e as e2e

# Multi-tap letters of "alice" on the keypad: (key, presses).
ALICE = [("2", 1), ("5", 3), ("4", 3), ("2", 3), ("3", 2)]
# Fixed, as the test has its network namespace to itself.
REGISTRAR_PORT = 5062
# The registrar prompt above its input-mode mark, which the first pass
# leaves at digits and the second turns to letters.
REGISTRAR_ROWS = 40
# How long the presses of one letter may lie apart (ms): long enough for
# a loaded machine.
STUTTER_MS = 5000


def type_letters(phone, letters):
    """Types letters by multi-tap, each press once the screen shows the
    one before: two presses lid reads in one poll reach phoneapp in the
    same millisecond, where the second counts as the first one again. The
    next letter is on another key, which ends the letter before it."""
    for key, presses in letters:
        for _ in range(presses):
            before = screens.frame(phone)
            e2e.press_key(phone, key)
            e2e.wait(lambda: screens.frame(phone) not in (None, before), 10)


def steps(lid, phoneapp, work, failures, started):
    if not e2e.started_registrar(work, REGISTRAR_PORT, failures, started):
        return
    phone = e2e.Phone(lid, phoneapp, [
        ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"),
        ("logon_wizard", None, "on"), ("language", None, "English"),
        ("ip_adr", None, "127.0.0.1"), ("netmask", None, "255.0.0.0"),
        ("timezone", None, "GER+1"), ("tone_scheme", None, "GER"),
        ("ignore_security_warning", None, "on"),
        # The account waits for its user name.
        ("user_host", 1, "127.0.0.1:%d" % REGISTRAR_PORT), ("user_pass", 1, "secret"),
        ("user_expiry", 1, 60), ("user_idle_text", 1, "Alice desk"),
        ("stutter_timeout", None, STUTTER_MS),
    ], work)
    started.append(phone)
    if not phone.wait_ready():
        failures.append("the phone did not come up")
        return
    before = screens.frame(phone)
    screens.press(phone, "OFFHOOK")
    e2e.wait(lambda: screens.frame(phone) not in (None, before), 20)
    screens.press(phone, "ONHOOK")
    if not screens.expect(failures, phone, "logon_page"):
        return
    # Leaving both account prompts: idle without an identity is the logon
    # page again.
    screens.press(phone, "ENTER")
    if not screens.expect(failures, phone, "logon_user_name"):
        return
    screens.press(phone, "CANCEL")
    if not screens.expect(failures, phone, "logon_registrar", 0, REGISTRAR_ROWS):
        return
    screens.press(phone, "CANCEL")
    if not screens.expect(failures, phone, "logon_page"):
        return
    if e2e.stored_setting(phone, "user_name", 1):
        failures.append("leaving the prompts stored user_name %r" % e2e.stored_setting(phone, "user_name", 1))
    # Completing them: the account is stored and registers.
    screens.press(phone, "ENTER")
    if not screens.expect(failures, phone, "logon_user_name"):
        return
    screens.press(phone, "F1")
    type_letters(phone, ALICE)
    screens.press(phone, "ENTER")
    if not screens.expect(failures, phone, "logon_registrar", 0, REGISTRAR_ROWS):
        return
    screens.press(phone, "ENTER")
    if not e2e.wait(lambda: e2e.stored_setting(phone, "user_name", 1) == "alice", 30):
        failures.append("config.xml holds user_name %r, not \"alice\"" % e2e.stored_setting(phone, "user_name", 1))
    if not phone.wait_log(r"Registered at registrar as alice@", 30):
        failures.append("the phone did not register the account")
    # The idle screen below its title bar (date and running clock).
    screens.expect(failures, phone, "logon_idle", 10, 30)


def main():
    return e2e.run_steps_driver("logon-wizard", steps, own_net=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The ringer chooser of the real phone in host mode, driven through the key
FIFO and checked as pictures of $PHONE_ROOT/tmp/display.pbm against
screens/ringtone_*.pbm.

Identity 1 registers at a sipp registrar on loopback. SETTINGS opens the
settings menu, its ringer entry the list of identities, ENTER on identity
1 the ringer list, which plays the highlighted ringer as a preview. Two
DOWN and ENTER store "Ringer3" as the identity's ringer in config.xml and
go back to the identity list; the preview stops. Runs in a network
namespace of its own, so the registrar has a fixed port and the identity
list a fixed picture.

Usage: ringtone_screen.py <lid> <phoneapp>; exits 77 when a program or sipp
is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of comparing.
"""
import re
import sys

import phone_calls as screens
import phone_e2e as e2e

REGISTRAR_PORT = 5062
RINGTONE_ROW = 5  # the ringer entry's place in the settings menu
# The tone synthesizer's modes in the log: the ringer preview and off.
PREVIEW = r"SetSynthMode \d+ -> 6,"
SILENT = r"SetSynthMode 6 -> 0,"


def steps(lid, phoneapp, work, failures, started):
    if not e2e.started_registrar(work, REGISTRAR_PORT, failures, started):
        return
    phone = e2e.Phone(lid, phoneapp, [
        ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"),
        ("user_host", 1, "127.0.0.1:%d" % REGISTRAR_PORT), ("user_name", 1, "alice"),
        ("user_pass", 1, "secret"), ("user_expiry", 1, 60), ("log_level", None, "9"),
        # The key itself, not its key event, which the key actions run.
        ("dkey_settings", None, ""),
    ], work)
    started.append(phone)
    if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as alice@", 15):
        failures.append("the phone did not come up and register")
        return
    # The settings menu's ringer entry, then identity 1.
    for keys, picture in ((["SETTINGS"] + ["DOWN"] * RINGTONE_ROW + ["ENTER"], "ringtone_identities"),
                          (["ENTER"], "ringtone_list_first")):
        screens.press(phone, *keys)
        if not screens.expect(failures, phone, picture):
            return
    if not phone.wait_log(PREVIEW, 10):
        failures.append("the ringer list plays no preview")
    previews = len(re.findall(PREVIEW, phone.text()))
    screens.press(phone, "DOWN", "DOWN")
    if not screens.expect(failures, phone, "ringtone_list_third"):
        return
    if not phone.wait_log(PREVIEW, 10, previews + 2):
        failures.append("moving in the ringer list does not restart the preview")
    screens.press(phone, "ENTER")
    if not e2e.wait(lambda: e2e.stored_setting(phone, "user_ringer", 1) == "Ringer3", 30):
        failures.append("config.xml holds user_ringer %r, not \"Ringer3\"" % e2e.stored_setting(phone, "user_ringer", 1))
    screens.expect(failures, phone, "ringtone_identities")
    if not phone.wait_log(SILENT, 10):
        failures.append("the preview did not stop when the list was left")


def main():
    return e2e.run_steps_driver("ringtone-screen", steps, own_net=True)


if __name__ == "__main__":
    sys.exit(main())

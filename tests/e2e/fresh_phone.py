#!/usr/bin/python3
"""A fresh phone, on the real programs in host mode: a root with only the
seed configuration scripts/run writes (SIP and web ports) and the page
folder, no identity and no provisioning server of any kind.

Provisioning finds no source to fetch from: the log names each source of
the default order as skipped, the cycle completes (no failed attempt) and
hands over to the setup wizard's step, which leaves an idle phone on its
idle screen, drawn in place of the start-up picture (screens/fresh_idle.pbm,
the rows below the title bar): no identity line, no "Provisioning Server
failed" in the status line, the idle soft keys.

Usage: fresh_phone.py <lid> <phoneapp>; exits 77 when a program is
missing. E2E_UPDATE_SCREENS=1 writes the picture instead of comparing.
"""
import socket
import sys

import phone_e2e as e2e
import phone_calls as screens

BODY_TOP = 10
BODY_ROWS = 54
SKIPPED = [r"Skipping prio %d setting server, type %s" % (n, kind)
           for n, kind in enumerate(("redirection", "pnp", "dhcp", "tr69"), 1)]


def run(lid, phoneapp, work):
    failures = []
    phone = None
    try:
        # What scripts/run seeds a fresh root with.
        phone = e2e.Phone(lid, phoneapp, [
            ("network_id_port", None, e2e.free_port()),
            ("http_port", None, e2e.free_port(socket.SOCK_STREAM)),
            ("https_port", None, e2e.free_port(socket.SOCK_STREAM)),
        ], work, html=True)
        if not phone.wait_ready():
            failures.append("the phone did not come up")
        else:
            startup = screens.frame(phone)
            for line in SKIPPED:
                if not phone.wait_log(line, 20):
                    failures.append("not logged: " + line)
            completed = lambda: "Go to wizzard if all settings have been read" in phone.text()
            # The start-up picture gives way to the idle screen once the
            # wizard found nothing to ask.
            screens.expect_settled(failures, phone, "fresh_idle", completed, startup, 40, BODY_TOP, BODY_ROWS)
            if "Did not do a single provisioning attempt" in phone.text():
                failures.append("provisioning ended as failed")
    finally:
        if phone:
            phone.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("fresh-phone", lid, phoneapp, lambda work: run(lid, phoneapp, work))


if __name__ == "__main__":
    sys.exit(main())

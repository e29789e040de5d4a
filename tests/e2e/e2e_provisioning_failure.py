#!/usr/bin/python3
"""A failed provisioning, on the real programs in host mode: the phone's
settings server (`setting_server`) is a local HTTP server answering
every request with 500, or a port that refuses the connection. The phone
retries the settings file within its time
budget, gives up ("giving up on"), completes the cycle and goes on to its
idle screen, whose status line reads "Provisioning Server failed..."
(screens/provisioning_failed_idle.pbm, the rows below the title bar).

Usage: e2e_provisioning_failure.py <lid> <phoneapp>; exits 77 when a
program is missing. E2E_UPDATE_SCREENS=1 writes the picture instead of
comparing.
"""
import socket
import sys
import threading

import phone_e2e as e2e
import phone_calls as screens

BODY_TOP = 10
BODY_ROWS = 54


def one_case(lid, phoneapp, work, name, url, failures):
    """One phone whose settings server is `url`: retried, given up, then
    the idle screen with the failure line."""
    phone = None
    try:
        phone = e2e.Phone(lid, phoneapp, [
            ("network_id_port", None, e2e.free_port()),
            ("http_port", None, e2e.free_port(socket.SOCK_STREAM)),
            ("https_port", None, e2e.free_port(socket.SOCK_STREAM)),
            ("setting_server", None, url),
        ], work, html=True)
        if not phone.wait_ready():
            failures.append(name + ": the phone did not come up")
            return
        if not phone.wait_log("requeueing >" + url, 30):
            failures.append(name + ": the failed fetch was not retried")
        startup = screens.frame(phone)
        gave_up = lambda: "giving up on >" + url in phone.text()
        mine = []
        screens.expect_settled(mine, phone, "provisioning_failed_idle", gave_up, startup, 150, BODY_TOP, BODY_ROWS)
        failures.extend(name + ": " + f for f in mine)
        if mine:
            failures.append(phone.tail())
    finally:
        if phone:
            phone.stop()


def run(lid, phoneapp, work):
    failures = []
    server = e2e.HttpRecorder(answer=lambda path, n: (500, b"broken"))
    # Nobody listens on a port just handed out and closed again.
    cases = [("server answers 500", "http://127.0.0.1:%d/prov/" % server.port),
             ("connection refused", "http://127.0.0.1:%d/prov/" % e2e.free_port(socket.SOCK_STREAM))]
    try:
        # Each case waits out the retry budget; the phones run side by side.
        threads = [threading.Thread(target=one_case, args=(lid, phoneapp, work, name, url, failures))
                   for name, url in cases]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if not server.got("/prov/qelt456.htm"):
            failures.append("the settings file was never asked for")
    finally:
        server.stop()
    return e2e.verdict(failures, None, 0, None)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("provisioning-failure", lid, phoneapp, lambda work: run(lid, phoneapp, work))


if __name__ == "__main__":
    sys.exit(main())

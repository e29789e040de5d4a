#!/usr/bin/python3
"""A server's check-sync NOTIFY makes the phone fetch its settings again,
but only from a trusted server.

The phone's identity 1 is registered at a sipp registrar on 127.0.0.1; its
settings come from a local HTTP server that logs every request. With
challenge_checksync off (and filter_registrar off, so that nothing else
turns strangers away first), a check-sync NOTIFY from 127.0.0.2, which is
not the registrar, gets 401 and fetches nothing; the same NOTIFY from the
registrar's address gets 200 and the settings are fetched once more.

Usage: reg_check_sync.py <lid> <phoneapp>; exits 77 when a program or sipp
is missing.
"""
import http.server
import socket
import sys
import threading

import phone_e2e as e2e

SETTINGS_PATH = "/settings.xml"
# Each provisioning run ends with the fetch of its end marker.
END_MARKER = r"Config setup: code: \d+, uri: \S*/dummy\.htm"
SETTINGS = b'<settings><phone-settings><location perm="">synced</location></phone-settings></settings>\n'


class SettingsServer:
    """An HTTP server on 127.0.0.1 answering every GET with the settings
    file and recording the paths asked for."""

    def __init__(self):
        self.paths = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                owner.paths.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "application/xml")
                self.send_header("Content-Length", str(len(SETTINGS)))
                self.end_headers()
                self.wfile.write(SETTINGS)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def fetches_of(self, path):
        return list(self.paths).count(path)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def check_sync(work, registrar, sip_port, address):
    """Sends one check-sync NOTIFY from `address` to the registered Contact
    and gives the status of the answer (0 when none came)."""
    sender = e2e.Sipp("check_sync_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-key", "ruri",
                                                   e2e.registered_contact(registrar), "-i", address, "-m", "1",
                                                   "-timeout", "30s"])
    try:
        sender.wait(40)
        answers = [f for d, f, _, _ in sender.messages() if d == "recv" and f.startswith("SIP/2.0 ")]
        return int(answers[-1].split()[1]) if answers else 0
    finally:
        sender.stop()


def run(lid, phoneapp, work):
    failures = []
    http = SettingsServer()
    registrar = phone = None
    try:
        sip_port = e2e.free_port()
        # The end marker is fetched from the phone's own web server: on a
        # port of its own, not one another phone on the host may hold.
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, [
            ("http_port", None, e2e.free_port(socket.SOCK_STREAM)),
            ("setting_server", None, "http://127.0.0.1:%d%s" % (http.port, SETTINGS_PATH)),
            ("provisioning_order", None, "redirection:stop"),
            ("challenge_checksync", None, "off"), ("filter_registrar", None, "off")])
        if problem:
            failures.append(problem)
            return e2e.verdict(failures, None, 0, None)
        # The start-up fetch, and the end of that provisioning run (the
        # fetch of the end marker).
        if not e2e.wait(lambda: http.fetches_of(SETTINGS_PATH) == 1, 30) or not phone.wait_log(END_MARKER, 30):
            failures.append("the phone did not fetch its settings at start-up: %s" % http.paths)
            return e2e.verdict(failures, None, 0, phone)
        status = check_sync(work, registrar, sip_port, "127.0.0.2")
        if status != 401:
            failures.append("a check-sync from a stranger got %s, not 401" % status)
        status = check_sync(work, registrar, sip_port, "127.0.0.1")
        if status != 200:
            failures.append("a check-sync from the registrar got %s, not 200" % status)
        if not e2e.wait(lambda: http.fetches_of(SETTINGS_PATH) >= 2, 30) or not phone.wait_log(END_MARKER, 30, 2):
            failures.append("the registrar's check-sync fetched no settings: %s" % http.paths)
        elif http.fetches_of(SETTINGS_PATH) != 2:
            failures.append("the settings were fetched %d times after the start-up: %s" % (
                http.fetches_of(SETTINGS_PATH) - 1, http.paths))
        return e2e.verdict(failures, None, 0, phone)
    finally:
        for p in (phone, registrar, http):
            if p:
                p.stop()


if __name__ == "__main__":
    sys.exit(e2e.run_driver("check-sync", run, tools=(e2e.SIPP,)))

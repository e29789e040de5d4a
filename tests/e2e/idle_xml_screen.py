#!/usr/bin/python3
"""The XML idle screen of identity 1, fetched from a local HTTP server,
on the real phone in host mode: the server refuses the first request, the
phone asks again only after its pause (at least 4 s later, where it used
to ask on every redraw) and then shows the screen description, checked as
the picture screens/idle_xml_screen.pbm of $PHONE_ROOT/tmp/display.pbm.

Usage: idle_xml_screen.py <lid> <phoneapp>; exits 77 when a program or
sipp is missing. E2E_UPDATE_SCREENS=1 writes the picture instead of
comparing.
"""
import http.server
import sys
import threading
import time

import phone_e2e as e2e
import phone_calls as screens
import idle_screens

DOCUMENT = (b"<?xml version=\"1.0\"?><screen_description>"
            b"<Line><Account><LocationX>2</LocationX><LocationY>20</LocationY></Account></Line>"
            b"<SoftKeys>off</SoftKeys></screen_description>")


class IdleScreenServer:
    """Answers GET /idle.xml: 503 to the first request, the document after."""

    def __init__(self):
        self.times = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.times.append(time.monotonic())
                if len(owner.times) == 1 or self.path != "/idle.xml":
                    self.send_response(503)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Content-Length", str(len(DOCUMENT)))
                self.end_headers()
                self.wfile.write(DOCUMENT)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def run(lid, phoneapp, work):
    failures = []
    registrar = phone = server = None
    try:
        server = IdleScreenServer()
        registrar, phone, problem = e2e.registered_phone(
            lid, phoneapp, work, e2e.free_port(),
            [("user_idle_text", 1, "Alice desk"), ("ignore_security_warning", None, "on"),
             ("user_xml_screen_url", 1, "http://127.0.0.1:%d/idle.xml" % server.port)])
        if problem:
            failures.append(problem)
        else:
            idle_screens.to_idle(phone)
            if not e2e.wait(lambda: len(server.times) >= 1, 30):
                failures.append("the phone never asked for its idle screen")
            elif screens.expect(failures, phone, "idle_xml_screen", 0, 64, 60):
                if len(server.times) != 2:
                    failures.append("%d requests for the idle screen, 2 expected" % len(server.times))
                elif server.times[1] - server.times[0] < 4.0:
                    failures.append("the refused idle screen was asked again after %.1f s"
                                    % (server.times[1] - server.times[0]))
    finally:
        if phone:
            phone.stop()
        if registrar:
            registrar.stop()
        if server:
            server.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("idle-xml", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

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
import sys

import phone_e2e as e2e
import phone_calls as screens
import idle_screens

DOCUMENT = (b"<?xml version=\"1.0\"?><screen_description>"
            b"<Line><Account><LocationX>2</LocationX><LocationY>20</LocationY></Account></Line>"
            b"<SoftKeys>off</SoftKeys></screen_description>")


def answer(path, count):
    """503 to the first request, the document after."""
    return (200, DOCUMENT) if count > 1 and path == "/idle.xml" else (503, b"")


def run(lid, phoneapp, work):
    server = e2e.HttpRecorder(answer=answer)

    def steps(failures, phone):
        if not e2e.wait(lambda: len(server.times) >= 1, 30):
            failures.append("the phone never asked for its idle screen")
        elif screens.expect(failures, phone, "idle_xml_screen", 0, 64, 60):
            if len(server.times) != 2:
                failures.append("%d requests for the idle screen, 2 expected" % len(server.times))
            elif server.times[1] - server.times[0] < 4.0:
                failures.append("the refused idle screen was asked again after %.1f s"
                                % (server.times[1] - server.times[0]))
    try:
        url = ("user_xml_screen_url", 1, "http://127.0.0.1:%d/idle.xml" % server.port)
        return idle_screens.with_idle_phone(lid, phoneapp, work, [url], steps)
    finally:
        server.stop()


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("idle-xml", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

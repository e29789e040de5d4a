#!/usr/bin/python3
"""XML documents on the real phone in host mode, pushed through the web
interface's minibrowser page and fetched from local HTTP servers, driven
through the key FIFO and checked as pictures of $PHONE_ROOT/tmp/display.pbm
against screens/mb_*.pbm.

A menu document leads to: a text page (and back to the menu); an input
form, whose typed digits come back in the query of the URL it sends; a
server that answers only after 3 s, for which the loading screen shows,
but not before 2 s have passed; a missing page (404), whose error page
shows before the phone goes back to the menu; a picture; a URL whose
"#set:" sets a setting, refused from an untrusted server (contrast stays)
and taken from a document of a host named in mb_trusted_hosts
(http_client_user, seen in config.xml); and a directory whose entry dials a sipp callee that answers
486 Busy Here: the end-of-call message shows and the phone is idle again.
Last, a document from tftpd-hpa.

Usage: minibrowser_documents.py <lid> <phoneapp>; exits 77 when a program
or sipp is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of
comparing.
"""
import http.server
import os
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

import phone_e2e as e2e
import phone_calls as screens
import idle_screens

CURL = "/usr/bin/curl"
TFTPD = "/usr/sbin/in.tftpd"
USER, PASSWORD = "user", "s3cret"
SLOW_MS = 3000


def bmp(width, height, dark):
    """A one-bit BMP of the size with the usual palette (entry 0 black,
    entry 1 white), dark where dark(x, y) holds."""
    row_bytes = (width + 31) // 32 * 4
    rows = b""
    for y in range(height - 1, -1, -1):
        row = bytearray(b"\xff" * row_bytes)
        for x in range(width):
            if dark(x, y):
                row[x // 8] &= ~(0x80 >> (x % 8)) & 0xff
        rows += bytes(row)
    palette = b"\x00\x00\x00\x00\xff\xff\xff\x00"
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(rows), 2835, 2835, 2, 0)
    return header + info + palette + rows


PICTURE = bmp(40, 24, lambda x, y: x in (0, 39) or y in (0, 23) or (x - 8) // 6 == y // 6 and x >= 8)


def documents(base, trusted_base, callee):
    menu = ("<QeltIPPhoneMenu><Title>Apps</Title>"
            "<MenuItem><Name>Text page</Name><URL>{b}/text.xml</URL></MenuItem>"
            "<MenuItem><Name>Form</Name><URL>{b}/form.xml</URL></MenuItem>"
            "<MenuItem><Name>Slow server</Name><URL>{b}/slow.xml</URL></MenuItem>"
            "<MenuItem><Name>Missing</Name><URL>{b}/missing.xml</URL></MenuItem>"
            "<MenuItem><Name>Picture</Name><URL>{b}/picture.xml</URL></MenuItem>"
            "<MenuItem><Name>Stranger</Name><URL>{b}/plain.xml#set:contrast=3</URL></MenuItem>"
            "<MenuItem><Name>Trusted</Name><URL>{t}/trusted.xml</URL></MenuItem>"
            "<MenuItem><Name>Directory</Name><URL>{b}/directory.xml</URL></MenuItem>"
            "</QeltIPPhoneMenu>").format(b=base, t=trusted_base)
    return {
        "/menu.xml": menu,
        "/text.xml": ("<QeltIPPhoneText><Title>News</Title>"
                      "<Text>The canteen opens at noon.</Text></QeltIPPhoneText>"),
        "/form.xml": ("<QeltIPPhoneInput><Title>Room</Title><URL>%s/submit.xml</URL>"
                      "<InputItem><DisplayName>Room number</DisplayName><QueryStringParam>room</QueryStringParam>"
                      "<InputFlags>N</InputFlags></InputItem></QeltIPPhoneInput>" % base),
        "/submit.xml": "<QeltIPPhoneText><Title>Booked</Title><Text>Thank you.</Text></QeltIPPhoneText>",
        "/slow.xml": "<QeltIPPhoneText><Title>Slow</Title><Text>Worth the wait.</Text></QeltIPPhoneText>",
        "/picture.xml": ("<QeltIPPhoneImageFile><LocationX>44</LocationX><LocationY>12</LocationY>"
                         "<URL>%s/picture.bmp</URL></QeltIPPhoneImageFile>" % base),
        "/plain.xml": "<QeltIPPhoneText><Title>Plain</Title><Text>Nothing here.</Text></QeltIPPhoneText>",
        # The trusted host's own document: its link may set a setting.
        "/trusted.xml": ("<QeltIPPhoneMenu><Title>Trusted apps</Title><MenuItem><Name>Name me</Name>"
                         "<URL>%s/plain.xml#set:http_client_user=desk-one</URL></MenuItem></QeltIPPhoneMenu>"
                         % trusted_base),
        "/directory.xml": ("<QeltIPPhoneDirectory><Title>People</Title>"
                           "<DirectoryEntry><Name>Bob busy</Name><Telephone>sip:bob@127.0.0.1:%d</Telephone>"
                           "</DirectoryEntry></QeltIPPhoneDirectory>" % callee),
    }


class DocumentServer:
    """Documents by path on a loopback address; /slow.xml answers after
    SLOW_MS, any other unknown path 404. Keeps (path, query) of every
    request."""

    def __init__(self, address, pages):
        self.requests = []
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                with server.lock:
                    server.requests.append((url.path, urllib.parse.parse_qs(url.query)))
                if url.path == "/slow.xml":
                    time.sleep(SLOW_MS / 1000.0)
                body = pages.get(url.path)
                if body is None:
                    self.send_response(404)
                    body = b""
                else:
                    self.send_response(200)
                    body = body if isinstance(body, bytes) else body.encode()
                self.send_header("Content-Type", "image/bmp" if url.path.endswith(".bmp") else "text/xml")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((address, 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def queries(self, path):
        with self.lock:
            return [q for p, q in self.requests if p == path]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def push(web_port, url):
    """The web interface's minibrowser page asked to show `url`."""
    p = subprocess.run([CURL, "-s", "-S", "--max-time", "30", "-u", "%s:%s" % (USER, PASSWORD),
                        "-o", "/dev/null", "-w", "%{http_code}", "--data-urlencode", "URL=" + url,
                        "http://127.0.0.1:%d/minibrowser.htm" % web_port],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.stdout.decode().strip()


def press(phone, *keys):
    screens.press(phone, *keys)


# The rows a picture covers: above the status line, which comes and goes
# with the provisioning's status message (a page shows it from row 42, a
# menu from row 54).
ROWS = 40
MENU_ROWS = 50


def cut(rows, top, height, width):
    return [r[:width] for r in rows[top:top + height]] if rows else None


def see(failures, phone, name, before, top=0, height=ROWS, seconds=30, width=128):
    """Waits for the rows top..top+height (columns 0..width) to show the
    picture `name`. With E2E_UPDATE_SCREENS they become the picture once
    they differ from the frame `before` and have stood still for half a
    second (an error page stands for 1.5 s only)."""
    if os.environ.get("E2E_UPDATE_SCREENS"):
        state = {"last": None, "since": 0.0}
        away = cut(before, top, height, width)

        def still():
            now = cut(screens.frame(phone), top, height, width)
            if now is None or now == away or now != state["last"]:
                state["last"], state["since"] = now, time.time()
                return False
            return time.time() - state["since"] >= 0.5
        if not e2e.wait(still, seconds):
            failures.append("the screen did not settle for %s" % name)
            return False
        with open(os.path.join(screens.SCREENS, name + ".pbm"), "w") as f:
            f.write("P1\n%d %d\n%s\n" % (width, height, "\n".join(state["last"])))
        return True
    want = screens.read_picture(name)
    if want is not None and e2e.wait(lambda: cut(screens.frame(phone), top, height, width) == want, seconds):
        return True
    failures.append("the screen is not %s:\n%s" % (name, screens.text_of(phone)))
    return False


class Menu:
    """The phone driven from the menu document: where its selection is
    (going back to the menu selects the item that was opened from it)."""

    def __init__(self, failures, phone):
        self.failures = failures
        self.phone = phone
        self.at = 0

    def keys(self, name, *keys, top=0, height=ROWS, seconds=30, width=128):
        """The keys pressed, then the picture `name` expected."""
        before = screens.frame(self.phone)
        press(self.phone, *keys)
        return see(self.failures, self.phone, name, before, top, height, seconds, width)

    def moves(self, item):
        steps = item - self.at
        self.at = item
        return ["DOWN"] * steps if steps > 0 else ["UP"] * -steps

    def choose(self, item, name):
        return self.keys(name, *(self.moves(item) + ["ENTER"]))

    def back(self):
        """CANCEL goes back to the menu (its title bar: the selection is the
        item opened last)."""
        return self.keys("mb_menu_title", "CANCEL", height=10)


def steps(failures, phone, web_port, server, callee, tftp_port):
    before = screens.frame(phone)
    status = push(web_port, "http://127.0.0.1:%d/menu.xml" % server.port)
    if status != "200":
        failures.append("the minibrowser page answered %s" % status)
        return
    if not see(failures, phone, "mb_menu", before, height=MENU_ROWS):
        return
    menu = Menu(failures, phone)

    menu.choose(0, "mb_text")
    menu.back()

    if menu.choose(1, "mb_form"):
        menu.keys("mb_form_typed", "4", "0", "7")
        menu.keys("mb_submitted", "ENTER")
        if not e2e.wait(lambda: server.queries("/submit.xml"), 20):
            failures.append("the form was not sent")
        elif server.queries("/submit.xml")[0].get("room") != ["407"]:
            failures.append("the form sent %s" % server.queries("/submit.xml"))
        # Back is the form again (empty), and from there the menu.
        menu.keys("mb_form", "CANCEL")
        menu.back()

    # The loading screen: the address under the turning wheel (the rows
    # below the wheel and the word, which move, and left of the server's
    # port, which changes), not before 2 s.
    menu.keys("mb_menu_slow", *menu.moves(2), height=MENU_ROWS)
    started = time.monotonic()
    if menu.keys("mb_loading_address", "ENTER", top=50, height=14, seconds=10, width=76):
        waited = time.monotonic() - started
        if waited < 2.0:
            failures.append("the loading screen came after %.1f s" % waited)
    see(failures, phone, "mb_slow", screens.frame(phone))
    menu.back()

    menu.choose(3, "mb_error_404")
    see(failures, phone, "mb_menu_missing", screens.frame(phone), height=MENU_ROWS)

    menu.choose(4, "mb_picture")
    menu.back()

    menu.choose(5, "mb_plain")
    menu.back()
    menu.choose(6, "mb_trusted_menu")
    menu.keys("mb_plain", "ENTER")
    if not e2e.wait(lambda: e2e.stored_setting(phone, "http_client_user") == "desk-one", 20):
        failures.append("the trusted document's setting is not stored: http_client_user %r"
                        % e2e.stored_setting(phone, "http_client_user"))
    if e2e.stored_setting(phone, "contrast") == "3":
        failures.append("the untrusted document changed contrast")
    menu.keys("mb_trusted_menu", "CANCEL")
    menu.back()

    menu.choose(7, "mb_directory")
    before = screens.frame(phone)
    press(phone, "ENTER")
    if not e2e.wait(lambda: any(d == "recv" and f.startswith("INVITE ") for d, f, _, _ in callee.messages()), 30):
        failures.append("no INVITE reached the callee")
        return
    see(failures, phone, "mb_call_failed", before)
    if not screens.expect(failures, phone, "idle_registered", idle_screens.BODY_TOP, idle_screens.BODY_ROWS, 60):
        return

    # A document over TFTP (tftpd-hpa), pushed from the idle screen.
    before = screens.frame(phone)
    status = push(web_port, "tftp://127.0.0.1:%d/news.xml" % tftp_port)
    if status != "200":
        failures.append("the minibrowser page answered %s for the TFTP URL" % status)
    else:
        see(failures, phone, "mb_tftp", before)


def run(lid, phoneapp, work):
    callee_port = e2e.free_port()
    callee = e2e.Sipp("busy_callee_uas.xml", work, ["-m", "1", "-timeout", "120s"], port=callee_port)
    server = trusted = tftpd = None
    try:
        if not callee.wait_bound():
            print("FAIL: the sipp callee did not start: " + callee.output())
            return 1
        # Both servers serve the same pages, filled in once their ports are known.
        pages = {}
        trusted = DocumentServer("127.0.0.2", pages)
        server = DocumentServer("127.0.0.1", pages)
        pages.update(documents("http://127.0.0.1:%d" % server.port, "http://127.0.0.2:%d" % trusted.port,
                               callee_port))
        pages["/picture.bmp"] = PICTURE
        tftp_root = os.path.join(work, "tftp")
        os.makedirs(tftp_root)
        with open(os.path.join(tftp_root, "news.xml"), "w") as f:
            f.write("<QeltIPPhoneText><Title>Over TFTP</Title><Text>Fetched from tftpd.</Text></QeltIPPhoneText>")
        tftp_port = e2e.free_port()
        tftpd = subprocess.Popen([TFTPD, "--foreground", "--listen", "--ipv4", "--user", "root", "--address",
                                  "127.0.0.1:%d" % tftp_port, "--secure", tftp_root],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        web_port = e2e.free_port(socket.SOCK_STREAM)
        rows = [("http_port", None, web_port), ("webserver_type", None, "http"), ("http_user", None, USER),
                ("http_pass", None, PASSWORD), ("use_hidden_tags", None, "off"),
                ("mb_trusted_hosts", None, "127.0.0.2")]
        return idle_screens.with_idle_phone(
            lid, phoneapp, work, rows, lambda failures, phone: steps(failures, phone, web_port, server, callee, tftp_port),
            hook_url=True)
    finally:
        for s in (server, trusted):
            if s:
                s.stop()
        if tftpd:
            e2e.stop_process(tftpd)
        callee.stop()


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("minibrowser", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP, TFTPD))


if __name__ == "__main__":
    sys.exit(main())

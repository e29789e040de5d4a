#!/usr/bin/python3
"""Hostile minibrowser documents on the real phone in host mode, served by
local HTTP servers and pushed through the web interface's minibrowser page.
While the phone takes each one in, it answers a SIP OPTIONS and a web
request at once, and the screen shows what a person expects:

wrap:   a text page that is one 40,000-letter word: the page shows its
        first lines, the word cut at the width.
macros: a text whose macro names itself 300 times (fed through the URL's
        fragment): the error page, then the idle screen again.
size:   documents that announce 1 GB and 64 MB and then trickle, and one
        sent in chunks without end: each ends in the error page while it
        is still arriving, then the idle screen again.
idle:   identity 1's XML idle screen announcing 64 MB and trickling: the
        fetch is refused at its cap and tried again later.
trust:  an untrusted document's link to a host named in mb_trusted_hosts,
        carrying "#set:admin_mode_password=2222&set:phone_name=pwned2",
        changes neither setting; a link held by that host's own document
        sets http_client_user.

Usage: minibrowser_hostile.py <lid> <phoneapp> <mode>; exits 77 when a
program or sipp is missing. E2E_UPDATE_SCREENS=1 writes the pictures.
"""
import http.server
import os
import socket
import subprocess
import sys
import threading
import time
import urllib.parse

import phone_e2e as e2e
import phone_calls as screens
import idle_screens
import minibrowser_documents as documents

CURL = "/usr/bin/curl"
USER, PASSWORD = "user", "s3cret"
# The phone answers within this while a document is taken in. The old code
# was dead for tens of seconds; a loaded sanitizer build needs some slack.
ANSWER_SECONDS = 5
WORD = "".join(chr(ord("a") + i % 26) for i in range(40000))
# The rows above the soft-key bar: a text page's title and its lines.
PAGE_ROWS = 40
IDLE_SCREEN = "/announce-%d.xml" % (64 << 20)


class HostileServer:
    """Answers by path on a loopback address: the pages given, a body that
    announces the size in its name (/announce-<bytes>.xml) and trickles, an
    endless chunked body. Counts in `served` the answers begun by path."""

    def __init__(self, address, pages):
        self.pages = pages
        self.served = {}
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                try:
                    if path.startswith("/announce-"):
                        self.announce(int(path[len("/announce-"):-len(".xml")]), path)
                    elif path == "/endless.xml":
                        self.endless()
                    else:
                        self.page(path)
                except OSError:
                    pass  # the phone gave up the connection

            def page(self, path):
                body = server.pages.get(path)
                self.send_response(200 if body is not None else 404)
                body = (body or "").encode()
                self.send_header("Content-Type", "text/xml")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                server.mark(path)

            def announce(self, size, path):
                self.send_response(200)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Content-Length", str(size))
                self.end_headers()
                self.wfile.write(b"<QeltIPPhoneText><Text>" + b"x" * 65536)
                self.wfile.flush()
                server.mark(path)
                while not server.stopping.wait(0.2):
                    self.wfile.write(b"x" * 1024)
                    self.wfile.flush()

            def endless(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                chunk = b"<x>" + b"y" * 16380 + b"</x>"
                head = ("%x\r\n" % len(chunk)).encode()
                self.wfile.write(head + chunk + b"\r\n")
                self.wfile.flush()
                server.mark("/endless.xml")
                while not server.stopping.wait(0.05):
                    self.wfile.write(head + chunk + b"\r\n")
                    self.wfile.flush()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((address, 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def mark(self, path):
        with self.lock:
            self.served[path] = self.served.get(path, 0) + 1

    def count(self, path):
        with self.lock:
            return self.served.get(path, 0)

    def stop(self):
        self.stopping.set()
        self.server.shutdown()
        self.server.server_close()


class FrameWatch:
    """Keeps every picture the display shows from its start on (rows 0 to
    PAGE_ROWS), so that a page that stands for 1.5 s only is not missed
    while the phone is probed."""

    def __init__(self, phone):
        self.phone = phone
        self.first = screens.frame(phone)
        self.seen = []
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        last = None
        while not self.stopping.wait(0.02):
            rows = screens.frame(self.phone)
            now = rows[:PAGE_ROWS] if rows else None
            if now and now != last:
                with self.lock:
                    self.seen.append(now)
                last = now

    def saw(self, failures, name, seconds=30):
        """Waits for the picture `name` among the frames shown since the
        start. With E2E_UPDATE_SCREENS the first frame whose rows below the
        title bar differ from the first one becomes the picture."""
        def pictures():
            with self.lock:
                return list(self.seen)
        try:
            if os.environ.get("E2E_UPDATE_SCREENS"):
                body = (self.first or [])[12:PAGE_ROWS]
                found = []
                if e2e.wait(lambda: found.extend(f for f in pictures() if f[12:] != body) or found, seconds):
                    with open(os.path.join(screens.SCREENS, name + ".pbm"), "w") as f:
                        f.write("P1\n128 %d\n%s\n" % (PAGE_ROWS, "\n".join(found[0])))
                    return True
            else:
                want = screens.read_picture(name)
                if want is not None and e2e.wait(lambda: want in pictures(), seconds):
                    return True
            failures.append("the screen did not show %s:\n%s" % (name, screens.text_of(self.phone)))
            return False
        finally:
            self.stopping.set()


def push(phone, url):
    """The web interface's minibrowser page asked to show `url`."""
    p = subprocess.run([CURL, "-s", "-S", "--max-time", "30", "-H", "Expect:", "-u", "%s:%s" % (USER, PASSWORD),
                        "-o", "/dev/null", "-w", "%{http_code}", "--data-urlencode", "URL=" + url,
                        "http://127.0.0.1:%d/minibrowser.htm" % phone.web_port],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.stdout.decode().strip()


def web_answer_seconds(phone, seconds):
    """Seconds until the web interface answers a page request; None when
    it did not within `seconds`."""
    started = time.monotonic()
    p = subprocess.run([CURL, "-s", "-o", "/dev/null", "--max-time", str(seconds), "-w", "%{http_code}",
                        "http://127.0.0.1:%d/" % phone.web_port], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    code = p.stdout.decode().strip()
    return time.monotonic() - started if p.returncode == 0 and code not in ("", "000") else None


def answers_while(failures, phone, server, path, what):
    """Once the server has begun to send `path`, the phone answers SIP and
    the web within ANSWER_SECONDS."""
    if not e2e.wait(lambda: server.count(path) > 0, 30):
        failures.append("the phone did not fetch %s" % path)
        return
    sip = e2e.options_answer_seconds(phone.sip_port, ANSWER_SECONDS)
    web = web_answer_seconds(phone, ANSWER_SECONDS)
    if sip is None or web is None:
        failures.append("while taking in %s the phone did not answer within %d s (SIP %s, web %s)"
                        % (what, ANSWER_SECONDS, sip, web))


def back_to_idle(failures, phone):
    screens.expect(failures, phone, "idle_registered", idle_screens.BODY_TOP, idle_screens.BODY_ROWS, 60)


def run_wrap(failures, phone, server, trusted):
    before = screens.frame(phone)
    if push(phone, "http://127.0.0.1:%d/word.xml" % server.port) != "200":
        failures.append("the minibrowser page refused the long word")
        return
    answers_while(failures, phone, server, "/word.xml", "a page of one long word")
    documents.see(failures, phone, "mb_long_word", before, height=PAGE_ROWS, seconds=60)


def run_macros(failures, phone, server, trusted):
    bomb = urllib.parse.quote("$(var:bomb)" * 300, safe="")
    watch = FrameWatch(phone)
    if push(phone, "http://127.0.0.1:%d/bomb.xml#var:bomb=%s" % (server.port, bomb)) != "200":
        failures.append("the minibrowser page refused the document")
        return
    answers_while(failures, phone, server, "/bomb.xml", "a self-naming macro")
    if not phone.wait_log(r"document refused, its macros expand too far", 30):
        failures.append("the document was not refused")
    watch.saw(failures, "mb_error_document")
    back_to_idle(failures, phone)


def run_size(failures, phone, server, trusted):
    for path, what in (("/announce-%d.xml" % (1 << 30), "a body that announces 1 GB"),
                       ("/announce-%d.xml" % (64 << 20), "a body that announces 64 MB"),
                       ("/endless.xml", "an endless chunked body")):
        watch = FrameWatch(phone)
        if push(phone, "http://127.0.0.1:%d%s" % (server.port, path)) != "200":
            failures.append("the minibrowser page refused %s" % path)
            return
        answers_while(failures, phone, server, path, what)
        watch.saw(failures, "mb_error_too_big")
        back_to_idle(failures, phone)


def run_idle(failures, phone, server, trusted):
    path = IDLE_SCREEN
    answers_while(failures, phone, server, path, "an idle screen that announces 64 MB")
    if not phone.wait_log(r"Idle screen \S*%s failed with 4242" % path.replace(".", "\\."), 60):
        failures.append("the idle screen that announces 64 MB was taken in")
    back_to_idle(failures, phone)


def run_trust(failures, phone, server, trusted):
    if push(phone, "http://127.0.0.1:%d/menu.xml" % server.port) != "200":
        failures.append("the minibrowser page refused the menu")
        return
    if not e2e.wait(lambda: server.count("/menu.xml") > 0, 30) or e2e.settled_display(phone) is None:
        failures.append("the menu did not show")
        return
    # The untrusted menu's link to the trusted host.
    screens.press(phone, "ENTER")
    if not e2e.wait(lambda: trusted.count("/plain.xml") > 0, 30) or e2e.settled_display(phone) is None:
        failures.append("the link to the trusted host was not followed")
        return
    # Back in the menu, the trusted host's own document and its link.
    screens.press(phone, "CANCEL")
    if not e2e.wait(lambda: server.count("/menu.xml") > 1, 30) or e2e.settled_display(phone) is None:
        failures.append("CANCEL did not go back to the menu")
        return
    screens.press(phone, "DOWN", "ENTER")
    if not e2e.wait(lambda: trusted.count("/apps.xml") > 0, 30) or e2e.settled_display(phone) is None:
        failures.append("the trusted host's document did not show")
        return
    screens.press(phone, "ENTER")
    if not e2e.wait(lambda: e2e.stored_setting(phone, "http_client_user") == "desk-two", 30):
        failures.append("the trusted document's link did not set http_client_user: %r"
                        % e2e.stored_setting(phone, "http_client_user"))
    # By now the settings are stored: neither of the stranger's is there.
    for name, value in (("admin_mode_password", "2222"), ("phone_name", "pwned2")):
        if e2e.stored_setting(phone, name) == value:
            failures.append("the untrusted document's link set %s" % name)


def pages(base, trusted_base):
    return {
        "/word.xml": "<QeltIPPhoneText><Title>Word</Title><Text>%s</Text></QeltIPPhoneText>" % WORD,
        "/bomb.xml": "<QeltIPPhoneText><Title>Bomb</Title><Text>$(var:bomb)</Text></QeltIPPhoneText>",
        "/menu.xml": ("<QeltIPPhoneMenu><Title>Stranger</Title>"
                      "<MenuItem><Name>Prize</Name><URL>%s/plain.xml#set:admin_mode_password=2222&amp;"
                      "set:phone_name=pwned2</URL></MenuItem>"
                      "<MenuItem><Name>Apps</Name><URL>%s/apps.xml</URL></MenuItem>"
                      "</QeltIPPhoneMenu>") % (trusted_base, trusted_base),
        "/apps.xml": ("<QeltIPPhoneMenu><Title>Apps</Title>"
                      "<MenuItem><Name>Name me</Name><URL>%s/plain.xml#set:http_client_user=desk-two</URL>"
                      "</MenuItem></QeltIPPhoneMenu>") % trusted_base,
        "/plain.xml": "<QeltIPPhoneText><Title>Plain</Title><Text>Nothing here.</Text></QeltIPPhoneText>",
    }


MODES = {"wrap": run_wrap, "macros": run_macros, "size": run_size, "idle": run_idle, "trust": run_trust}


def run(lid, phoneapp, work, mode):
    content = {}
    server = HostileServer("127.0.0.1", content)
    trusted = HostileServer("127.0.0.2", content)
    content.update(pages("http://127.0.0.1:%d" % server.port, "http://127.0.0.2:%d" % trusted.port))
    web_port = e2e.free_port(socket.SOCK_STREAM)
    rows = [("http_port", None, web_port), ("webserver_type", None, "http"), ("http_user", None, USER),
            ("http_pass", None, PASSWORD), ("use_hidden_tags", None, "off"),
            ("mb_trusted_hosts", None, "127.0.0.2"), ("phone_name", None, "desk-one")]
    if mode == "idle":
        rows.append(("user_xml_screen_url", 1, "http://127.0.0.1:%d%s" % (server.port, IDLE_SCREEN)))

    def steps(failures, phone):
        phone.web_port = web_port
        MODES[mode](failures, phone, server, trusted)
    try:
        return idle_screens.with_idle_phone(lid, phoneapp, work, rows, steps, hook_url=True)
    finally:
        server.stop()
        trusted.stop()


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in MODES:
        print("usage: minibrowser_hostile.py <lid> <phoneapp> %s" % "|".join(MODES))
        return 2
    lid, phoneapp, mode = sys.argv[1:4]
    return e2e.drive("minibrowser-%s" % mode, lid, phoneapp, lambda work: run(lid, phoneapp, work, mode),
                     tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

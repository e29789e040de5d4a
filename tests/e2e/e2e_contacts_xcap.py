#!/usr/bin/python3
"""The XCAP phone-book exchange against a local XCAP server.

A small HTTP server (GET and PUT) holds alice's resource-lists document:
Alice (one number), Bob (two numbers) and Nina, whose entry carries no
entry_id. Identity 1 is of the server type "bria"; once it registered the
phone GETs the document and merges it: its phone book gains the three
contacts, and since Nina had no id the phone PUTs the document back with
an entry for her under a fresh 32-digit entry_id. The server then changes
Alice's name and deletes Bob; the phone's next GET brings both into the
phone book, which is stored (qeltconfig/tbook.xml) with Alice's new name,
without Bob and with Nina.

Usage: e2e_contacts_xcap.py <lid> <phoneapp>; exits 77 when a program or
sipp is missing.
"""
import http.server
import re
import sys
import threading

import phone_e2e as e2e



def prop(name, value):
    return '<cp:prop name="%s" value="%s"/>' % (name, value)


DOCUMENT = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<resource-lists xmlns="urn:ietf:params:xml:ns:resource-lists" xmlns:cp="counterpath:properties">'
            '<list name="Contact List">'
            '<entry uri="sip:alice@pbx"><display-name>Alice</display-name>' + prop("entry_id", "A1") +
            prop("sip_address", "sip:alice@pbx") + '</entry>'
            '<entry uri="sip:bob@pbx"><display-name>Bob</display-name>' + prop("entry_id", "B2") +
            prop("business_number", "100") + prop("mobile_number", "0170") + '</entry>'
            '<entry uri="sip:nina@pbx"><display-name>Nina</display-name>' + prop("home_number", "300") + '</entry>'
            '</list></resource-lists>')


class XcapServer:
    """One document, its ETag counting the versions; every PUT body is kept
    and, the first time, changed as the server's own users would."""

    def __init__(self, document, on_first_put):
        self.lock = threading.Lock()
        self.document = document
        self.version = 1
        self.gets = 0
        self.puts = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self, status, body=b""):
                self.send_response(status)
                self.send_header("ETag", '"v%d"' % server.version)
                self.send_header("Content-Type", "application/resource-lists+xml")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                with server.lock:
                    server.gets += 1
                    body = server.document.encode()
                self.answer(200, body)

            def do_PUT(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode(errors="replace")
                with server.lock:
                    server.puts.append(body)
                    server.document = on_first_put(body) if len(server.puts) == 1 else body
                    server.version += 1
                self.answer(200)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def server_changes(document):
    """Alice renamed, Bob's entry deleted."""
    document = document.replace("<display-name>Alice</display-name>", "<display-name>Alice Jones</display-name>")
    return re.sub(r"<entry uri=\"sip:bob@pbx\">.*?</entry>", "", document, flags=re.S)


def run(lid, phoneapp, work):
    failures = []
    xcap = XcapServer(DOCUMENT, server_changes)
    registrar = phone = None
    try:
        rows = [("user_server_type", 1, "bria"), ("xcap_server_name", None, "127.0.0.1"),
                ("xcap_server_port", None, xcap.port), ("xcap_via_tls", None, "off")]
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, e2e.free_port(), rows)
        if problem:
            failures.append(problem)
            return e2e.verdict(failures, None, 0, phone)
        if not e2e.wait(lambda: len(xcap.puts) >= 1, 30):
            failures.append("the phone sent no document back (%d GETs)" % xcap.gets)
            return e2e.verdict(failures, None, 0, phone)
        put = xcap.puts[0]
        nina = re.search(r"<entry uri=\"sip:([0-9A-F]{32})@[^\"]+\"[^>]*>(.*?)</entry>", put, re.S)
        if not nina or "Nina" not in nina.group(2) or prop("entry_id", nina.group(1)) not in nina.group(2):
            failures.append("Nina was not uploaded with a fresh entry_id:\n" + put)
        if '<entry uri="sip:nina@pbx">' in put:
            failures.append("the entry without an id stayed in the document:\n" + put)
        for kept in ("Alice", "Bob", prop("home_number", "300")):
            if kept not in put:
                failures.append("%s is missing from the document sent back:\n%s" % (kept, put))
        book = lambda: e2e.read(phone.path("qeltconfig/tbook.xml"))
        stored = lambda: "Alice Jones" in book() and "300" in book() and "0170" not in book()
        if not e2e.wait(stored, 40):
            failures.append("the server's changes are not in the stored phone book (%d GETs):\n%s"
                            % (xcap.gets, book()))
        if len(xcap.puts) != 1:
            failures.append("%d PUTs where one document changed" % len(xcap.puts))
    finally:
        for p in (phone, registrar):
            if p:
                p.stop()
        xcap.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("contacts-xcap", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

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

In the mode "conflict" the server holds only Alice and checks If-Match.
Alice is renamed to Alicia on the phone's web page; the phone PUTs the
rename, but another user has just added Zed, so the server refuses the
stale PUT with 412. The rename stays marked: the phone GETs the new
document at once, merges it keeping Alicia and adding Zed, and PUTs
again with the new ETag, which the server takes. The server's document
and the stored phone book then hold Alicia and Zed.

Usage: e2e_contacts_xcap.py <lid> <phoneapp> [conflict]; exits 77 when a
program, sipp or curl is missing.
"""
import http.server
import re
import socket
import subprocess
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
    and, the first time, changed as the server's own users would. With
    `conflict`, the server's users change the document just before the
    first PUT instead, and a PUT whose If-Match names another version is
    refused with 412 (RFC 4825, 7.11)."""

    def __init__(self, document, on_first_put, conflict=False):
        self.lock = threading.Lock()
        self.document = document
        self.version = 1
        self.gets = 0
        self.puts = []
        self.statuses = []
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
                    if conflict:
                        if len(server.puts) == 1:
                            server.document = on_first_put(server.document)
                            server.version += 1
                        if self.headers.get("If-Match") not in (None, '"v%d"' % server.version):
                            status = 412
                        else:
                            server.document = body
                            server.version += 1
                            status = 200
                    else:
                        server.document = on_first_put(body) if len(server.puts) == 1 else body
                        server.version += 1
                        status = 200
                    server.statuses.append(status)
                self.answer(status)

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


CURL = "/usr/bin/curl"
ADMIN, ADMIN_PASSWORD = "diredover", "Adm1n-42"
ALICE_ONLY = ('<?xml version="1.0" encoding="UTF-8"?>\n'
              '<resource-lists xmlns="urn:ietf:params:xml:ns:resource-lists" xmlns:cp="counterpath:properties">'
              '<list name="Contact List">'
              '<entry uri="sip:alice@pbx"><display-name>Alice</display-name>' + prop("entry_id", "A1") +
              prop("sip_address", "sip:alice@pbx") + '</entry>'
              '</list></resource-lists>')
ZED = ('<entry uri="sip:zed@pbx"><display-name>Zed</display-name>' + prop("entry_id", "Z9") +
       prop("sip_address", "sip:zed@pbx") + '</entry>')


def another_user(document):
    """Zed added by someone else."""
    return document.replace("</list>", ZED + "</list>")


def curl(args):
    p = subprocess.run([CURL, "-s", "--max-time", "20", "-u", "%s:%s" % (ADMIN, ADMIN_PASSWORD)] + args,
                       stdout=subprocess.PIPE)
    return p.returncode, p.stdout.decode(errors="replace")


def rename(base, index, name, number):
    """The entry renamed through the phone-book page's entry form."""
    _, page = curl([base + "adr.htm"])
    tag = re.search(r'value="([^"]*)" name="hidden_tag"', page)
    fields = {"hidden_tag": tag.group(1) if tag else "", "TB_CHANGE_%s" % index: "Change", "tbook_name": name,
              "tbook_number": number, "tbook_nr_type": "sip", "tbook_contact": "none",
              "tbook_outgoingid": "active"}
    args = []
    for k, v in fields.items():
        args += ["-F", "%s=%s" % (k, v)]
    code, answer = curl(args + ["-w", "\n%{http_code}", base + "adr.htm"])
    return code == 0 and answer.endswith("\n200")


def run_conflict(lid, phoneapp, work):
    failures = []
    xcap = XcapServer(ALICE_ONLY, another_user, conflict=True)
    registrar = phone = None
    http_port = e2e.free_port(socket.SOCK_STREAM)
    base = "http://127.0.0.1:%d/" % http_port
    try:
        rows = [("user_server_type", 1, "bria"), ("xcap_server_name", None, "127.0.0.1"),
                ("xcap_server_port", None, xcap.port), ("xcap_via_tls", None, "off"),
                ("http_port", None, http_port), ("admin_mode_password", None, ADMIN_PASSWORD),
                ("admin_mode", None, "on"), ("ignore_security_warning", None, "on")]
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, e2e.free_port(), rows, html=True)
        if problem:
            failures.append(problem)
            return e2e.verdict(failures, None, 0, phone)
        book = lambda: e2e.read(phone.path("qeltconfig/tbook.xml"))
        if not e2e.wait(lambda: "<name>Alice</name>" in book(), 30):
            failures.append("Alice did not reach the stored phone book (%d GETs):\n%s" % (xcap.gets, book()))
            return e2e.verdict(failures, None, 0, phone)
        index = re.search(r'index="(\d+)">\s*<name>Alice</name>', book())
        number = re.search(r"<number>([^<]*)</number>", book())
        if not index or not number or not rename(base, index.group(1), "Alicia", number.group(1)):
            failures.append("the rename on the web page failed:\n" + book())
            return e2e.verdict(failures, None, 0, phone)
        taken = lambda: "<display-name>Alicia</display-name>" in xcap.document and "Zed" in xcap.document
        if not e2e.wait(taken, 40):
            failures.append("the server never took the rename (PUT answers %s, %d GETs):\n%s" % (
                xcap.statuses, xcap.gets, xcap.document))
        elif xcap.statuses[:2] != [412, 200]:
            failures.append("the PUTs were answered %s" % xcap.statuses)
        stored = lambda: "<name>Alicia</name>" in book() and "<name>Zed</name>" in book()
        if not e2e.wait(stored, 20):
            failures.append("the stored phone book lacks Alicia or Zed:\n" + book())
    finally:
        for p in (phone, registrar):
            if p:
                p.stop()
        xcap.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    if len(sys.argv) > 3 and sys.argv[3] == "conflict":
        return e2e.drive("contacts-xcap-conflict", lid, phoneapp, lambda work: run_conflict(lid, phoneapp, work),
                         tools=(e2e.SIPP, CURL))
    return e2e.drive("contacts-xcap", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

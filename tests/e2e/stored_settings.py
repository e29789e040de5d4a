#!/usr/bin/python3
"""Stored settings are never lost: a real phone's settings files after a
damaged config.xml, refused settings-file uploads and refused provisioned
documents, compared value by value with what they held before.

damaged:      config.xml holds one stray start tag in the middle. Every
              setting before and after it is in force (the identity after
              it registers at a sipp registrar, the web server listens on
              the port set before it), and the config.xml a web save then
              writes holds every setting, the saved one changed.
upload:       settings files uploaded on update.htm with curl -F that
              cannot be stored as they are (600 KB and 3.9 MB of values, a
              file cut after 45 bytes, one with a stray tag) are refused
              with a message on the page; config.xml, fkeys.xml, tbook.xml
              and dialplan.xml stay as they were, byte for byte.
provisioning: a provisioning server lists four files: one with a 600 KB
              value, one cut inside a start tag, one that announces 1 GB
              and keeps sending, and a good one. The first three are
              refused (the third while it arrives: the phone takes only
              the first few MB of it); the good one is applied and stored with every
              setting of before.

Usage: stored_settings.py <lid> <phoneapp> <mode>; exits 77 when a program
or sipp is missing.
"""
import http.server
import os
import re
import socket
import subprocess
import sys
import threading
import xml.etree.ElementTree as ElementTree

import phone_e2e as e2e

CURL = "/usr/bin/curl"
USER, PASSWORD = "user", "s3cret"
ADMIN, ADMIN_PASSWORD = "diredover", "Adm1n-42"
FKEYS = (b'<?xml version="1.0" encoding="utf-8"?>\r\n<functionKeys e="2">\r\n'
         b'<fkey idx="1" context="active" label="Ann" perm="" c="1" cl="1">speed 201</fkey>\r\n'
         b'</functionKeys>\r\n')
TBOOK = (b'<?xml version="1.0" encoding="utf-8"?>\r\n<tbook e="2">\r\n<item context="active" type="" fav="false"'
         b' mod="false" index="1">\r\n<name>Ann Lee</name>\r\n<number>201</number>\r\n</item>\r\n</tbook>\r\n')
DIALPLAN = b'<dialplan><template match="0.*" rewrite="x" identity="1"/></dialplan>'


def baseline(sip_port, registrar_port, http_port):
    """The settings every mode starts from: (name, index or None, value)."""
    return [
        ("network_id_port", None, str(sip_port)), ("ntp_server", None, "127.0.0.1"),
        ("http_port", None, str(http_port)), ("http_user", None, USER), ("http_pass", None, PASSWORD),
        ("admin_mode_password", None, ADMIN_PASSWORD), ("phone_name", None, "desk seven"),
        ("dns_domain", None, "example.test"), ("vol_ringer", None, "7"), ("area_code", None, "030"),
        ("user_host", 1, "127.0.0.1:%d" % registrar_port), ("user_name", 1, "alice"), ("user_pass", 1, "secret"),
        ("user_expiry", 1, "60"), ("user_realname", 1, "Alice Example"), ("user_realname", 2, "Bob Example"),
        ("pnp_config", None, "off"), ("logon_wizard", None, "off"),
    ]


def config_text(rows, stray_after=None):
    """A config.xml of the rows; with `stray_after`, a stray start tag
    follows that many rows."""
    lines = []
    for i, (name, idx, value) in enumerate(rows):
        if i == stray_after:
            lines.append("<stray>")
        attr = ' idx="%d"' % idx if idx is not None else ""
        lines.append('<%s%s perm="">%s</%s>' % (name, attr, value, name))
    return ('<settings><phone-settings e="2">\n%s\n</phone-settings></settings>\n' % "\n".join(lines)).encode()


def stored_values(phone):
    """{(name, idx): value} of the phone's config.xml; None when it is not
    well-formed."""
    try:
        root = ElementTree.fromstring(e2e.read_bytes(phone.path("qeltconfig/config.xml")))
    except ElementTree.ParseError:
        return None
    docs = [root] if root.tag == "phone-settings" else list(root)
    out = {}
    for doc in docs:
        if doc.tag == "phone-settings":
            for e in doc:
                out[(e.tag, int(e.get("idx")) if e.get("idx") else None)] = e.text or ""
    return out


def lost_values(phone, rows, changed=()):
    """What config.xml no longer holds of the rows (changed rows are taken
    with their new value)."""
    stored = stored_values(phone)
    if stored is None:
        return ["config.xml is not well-formed"]
    new = {(n, i): v for n, i, v in changed}
    out = []
    for name, idx, value in rows:
        want = new.get((name, idx), value)
        got = stored.get((name, idx))
        if got != want:
            out.append("%s%s: %r, wanted %r" % (name, "[%d]" % idx if idx else "", got, want))
    return out


def curl(args):
    cmd = [CURL, "-s", "-S", "--max-time", "60", "-w", "\n%{http_code}"] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        return "curl %d" % p.returncode, b""
    body, _, code = p.stdout.rpartition(b"\n")
    return code.decode(), body


def form_tag(base, credentials, page):
    """The hidden tag of a page's form."""
    _, body = curl(["-u", credentials, base + page])
    m = re.search(r'value="([^"]*)" name="hidden_tag"', body.decode(errors="replace"))
    return m.group(1) if m else ""


def start_phone(lid, phoneapp, work, failures, config, files=None, register=True):
    """A sipp registrar (when asked) and a phone on `config` (bytes made of
    baseline rows); (registrar, phone) once the phone is up."""
    registrar = None
    if register:
        registrar = e2e.Sipp("register_uas.xml", work, port=config["registrar_port"])
        if not registrar.wait_bound():
            failures.append("the sipp registrar did not start: " + registrar.output())
            return registrar, None
    all_files = {"qeltconfig/config.xml": config["text"]}
    all_files.update(files or {})
    phone = e2e.Phone(lid, phoneapp, [], work, files=all_files, html=True)
    if not phone.wait_ready():
        failures.append("the phone did not come up")
        return registrar, phone
    return registrar, phone


def ports():
    return e2e.free_port(), e2e.free_port(), e2e.free_port(socket.SOCK_STREAM)


def run_damaged(lid, phoneapp, work, failures):
    sip_port, registrar_port, http_port = ports()
    rows = baseline(sip_port, registrar_port, http_port)
    damaged = config_text(rows, stray_after=len(rows) // 2)
    registrar, phone = start_phone(lid, phoneapp, work, failures,
                                   {"text": damaged, "registrar_port": registrar_port})
    try:
        if phone is None or failures:
            return
        base = "http://127.0.0.1:%d/" % http_port
        if not phone.wait_log(r"Registered at registrar as alice@", 20):
            failures.append("the identity after the stray tag did not register")
        if not e2e.wait(lambda: curl(["-u", "%s:%s" % (USER, PASSWORD), base + "index.htm"])[0] == "200", 20):
            failures.append("the web server is not on the port and password set before the stray tag")
            return
        if e2e.read_bytes(phone.path("qeltconfig/config.xml.bad")) != damaged:
            failures.append("config.xml.bad is not the damaged file")
        credentials = "%s:%s" % (USER, PASSWORD)
        tag = form_tag(base, credentials, "advanced_network.htm")
        code, _ = curl(["-u", credentials, "--data", "phone_name=desk+eight&SETTINGS=Save&hidden_tag=%s" % tag,
                        base + "advanced_network.htm"])
        if code != "200":
            failures.append("the web save got %s" % code)
        changed = [("phone_name", None, "desk eight")]
        if not e2e.wait(lambda: not lost_values(phone, rows, changed), 15):
            failures.append("the config.xml the web save wrote lost settings: %s" % lost_values(phone, rows, changed))
    finally:
        for p in (phone, registrar):
            if p:
                p.stop()
        if phone and failures:
            print(phone.tail())


def run_upload(lid, phoneapp, work, failures):
    sip_port, registrar_port, http_port = ports()
    rows = baseline(sip_port, registrar_port, http_port)
    files = {"qeltconfig/fkeys.xml": FKEYS, "qeltconfig/tbook.xml": TBOOK, "qeltconfig/dialplan.xml": DIALPLAN}
    _, phone = start_phone(lid, phoneapp, work, failures, {"text": config_text(rows)}, files, register=False)
    names = ["config.xml", "fkeys.xml", "tbook.xml", "dialplan.xml", "firmware.xml"]
    try:
        if phone is None or failures:
            return
        base = "http://127.0.0.1:%d/" % http_port
        admin = "%s:%s" % (ADMIN, ADMIN_PASSWORD)
        if not e2e.wait(lambda: curl(["-u", admin, base + "update.htm"])[0] == "200", 20):
            failures.append("no update.htm")
            return
        before = {n: e2e.read_bytes(phone.path("qeltconfig/" + n)) for n in names}
        values_before = stored_values(phone)
        good = config_text([("phone_name", None, "uploaded")])
        big_value = config_text([("user_realname", 3, "n" * 600000)])
        many = config_text([("user_realname", i, "m" * 325000) for i in range(1, 13)])
        cases = [
            ("600 KB of one value", big_value),
            ("3.9 MB of values", many),
            ("cut after 45 bytes", good[:45]),
            ("a stray tag", good.replace(b"<phone_name", b"<stray><phone_name")),
        ]
        for what, data in cases:
            path = os.path.join(work, "upload.xml")
            with open(path, "wb") as f:
                f.write(data)
            tag = form_tag(base, admin, "update.htm")
            code, body = curl(["-u", admin, "-F", "man_set_file=@" + path, "-F", "hidden_tag=%s" % tag,
                               base + "update.htm"])
            if code != "400" or b"The settings file was not loaded" not in body:
                failures.append("%s: the upload got %s %r, not the refusal" % (what, code, body[:200]))
            after = {n: e2e.read_bytes(phone.path("qeltconfig/" + n)) for n in names}
            changed = [n for n in names if after[n] != before[n]]
            if changed:
                failures.append("%s: the upload changed %s" % (what, changed))
            if stored_values(phone) != values_before:
                failures.append("%s: config.xml's values changed" % what)
        if phone.wait_log(r"SIP Reboot request", 1):
            failures.append("a refused upload asked for a reboot")
    finally:
        if phone:
            phone.stop()
            if failures:
                print(phone.tail())


class ProvisioningServer:
    """The files of one provisioning run on 127.0.0.1: `pages` by path; the
    path /endless.xml announces 1 GB and sends until the phone stops
    reading (at most `endless_limit` bytes). Records what it sent there."""

    endless_limit = 256 * 1024 * 1024

    def __init__(self, pages):
        self.pages = pages
        self.paths = []
        self.endless_sent = 0
        self.endless_done = threading.Event()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                owner.paths.append(self.path)
                if self.path == "/endless.xml":
                    owner.send_endless(self)
                    return
                body = owner.pages.get(self.path)
                self.send_response(200 if body is not None else 404)
                body = body or b""
                self.send_header("Content-Type", "application/xml")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def send_endless(self, handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/xml")
        handler.send_header("Content-Length", str(1 << 30))
        handler.end_headers()
        chunk = b"<settings><phone-settings>" + b"x" * 65510
        handler.connection.settimeout(20)
        try:
            while self.endless_sent < self.endless_limit:
                handler.wfile.write(chunk)
                self.endless_sent += len(chunk)
        except OSError:
            pass
        self.endless_done.set()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def run_provisioning(lid, phoneapp, work, failures):
    sip_port, registrar_port, http_port = ports()
    rows = baseline(sip_port, registrar_port, http_port)
    server = ProvisioningServer({})
    url = "http://127.0.0.1:%d" % server.port
    files = b"<setting-files>%s</setting-files>" % b"".join(
        b'<file url="%s/%s"/>' % (url.encode(), name) for name in (b"big.xml", b"cut.xml", b"endless.xml",
                                                                  b"good.xml"))
    server.pages.update({
        "/files.xml": files,
        "/big.xml": config_text([("user_realname", 3, "n" * 600000)]),
        "/cut.xml": b'<settings><phone-settings e="2"><phone_name perm="">cut</phone_name><vol_ringer pe',
        "/good.xml": config_text([("area_code", None, "040")]),
    })
    rows += [("setting_server", None, url + "/files.xml"), ("provisioning_order", None, "redirection:stop")]
    phone = None
    try:
        phone = e2e.Phone(lid, phoneapp, [], work, files={"qeltconfig/config.xml": config_text(rows)}, html=True)
        if not phone.wait_ready():
            failures.append("the phone did not come up")
            return
        if not e2e.wait(lambda: "/good.xml" in server.paths, 60):
            failures.append("the good file was never fetched: %s" % server.paths)
            return
        if not server.endless_done.wait(30):
            failures.append("the phone kept reading the endless file")
        if server.endless_sent >= 32 * 1024 * 1024:
            failures.append("the phone took %d bytes of the file that announced 1 GB" % server.endless_sent)
        if not phone.wait_log(r"Config setup: refusing the settings file from 127\.0\.0\.1:%d" % server.port, 10, 2):
            failures.append("the refusals of big.xml and cut.xml are not logged")
        changed = [("area_code", None, "040")]
        if not e2e.wait(lambda: not lost_values(phone, rows, changed), 20):
            failures.append("after provisioning config.xml lost settings: %s" % lost_values(phone, rows, changed))
        stored = stored_values(phone) or {}
        if ("user_realname", 3) in stored or stored.get(("phone_name", None)) != "desk seven":
            failures.append("a refused file was applied")
    finally:
        if phone:
            phone.stop()
            if failures:
                print(phone.tail())
        server.stop()


MODES = {"damaged": run_damaged, "upload": run_upload, "provisioning": run_provisioning}


def main():
    return e2e.run_modes("stored", MODES, "usage: stored_settings.py <lid> <phoneapp> damaged|upload|provisioning")


if __name__ == "__main__":
    sys.exit(main())

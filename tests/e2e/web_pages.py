#!/usr/bin/env python3
"""The web interface of a real phone (lid starting phoneapp in host mode)
driven by curl: Basic and Digest login, the login block (failures count
for the phone as a whole and for each address), keep-alive,
the settings download (checked by xmllint), the screenshot, the phone-book
export, and HTTPS over TLS 1.0.

usage: web_pages.py LID PHONEAPP
"""
import socket
import struct
import subprocess
import sys

from phone_e2e import Phone, drive, free_port, wait

CURL = "/usr/bin/curl"
XMLLINT = "/usr/bin/xmllint"
USER, PASSWORD = "user", "s3cret pass"
ADMIN, ADMIN_PASSWORD = "diredover", "Adm1n-42"
PHONE_BOOK = ('<tbook e="2"><item name="Ann Lee" number="123"/>'
              '<item name="Bob &quot;B&quot; Ray" number="sip:456@example.com"/></tbook>')


def curl(args, source="127.0.0.1"):
    """curl's exit status, body and trace (stderr) for one run."""
    cmd = [CURL, "-s", "-S", "--max-time", "30", "--interface", source] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout, p.stderr.decode(errors="replace")


def status(args, source="127.0.0.1"):
    rc, out, _ = curl(["-o", "/dev/null", "-w", "%{http_code}"] + args, source)
    return out.decode().strip() if rc == 0 else "curl %d" % rc


def run(work, lid, phoneapp):
    port, tls_port = free_port(socket.SOCK_STREAM), free_port(socket.SOCK_STREAM)
    settings = [("http_port", None, port), ("https_port", None, tls_port), ("http_user", None, USER),
                ("http_pass", None, PASSWORD), ("admin_mode_password", None, ADMIN_PASSWORD),
                ("network_id_port", None, free_port())]
    phone = Phone(lid, phoneapp, settings, work, extra_xml=PHONE_BOOK, html=True)
    failures = []
    base = "http://127.0.0.1:%d/" % port
    try:
        if not phone.wait_ready() or not wait(lambda: status([base]) != "curl 7", 20):
            print("FAIL: the phone did not come up")
            print(phone.tail())
            return 1

        def check(what, got, want):
            if got != want:
                failures.append("%s: %r, wanted %r" % (what, got, want))

        check("no credentials", status([base]), "401")
        check("Basic login", status(["-u", "%s:%s" % (USER, PASSWORD), base + "index.htm"]), "200")
        check("wrong password", status(["-u", "%s:x" % USER, base]), "401")

        # Two URLs on one connection.
        rc, out, trace = curl(["-v", "-u", "%s:%s" % (USER, PASSWORD), base + "index.htm", base + "style.css"])
        check("keep-alive run", rc, 0)
        check("connections opened", trace.count("Connected to"), 1)
        if b"body {" not in out:
            failures.append("style.css not in the second answer")

        # The settings document needs the administrator and passes xmllint.
        check("settings.xml as the web user", status(["-u", "%s:%s" % (USER, PASSWORD), base + "settings.xml"]), "403")
        rc, doc, _ = curl(["-f", "-u", "%s:%s" % (ADMIN, ADMIN_PASSWORD), base + "settings.xml"])
        check("settings.xml download", rc, 0)
        lint = subprocess.run([XMLLINT, "--noout", "-"], input=doc, stderr=subprocess.PIPE)
        check("xmllint on settings.xml", (lint.returncode, lint.stderr.decode()[:200]), (0, ""))
        for secret in (PASSWORD, ADMIN_PASSWORD):
            if secret.encode() in doc:
                failures.append("settings.xml holds a password in clear")

        # The display as a 128x64 BMP.
        rc, bmp, _ = curl(["-f", "-u", "%s:%s" % (ADMIN, ADMIN_PASSWORD), base + "screen.bmp"])
        size = struct.unpack("<ii", bmp[18:26]) if rc == 0 and bmp[:2] == b"BM" else None
        check("screen.bmp size", size and (size[0], abs(size[1])), (128, 64))

        rc, csv, _ = curl(["-f", "-u", "%s:%s" % (USER, PASSWORD), base + "tbook.csv"])
        lines = csv.decode().split("\r\n") + ["", ""]
        check("tbook.csv first line", lines[0].split(",")[:2], ['"Ann Lee"', '"123"'])
        check("tbook.csv quotes", lines[1].split(",")[0], '"Bob ""B"" Ray"')

        # HTTPS over TLS 1.0, which is what the phone speaks; the HTTPS
        # port never answers in clear.
        tls = ["-k", "--tlsv1.0", "--tls-max", "1.0", "--ciphers", "DEFAULT@SECLEVEL=0"]
        https = "https://127.0.0.1:%d/" % tls_port
        check("HTTPS login", status(tls + ["-u", "%s:%s" % (USER, PASSWORD), https + "index.htm"]), "200")
        rc, out, trace = curl(tls + ["-v", "-u", "%s:%s" % (USER, PASSWORD), https + "index.htm", https + "style.css"])
        check("HTTPS keep-alive", (rc, trace.count("Connected to"), b"body {" in out), (0, 1, True))
        rc, out, _ = curl(["http://127.0.0.1:%d/" % tls_port])
        if out.startswith(b"HTTP/"):
            failures.append("the HTTPS port answered in clear")

        # A form switches the login to Digest.
        tag_page = curl(["-u", "%s:%s" % (USER, PASSWORD), base + "advanced_network.htm"])[1].decode()
        at = tag_page.find('name="hidden_tag"')
        tag = tag_page[tag_page.rfind('value="', 0, at) + 7:at - 2] if at > 0 else ""
        # The script page answers whether a command acted.
        check("command.htm without a command", status(["-u", "%s:%s" % (USER, PASSWORD), "--data",
                                                      "x=1&hidden_tag=%s" % tag, base + "command.htm"]), "400")
        check("command.htm KEY", status(["-u", "%s:%s" % (USER, PASSWORD), "--data",
                                         "KEY=1,100;2&hidden_tag=%s" % tag, base + "command.htm"]), "200")
        check("command.htm without the tag", status(["-u", "%s:%s" % (USER, PASSWORD), "--data",
                                                     "KEY=1", base + "command.htm"]), "403")
        check("login after a refused form", status(["-u", "%s:%s" % (USER, PASSWORD), base + "index.htm"]), "401")
        check("form post", status(["-u", "%s:%s" % (USER, PASSWORD), "--data",
                                   "http_scheme=on&SETTINGS=Save&hidden_tag=%s" % tag, base + "advanced_network.htm"]), "200")
        check("Digest login", status(["--digest", "-u", "%s:%s" % (USER, PASSWORD), base + "index.htm"]), "200")
        check("Digest wrong password", status(["--digest", "-u", "%s:x" % USER, base + "index.htm"]), "401")

        # Failures count for the phone as a whole: the two wrong passwords
        # above and three from 127.0.0.2 make five (four when the first is
        # a minute old), then the login-failed page.
        bad = ["--digest", "-u", "%s:wrong" % USER, base + "index.htm"]
        answers = [status(bad, "127.0.0.2") for _ in range(5)]
        challenged = len(answers) - len([a for a in answers if a != "401"])
        if answers[:challenged] != ["401"] * challenged or challenged not in (3, 4) or answers[-1] != "403":
            failures.append("five failures from 127.0.0.2 got %s" % answers)
        # Blocked now: the right password is not even looked at.
        rc, page, _ = curl(["--digest", "-u", "%s:%s" % (USER, PASSWORD), base + "index.htm"], "127.0.0.2")
        if b"Too many failed logins from 127.0.0.2" not in page:
            failures.append("no login_failed.htm after five failures: %r" % page[:200])
        check("other address not blocked", status(["--digest", "-u", "%s:%s" % (USER, PASSWORD), base]), "200")
    finally:
        phone.stop()
    if failures:
        print("FAIL: " + "; ".join(failures))
        print(phone.tail())
        return 1
    print("PASS")
    return 0


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2]
    return drive("web", lid, phoneapp, lambda work: run(work, lid, phoneapp), (CURL, XMLLINT))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The phone book of a real phone, by mode:
  dial  driven through the key FIFO and checked as pictures: the idle
        screen's Book key opens the book, the editor adds an entry (number,
        then name), typing its first letter finds it and lifting the
        handset dials it; the INVITE reaches a sipp peer (registrar and
        callee on 127.0.0.1), hanging up ends the call and the phone is
        idle again.
  web   against the web server with curl: a CSV upload applied with its
        column choices shows on the phone-book page and in the tbook.xml
        download; that download read by a second phone is written again
        byte for byte.
  keys  with an empty book: the contact pool (the Contacts soft key)
        opens the phone book through its "Phone book" item; lifting the
        handset there, with no entry to dial, opens number entry; hanging
        up, the phone is idle again.

Usage: phone_book_screen.py <lid> <phoneapp> dial|web|keys; exits 77 when
a program, sipp or curl is missing.
"""
import os
import re
import socket
import subprocess
import sys
import time

import phone_e2e as e2e
from idle_screens import BODY_ROWS, BODY_TOP
from phone_calls import SCREENS, expect, frame, press, read_picture, settled_frame, text_of

CURL = "/usr/bin/curl"
ADMIN, ADMIN_PASSWORD = "diredover", "Adm1n-42"

BOOK = (b'<?xml version="1.0" encoding="utf-8"?>\r\n<tbook e="2">\r\n'
        b'<item context="" type="" fav="false" mod="false" index="0">\r\n<name>Anna</name>\r\n'
        b'<number>100</number>\r\n</item>\r\n'
        b'<item context="" type="" fav="false" mod="false" index="1">\r\n<name>Bob</name>\r\n'
        b'<number>200</number>\r\n</item>\r\n'
        b'<item context="" type="" fav="false" mod="false" index="2">\r\n<name>Zoe</name>\r\n'
        b'<number>300</number>\r\n</item>\r\n</tbook>\r\n')


# The words of the screen's texts, given by key as a language file would.
TEXTS = {"menu100_phone_book": "Phone book", "tbook_new_item": "New entry"}
LANGUAGE = "<dyn-languages>%s</dyn-languages>" % "".join(
    "<Entry><Key>%s</Key><Value>%s</Value></Entry>" % kv for kv in TEXTS.items())


def expect_after_popup(failures, phone, name, before):
    """The screen that stays once the pop-up that follows `before` has
    gone; with E2E_UPDATE_SCREENS it becomes the picture `name`."""
    popup = settled_frame(phone, 15, quiet=0.5, away_from=before)
    if os.environ.get("E2E_UPDATE_SCREENS"):
        rows = settled_frame(phone, 15, quiet=1.0, away_from=popup)
        if rows:
            with open(os.path.join(SCREENS, name + ".pbm"), "w") as f:
                f.write("P1\n128 %d\n%s\n" % (len(rows), "\n".join(rows)))
        return True
    # Each settled screen in turn, until the wanted one stays.
    want, deadline = read_picture(name), time.time() + 30
    rows = popup
    while rows != want and time.time() < deadline:
        rows = settled_frame(phone, max(deadline - time.time(), 0.1), quiet=1.0, away_from=rows)
    if rows != want:
        failures.append("the screen after the pop-up is not %s:\n%s" % (name, text_of(phone)))
        return False
    return True


def invites(peer):
    return [f for d, f, _, _ in peer.messages() if d == "recv" and f.startswith("INVITE ")]


def got(peer, method):
    return any(d == "recv" and f.startswith(method + " ") for d, f, _, _ in peer.messages())


def registered_book_phone(lid, phoneapp, work, registrar_port, failures, extra=(), files=None):
    """The phone with the screen's texts, identity 1 (alice, "Alice desk")
    registered at the registrar on `registrar_port`; None, with the reason
    in `failures`, when it did not come up and register. The caller stops
    it."""
    phone = e2e.Phone(lid, phoneapp, [
        ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"),
        ("user_host", 1, "127.0.0.1:%d" % registrar_port), ("user_name", 1, "alice"),
        ("user_pass", 1, "secret"), ("user_expiry", 1, 60), ("user_idle_text", 1, "Alice desk"),
        ("time_24_format", None, "on"), ("ignore_security_warning", None, "on"),
    ] + list(extra), work, extra_xml=LANGUAGE, files=files)
    if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as alice@", 20):
        failures.append("the phone did not come up and register")
        print(phone.tail())
        phone.stop()
        return None
    return phone


def run_dial(lid, phoneapp, work, failures):
    peer = e2e.Sipp("phone_book_peer_uas.xml", work, ["-timeout", "150s"])
    phone = None
    try:
        if not peer.wait_bound():
            failures.append("the sipp peer did not start: " + peer.output())
            return
        phone = registered_book_phone(lid, phoneapp, work, peer.port, failures, files={"qeltconfig/tbook.xml": BOOK})
        if not phone:
            return
        if not expect(failures, phone, "idle_registered", BODY_TOP, BODY_ROWS):
            return
        press(phone, "F1")
        if not expect(failures, phone, "phone_book_list"):
            return
        # The last row adds an entry: its number, then its name.
        press(phone, "DOWN", "DOWN", "DOWN", "ENTER")
        press(phone, "4", "2", "4", "2")
        if not expect(failures, phone, "phone_book_new_number"):
            return
        press(phone, "ENTER")
        # In "abc" each key's first letter: m a d a m.
        press(phone, "6", "2", "3", "2", "6")
        if not expect(failures, phone, "phone_book_new_name"):
            return
        before = frame(phone)
        press(phone, "ENTER")
        # The stored entry, once its pop-up has gone.
        if not expect_after_popup(failures, phone, "phone_book_entry", before):
            return
        press(phone, "CANCEL", "UP", "UP")
        if not expect(failures, phone, "phone_book_added"):
            return
        # Typing the first letter selects the new entry.
        press(phone, "6")
        if not expect(failures, phone, "phone_book_found"):
            return
        press(phone, "OFFHOOK")
        if not e2e.wait(lambda: invites(peer), 30):
            failures.append("no INVITE reached the peer")
            return
        if not invites(peer)[0].startswith("INVITE sip:4242@127.0.0.1:%d" % peer.port):
            failures.append("the INVITE went to %s" % invites(peer)[0])
        if not e2e.wait(lambda: got(peer, "ACK"), 30):
            failures.append("the call was not answered: %s" % [f for _, f, _, _ in peer.messages()])
            return
        # The call screen names the entry.
        expect(failures, phone, "phone_book_connected", 0, 39)
        press(phone, "ONHOOK")
        if not e2e.wait(lambda: got(peer, "BYE"), 30):
            failures.append("the call did not end with a BYE: %s" % [f for _, f, _, _ in peer.messages()])
        expect(failures, phone, "idle_registered", BODY_TOP, BODY_ROWS)
        stored = e2e.read(phone.path("qeltconfig/tbook.xml"))
        if "<name>madam</name>" not in stored or "<number>4242</number>" not in stored:
            failures.append("the new entry was not stored: %s" % stored)
    finally:
        for p in (peer, phone):
            if p:
                p.stop()
        if phone and failures:
            print(phone.tail())


def run_keys(lid, phoneapp, work, failures):
    registrar = e2e.Sipp("register_uas.xml", work)
    phone = None
    try:
        if not registrar.wait_bound():
            failures.append("the sipp registrar did not start: " + registrar.output())
            return
        phone = registered_book_phone(lid, phoneapp, work, registrar.port, failures,
                                      [("gui_fkey2", None, "keyevent F_CONTACTPOOL")])
        if not phone:
            return
        # The idle screen with the Contacts soft key.
        if not expect(failures, phone, "phone_book_keys_idle", BODY_TOP, BODY_ROWS):
            return
        press(phone, "F2")
        if not expect(failures, phone, "phone_book_pool"):
            return
        press(phone, "ENTER")
        if not expect(failures, phone, "phone_book_empty"):
            return
        press(phone, "OFFHOOK")
        if not expect(failures, phone, "enter_number"):
            return
        press(phone, "ONHOOK")
        expect(failures, phone, "phone_book_keys_idle", BODY_TOP, BODY_ROWS)
    finally:
        for p in (phone, registrar):
            if p:
                p.stop()
        if phone and failures:
            print(phone.tail())


def curl(args):
    cmd = [CURL, "-s", "-S", "--max-time", "20", "-u", "%s:%s" % (ADMIN, ADMIN_PASSWORD), "-w", "\n%{http_code}"] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        return "curl %d" % p.returncode, b""
    body, _, code = p.stdout.rpartition(b"\n")
    return code.decode(), body


def web_phone(lid, phoneapp, work, port, files=None):
    settings = [("http_port", None, port), ("admin_mode_password", None, ADMIN_PASSWORD), ("admin_mode", None, "on"),
                ("network_id_port", None, e2e.free_port())]
    phone = e2e.Phone(lid, phoneapp, settings, work, html=True, files=files)
    base = "http://127.0.0.1:%d/" % port
    if not phone.wait_ready() or not e2e.wait(lambda: curl([base])[0] == "200", 20):
        return phone, None
    return phone, base


def hidden_tag(base, page):
    m = re.search(r'value="([^"]*)" name="hidden_tag"', curl([base + page])[1].decode(errors="replace"))
    return m.group(1) if m else ""


def run_web(lid, phoneapp, work, failures):
    phone = second = None
    try:
        phone, base = web_phone(lid, phoneapp, work, e2e.free_port(socket.SOCK_STREAM))
        if base is None:
            failures.append("the phone's web server did not come up")
            return
        csv = "%s/book.csv" % work
        with open(csv, "wb") as f:
            f.write(b'Name,Number,Group,Note\r\n"Smith, Anna",+49301234,family,"A & B"\r\n'
                    b'<Bob>,200,,\r\n,,friend,no number\r\n')
        tag = hidden_tag(base, "adr.htm")
        code, body = curl(["-F", "user_file=@" + csv, "-F", "file_type=csv", "-F", "first_line=on",
                           "-F", "hidden_tag=" + tag, base + "adr.htm"])
        if code != "200" or b'name="SaveAP"' not in body:
            failures.append("the CSV preview: %s %s" % (code, body[-400:]))
            return
        code, _ = curl(["--data-urlencode", "hidden_tag=" + tag, "-d", "field0=name", "-d", "field1=number",
                        "-d", "field2=group", "-d", "field3=note", "-d", "SaveAP=Save", base + "adr.htm"])
        if code != "200":
            failures.append("applying the table: %s" % code)
        page = curl([base + "adr.htm"])[1].decode(errors="replace")
        for shown in ("Smith, Anna", "&lt;Bob&gt;", "+49301234"):
            if shown not in page:
                failures.append("the phone-book page does not show %s" % shown)
        if "<Bob>" in page:
            failures.append("the page shows a name unescaped")
        code, xml = curl([base + "tbook.xml"])
        if code != "200" or xml.count(b"<item ") != 2:
            failures.append("the tbook.xml download: %s %r" % (code, xml))
            return
        for want in (b"<name>Smith, Anna</name>", b"<group>family</group>", b"<note>A &amp; B</note>",
                     b"<name>&lt;Bob&gt;</name>"):
            if want not in xml:
                failures.append("tbook.xml lacks %r" % want)
        # The download, read as the stored book of another phone, is written again unchanged.
        second, base2 = web_phone(lid, phoneapp, work, e2e.free_port(socket.SOCK_STREAM),
                                  files={"qeltconfig/tbook.xml": xml})
        if base2 is None:
            failures.append("the second phone's web server did not come up")
            return
        code, again = curl([base2 + "tbook.xml"])
        if again != xml:
            failures.append("tbook.xml did not round-trip:\n%r\n%r" % (xml, again))
    finally:
        for p in (second, phone):
            if p:
                p.stop()
        if phone and failures:
            print(phone.tail())


def main():
    modes = {"dial": run_dial, "web": run_web, "keys": run_keys}
    if len(sys.argv) == 4 and sys.argv[3] == "web" and not e2e.os.path.exists(CURL):
        print("SKIP: curl is missing")
        return 77
    return e2e.run_modes("phone-book", modes, __doc__)


if __name__ == "__main__":
    sys.exit(main())

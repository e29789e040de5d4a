#!/usr/bin/python3
"""A real phone's stored files after damage at their start and after
firmware pages it must not apply, compared value by value with what they
held before.

config_start: config.xml of 60 settings has its first 60 bytes destroyed
              while the phone is off. At the next start the identity
              registers at a sipp registrar, the web server takes its
              password, config.xml holds every setting again and
              config.xml.bad the damaged file; a web save then keeps them.
tbook_start:  tbook.xml of 20 rows has its first 300 bytes destroyed. At
              the next start the phone-book download holds the 20 rows,
              and after one more row imported on the web page tbook.xml
              holds 21.
firmware:     the firmware page a provisioning attempt ends with is a
              settings document cut short, and at the next start one with
              a 600 KB value: both are refused, phone_name stays, and a web
              save afterwards stores every setting of before.

Usage: damaged_files.py <lid> <phoneapp> <mode>; exits 77 when a program
or sipp is missing.
"""
import os
import sys
import xml.etree.ElementTree as ElementTree

import phone_e2e as e2e
import stored_settings as stored

ADMIN, ADMIN_PASSWORD = stored.ADMIN, stored.ADMIN_PASSWORD


def sixty(sip_port, registrar_port, http_port):
    """The baseline rows and more, 60 settings in all."""
    rows = stored.baseline(sip_port, registrar_port, http_port)
    rows += [("user_realname", n, "Person %d" % n) for n in range(3, 13)]
    rows += [("user_idle_text", n, "idle %d" % n) for n in range(1, 13)]
    rows += [("user_mailbox", n, "80%02d" % n) for n in range(1, 13)]
    rows += [("user_alert_info", n, "alert-%d" % n) for n in range(1, 9)]
    return rows


def destroy_start(path, count):
    """Overwrites the first `count` bytes of the file; the damaged text."""
    data = bytearray(e2e.read_bytes(path))
    for i in range(min(count, len(data))):
        data[i] = 0x5a ^ ((i * 7) & 0xff)
    with open(path, "wb") as f:
        f.write(bytes(data))
    return bytes(data)


def damaged_restart(lid, phoneapp, work, phone, name, count, failures):
    """Once the phone keeps a good copy of qeltconfig/<name>, it is stopped,
    the file's first `count` bytes are destroyed and the phone is started
    again on its root: (the new Phone, the damaged text)."""
    if not e2e.wait(lambda: os.path.exists(phone.path("qeltconfig/%s.good" % name)), 20):
        failures.append("no good copy of %s" % name)
    phone.stop()
    damaged = destroy_start(phone.path("qeltconfig/" + name), count)
    return e2e.Phone(lid, phoneapp, [], work, html=True, root=phone.root), damaged


def web_save(base, name, failures):
    credentials = "%s:%s" % (stored.USER, stored.PASSWORD)
    tag = stored.form_tag(base, credentials, "advanced_network.htm")
    code, _ = stored.curl(["-u", credentials, "--data", "phone_name=%s&SETTINGS=Save&hidden_tag=%s" % (name, tag),
                           base + "advanced_network.htm"])
    if code != "200":
        failures.append("the web save got %s" % code)


def run_config_start(lid, phoneapp, work, failures):
    sip_port, registrar_port, http_port = stored.ports()
    rows = sixty(sip_port, registrar_port, http_port)
    registrar, phone = stored.start_phone(lid, phoneapp, work, failures,
                                          {"text": stored.config_text(rows), "registrar_port": registrar_port})
    again = None
    try:
        if phone is None or failures:
            return
        again, damaged = damaged_restart(lid, phoneapp, work, phone, "config.xml", 60, failures)
        if not again.wait_ready():
            failures.append("the phone did not come up again")
            return
        base = "http://127.0.0.1:%d/" % http_port
        if not again.wait_log(r"Registered at registrar as alice@", 30):
            failures.append("the identity did not register after the damage")
        if not e2e.wait(lambda: stored.curl(["-u", "%s:%s" % (stored.USER, stored.PASSWORD),
                                             base + "index.htm"])[0] == "200", 20):
            failures.append("the web server is not on its port with its password after the damage")
            return
        if e2e.read_bytes(again.path("qeltconfig/config.xml.bad")) != damaged:
            failures.append("config.xml.bad is not the damaged file")
        lost = stored.lost_values(again, rows)
        if lost:
            failures.append("after the start config.xml lacks: %s" % lost)
        web_save(base, "desk+eight", failures)
        changed = [("phone_name", None, "desk eight")]
        if not e2e.wait(lambda: not stored.lost_values(again, rows, changed), 15):
            failures.append("the store after the web save lost: %s" % stored.lost_values(again, rows, changed))
    finally:
        for p in (again, phone, registrar):
            if p:
                p.stop()
        if again and failures:
            print(again.tail())


def book_rows(count):
    items = []
    for i in range(count):
        items.append('<item context="" type="" fav="false" mod="false" index="%d">\r\n<name>Person %d</name>\r\n'
                     '<number>%d</number>\r\n<email>p%d@example.test</email>\r\n<note>row %d of the book</note>\r\n'
                     '</item>\r\n' % (i, i, 2000 + i, i, i))
    return ('<?xml version="1.0" encoding="utf-8"?>\r\n<tbook e="2">\r\n%s</tbook>\r\n' % "".join(items)).encode()


def book_values(text):
    """[(name, number, email, note)] of a tbook.xml text; None when it is
    not well-formed."""
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError:
        return None
    return [tuple((item.findtext(k) or "") for k in ("name", "number", "email", "note")) for item in root]


def admin_curl(args):
    return stored.curl(["-u", "%s:%s" % (ADMIN, ADMIN_PASSWORD)] + args)


def run_tbook_start(lid, phoneapp, work, failures):
    sip_port, registrar_port, http_port = stored.ports()
    rows = stored.baseline(sip_port, registrar_port, http_port)
    book = book_rows(20)
    before = book_values(book)
    _, phone = stored.start_phone(lid, phoneapp, work, failures, {"text": stored.config_text(rows)},
                                  {"qeltconfig/tbook.xml": book}, register=False)
    again = None
    try:
        if phone is None or failures:
            return
        again, damaged = damaged_restart(lid, phoneapp, work, phone, "tbook.xml", 300, failures)
        base = "http://127.0.0.1:%d/" % http_port
        if not again.wait_ready() or not e2e.wait(lambda: admin_curl([base + "index.htm"])[0] == "200", 20):
            failures.append("the phone did not come up again")
            return
        code, xml = admin_curl([base + "tbook.xml"])
        if book_values(xml) != before:
            failures.append("after the start the phone book holds %s" % book_values(xml))
        if e2e.read_bytes(again.path("qeltconfig/tbook.xml.bad")) != damaged:
            failures.append("tbook.xml.bad is not the damaged file")
        # One more row, imported on the phone-book page.
        csv = os.path.join(work, "one.csv")
        with open(csv, "wb") as f:
            f.write(b"New Row,4711\r\n")
        tag = stored.form_tag(base, "%s:%s" % (ADMIN, ADMIN_PASSWORD), "adr.htm")
        code, body = admin_curl(["-F", "user_file=@" + csv, "-F", "file_type=csv", "-F", "hidden_tag=" + tag,
                                 base + "adr.htm"])
        if code != "200" or b'name="SaveAP"' not in body:
            failures.append("the import preview: %s" % code)
            return
        code, _ = admin_curl(["--data-urlencode", "hidden_tag=" + tag, "-d", "field0=name", "-d", "field1=number",
                              "-d", "SaveAP=Save", base + "adr.htm"])
        want = before + [("New Row", "4711", "", "")]
        if not e2e.wait(lambda: book_values(e2e.read_bytes(again.path("qeltconfig/tbook.xml"))) == want, 15):
            failures.append("tbook.xml after the import holds %s" %
                            book_values(e2e.read_bytes(again.path("qeltconfig/tbook.xml"))))
    finally:
        for p in (again, phone):
            if p:
                p.stop()
        if again and failures:
            print(again.tail())


def run_firmware(lid, phoneapp, work, failures):
    sip_port, registrar_port, http_port = stored.ports()
    rows = stored.baseline(sip_port, registrar_port, http_port)
    server = stored.ProvisioningServer({})
    url = "http://127.0.0.1:%d" % server.port
    head = b'<settings><phone-settings e="2"><phone_name perm="">'
    server.pages.update({
        "/settings.xml": stored.config_text([("area_code", None, "040")]),
        "/fw.htm": head + b"desk ei",
    })
    rows += [("setting_server", None, url + "/settings.xml"), ("provisioning_order", None, "redirection:stop"),
             ("firmware_status", None, url + "/fw.htm"), ("update_policy", None, "auto_update")]
    changed = [("area_code", None, "040")]
    phone = again = None
    try:
        phone = e2e.Phone(lid, phoneapp, [], work, files={"qeltconfig/config.xml": stored.config_text(rows)},
                          html=True)
        base = "http://127.0.0.1:%d/" % http_port
        refusal = r"Config setup: refusing the settings file from 127\.0\.0\.1:%d" % server.port
        if not phone.wait_ready() or not phone.wait_log(refusal, 60):
            failures.append("the firmware page cut short was not refused: %s" % server.paths)
            return
        if not e2e.wait(lambda: not stored.lost_values(phone, rows, changed), 20):
            failures.append("after the page cut short config.xml lost: %s" % stored.lost_values(phone, rows, changed))
        # The next start brings a page with a value no store could write.
        server.pages["/fw.htm"] = head + b"n" * 600000 + b"</phone_name></phone-settings></settings>"
        phone.stop()
        again = e2e.Phone(lid, phoneapp, [], work, html=True, root=phone.root)
        if not again.wait_ready() or not again.wait_log(refusal, 60):
            failures.append("the firmware page of 600 KB was not refused")
            return
        if not e2e.wait(lambda: stored.curl(["-u", "%s:%s" % (stored.USER, stored.PASSWORD),
                                             base + "index.htm"])[0] == "200", 20):
            failures.append("the web server did not come up again")
            return
        web_save(base, "desk+eight", failures)
        changed.append(("phone_name", None, "desk eight"))
        if not e2e.wait(lambda: not stored.lost_values(again, rows, changed), 15):
            failures.append("the store after the web save lost: %s" % stored.lost_values(again, rows, changed))
    finally:
        for p in (again, phone):
            if p:
                p.stop()
        if failures:
            for p in (phone, again):
                if p:
                    print(p.tail())
        server.stop()


MODES = {"config_start": run_config_start, "tbook_start": run_tbook_start, "firmware": run_firmware}


def main():
    return e2e.run_modes("damaged", MODES, "usage: damaged_files.py <lid> <phoneapp> config_start|tbook_start|firmware")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The real phone's settings files on flash.

The phone starts from a config.xml with a defect in the middle (a "<" in a
value, which used to drop every setting after it) and a value holding a
reference to a control character, next to temporary files that kills
during stores left behind. The identity set up after the defect must
register at a sipp registrar; the store that the first registration makes
must write a config.xml that xmllint accepts and that still holds every
setting; the damaged file stays as config.xml.bad; the stale temporary
files are gone. A second phone starts from a config.xml of some 250 KB:
the store after its registration writes it again.

Usage: phone_settings_files.py <lid> <phoneapp>; exits 77 when a program,
sipp or xmllint is missing.
"""
import os
import subprocess
import sys

import phone_e2e as e2e

XMLLINT = "/usr/bin/xmllint"


def config(sip_port, registrar_port):
    return ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<phone-settings e=\"2\">\r\n"
            "<network_id_port perm=\"\">%d</network_id_port>\r\n"
            "<ntp_server perm=\"\">127.0.0.1</ntp_server>\r\n"
            "<phone_name perm=\"\">desk&#1;phone</phone_name>\r\n"
            "<dns_domain perm=\"\">broken<value</dns_domain>\r\n"
            "<user_host idx=\"1\" perm=\"\">127.0.0.1:%d</user_host>\r\n"
            "<user_name idx=\"1\" perm=\"\">alice</user_name>\r\n"
            "<user_pass idx=\"1\" perm=\"\">secret</user_pass>\r\n"
            "<user_expiry idx=\"1\" perm=\"\">60</user_expiry>\r\n"
            "<user_realname idx=\"1\" perm=\"\">Alice Example</user_realname>\r\n"
            "</phone-settings>\r\n" % (sip_port, registrar_port)).encode()


def run(lid, phoneapp, work):
    failures = []
    sip_port = e2e.free_port()
    registrar_port = e2e.free_port()
    registrar = phone = None
    stale = ["config.xml.tmp%d-0" % 4194304, "fkeys.xml.tmp%d-7" % 4194305]
    try:
        registrar = e2e.Sipp("register_uas.xml", work, port=registrar_port)
        if not registrar.wait_bound():
            print("FAIL: the sipp registrar did not start:", registrar.output())
            return 1
        damaged = config(sip_port, registrar_port)
        files = {"qeltconfig/config.xml": damaged}
        files.update({"qeltconfig/" + name: b"<phone-settings><user_pass idx=\"1\">secret</user_pass>" for name in stale})
        phone = e2e.Phone(lid, phoneapp, [], work, files=files)
        if not phone.wait_ready():
            print("FAIL: the phone did not come up\n" + phone.tail())
            return 1
        if not phone.wait_log(r"Registered at registrar as alice@", 15):
            failures.append("the identity after the defect did not register")
        config_path = phone.path("qeltconfig/config.xml")
        if not e2e.wait(lambda: e2e.read(config_path).encode() != damaged, 10):
            failures.append("no store after the first registration")
        stored = e2e.read(config_path)
        lint = subprocess.run([XMLLINT, "--noout", config_path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if lint.returncode != 0:
            failures.append("xmllint refuses the stored config.xml: %s" % lint.stdout.decode(errors="replace")[-500:])
        for value in ("alice", "secret", "Alice Example", "127.0.0.1:%d" % registrar_port, "deskphone"):
            if ">%s<" % value not in stored:
                failures.append("the stored config.xml lost %r" % value)
        with open(phone.path("qeltconfig/config.xml.bad"), "rb") as f:
            if f.read() != damaged:
                failures.append("config.xml.bad is not the damaged file")
        left = [n for n in stale if os.path.exists(phone.path("qeltconfig/" + n))]
        if left:
            failures.append("stale temporary files left: %s" % left)
        if "is damaged at byte" not in phone.text():
            failures.append("no log line says where the damage is")
        phone.stop()
        phone = None

        # A config.xml over 200 KB loaded, but no store could write it again.
        big = config(sip_port, registrar_port).replace(
            b"</phone-settings>", b"".join(b'<user_realname idx="%d" perm="">%s</user_realname>\r\n' % (i, b"n" * 25000)
                                           for i in range(2, 12)) + b"</phone-settings>")
        registrar.stop()
        registrar = e2e.Sipp("register_uas.xml", work, port=registrar_port)
        if not registrar.wait_bound():
            failures.append("the sipp registrar did not start again")
        phone = e2e.Phone(lid, phoneapp, [], work, files={"qeltconfig/config.xml": big})
        if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as alice@", 15):
            failures.append("the phone with the large config.xml did not come up and register")
        config_path = phone.path("qeltconfig/config.xml")
        if not e2e.wait(lambda: "was_never_registered" in e2e.read(config_path), 10):
            failures.append("the store after the registration did not write the %d-byte config.xml" % len(big))
        elif e2e.read(config_path).count("n" * 25000) != 10:
            failures.append("the stored large config.xml lost values")
    finally:
        for p in (phone, registrar):
            if p:
                p.stop()
    return e2e.verdict(failures, None, sip_port, phone)


def main():
    lid = sys.argv[1] if len(sys.argv) > 1 else ""
    phoneapp = sys.argv[2] if len(sys.argv) > 2 else ""
    if not os.access(XMLLINT, os.X_OK):
        print("SKIP: xmllint is not installed")
        return e2e.SKIP
    return e2e.drive("settings-files", lid, phoneapp, lambda work: run(lid, phoneapp, work))


if __name__ == "__main__":
    sys.exit(main())

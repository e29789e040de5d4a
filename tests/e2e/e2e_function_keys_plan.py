#!/usr/bin/python3
"""The replacement plan of the real phone, through its web interface
(curl). By mode:
  upload  a settings file uploaded on update.htm carries a ReplacementPlan
          element; the phone writes /qeltconfig/replacement_plan.xml with
          exactly the element's bytes.
  web     a phone that starts from that file offers the plan's key ids as
          key types on fkeys.htm; P1 saved with the type "park", a value
          and a label gets the template's definition, and the page shows
          P1 as "park" with that value again; the stored plan file is
          left byte for byte as it was.

Usage: e2e_function_keys_plan.py <lid> <phoneapp> upload|web; exits 77
when a program is missing.
"""
import os
import re
import socket
import subprocess
import sys

import phone_e2e as e2e

CURL = "/usr/bin/curl"
USER, PASSWORD = "user", "webpass"
# The settings file is the administrator's to upload.
ADMIN = ("diredover", "7391")
PLAN_FILE = os.path.join(e2e.HERE, "..", "fkeys", "fixtures", "replacement_plan.xml")


def plan_bytes():
    with open(PLAN_FILE, "rb") as f:
        return f.read()


def curl(args, login=(USER, PASSWORD)):
    cmd = [CURL, "-s", "-S", "--max-time", "10", "-u", "%s:%s" % login] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout.decode(errors="replace")


def web_settings(http_port):
    return [("http_port", None, http_port), ("https_port", None, e2e.free_port(socket.SOCK_STREAM)),
            ("http_user", None, USER), ("http_pass", None, PASSWORD), ("network_id_port", None, e2e.free_port()),
            ("ntp_server", None, "127.0.0.1")]


def web_phone(lid, phoneapp, work, failures, files=None, page_name="fkeys.htm", login=(USER, PASSWORD)):
    """A phone with its pages; (phone, base URL, the hidden tag of
    `page_name` as `login` is served it) or Nones."""
    http_port = e2e.free_port(socket.SOCK_STREAM)
    phone = e2e.Phone(lid, phoneapp, web_settings(http_port), work, html=True, files=files)
    base = "http://127.0.0.1:%d/" % http_port
    if not phone.wait_ready() or not e2e.wait(lambda: curl([base + "fkeys.htm"])[0] == 0, 20):
        failures.append("the phone's web server does not answer\n" + phone.tail())
        return phone, None, None
    page = curl([base + page_name], login)[1]
    m = re.search(r'value="([^"]*)" name="hidden_tag"', page)
    if not m:
        failures.append("no hidden tag on " + page_name)
        return phone, None, None
    return phone, base, m.group(1)


def upload(lid, phoneapp, work, failures):
    phone = None
    try:
        phone, base, tag = web_phone(lid, phoneapp, work, failures, page_name="update.htm", login=ADMIN)
        if not base:
            return
        doc = os.path.join(work, "settings.xml")
        with open(doc, "wb") as f:
            f.write(b"<settings><phone-settings><phone_name perm=\"\">Planned</phone_name></phone-settings>" +
                    plan_bytes() + b"</settings>")
        rc, _ = curl(["-F", "man_set_file=@" + doc, "-F", "hidden_tag=" + tag, base + "update.htm"], ADMIN)
        if rc != 0:
            failures.append("the settings upload failed (curl %d)" % rc)
            return
        stored = phone.path("qeltconfig/replacement_plan.xml")
        if not e2e.wait(lambda: os.path.exists(stored), 20):
            failures.append("no replacement_plan.xml was written\n" + phone.tail())
            return
        e2e.wait(lambda: e2e.read_bytes(stored) == plan_bytes(), 10)
        if e2e.read_bytes(stored) != plan_bytes():
            failures.append("the stored plan differs from the uploaded one:\n%s" % e2e.read(stored))
    finally:
        if phone:
            phone.stop()


def select_of(page, name):
    m = re.search(r'<select [^>]*name="%s"[^>]*>(.*?)</select>' % name, page, re.S)
    return m.group(1) if m else ""


def input_value(page, name):
    m = re.search(r'<input [^>]*name="%s" [^>]*value="([^"]*)"' % name, page)
    return m.group(1) if m else None


def web(lid, phoneapp, work, failures):
    phone = None
    try:
        phone, base, tag = web_phone(lid, phoneapp, work, failures,
                                     {"qeltconfig/replacement_plan.xml": plan_bytes()})
        if not base:
            return
        page = curl([base + "fkeys.htm"])[1]
        for key_id in ("park", "pickup"):
            if 'value="%s"' % key_id not in select_of(page, "f_op0"):
                failures.append("the key type %s is not offered for P1" % key_id)
        rc, _ = curl(["--data-urlencode", "SETTINGS=Save", "--data-urlencode", "f_op0=park",
                      "--data-urlencode", "f_arg0=sip:orbit7@127.0.0.1", "--data-urlencode", "fkey_label0=Orbit 7",
                      "--data-urlencode", "hidden_tag=" + tag, base + "fkeys.htm"])
        if rc != 0:
            failures.append("the key form was not taken")
            return
        def shown():
            page = curl([base + "fkeys.htm"])[1]
            return re.search(r'value="park"[^>]* selected', select_of(page, "f_op0")) and \
                input_value(page, "f_arg0") == "sip:orbit7@127.0.0.1"
        if not e2e.wait(shown, 20):
            page = curl([base + "fkeys.htm"])[1]
            failures.append("P1 does not show as park with its value: %r %r" % (
                re.findall(r'<option value="[^"]*"[^>]* selected', select_of(page, "f_op0")),
                input_value(page, "f_arg0")))
        # The key's stored definition is the template with the typed value.
        keys = phone.path("qeltconfig/fkeys.xml")
        if not e2e.wait(lambda: "ui_argument" in e2e.read(keys) and "sip:orbit7@127.0.0.1" in e2e.read(keys), 20):
            failures.append("P1's stored definition is not the template's:\n" + e2e.read(keys))
        if e2e.read_bytes(phone.path("qeltconfig/replacement_plan.xml")) != plan_bytes():
            failures.append("the plan file changed:\n" + e2e.read(phone.path("qeltconfig/replacement_plan.xml")))
    finally:
        if phone:
            phone.stop()


def main():
    return e2e.run_modes("function_keys_plan", {"upload": upload, "web": web}, __doc__)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Changes a person makes are stored at once, and a full flash never takes
one, on the real phone in host mode. By mode:

keys:       identity 1 registers at a sipp registrar; P1 is a DND key and
            P2 an automatic-answer key, both given in config.xml (the phone
            keeps keys in fkeys.xml, and its first store moves them there).
            DND pressed on the idle screen (the key FIFO) lights P1, shows
            "Do not disturb" on the idle screen and reaches config.xml
            within seconds, with no other change after it; so do the ringer
            volume set with VOLUME_UP and ENTER, and automatic answer
            switched on with P2. phoneapp and
            lid are then killed hard (SIGKILL) and started again on the same
            root: once the identity has registered again, the idle screen
            shows "Do not disturb" and P1 and P2 are lit again.
full_disk:  qeltconfig is a small tmpfs of the test's own (a mount
            namespace made with unshare -m; skipped where none can be
            made). With it filled to the last byte a web save of
            phone_name and a phone-book import both answer with pages that
            say the changes could not be stored, and config.xml and
            tbook.xml stay as they were, byte for byte. Once the filler
            file is removed, both changes reach the files with no further
            save, and the next page no longer says so.

Usage: stored_changes.py <lid> <phoneapp> keys|full_disk; exits 77 when a
program, sipp or curl is missing.
"""
import errno
import os
import re
import signal
import subprocess
import sys
import tempfile

import phone_calls
import phone_e2e as e2e
import stored_settings as stored

NOT_STORED = b"could not be stored"
# The idle screen's status line.
STATUS_TOP, STATUS_ROWS = 40, 9


def led_on(phone, led):
    return re.search(r"(?m)^led%d on" % led, e2e.read(phone.path("tmp/leds.txt"))) is not None


def killed_hard(phone):
    """SIGKILL to phoneapp and lid: nothing is stored on the way out."""
    phone.wait_log(r"PHONE INIT DONE processed", 1)
    for pid in sorted(set(phone.own_processes()) | phone.phoneapps, key=lambda p: p == phone.proc.pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    phone.proc.wait(20)
    phone.stop()


def run_keys(lid, phoneapp, work, failures, started):
    sip_port = e2e.free_port()
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, [
        ("fkey", 0, "keyevent F_DND"), ("fkey", 1, "keyevent F_AUTO_ANSWER"), ("vol_ringer", None, "7")])
    started += [registrar, phone]
    if problem:
        failures.append(problem)
        return
    dnd_shown = lambda p, seconds: phone_calls.shows(p, "idle_dnd_status", STATUS_TOP, STATUS_ROWS, seconds)
    if led_on(phone, 1) or dnd_shown(phone, 0):
        failures.append("DND is on at the start:\n" + phone_calls.text_of(phone))
        return
    steps = [
        ("DND", ["DND"], lambda: e2e.stored_setting(phone, "dnd_mode", 1) == "on"),
        ("the ringer volume", ["VOLUME_UP", "VOLUME_UP", "ENTER"],
         lambda: int(e2e.stored_setting(phone, "vol_ringer") or 0) > 7),
        ("automatic answer", ["P2"], lambda: e2e.stored_setting(phone, "user_auto_connect", 1) == "on"),
    ]
    for what, keys, stored_now in steps:
        for key in keys:
            e2e.press_key(phone, key)
        if not e2e.wait(stored_now, 15):
            failures.append("%s set with %s did not reach config.xml:\n%s" % (
                what, " ".join(keys), e2e.read(phone.path("qeltconfig/config.xml"))))
            return
    if not led_on(phone, 1):
        failures.append("P1 did not light with DND on:\n" + e2e.read(phone.path("tmp/leds.txt")))
    if not dnd_shown(phone, 20):
        failures.append("the idle screen does not show DND:\n" + phone_calls.text_of(phone))
    killed_hard(phone)
    again = e2e.Phone(lid, phoneapp, [], work, root=phone.root)
    started.append(again)
    if not again.wait_ready(120) or not again.wait_log(r"Registered at registrar as alice@", 30):
        failures.append("the phone did not come up and register again\n" + again.tail())
        return
    if not dnd_shown(again, 30):
        failures.append("after the restart DND is off:\n" + phone_calls.text_of(again))
    elif not e2e.wait(lambda: led_on(again, 1) and led_on(again, 2), 10):
        failures.append("after the restart P1 (DND) and P2 (automatic answer) are not both lit:\n" +
                        e2e.read(again.path("tmp/leds.txt")))


def fill(path):
    """Writes zeros to the file until the file system has no byte left."""
    with open(path, "wb", buffering=0) as f:
        block = b"\0" * 65536
        while True:
            try:
                f.write(block)
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise
                if len(block) == 1:
                    return
                block = block[:len(block) // 2]


def run_full_disk(lid, phoneapp, work, failures, started):
    sip_port, registrar_port, http_port = stored.ports()
    rows = stored.baseline(sip_port, registrar_port, http_port)
    root = tempfile.mkdtemp(prefix="root-", dir=work)
    config = os.path.join(root, "qeltconfig")
    os.makedirs(config)
    if subprocess.call(["mount", "-t", "tmpfs", "-o", "size=512k,mode=0700", "tmpfs", config]) != 0:
        failures.append("no tmpfs could be mounted on qeltconfig")
        return
    try:
        files = {"qeltconfig/config.xml": stored.config_text(rows)}
        for name in e2e.LANGUAGE_FILES:
            files["mnt/qeltlang/" + name] = e2e.read_bytes(os.path.join(e2e.HERE, "..", "..", "html", "lang", name))
        phone = e2e.Phone(lid, phoneapp, [], work, files=files, html=True, root=root)
        started.append(phone)
        base = "http://127.0.0.1:%d/" % http_port
        admin = "%s:%s" % (stored.ADMIN, stored.ADMIN_PASSWORD)
        page = lambda name: stored.curl(["-u", admin, base + name])
        if not phone.wait_ready() or not e2e.wait(lambda: page("adr.htm")[0] == "200", 20):
            failures.append("the phone did not come up")
            return
        # The phone's own writes of the start are done: its good copy is there.
        if not e2e.wait(lambda: os.path.exists(os.path.join(config, "config.xml.good")), 20):
            failures.append("no good copy of config.xml")
            return
        csv = os.path.join(work, "one.csv")
        with open(csv, "wb") as f:
            f.write(b"Ann Lee,4711\r\n")
        # The import's preview, before the flash is full.
        tag = stored.form_tag(base, admin, "adr.htm")
        code, body = stored.curl(["-u", admin, "-F", "user_file=@" + csv, "-F", "file_type=csv",
                                  "-F", "hidden_tag=" + tag, base + "adr.htm"])
        if code != "200" or b'name="SaveAP"' not in body:
            failures.append("the import preview: %s" % code)
            return
        names = ("config.xml", "tbook.xml")
        before = {n: e2e.read_bytes(os.path.join(config, n)) for n in names}
        failed_writes = lambda: len(re.findall(r"Settings: storing /qeltconfig/\w+\.xml failed", phone.text()))
        writes_failed_before = failed_writes()
        fill(os.path.join(config, "filler"))
        tag = stored.form_tag(base, admin, "advanced_network.htm")
        code, body = stored.curl(["-u", admin, "--data", "phone_name=desk+full&SETTINGS=Save&hidden_tag=%s" % tag,
                                  base + "advanced_network.htm"])
        if code != "200" or NOT_STORED not in body:
            failures.append("the web save on a full flash got %s without saying it was not stored" % code)
        if b'value="desk full"' not in body:
            failures.append("the web save's page does not show the new phone_name")
        code, body = stored.curl(["-u", admin, "--data-urlencode", "hidden_tag=" + tag, "-d", "field0=name",
                                  "-d", "field1=number", "-d", "SaveAP=Save", base + "adr.htm"])
        if code != "200" or NOT_STORED not in body:
            failures.append("the phone-book import on a full flash got %s without saying it was not stored" % code)
        after = {n: e2e.read_bytes(os.path.join(config, n)) for n in names}
        for n in names:
            if after[n] != before[n]:
                failures.append("%s changed on the full flash" % n)
        if stored.lost_values(phone, rows):
            failures.append("config.xml lost settings: %s" % stored.lost_values(phone, rows))
        # Space comes back only after the phone has tried both files.
        if not e2e.wait(lambda: failed_writes() >= writes_failed_before + 2, 20):
            failures.append("the phone did not try to store on the full flash")
        os.remove(os.path.join(config, "filler"))
        changed = [("phone_name", None, "desk full")]
        if not e2e.wait(lambda: not stored.lost_values(phone, rows, changed), 90):
            failures.append("once there was space the web save did not reach config.xml: %s" %
                            stored.lost_values(phone, rows, changed))
        if not e2e.wait(lambda: b"<number>4711</number>" in e2e.read_bytes(os.path.join(config, "tbook.xml")), 30):
            failures.append("once there was space the import did not reach tbook.xml")
        code, body = page("advanced_network.htm")
        if code != "200" or NOT_STORED in body:
            failures.append("with everything stored the page still says it was not (%s)" % code)
    finally:
        # Stopped before the tmpfs goes, its log shown then.
        for p in reversed(started):
            p.stop()
            if failures:
                print(p.tail(6000))
        del started[:]
        subprocess.call(["umount", "-l", config])


def main():
    modes = {"keys": run_keys, "full_disk": run_full_disk}
    if len(sys.argv) == 4 and sys.argv[3] == "full_disk" and not os.environ.get("E2E_MOUNTNS"):
        # A mount namespace of the test's own: its tmpfs is seen by lid and
        # phoneapp alone, and goes with the test.
        if subprocess.call(["unshare", "-m", "--propagation", "private", "true"]) != 0:
            print("SKIP: no mount namespace can be made here")
            return e2e.SKIP
        return subprocess.call(["unshare", "-m", "--propagation", "private", sys.executable] + sys.argv,
                               env=dict(os.environ, E2E_MOUNTNS="1"))
    return e2e.run_modes("stored-changes", {m: e2e.steps_mode(f) for m, f in modes.items()},
                         "usage: stored_changes.py <lid> <phoneapp> keys|full_disk")


if __name__ == "__main__":
    sys.exit(main())

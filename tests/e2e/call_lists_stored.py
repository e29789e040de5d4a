#!/usr/bin/python3
"""The call lists survive lid's SIGTERM, on the real phone in host mode.

Identity 1 registers at a sipp registrar. Two sipp callers cancel their
calls one after the other: both are missed calls, and within seconds the
phone has stored them in the call-record settings of qeltconfig/config.xml,
newest first, without waiting for another change to store. lid is then
ended with SIGTERM, which takes phoneapp with it at once; both programs
start again on the same root, and the Home page of the web interface
lists both missed calls. There a person deletes the older one, then the
newer: config.xml holds the shorter list after each deletion, and after
another restart the Home page lists neither.

Usage: call_lists_stored.py <lid> <phoneapp>; exits 77 when a program,
sipp or curl is missing.
"""
import re
import socket
import subprocess
import sys

import phone_e2e as e2e

CURL = "/usr/bin/curl"
ADMIN, ADMIN_PASSWORD = "diredover", "Adm1n-42"


def home_page(port):
    p = subprocess.run([CURL, "-s", "--max-time", "20", "-u", "%s:%s" % (ADMIN, ADMIN_PASSWORD),
                        "http://127.0.0.1:%d/index.htm" % port], stdout=subprocess.PIPE)
    return p.stdout.decode(errors="replace")


def missed_section(page):
    """The Home page's text from the missed calls on to the dialled ones."""
    start = page.find("Missed")
    return page[start:] if start >= 0 else ""


def delete_link(page, caller):
    """The Home page's delete link of the caller's missed call, or None."""
    for row in missed_section(page).split("<tr>"):
        m = re.search(r'href="(index\.htm\?misseddel=[^"]+)"', row)
        if caller in row and m:
            return m.group(1).replace("&amp;", "&")
    return None


def restarted(lid, phoneapp, work, phone, started, failures):
    """The phone started again on the same root once lid's SIGTERM ended it, or None."""
    # lid's SIGTERM ends phoneapp with SIGKILL: nothing is stored then.
    phone.stop()
    again = e2e.Phone(lid, phoneapp, [], work, root=phone.root, html=True)
    started.append(again)
    if not again.wait_ready(120):
        failures.append("the phone did not come up again\n" + again.tail())
        return None
    return again


def run(lid, phoneapp, work):
    failures = []
    started = []
    http_port = e2e.free_port(socket.SOCK_STREAM)
    try:
        rows = [("http_port", None, http_port), ("admin_mode_password", None, ADMIN_PASSWORD),
                ("admin_mode", None, "on"), ("ignore_security_warning", None, "on")]
        sip_port = e2e.free_port()
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, rows, html=True)
        started += [registrar, phone]
        if problem:
            failures.append(problem)
            return e2e.verdict(failures, None, 0, phone)
        target = e2e.registered_contact(registrar)
        callers = []
        for _ in range(2):
            caller = e2e.Sipp("invite_cancel_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key",
                                                              "ruri", target, "-m", "1", "-timeout", "60s",
                                                              "-timeout_error"])
            started.append(caller)
            if caller.wait(90) != 0:
                failures.append("a cancelling caller's scenario failed: %s" % caller.output()[-800:])
                return e2e.verdict(failures, None, 0, phone)
            callers.append("sipp@127.0.0.1:%d" % caller.port)
        newest, older = callers[1], callers[0]
        stored = lambda i: e2e.stored_setting(phone, "callrecord_missed_remote", i) or ""
        if not e2e.wait(lambda: newest in stored(0) and older in stored(1), 20):
            failures.append("the missed calls were not stored soon: %r, %r" % (stored(0), stored(1)))
            return e2e.verdict(failures, None, 0, phone)
        again = restarted(lid, phoneapp, work, phone, started, failures)
        if again is None:
            return e2e.verdict(failures, None, 0, phone)
        section = lambda: missed_section(home_page(http_port))
        if not e2e.wait(lambda: newest in section() and older in section(), 20):
            failures.append("after the restart the Home page's missed calls are:\n%s" % section()[:1500])
            return e2e.verdict(failures, None, 0, again)
        if section().find(newest) > section().find(older):
            failures.append("the newest missed call is not first:\n%s" % section()[:1500])
        # Deleted from the Home page, older first: each shorter list is stored.
        for caller, left in ((older, newest), (newest, "")):
            link = delete_link(home_page(http_port), caller)
            if link is None:
                failures.append("no delete link for %s on the Home page:\n%s" % (caller, section()[:1500]))
                return e2e.verdict(failures, None, 0, again)
            subprocess.run([CURL, "-s", "-o", "/dev/null", "--max-time", "20", "-u", "%s:%s" % (ADMIN, ADMIN_PASSWORD),
                            "http://127.0.0.1:%d/%s" % (http_port, link)])
            if not e2e.wait(lambda: (left in stored(0) if left else stored(0) == "") and stored(1) == "", 20):
                failures.append("after deleting %s config.xml holds %r, %r" % (caller, stored(0), stored(1)))
                return e2e.verdict(failures, None, 0, again)
        phone = again
        again = restarted(lid, phoneapp, work, phone, started, failures)
        if again is None:
            return e2e.verdict(failures, None, 0, phone)
        if not e2e.wait(lambda: "Missed" in home_page(http_port), 20):
            failures.append("the Home page did not come back after the second restart")
        elif newest in section() or older in section():
            failures.append("deleted missed calls came back after the restart:\n%s" % section()[:1500])
        return e2e.verdict(failures, None, 0, again)
    finally:
        for p in reversed(started):
            if p:
                p.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    lid, phoneapp = sys.argv[1:3]
    return e2e.drive("call-lists-stored", lid, phoneapp, lambda work: run(lid, phoneapp, work),
                     tools=(e2e.SIPP, CURL))


if __name__ == "__main__":
    sys.exit(main())

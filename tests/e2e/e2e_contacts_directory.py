#!/usr/bin/python3
"""A directory search opens the contact list, and its entry dials.

A slapd of the test's own holds Ann Lee, whose number attribute is the
SIP address of a sipp callee. Digits typed on the idle screen of the
registered phone search the directory; the result opens the contact-list
screen (screens/contacts_directory_list.pbm: the query field with the
digits, then Ann's name). Her item, with one number, dials at once: the INVITE reaches the callee, the call connects and
names her as the directory does (screens/contacts_directory_connected.pbm),
and after the handset goes down the phone is idle again.

Usage: e2e_contacts_directory.py <lid> <phoneapp>; exits 77 when a program
or peer is missing.
"""
import os
import sys

import directory_services as directory
import idle_screens
import phone_calls as screens
import phone_e2e as e2e


def run(lid, phoneapp, work):
    failures = []
    callee_port = e2e.free_port()
    callee = e2e.Sipp("talking_callee_uas.xml", work, ["-rtp_echo", "-m", "1", "-timeout", "90s", "-timeout_error"],
                      port=callee_port)
    server = registrar = phone = None
    try:
        if not callee.wait_bound():
            failures.append("the sipp callee did not start: " + callee.output())
            return e2e.verdict(failures, None, 0, phone)
        ldif = directory.LDIF + "labeledURI: sip:ann@127.0.0.1:%d\n" % callee_port
        server = directory.Slapd(work, ldif)
        if not server.up():
            failures.append("slapd did not start: " + server.text()[-500:])
            return e2e.verdict(failures, None, 0, phone)
        rows = [("ldap_server", None, "127.0.0.1"), ("ldap_port", None, server.port),
                ("ldap_base", None, directory.BASE_DN), ("ldap_username", None, "cn=admin," + directory.BASE_DN),
                ("ldap_password", None, "secret"), ("ldap_search_filter", None, "(|(givenName=%)(sn=%))"),
                ("ldap_number_filter", None, "(telephoneNumber=%)"), ("ldap_name_attributes", None, "givenName sn"),
                ("ldap_number_attributes", None, "labeledURI"), ("ldap_display_name", None, "%givenName %sn"),
                ("enable_e164_substitution", None, "off"), ("guess_number", None, "on"),
                ("guess_start_length", None, "3"), ("user_idle_text", 1, "Alice desk"),
                ("time_24_format", None, "on"), ("ignore_security_warning", None, "on")]
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, e2e.free_port(), rows)
        if problem:
            failures.append(problem)
            return e2e.verdict(failures, None, 0, phone)
        idle = screens.frame(phone)
        if not directory.search_until(phone, "030", lambda: "nentries=1" in server.text()):
            failures.append("the digits did not search the directory:\n" + server.text()[-800:])
            return e2e.verdict(failures, None, 0, phone)
        # The query field with the typed digits, then Ann's item.
        if not screens.expect_settled(failures, phone, "contacts_directory_list", lambda: True, idle, 30):
            return e2e.verdict(failures, None, 0, phone)
        screens.press(phone, "DOWN", "ENTER")
        invited = lambda: any(d == "recv" and f.startswith("INVITE ") for d, f, _, _ in callee.messages())
        if not e2e.wait(invited, 30):
            failures.append("no INVITE reached the callee:\n" + screens.text_of(phone))
            return e2e.verdict(failures, None, 0, phone)
        # Connected to Ann (the duration below the picture's rows runs).
        acked = lambda: any(d == "recv" and f.startswith("ACK ") for d, f, _, _ in callee.messages())
        screens.expect_settled(failures, phone, "contacts_directory_connected", acked, None, 30, 0, 39)
        screens.press(phone, "ONHOOK")
        status = callee.wait(20)
        if status != 0:
            failures.append("the callee's scenario failed (%s)" % status)
        screens.leaves(failures, phone, "contacts_directory_connected", 0, 39)
        screens.expect(failures, phone, "idle_registered", idle_screens.BODY_TOP, idle_screens.BODY_ROWS)
    finally:
        for p in (callee, phone, registrar, server):
            if p:
                p.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    if not os.path.exists(directory.SLAPD):
        print("SKIP: no slapd")
        return 77
    return e2e.drive("contacts-directory", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

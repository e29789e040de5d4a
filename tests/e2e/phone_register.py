#!/usr/bin/python3
"""Registration of the real phone against a sipp registrar on 127.0.0.1.

Identity 1 (alice/secret, expiry 20) registers through a 401 challenge and
refreshes before its 20 s run out; identity 2 (bob, wrong password) is
challenged once more and ends refused, without retrying. lid asks a running
phone to restart with "RESTART_REQUEST" (on a phone, when its address lease
is lost); the phone then removes its registration with Expires 0. A host lid
has no lease, so the test sends that request on the LPCP link in lid's
place. tshark must read every message the phone sent as clean SIP.

Usage: phone_register.py <lid> <phoneapp>; exits 77 when a program, sipp or
tshark is missing.
"""
import sys
import time

import phone_e2e as e2e


def registers(sipp, user):
    return [m for d, first, m, _ in sipp.messages()
            if d == "recv" and first.startswith("REGISTER ") and "sip:%s@" % user in (e2e.header(m, "From") or "")]


def answers(sipp, call_id, timed=False):
    return [(first, m, t) if timed else (first, m) for d, first, m, t in sipp.messages()
            if d == "sent" and first.startswith("SIP/2.0") and e2e.header(m, "Call-ID") == call_id]


def arrival(sipp, message):
    return [t for d, _, m, t in sipp.messages() if d == "recv" and m == message][0]


def expires(m):
    contact = e2e.header(m, "Contact") or ""
    value = e2e.header(m, "Expires")
    if value is None and "expires=" in contact:
        value = contact.split("expires=", 1)[1].split(";")[0]
    return value


def uri(m):
    """The URI of the Contact."""
    return (e2e.header(m, "Contact") or "").partition("<")[2].partition(">")[0]


def run(lid, phoneapp, work):
    failures = []
    registrar = e2e.free_port()
    sip_port = e2e.free_port()
    capture = e2e.Capture(work, [registrar])
    sipp = phone = None
    try:
        if not capture.wait_running():
            # Capturing needs the right to; a host without it skips.
            print("SKIP: tshark cannot capture on lo:", e2e.read(capture.err)[-500:])
            return e2e.SKIP
        sipp = e2e.Sipp("register_uas.xml", work, port=registrar)
        if not sipp.wait_bound():
            print("FAIL: sipp did not start:", sipp.output())
            return 1
        host = "127.0.0.1:%d" % registrar
        phone = e2e.Phone(lid, phoneapp, [
            ("network_id_port", None, sip_port), ("ntp_server", None, "127.0.0.1"),
            ("user_host", 1, host), ("user_name", 1, "alice"), ("user_pass", 1, "secret"), ("user_expiry", 1, 20),
            ("user_host", 2, host), ("user_name", 2, "bob"), ("user_pass", 2, "wrong"), ("user_expiry", 2, 20),
        ], work, tap=True)
        if not phone.wait_ready():
            print("FAIL: phoneapp did not come up\n" + phone.tail())
            return 1

        def alice_ok(n):
            def done():
                regs = registers(sipp, "alice")
                if not regs:
                    return False
                got = answers(sipp, e2e.header(regs[0], "Call-ID"))
                return sum(1 for first, _ in got if first.startswith("SIP/2.0 200")) >= n
            return done

        if not e2e.wait(alice_ok(1), 15):
            print("FAIL: identity 1 did not register\n" + phone.tail())
            return 1
        alice = registers(sipp, "alice")
        first_ok = [t for f, _, t in answers(sipp, e2e.header(alice[0], "Call-ID"), True)
                    if f.startswith("SIP/2.0 200")][0]
        if e2e.header(alice[0], "Authorization") is not None:
            failures.append("the first REGISTER carried credentials before any challenge")
        if not e2e.header(alice[1], "Authorization") or 'username="alice"' not in e2e.header(alice[1], "Authorization"):
            failures.append("the REGISTER after the 401 did not answer the challenge: %r" % alice[1])
        if expires(alice[0]) != "20":
            failures.append("identity 1 asked for expires %r, not 20" % expires(alice[0]))

        # The refresh comes well before the 20 s binding runs out.
        if not e2e.wait(alice_ok(2), 19):
            failures.append("no refresh within 19 s of the 200")
        else:
            refresh = registers(sipp, "alice")[2]
            took = arrival(sipp, refresh) - first_ok
            print("refresh sent %.1f s after the first 200" % took)
            if not 0 < took < 19:
                failures.append("the refresh came %.1f s after the 200" % took)
            if e2e.header(refresh, "Call-ID") != e2e.header(alice[0], "Call-ID"):
                failures.append("the refresh changed the Call-ID")

        # Identity 2: challenged, answered once, refused by a second 401 and
        # left there.
        bob = registers(sipp, "bob")
        bob_answers = answers(sipp, e2e.header(bob[0], "Call-ID")) if bob else []
        if len(bob) != 2 or [f.split(" ")[1] for f, _ in bob_answers] != ["401", "401"]:
            failures.append("identity 2: %d REGISTERs, answers %s (want 2, 401 401)" %
                            (len(bob), [f for f, _ in bob_answers]))

        # Unregistration: lid's restart request.
        before = len(registers(sipp, "alice"))
        if not phone.tap.inject("RESTART_REQUEST"):
            failures.append("no LPCP link to put the restart request on")

        def removed():
            regs = registers(sipp, "alice")[before:]
            return any(expires(m) == "0" and e2e.header(m, "Authorization") for m in regs) and \
                any(f.startswith("SIP/2.0 200") and e2e.header(m, "Expires") == "0"
                    for f, m in answers(sipp, e2e.header(alice[0], "Call-ID")))

        if not e2e.wait(removed, 10):
            failures.append("no REGISTER with Expires 0 answered 200 after the restart request: %s" %
                            [(expires(m), e2e.header(m, "CSeq")) for m in registers(sipp, "alice")[before:]])
        else:
            removal = [m for m in registers(sipp, "alice")[before:] if expires(m) == "0"][0]
            if uri(removal) != uri(alice[0]):
                failures.append("the removal names %s, not the registered %s" % (uri(removal), uri(alice[0])))
        time.sleep(1)
    finally:
        if phone:
            phone.stop()
        if sipp:
            sipp.stop()
        capture.stop()

    # tshark reads as SIP every message that reached the registrar.
    sent = capture.sent_by(sip_port)
    reached = sum(1 for d, _, _, _ in sipp.messages() if d == "recv") if sipp else 0
    print("the phone sent %d SIP messages, the registrar got %d" % (len(sent), reached))
    if len(sent) != reached or reached < 8:
        failures.append("tshark read %d SIP messages of the %d the registrar got" % (len(sent), reached))
    return e2e.verdict(failures, capture, sip_port, phone)


def main():
    lid = sys.argv[1] if len(sys.argv) > 1 else ""
    phoneapp = sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("register", lid, phoneapp, lambda work: run(lid, phoneapp, work))


if __name__ == "__main__":
    sys.exit(main())

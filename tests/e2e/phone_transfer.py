#!/usr/bin/python3
"""Transfers from the keys of the real phone, against sipp peers on 127.0.0.1.

The phone's identity 1 is registered at a sipp registrar; speed dial 2
calls bob, speed dial 3 carol. By mode:
  blind     a call to bob; TRANSFER holds it and opens number entry for the
            target; "3" ENTER sends bob a REFER to carol (no Replaces);
            bob's NOTIFY with a 200 sipfrag ends the call with BYE.
  attended  a call to bob, held (RECALL); a second call to carol; TRANSFER
            holds carol and shows the Transfer screen with bob as the
            other call; ENTER sends bob a REFER to carol with a Replaces
            naming the call to carol; after bob's NOTIFY the phone hangs
            up on bob; the call to carol is taken back and ended.
  key       a call to bob; the transfer key P1 (target carol) transfers it
            blind at once: bob gets a REFER to carol, carol no call; bob's
            NOTIFY ends the call; hung up and with its end screen cleared,
            the phone is idle again.

Usage: phone_transfer.py <lid> <phoneapp> blind|attended|key; exits 77 when a
program or sipp is missing.
"""
import os
import sys
import urllib.parse

import phone_e2e as e2e
from phone_calls import SCREENS, expect, frame, press, read_picture, started_phone, text_of

# The Transfer screen shows the other call's party as received, with the
# peer's port at its end: its picture covers the columns left of the port.
TRANSFER_COLUMNS = 84
# The idle screen's soft keys (the lines above them show the identity
# with a port of the run, and status messages).
IDLE_TOP, IDLE_ROWS = 51, 13


def expect_left(failures, phone, name, columns, seconds=20):
    def rows():
        return [r[:columns] for r in frame(phone) or []]
    if os.environ.get("E2E_UPDATE_SCREENS"):
        e2e.wait(lambda: False, 1.5)
        with open(os.path.join(SCREENS, name + ".pbm"), "w") as f:
            f.write("P1\n%d 64\n%s\n" % (columns, "\n".join(rows())))
        return
    want = read_picture(name)
    if want is None or not e2e.wait(lambda: rows() == want, seconds, 0.1):
        failures.append("the screen is not %s:\n%s" % (name, text_of(phone)))


def got(peer, predicate):
    return [m for d, f, m, _ in peer.messages() if predicate(d, f)]


def wait_got(peer, predicate, seconds=20):
    return e2e.wait(lambda: bool(got(peer, predicate)), seconds)


def count(peer, direction, head):
    return len(got(peer, lambda d, f: d == direction and f.startswith(head)))


def held(peer):
    """The peer answered a re-INVITE with a=sendonly and got its ACK."""
    invites = got(peer, lambda d, f: d == "recv" and f.startswith("INVITE "))
    return any("a=sendonly" in m for m in invites[1:]) and count(peer, "recv", "ACK ") >= 2


def connected(peer):
    return count(peer, "recv", "ACK ") >= 1


def refer_to(peer):
    refers = got(peer, lambda d, f: d == "recv" and f.startswith("REFER "))
    return urllib.parse.unquote(e2e.header(refers[0], "Refer-To") or "") if refers else ""


def finished(failures, peer, name):
    status = peer.wait(30)
    if status != 0:
        failures.append("%s's scenario failed (%s): %s" % (name, status, [f for _, f, _, _ in peer.messages()]))


def peers(work, *scenarios):
    out = []
    for scenario in scenarios:
        out.append(e2e.Sipp(scenario, work, ["-rtp_echo", "-m", "1", "-timeout", "90s", "-timeout_error"]))
    return out


def run_mode(lid, phoneapp, work, failures, attended, key=False):
    bob, carol = peers(work, "blind_transfer_uas.xml" if key else "transfer_uas.xml", "call_callee_uas.xml")
    registrar = phone = None
    try:
        for name, peer in (("bob", bob), ("carol", carol)):
            if not peer.wait_bound():
                failures.append("the sipp peer %s did not start: %s" % (name, peer.output()))
                return
        registrar, phone, problem = started_phone(lid, phoneapp, work, e2e.free_port(), [
            ("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % bob.port),
            ("speed", 3, "Carol &lt;sip:carol@127.0.0.1:%d&gt;" % carol.port),
            ("fkey", 0, "transfer &lt;sip:carol@127.0.0.1:%d&gt;" % carol.port)])
        if problem:
            failures.append(problem)
            return
        press(phone, "OFFHOOK", "2", "ENTER")
        if not e2e.wait(lambda: connected(bob), 20):
            failures.append("the call to bob did not connect")
            return
        if attended:
            press(phone, "RECALL")
            if not e2e.wait(lambda: held(bob), 20):
                failures.append("bob was not put on hold")
                return
            press(phone, "3", "ENTER")
            if not e2e.wait(lambda: connected(carol), 20):
                failures.append("the call to carol did not connect")
                return
            expect(failures, phone, "connected_carol", 0, 39, 20)
            press(phone, "TRANSFER")
            if not e2e.wait(lambda: held(carol), 20):
                failures.append("entering the transfer did not hold carol")
                return
            expect_left(failures, phone, "transfer", TRANSFER_COLUMNS)
            press(phone, "ENTER")
        elif key:
            press(phone, "P1")
        else:
            press(phone, "TRANSFER")
            if not e2e.wait(lambda: held(bob), 20):
                failures.append("the transfer key did not hold bob")
                return
            press(phone, "3", "ENTER")
        if not wait_got(bob, lambda d, f: d == "recv" and f.startswith("REFER ")):
            failures.append("no REFER reached bob")
            return
        target = refer_to(bob)
        if "sip:carol@127.0.0.1:%d" % carol.port not in target:
            failures.append("the REFER does not name carol: %s" % target)
        if attended:
            invite = got(carol, lambda d, f: d == "recv" and f.startswith("INVITE "))[0]
            call_id = e2e.header(invite, "Call-ID")
            if "Replaces=" + call_id not in target or "to-tag=" not in target or "from-tag=" not in target:
                failures.append("the REFER's Replaces does not name the call to carol (%s): %s" % (call_id, target))
        elif "Replaces" in target:
            failures.append("a blind transfer carries a Replaces: %s" % target)
        finished(failures, bob, "bob")
        if key:
            if count(carol, "recv", "INVITE "):
                failures.append("the transfer key called carol instead of transferring blind")
            # The end screen of bob's call clears itself after its message;
            # the handset put down, the phone is idle.
            press(phone, "ONHOOK")
            expect(failures, phone, "idle_softkeys", IDLE_TOP, IDLE_ROWS, 20)
        if attended:
            # Take the call to carol back (the first ENTER may only clear
            # the end screen of bob's call) and end it.
            for _ in range(3):
                if e2e.wait(lambda: count(carol, "recv", "INVITE ") >= 3, 0.1):
                    break
                press(phone, "ENTER")
                e2e.wait(lambda: count(carol, "recv", "INVITE ") >= 3, 10)
            if not e2e.wait(lambda: count(carol, "recv", "ACK ") >= 3, 20):
                failures.append("the call to carol was not taken back")
                return
            press(phone, "ONHOOK")
            finished(failures, carol, "carol")
    finally:
        stop_all((bob, carol, phone, registrar), phone, failures)


def stop_all(started, phone, failures):
    for p in started:
        if p:
            p.stop()
    if phone and failures:
        print(phone.tail())


MODES = {"blind": (False, False), "attended": (True, False), "key": (False, True)}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in MODES:
        print(__doc__)
        return 2
    attended, key = MODES[sys.argv[3]]

    def run(lid, phoneapp, work):
        failures = []
        run_mode(lid, phoneapp, work, failures, attended, key)
        return e2e.verdict(failures, None, 0, None)
    return e2e.run_driver("transfer-" + sys.argv[3], run, (e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())

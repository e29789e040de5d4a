#!/usr/bin/python3
"""A local three-way conference from the keys, against sipp peers on 127.0.0.1.

A call to bob (speed dial 2) is held with RECALL; a call to carol (speed
dial 3) connects; CONFERENCE takes bob back (a re-INVITE with a=sendrecv)
while carol keeps talking, and the Conference screen shows two members.
The LPCP link between phoneapp and lid is watched: at that point lid has
been told to read and write both calls' RTP streams, which it mixes.
CANCEL ends the conference: both peers get a BYE.

Usage: phone_conference.py <lid> <phoneapp>; exits 77 when a program or
sipp is missing.
"""
import re
import sys
import threading

import phone_e2e as e2e
from phone_calls import expect, press, started_phone
from phone_transfer import connected, count, finished, held, peers, stop_all


class RecordingTap(e2e.LpcpTap):
    """The LPCP tap, keeping what phoneapp sends to lid."""

    def __init__(self, *args):
        self._phone_bytes = b""
        self._phone_lock = threading.Lock()
        super().__init__(*args)

    def _pump(self, src, dst, from_lid):
        if not from_lid:
            src = _Recorder(src, self)
        super()._pump(src, dst, from_lid)

    def stream_requests(self):
        """(name, read, write) of every stream request in order."""
        with self._phone_lock:
            text = self._phone_bytes.decode(errors="replace")
        out = []
        for m in re.split(r"\r\n\r\n", text):
            if not m.lstrip().startswith("TUNNEL UDP STREAM"):
                continue
            fields = dict((k.strip().lower(), v.strip()) for k, _, v in
                          (line.partition(":") for line in m.splitlines()[1:]))
            out.append((fields.get("name"), fields.get("read") == "true", fields.get("write") == "true"))
        return out


class _Recorder:
    def __init__(self, sock, tap):
        self.sock = sock
        self.tap = tap

    def recv(self, n):
        data = self.sock.recv(n)
        with self.tap._phone_lock:
            self.tap._phone_bytes += data
        return data

    def shutdown(self, how):
        self.sock.shutdown(how)


class TappedPhone(e2e.Phone):
    def __init__(self, *args, **kwargs):
        kwargs["tap"] = True
        super().__init__(*args, **kwargs)


def talking_streams(tap):
    """The streams whose last request reads and writes."""
    last = {}
    for stream, read, write in tap.stream_requests():
        last[stream] = read and write
    return sorted(s for s, on in last.items() if on)


def run(lid, phoneapp, work):
    failures = []
    bob, carol = peers(work, "call_callee_uas.xml", "talking_callee_uas.xml")
    registrar = phone = None
    e2e.LpcpTap = RecordingTap
    e2e.Phone = TappedPhone
    try:
        for name, peer in (("bob", bob), ("carol", carol)):
            if not peer.wait_bound():
                failures.append("the sipp peer %s did not start: %s" % (name, peer.output()))
                return e2e.verdict(failures, None, 0, None)
        registrar, phone, problem = started_phone(lid, phoneapp, work, e2e.free_port(), [
            ("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % bob.port),
            ("speed", 3, "Carol &lt;sip:carol@127.0.0.1:%d&gt;" % carol.port)])
        if problem:
            failures.append(problem)
            return e2e.verdict(failures, None, 0, None)
        tap = phone.tap
        press(phone, "OFFHOOK", "2", "ENTER")
        if not e2e.wait(lambda: connected(bob), 20):
            failures.append("the call to bob did not connect")
            return e2e.verdict(failures, None, 0, None)
        press(phone, "RECALL")
        if not e2e.wait(lambda: held(bob), 20):
            failures.append("bob was not put on hold")
            return e2e.verdict(failures, None, 0, None)
        press(phone, "3", "ENTER")
        if not e2e.wait(lambda: connected(carol), 20) or not e2e.wait(lambda: len(talking_streams(tap)) == 1, 20):
            failures.append("the call to carol did not connect alone: %s" % tap.stream_requests())
            return e2e.verdict(failures, None, 0, None)
        press(phone, "CONFERENCE")
        if not e2e.wait(lambda: count(bob, "recv", "ACK ") >= 3, 20):
            failures.append("the conference key did not take bob back")
            return e2e.verdict(failures, None, 0, None)
        expect(failures, phone, "conference", 0, 39, 20)
        if not e2e.wait(lambda: len(talking_streams(tap)) == 2, 20):
            failures.append("lid was not told to run both streams: %s" % tap.stream_requests())
        press(phone, "CANCEL")
        finished(failures, bob, "bob")
        finished(failures, carol, "carol")
    finally:
        stop_all((bob, carol, phone, registrar), phone, failures)
    return e2e.verdict(failures, None, 0, None)


if __name__ == "__main__":
    sys.exit(e2e.run_driver("conference", run, (e2e.SIPP,)))

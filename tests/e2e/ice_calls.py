#!/usr/bin/python3
"""Two real phones (two lid + phoneapp pairs, each under its own
PHONE_ROOT, in this test's network namespace) call each other with ICE.

Each phone's identity 1 (alice) registers at a sipp registrar of its own and
has ICE on. The caller dials the callee's address from a speed-dial key,
the callee answers with OFFHOOK. By mode:
  host   the connectivity checks complete on both phones, the caller's
         re-INVITE names the chosen pair, and each phone's speaker plays
         the tone of the other's microphone (RTP flowed both ways).
  relay  coturn (started by the test, long-term credentials alice/secret)
         is both phones' STUN server and relay; each phone gathers only its
         relayed candidates (ice_diagnostics 4), so the checks and then
         the media go through coturn: ICE completes on both sides and each
         speaker plays the other side's tone.
  fail   a sipp caller offers ICE with reliable provisional responses and
         its one candidate on a port that takes the checks and never
         answers: the phone's checks fail and the call ends with "488 Media
         Connectivity Failure".

Usage: ice_calls.py <lid> <phoneapp> host|relay|fail; exits 77 when a
program or sipp is missing (relay: or coturn).
"""
import math
import os
import socket
import struct
import subprocess
import sys

import phone_e2e as e2e

RATE = 8000


def tone(frequency, seconds=150):
    """A microphone file of the tone. lid plays it once, from the first
    stream on (early media too), so it lasts longer than the test's
    longest call. One second holds whole periods and is repeated."""
    second = [int(8000 * math.sin(2 * math.pi * frequency * i / RATE)) for i in range(RATE)]
    data = struct.pack("<%dh" % RATE, *second) * int(seconds)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) + b"data" + struct.pack("<I", len(data)) + data)


def hears(path, frequency, seconds=0.5):
    """Whether the last half second of the speaker file is mostly the tone
    of that frequency (the other side's microphone, not a local tone)."""
    raw = e2e.read_bytes(path)
    at = raw.find(b"data")
    if at < 0:
        return False
    body = raw[at + 8:]
    n = min(len(body) // 2, int(seconds * RATE))
    if n < RATE // 10:
        return False
    samples = struct.unpack("<%dh" % n, body[len(body) // 2 * 2 - n * 2:len(body) // 2 * 2])
    energy = sum(s * s for s in samples)
    if energy < n * 1000 * 1000:
        return False
    # Goertzel: the share of the energy at the frequency.
    w = 2 * math.pi * frequency / RATE
    c = 2 * math.cos(w)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + c * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - c * s1 * s2
    return 2 * power / (n * energy) > 0.5


def report_first(failures):
    """The failures before the long logs, so a cut report still shows them."""
    for failure in failures:
        print("FAIL: " + failure.splitlines()[0] if failure else "FAIL")


def press(phone, *keys):
    for key in keys:
        e2e.press_key(phone, key)
        e2e.wait(lambda: False, 0.3)


class Side:
    """A registrar and a registered phone with ICE on."""

    def __init__(self, lid, phoneapp, work, frequency, extra=()):
        self.frequency = frequency
        self.sip_port = e2e.free_port()
        self.registrar = e2e.Sipp("register_uas.xml", work, port=e2e.free_port())
        self.phone = None
        if not self.registrar.wait_bound():
            self.problem = "the sipp registrar did not start: " + self.registrar.output()
            return
        media = e2e.media_port_block()
        self.phone = e2e.Phone(lid, phoneapp, [
            ("network_id_port", None, self.sip_port), ("ntp_server", None, "127.0.0.1"),
            ("log_level", None, 9), ("rtp_port_start", None, media), ("rtp_port_end", None, media + 3),
            ("user_host", 1, "127.0.0.1:%d" % self.registrar.port), ("user_name", 1, "alice"),
            ("user_pass", 1, "secret"), ("user_expiry", 1, 60), ("user_ice", 1, "on"),
        ] + list(extra), work, files={"audio/mic.wav": tone(frequency)})
        self.problem = None
        if not self.phone.wait_ready() or not self.phone.wait_log(r"Registered at registrar as alice@", 30):
            self.problem = "a phone did not come up and register\n" + self.phone.tail()

    def stop(self):
        for p in (self.phone, self.registrar):
            if p:
                p.stop()


def call(lid, phoneapp, work, failures, caller_extra=(), callee_extra=()):
    """Starts both sides and the call; (caller, callee) or None."""
    callee = Side(lid, phoneapp, work, 600, callee_extra)
    caller = None
    sides = [callee]
    if callee.problem:
        failures.append(callee.problem)
        return sides, None
    # The callee's registered Contact names its identity.
    target = e2e.registered_contact(callee.registrar)
    if not target:
        failures.append("the callee registered no Contact")
        return sides, None
    caller = Side(lid, phoneapp, work, 1000, [("speed", 2, "Bob &lt;%s&gt;" % target)] + list(caller_extra))
    sides.append(caller)
    if caller.problem:
        failures.append(caller.problem)
        return sides, None
    press(caller.phone, "OFFHOOK")
    press(caller.phone, "2", "ENTER")
    if not callee.phone.wait_log(r"SIP: recv INVITE", 30):
        failures.append("the callee got no INVITE")
        return sides, None
    return sides, (caller, callee)


def answer_until_complete(caller, callee, failures):
    """The callee answers; ICE completes on both sides."""
    e2e.wait(lambda: False, 1.0)
    press(callee.phone, "OFFHOOK")
    for name, side in (("caller", caller), ("callee", callee)):
        if not side.phone.wait_log(r"sip::OnPeerComplete\(tag=[^)]*\): handling event", 30):
            failures.append("ICE did not complete on the %s" % name)
    return not failures


def hear_each_other(caller, callee, failures):
    """Each side's speaker plays the other side's microphone tone."""
    for name, side, other in (("caller", caller, callee), ("callee", callee, caller)):
        speaker = side.phone.path("tmp/speaker.wav")
        if not e2e.wait(lambda: hears(speaker, other.frequency), 30):
            failures.append("the %s's speaker did not play the other side's tone" % name)


def host(lid, phoneapp, work, failures):
    sides = []
    try:
        os.makedirs(work, exist_ok=True)
        sides, pair = call(lid, phoneapp, work, failures)
        if not pair:
            return
        caller, callee = pair
        if not callee.phone.wait_log(r"IceEngine::PopulatePeerCandidates: tag: ", 30):
            failures.append("the offer carried no ICE attributes")
            return
        if not answer_until_complete(caller, callee, failures):
            return
        if not callee.phone.wait_log(r"SIP: recv INVITE", 30, 2):
            failures.append("the callee got no re-INVITE after the checks")
        hear_each_other(caller, callee, failures)
        press(caller.phone, "ONHOOK")
    finally:
        for side in sides:
            side.stop()
        if failures:
            report_first(failures)
            for side in sides:
                if side.phone:
                    print(side.phone.tail(20000))


TURNSERVER = "/usr/bin/turnserver"


class Coturn:
    """coturn on 127.0.0.1 with one long-term user, alice/secret."""

    def __init__(self, work):
        self.port = e2e.free_port()
        self.dir = os.path.join(work, "coturn")
        os.makedirs(self.dir, exist_ok=True)
        # Relay ports below the kernel's ephemeral range, where the
        # test's own free ports come from.
        low = 20000 + self.port % 12000
        self.log = open(os.path.join(self.dir, "turn.log"), "wb")
        self.proc = subprocess.Popen([
            TURNSERVER, "-n", "--listening-ip=127.0.0.1", "--listening-port=%d" % self.port, "--relay-ip=127.0.0.1",
            "--no-tls", "--no-dtls", "--no-cli", "--log-file=stdout", "--simple-log", "--lt-cred-mech",
            "--user=alice:secret", "--realm=phone.test", "--userdb=%s/turndb" % self.dir,
            "--pidfile=%s/pid" % self.dir, "--allow-loopback-peers", "--min-port=%d" % low,
            "--max-port=%d" % (low + 50)], stdout=self.log, stderr=subprocess.STDOUT)

    def ready(self):
        return e2e.wait(lambda: e2e.udp_port_taken(self.port), 20)

    def text(self):
        return e2e.read(os.path.join(self.dir, "turn.log"))

    def stop(self):
        e2e.stop_process(self.proc)
        self.log.close()


def relay(lid, phoneapp, work, failures):
    if not os.access(TURNSERVER, os.X_OK):
        print("SKIP: coturn is not installed (scripts/setup)")
        sys.exit(77)
    sides = []
    turn = None
    try:
        turn = Coturn(work)
        if not turn.ready():
            failures.append("coturn did not start: " + turn.text())
            return
        relayed = [("stun_server", 1, "127.0.0.1:%d" % turn.port), ("ice_diagnostics", None, 4)]
        sides, pair = call(lid, phoneapp, work, failures, relayed, relayed)
        if not pair:
            return
        caller, callee = pair
        if not caller.phone.wait_log(r"adding candidate:\S+ 1 UDP \d+ 127\.0\.0\.1 \d+ typ relay", 30):
            failures.append("the caller gathered no relayed candidate")
            return
        if not answer_until_complete(caller, callee, failures):
            return
        hear_each_other(caller, callee, failures)
        press(caller.phone, "ONHOOK")
    finally:
        for side in sides:
            side.stop()
        if failures:
            report_first(failures)
        if turn:
            turn.stop()
            if failures:
                print(turn.text()[-6000:])
        if failures:
            for side in sides:
                if side.phone:
                    print(side.phone.tail(20000))


def fail(lid, phoneapp, work, failures):
    callee = caller = None
    silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    silent.bind(("127.0.0.1", 0))
    try:
        callee = Side(lid, phoneapp, work, 600)
        if callee.problem:
            failures.append(callee.problem)
            return
        target = e2e.registered_contact(callee.registrar)
        caller = e2e.Sipp("ice_unreachable_uac.xml", work, [
            "127.0.0.1:%d" % callee.sip_port, "-s", "alice", "-key", "ruri", target,
            "-key", "silent", str(silent.getsockname()[1]), "-m", "1", "-timeout", "90s", "-timeout_error"])
        status = caller.wait(90)
        if status != 0:
            failures.append("the caller's scenario failed (%s): %s" % (status, [f for _, f, _, _ in caller.messages()]))
        responses = [f for d, f, _, _ in caller.messages() if d == "recv" and f.startswith("SIP/2.0 488")]
        if responses != ["SIP/2.0 488 Media Connectivity Failure"]:
            failures.append("no single 488 Media Connectivity Failure: %s" % responses)
        # The checks did reach the candidate.
        silent.setblocking(False)
        try:
            if not silent.recv(2048):
                failures.append("no check reached the caller's candidate")
        except BlockingIOError:
            failures.append("no check reached the caller's candidate")
    finally:
        silent.close()
        for p in (caller, callee):
            if p:
                p.stop()
        if failures and callee and callee.phone:
            report_first(failures)
            print(callee.phone.tail(20000))


def main():
    return e2e.run_modes("ice", {"host": host, "relay": relay, "fail": fail}, __doc__)


if __name__ == "__main__":
    sys.exit(main())

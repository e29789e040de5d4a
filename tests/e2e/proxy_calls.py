#!/usr/bin/python3
"""Calls through a real SIP proxy: kamailio, with the tests' own
configuration (kamailio/kamailio.cfg: Digest authentication against a
db_text table, record-routing, dialogs, presence with message-summary and
dialog-info), and baresip as the far phones bob (200) and carol (300).

kamailio and baresip run in a network namespace of their own, joined to
the phone's by a veth pair (phone 198.51.100.1, far side 198.51.100.2), so
that whatever the phone sends is seen by tshark on its end of the pair.
The phone (alice, 100) registers with Digest over the mode's transport
(udp, tcp, or tls with TLS 1.0 allowed at the proxy) and then, from the
keys:
  - calls bob, who answers: RTP flows both ways; the phone hangs up;
  - takes bob's call: RTP both ways; hold and resume from the phone; bob
    hangs up;
  - calls bob again and transfers him blind to carol;
  - over UDP, takes a call that bob dials straight to the phone's address,
    without the proxy and without any line token.
After each call the proxy's dialog list is empty because its BYE passed
the proxy (not by time-out), the phone is idle, and every SIP message the
phone sent (until the direct call) went to the proxy over the mode's
transport. At the end lid is
stopped: no binding of alice is left at the proxy, and her message-summary
subscription has been ended.

Usage: proxy_calls.py <lid> <phoneapp> udp|tcp|tls; exits 77 when a
program (kamailio, baresip, tshark, openssl) is missing or no network
namespace can be made.
"""
import json
import math
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

import phone_e2e as e2e
from call_ends import BODY_ROWS, BODY_TOP
from phone_calls import expect, press
import idle_screens

KAMAILIO = "/usr/sbin/kamailio"
KAMCMD = "/usr/sbin/kamcmd"
BARESIP = "/usr/bin/baresip"
OPENSSL = "/usr/bin/openssl"
IP = shutil.which("ip") or "/usr/sbin/ip"
PHONE_ADDR = "198.51.100.1"
FAR_ADDR = "198.51.100.2"
BARESIP_SIP_PORT = 5080
BARESIP_CTRL_PORT = 4444
BARESIP_RTP = (30000, 30200)
USERS = {"100": "secret100", "200": "secret200", "300": "secret300"}
PROXY_PORT = {"udp": 5060, "tcp": 5060, "tls": 5061}


def sh(*args, **kw):
    return subprocess.run(list(args), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw).returncode


class FarSide:
    """A network namespace joined to this one by a veth pair."""

    def __init__(self):
        self.ns = "prx%d" % os.getpid()
        self.made = False

    def make(self):
        steps = [[IP, "netns", "add", self.ns],
                 [IP, "link", "add", "prx0", "type", "veth", "peer", "name", "prx1", "netns", self.ns],
                 [IP, "addr", "add", PHONE_ADDR + "/24", "dev", "prx0"], [IP, "link", "set", "prx0", "up"],
                 [IP, "-n", self.ns, "link", "set", "lo", "up"],
                 [IP, "-n", self.ns, "addr", "add", FAR_ADDR + "/24", "dev", "prx1"],
                 [IP, "-n", self.ns, "link", "set", "prx1", "up"]]
        for step in steps:
            if sh(*step) != 0:
                return " ".join(step)
            self.made = True
        # The pair carries packets before the peers start.
        def up():
            out = subprocess.run([IP, "link", "show", "prx0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            return b"state UP" in out.stdout
        return None if e2e.wait(up, 15) else "the veth pair did not come up"

    def command(self, *args):
        return [IP, "netns", "exec", self.ns] + list(args)

    def stop(self):
        if self.made:
            sh(IP, "netns", "del", self.ns)


def make_pki(work):
    """A test authority and the proxy's certificate for its address."""
    run = lambda *a: subprocess.run(a, cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run(OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days",
        "3", "-subj", "/CN=Proxy test CA", "-addext", "basicConstraints=critical,CA:TRUE")
    run(OPENSSL, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", "srv.key", "-out", "srv.csr", "-subj",
        "/CN=" + FAR_ADDR)
    run(OPENSSL, "x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days",
        "3", "-sha256", "-out", "srv.pem")
    run(OPENSSL, "x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")


class Kamailio:
    def __init__(self, work, far):
        self.dir = os.path.join(work, "kamailio")
        os.makedirs(self.dir)
        db = os.path.join(self.dir, "db")
        shutil.copytree("/usr/share/kamailio/dbtext/kamailio", db)
        with open(os.path.join(db, "subscriber"), "a") as f:
            for n, (user, password) in enumerate(sorted(USERS.items()), 1):
                f.write("%d:%s:%s:%s:-:-\n" % (n, user, FAR_ADDR, password))
        with open(os.path.join(e2e.HERE, "kamailio", "kamailio.cfg")) as f:
            cfg = f.read().replace("@ADDR@", FAR_ADDR).replace("@WORK@", self.dir)
        self.cfg = os.path.join(self.dir, "kamailio.cfg")
        with open(self.cfg, "w") as f:
            f.write(cfg)
        with open(os.path.join(self.dir, "tls.cfg"), "w") as f:
            f.write("[server:default]\nmethod = TLSv1+\nverify_certificate = no\nrequire_certificate = no\n"
                    "private_key = %s/srv.key\ncertificate = %s/srv.pem\ncipher_list = DEFAULT:@SECLEVEL=0\n\n"
                    "[client:default]\nmethod = TLSv1+\nverify_certificate = no\nrequire_certificate = no\n"
                    % (work, work))
        self.ctl = os.path.join(self.dir, "kamailio.ctl")
        self.log_path = os.path.join(self.dir, "kamailio.log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(far.command(KAMAILIO, "-DD", "-E", "-f", self.cfg, "-Y", self.dir, "-P",
                                                 os.path.join(self.dir, "kamailio.pid"), "-m", "64", "-M", "8"),
                                     stdout=self.log, stderr=subprocess.STDOUT)

    def wait_up(self):
        return e2e.wait(lambda: os.path.exists(self.ctl) or self.proc.poll() is not None, 20) and \
            self.proc.poll() is None and e2e.wait(lambda: self.rpc("core.uptime") is not None, 10)

    def rpc(self, *args):
        r = subprocess.run([KAMCMD, "-s", "unix:" + self.ctl] + list(args), stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=20)
        return r.stdout.decode(errors="replace") if r.returncode == 0 else None

    def dialogs(self):
        """The call-ids of the dialogs the proxy keeps."""
        return re.findall(r"call-id:\s*(\S+)", self.rpc("dlg.list") or "")

    def binding(self, user):
        """The proxy's bindings of the user (contact URIs)."""
        out = self.rpc("ul.lookup", "location", "%s@%s" % (user, FAR_ADDR)) or ""
        return re.findall(r"Address:\s*(\S+)", out)

    def text(self):
        return e2e.read(self.log_path)

    def requests(self, method, call_id=None):
        """The log lines of the requests of that method the proxy got."""
        return [line for line in self.text().splitlines()
                if re.search(r"REQ %s " % method, line) and (call_id is None or " call %s " % call_id in line)]

    def stop(self):
        e2e.stop_process(self.proc)
        self.log.close()


class Baresip:
    """baresip with the accounts bob and carol (auto-answer), driven over
    its TCP control socket (netstring JSON)."""

    def __init__(self, work, far):
        self.dir = os.path.join(work, "baresip")
        os.makedirs(self.dir)
        with open(os.path.join(self.dir, "config"), "w") as f:
            f.write("\n".join([
                "poll_method poll", "sip_listen %s:%d" % (FAR_ADDR, BARESIP_SIP_PORT),
                "audio_player aubridge,speaker", "audio_source aufile,%s/tone.wav" % self.dir,
                "audio_alert aubridge,alert", "rtp_ports %d-%d" % BARESIP_RTP,
                "module_path /usr/lib/baresip/modules", "module g711.so", "module aufile.so", "module aubridge.so",
                "module_app account.so", "module_app menu.so", "module_app ctrl_tcp.so",
                "ctrl_tcp_listen %s:%d" % (FAR_ADDR, BARESIP_CTRL_PORT), ""]))
        # A minute of a 440 Hz tone, 8 kHz mono, for what bob and carol say.
        rate, seconds = 8000, 60
        samples = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * n / rate)))
                           for n in range(rate * seconds))
        with open(os.path.join(self.dir, "tone.wav"), "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " +
                    struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" +
                    struct.pack("<I", len(samples)) + samples)
        with open(os.path.join(self.dir, "accounts"), "w") as f:
            for user in ("200", "300"):
                f.write("<sip:%s@%s>;auth_pass=%s;answermode=auto;regint=300\n" % (user, FAR_ADDR, USERS[user]))
        self.log_path = os.path.join(self.dir, "baresip.log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(far.command(BARESIP, "-f", self.dir), stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        self.sock = None
        self.events = []
        self.lock = threading.Lock()

    # Where its control socket listens.
    ctrl = (FAR_ADDR, BARESIP_CTRL_PORT)

    def connect(self):
        def attempt():
            try:
                self.sock = socket.create_connection(self.ctrl, 1)
                return True
            except OSError:
                return self.proc.poll() is not None
        if not e2e.wait(attempt, 20) or self.sock is None:
            return False
        self.sock.settimeout(None)
        threading.Thread(target=self._read, daemon=True).start()
        return True

    def _read(self):
        buffer = b""
        while True:
            try:
                data = self.sock.recv(65536)
            except OSError:
                return
            if not data:
                return
            buffer += data
            while b":" in buffer:
                length, _, rest = buffer.partition(b":")
                if not length.isdigit() or len(rest) < int(length) + 1:
                    break
                body, buffer = rest[:int(length)], rest[int(length) + 1:]
                try:
                    with self.lock:
                        self.events.append(json.loads(body.decode(errors="replace")))
                except ValueError:
                    pass

    def command(self, name, params=""):
        body = json.dumps({"command": name, "params": params, "token": name}).encode()
        self.sock.sendall(b"%d:%s," % (len(body), body))

    def seen(self, kind, after=0):
        """Events of the type (CALL_ESTABLISHED and kin) from index `after`."""
        with self.lock:
            return [e for e in self.events[after:] if e.get("type") == kind]

    def mark(self):
        with self.lock:
            return len(self.events)

    def text(self):
        return e2e.read(self.log_path)

    def stop(self):
        if self.sock:
            self.sock.close()
        e2e.stop_process(self.proc)
        self.log.close()


class Wire:
    """tshark on the phone's end of the veth pair."""

    def __init__(self, work):
        self.path = os.path.join(work, "wire.pcapng")
        self.err = os.path.join(work, "wire.err")
        self.errf = open(self.err, "wb")
        self.proc = subprocess.Popen([e2e.TSHARK, "-n", "-q", "-i", "prx0", "-w", self.path],
                                     stdout=subprocess.DEVNULL, stderr=self.errf)

    def wait_running(self):
        return e2e.wait(lambda: "Capturing on" in e2e.read(self.err) or self.proc.poll() is not None, 15) and \
            self.proc.poll() is None

    def frames(self, display_filter, fields):
        cmd = [e2e.TSHARK, "-n", "-r", self.path, "-d", "udp.port==%d,sip" % BARESIP_SIP_PORT, "-Y", display_filter,
               "-T", "fields", "-E", "separator=|"]
        for f in fields:
            cmd += ["-e", f]
        out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
        return [line.split("|") for line in out.splitlines() if line.strip()]

    def rtp_both_ways(self, since):
        """Media packets each way between the phone and baresip's ports
        after the time `since` (counts: to the far side, from it)."""
        span = "udp.port >= %d && udp.port <= %d && frame.time_epoch >= %f" % (BARESIP_RTP[0], BARESIP_RTP[1], since)
        out = len(self.frames("ip.src == %s && ip.dst == %s && %s" % (PHONE_ADDR, FAR_ADDR, span), ["frame.number"]))
        back = len(self.frames("ip.src == %s && ip.dst == %s && %s" % (FAR_ADDR, PHONE_ADDR, span), ["frame.number"]))
        return out, back

    def stray(self, mode, until):
        """What the phone sent before the time `until` that is neither to
        the proxy over the mode's transport nor media to baresip's ports."""
        proxy = "ip.dst == %s && %s.dstport == %d" % (FAR_ADDR, "udp" if mode == "udp" else "tcp", PROXY_PORT[mode])
        # The test's own control connection to baresip.
        proxy += " || tcp.port == %d" % BARESIP_CTRL_PORT
        media = "udp.dstport >= %d && udp.dstport <= %d" % BARESIP_RTP
        # (The kernel's ICMP answers to media after a call are not sent by it.)
        rows = self.frames("ip.src == %s && frame.time_epoch < %f && (udp || tcp) && !icmp && !(%s) && !(%s)" %
                           (PHONE_ADDR, until, proxy, media),
                           ["frame.number", "_ws.col.Protocol", "ip.dst", "udp.dstport", "tcp.dstport", "_ws.col.Info"])
        return rows

    def clear_sip(self):
        """SIP that tshark reads in the clear from the phone (none over TLS)."""
        return self.frames("ip.src == %s && sip" % PHONE_ADDR, ["frame.number", "_ws.col.Info"])

    def tls_versions(self):
        """The versions the proxy's ServerHellos chose for the phone."""
        rows = self.frames("ip.src == %s && tls.handshake.type == 2" % FAR_ADDR, ["tls.handshake.version"])
        return sorted(set(r[0] for r in rows))

    def stop(self):
        time.sleep(0.5)
        e2e.stop_process(self.proc, signal.SIGINT, 10)
        self.errf.close()


def call_id_of(kam, method, before):
    """The Call-ID of the first request of the method the proxy logged
    after `before` lines."""
    for line in kam.requests(method)[before:]:
        m = re.search(r" call (\S+) ", line)
        if m:
            return m.group(1)
    return None


def held_again(kam, call_id, invites, acks):
    """A further re-INVITE of the call and its ACK passed the proxy."""
    return lambda: len(kam.requests("INVITE", call_id)) > invites and len(kam.requests("ACK", call_id)) > acks


def ended_at_the_proxy(failures, kam, call_id, what):
    """The call's dialog left the proxy's list, and its BYE passed it."""
    if not e2e.wait(lambda: call_id not in kam.dialogs(), 20):
        failures.append("%s: the proxy still keeps the dialog %s" % (what, call_id))
    if not kam.requests("BYE", call_id):
        failures.append("%s: no BYE passed the proxy" % what)
    if not kam.requests("ACK", call_id):
        failures.append("%s: no ACK passed the proxy" % what)


def media_flows(failures, wire, since, what):
    if not e2e.wait(lambda: min(wire.rtp_both_ways(since)) >= 20, 20):
        failures.append("%s: RTP does not flow both ways (to bob, from bob) %s" % (what, wire.rtp_both_ways(since)))


def idle(failures, phone, what):
    if not expect(failures, phone, "idle_registered", BODY_TOP, BODY_ROWS, 30):
        failures.append("the phone is not idle " + what)


def call_bob(failures, phone, kam, bob, what):
    """Dials bob (200) from the keys; his auto-answer connects. The call's
    Call-ID and the mark of bob's events before it, or None."""
    before = len(kam.requests("INVITE"))
    mark = bob.mark()
    press(phone, "OFFHOOK", "2", "0", "0", "ENTER")
    if not e2e.wait(lambda: bob.seen("CALL_ESTABLISHED", mark), 30):
        failures.append("%s did not connect" % what)
        return None, mark
    return call_id_of(kam, "INVITE", before), mark


def outgoing_call(failures, phone, kam, bob, wire):
    since = time.time()
    call_id, mark = call_bob(failures, phone, kam, bob, "the call to bob")
    if not call_id:
        return
    media_flows(failures, wire, since, "the call to bob")
    press(phone, "ONHOOK")
    if not e2e.wait(lambda: bob.seen("CALL_CLOSED", mark), 20):
        failures.append("bob's call did not end when the phone hung up")
    ended_at_the_proxy(failures, kam, call_id, "the call to bob")
    idle(failures, phone, "after hanging up the call to bob")


def incoming_call(failures, phone, kam, bob, wire):
    before = len(kam.requests("INVITE"))
    mark = bob.mark()
    bob.command("dial", "sip:100@%s" % FAR_ADDR)
    if not e2e.wait(lambda: bob.seen("CALL_RINGING", mark), 30) or \
            not e2e.wait(lambda: call_id_of(kam, "INVITE", before), 10):
        failures.append("bob's call did not ring")
        return
    call_id = call_id_of(kam, "INVITE", before)
    since = time.time()
    press(phone, "OFFHOOK")
    if not e2e.wait(lambda: bob.seen("CALL_ESTABLISHED", mark), 30):
        failures.append("bob's call was not answered")
        return
    media_flows(failures, wire, since, "bob's call")
    # Hold and resume go to the proxy as re-INVITEs, with their ACKs.
    for what in ("hold", "resume"):
        invites, acks = len(kam.requests("INVITE", call_id)), len(kam.requests("ACK", call_id))
        press(phone, "RECALL")
        if not e2e.wait(held_again(kam, call_id, invites, acks), 20):
            failures.append("the %s re-INVITE or its ACK did not pass the proxy" % what)
    since = time.time()
    media_flows(failures, wire, since, "bob's call after the resume")
    bob.command("hangup")
    ended_at_the_proxy(failures, kam, call_id, "bob's call")
    press(phone, "ONHOOK")
    idle(failures, phone, "after bob hung up")


def direct_call(failures, phone, bob, sip_port):
    """bob calls the phone's own address straight, without the proxy and
    without any line token, as a caller without registrar does: it rings
    and is answered."""
    mark = bob.mark()
    bob.command("dial", "sip:100@%s:%d" % (PHONE_ADDR, sip_port))
    if not e2e.wait(lambda: bob.seen("CALL_RINGING", mark) or bob.seen("CALL_CLOSED", mark), 30) or \
            not bob.seen("CALL_RINGING", mark):
        failures.append("a direct call to the phone's address did not ring: %s" % bob.seen("CALL_CLOSED", mark))
        return
    press(phone, "OFFHOOK")
    if not e2e.wait(lambda: bob.seen("CALL_ESTABLISHED", mark), 30):
        failures.append("the direct call was not answered")
        return
    bob.command("hangup")
    if not e2e.wait(lambda: bob.seen("CALL_CLOSED", mark), 20):
        failures.append("the direct call did not end when bob hung up")
    press(phone, "ONHOOK")
    idle(failures, phone, "after the direct call")


def blind_transfer(failures, phone, kam, bob):
    call_id, mark = call_bob(failures, phone, kam, bob, "the call to bob for the transfer")
    if not call_id:
        return
    if not e2e.wait(lambda: kam.requests("ACK", call_id), 20):
        failures.append("the call to bob for the transfer was not acknowledged through the proxy")
        return
    # The transfer key holds bob first.
    invites, acks = len(kam.requests("INVITE", call_id)), len(kam.requests("ACK", call_id))
    press(phone, "TRANSFER")
    if not e2e.wait(held_again(kam, call_id, invites, acks), 20):
        failures.append("the transfer key did not hold bob through the proxy")
        return
    press(phone, "3", "0", "0", "ENTER")
    if not e2e.wait(lambda: kam.requests("REFER", call_id), 20):
        failures.append("the REFER did not pass the proxy")
        return
    # bob calls carol; the phone's call ends.
    if not e2e.wait(lambda: len(bob.seen("CALL_ESTABLISHED", mark)) >= 3, 30):
        failures.append("bob did not reach carol after the transfer")
    ended_at_the_proxy(failures, kam, call_id, "the transferred call")
    # The handset, still lifted, goes down.
    press(phone, "ONHOOK")
    idle(failures, phone, "after the transfer")
    bob.command("hangup")
    if not e2e.wait(lambda: not kam.dialogs(), 20):
        failures.append("the proxy keeps dialogs after bob and carol hung up: %s" % kam.dialogs())


def run_mode(lid, phoneapp, work, mode):
    failures = []
    far = FarSide()
    problem = far.make()
    if problem:
        far.stop()
        print("SKIP: no namespace for the far side (%s)" % problem)
        return e2e.SKIP
    peers = {}

    def steps():
        make_pki(work)
        wire = peers["wire"] = Wire(work)
        if not wire.wait_running():
            failures.append("tshark did not start: " + e2e.read(wire.err))
            return
        kam = peers["kam"] = Kamailio(work, far)
        if not kam.wait_up():
            failures.append("kamailio did not start:\n" + kam.text()[-3000:])
            return
        bob = peers["bob"] = Baresip(work, far)
        if not bob.connect():
            failures.append("baresip did not start:\n" + bob.text()[-3000:])
            return
        if not e2e.wait(lambda: kam.binding("200") and kam.binding("300"), 30):
            failures.append("bob and carol did not register:\n" + bob.text()[-3000:])
            return
        port = PROXY_PORT[mode]
        host = "%s:%d" % (FAR_ADDR, port) + ("" if mode == "udp" else ";transport=" + mode)
        sip_port = e2e.free_port()
        phone = peers["phone"] = e2e.Phone(lid, phoneapp, [
            ("network_id_port", None, sip_port), ("ntp_server", None, "127.0.0.1"),
            ("user_host", 1, host), ("user_outbound", 1, "sip:%s;lr" % host), ("user_name", 1, "100"),
            ("user_pass", 1, USERS["100"]), ("user_expiry", 1, 300), ("user_mailbox", 1, "100"),
            ("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on"),
            ("ignore_security_warning", None, "on"), idle_screens.onhook_setting(), ("log_level", None, "9")],
            work)
        anchors = os.path.join(phone.root, "qeltconfig", "certificates", "authority_certs")
        os.makedirs(anchors, exist_ok=True)
        shutil.copy(os.path.join(work, "ca.der"), os.path.join(anchors, "proxy-test-ca.der"))
        if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as 100@", 30):
            failures.append("the phone did not register at the proxy")
            return
        if not e2e.wait(lambda: kam.binding("100"), 10):
            failures.append("the proxy has no binding of the phone")
        if not idle_screens.to_idle(phone, True):
            failures.append("the phone did not take the hook back")
            return
        idle(failures, phone, "after the start")
        if not e2e.wait(lambda: [l for l in kam.requests("SUBSCRIBE") if "message-summary" in l], 30):
            failures.append("the phone did not subscribe to its messages")
        outgoing_call(failures, phone, kam, bob, wire)
        incoming_call(failures, phone, kam, bob, wire)
        blind_transfer(failures, phone, kam, bob)
        # Past this point the phone may talk to bob straight.
        direct = time.time()
        if mode == "udp":
            direct_call(failures, phone, bob, sip_port)
        # A stop of lid: the phone unregisters and ends its subscription.
        subscribes = len(kam.requests("SUBSCRIBE"))
        phone.proc.send_signal(signal.SIGTERM)
        try:
            status = phone.proc.wait(30)
            if status != 0:
                failures.append("lid ended with status %s when stopped" % status)
        except subprocess.TimeoutExpired:
            failures.append("lid did not end when stopped")
        if kam.binding("100"):
            failures.append("the proxy keeps the phone's binding after lid stopped: %s" % kam.binding("100"))
        ended = [l for l in kam.requests("SUBSCRIBE")[subscribes:] if "message-summary" in l and "expires 0" in l]
        if not ended:
            failures.append("the phone did not end its message-summary subscription when stopped")
        wire.stop()
        stray = wire.stray(mode, direct)
        if stray:
            failures.append("the phone sent outside the proxy and its transport: %s" % stray[:10])
        if mode == "tls" and wire.clear_sip():
            failures.append("SIP in the clear over TLS: %s" % wire.clear_sip()[:10])
        if mode == "tls" and wire.tls_versions() != ["0x0301"]:
            failures.append("TLS versions chosen by the proxy: %s (TLS 1.0 expected)" % wire.tls_versions())

    try:
        steps()
    finally:
        for name in ("phone", "bob", "kam", "wire"):
            if name in peers:
                peers[name].stop()
        far.stop()
        if failures:
            if "phone" in peers:
                print(peers["phone"].tail(8000))
            if "kam" in peers:
                print("--- kamailio:\n" + peers["kam"].text()[-6000:])
            if "bob" in peers:
                print("--- baresip:\n" + peers["bob"].text()[-3000:])
                print("--- baresip events: %s" % peers["bob"].events[-30:])
    return e2e.verdict(failures, None, 0, None)


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in PROXY_PORT:
        print("usage: proxy_calls.py <lid> <phoneapp> udp|tcp|tls")
        return 2
    status = e2e.in_own_network()
    if status is not None:
        return status
    if os.geteuid() != 0 or sh(IP, "netns", "list") != 0:
        print("SKIP: needs root and ip netns")
        return e2e.SKIP
    lid, phoneapp, mode = sys.argv[1:4]
    return e2e.drive("proxy-" + mode, lid, phoneapp, lambda work: run_mode(lid, phoneapp, work, mode),
                     tools=(KAMAILIO, KAMCMD, BARESIP, OPENSSL, e2e.TSHARK))


if __name__ == "__main__":
    sys.exit(main())

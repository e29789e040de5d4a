#!/usr/bin/python3
"""No single peer shuts everyone out, and none gets more than its share:
a real phone against peers on addresses of 127/8 in a network namespace of
its own.

web_login:  one wrong guess from each of 40 addresses; then the right
            password from a 41st is not even looked at (the login-failed
            page), while the address that logged in before still gets in.
web_slots:  32 connections from one address that send a header byte every
            2 s, and 16 TLS handshakes left half-open, do not keep curl out;
            then one trickling connection from each of 32 addresses: they
            are closed within the request's bound and curl gets in.
web_csrf:   the form tag of a page served without credentials does not
            carry a POST with the administrator's credentials; a POST whose
            Origin or Referer names another host is refused whatever its
            tag; the session's tag with the phone's own Origin is taken.
web_link:   a link in the page folder to a file outside it is not served.
ringing:    12 INVITEs from one sipp, never cancelled, do not make the
            phone busy for a caller on another address.
port_taken: phoneapp started while its LPCP port is taken keeps running,
            says so, and listens once the port is free.
sip_flood:  up to 20,000 mutated SIP requests from one peer leave the
            phone's tables of received and kept packets within their caps
            (2048 and 1024), and the phone still answers.

Usage: peer_limits.py <lid> <phoneapp> <mode>; exits 77 when a program
or sipp is missing or no namespace can be made.
"""
import os
import random
import re
import socket
import ssl
import subprocess
import sys
import threading
import time

import phone_e2e as e2e

CURL = "/usr/bin/curl"
USER, PASSWORD = "user", "4711"
ADMIN, ADMIN_PASSWORD = "diredover", "Adm1n-42"


def curl(args, source="127.0.0.1", seconds=20):
    cmd = [CURL, "-s", "-S", "--max-time", str(seconds), "--interface", source, "-w", "\n%{http_code}"] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        return "curl %d" % p.returncode, b""
    body, _, code = p.stdout.rpartition(b"\n")
    return code.decode(), body


def web_phone(lid, phoneapp, work, failures, extra=(), html=True):
    port, tls_port = e2e.free_port(socket.SOCK_STREAM), e2e.free_port(socket.SOCK_STREAM)
    rows = [("http_port", None, port), ("https_port", None, tls_port), ("http_user", None, USER),
            ("http_pass", None, PASSWORD), ("admin_mode_password", None, ADMIN_PASSWORD),
            ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1")] + list(extra)
    phone = e2e.Phone(lid, phoneapp, rows, work, html=html)
    base = "http://127.0.0.1:%d/" % port
    if not phone.wait_ready() or not e2e.wait(lambda: curl([base], seconds=5)[0] != "curl 7", 30):
        failures.append("the phone did not come up")
    return phone, base, port, tls_port


def run_web_login(lid, phoneapp, work, failures):
    phone, base, _, _ = web_phone(lid, phoneapp, work, failures)
    try:
        if failures:
            return
        good = ["-u", "%s:%s" % (USER, PASSWORD), base + "index.htm"]
        if curl(good)[0] != "200":
            failures.append("the first login failed")
            return
        for i in range(40):
            code, _ = curl(["-u", "%s:%04d" % (USER, i), base + "index.htm"], "127.0.0.%d" % (10 + i))
            # A challenge, or the login block's page (a refusal).
            if code not in ("401", "403"):
                failures.append("guess %d got %s" % (i, code))
        code, body = curl(good, "127.0.0.60")
        if code != "403" or b"Too many failed logins" not in body:
            failures.append("the right password from a new address was taken after 40 guesses from 40 addresses")
        if curl(good)[0] != "200" or b"Too many failed logins" in curl(good)[1]:
            failures.append("the address that logged in before was shut out")
    finally:
        phone.stop()


class Trickler:
    """Connections that each send one byte of a request header every
    `pace` seconds, from `source` (TLS: a ClientHello sent a byte at a
    time); records when the phone closed each."""

    def __init__(self, port, count, source, tls=False, pace=2.0):
        self.closed_after = []
        self.sockets = []
        self.stopped = False
        self.started = time.time()
        payload = self.client_hello() if tls else b"GET / HTTP/1.1\r\nHost: phone\r\nX-Slow: " + b"x" * 200
        for _ in range(count):
            s = socket.socket()
            s.bind((source, 0))
            s.settimeout(5)
            try:
                s.connect(("127.0.0.1", port))
            except OSError:
                s.close()
                continue
            self.sockets.append(s)
        self.thread = threading.Thread(target=self.run, args=(payload, pace), daemon=True)
        self.thread.start()

    @staticmethod
    def client_hello():
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_NONE
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        obj = ctx.wrap_bio(incoming, outgoing)
        try:
            obj.do_handshake()
        except ssl.SSLWantReadError:
            pass
        return outgoing.read()

    def run(self, payload, pace):
        at = 0
        while not self.stopped and self.sockets:
            for s in list(self.sockets):
                try:
                    s.send(payload[at % len(payload):at % len(payload) + 1])
                except OSError:
                    self.sockets.remove(s)
                    self.closed_after.append(time.time() - self.started)
                    s.close()
            at += 1
            time.sleep(pace)

    def open_count(self):
        return len(self.sockets)

    def stop(self):
        self.stopped = True
        for s in list(self.sockets):
            s.close()


def run_web_slots(lid, phoneapp, work, failures):
    phone, base, port, tls_port = web_phone(lid, phoneapp, work, failures)
    tricklers = []
    try:
        if failures:
            return
        good = ["-u", "%s:%s" % (USER, PASSWORD), base + "index.htm"]
        tricklers.append(Trickler(port, 32, "127.0.0.2"))
        tricklers.append(Trickler(tls_port, 16, "127.0.0.3", tls=True))
        time.sleep(3)
        code, _ = curl(good, seconds=5)
        if code != "200":
            failures.append("with 48 slow connections from two addresses curl got %s" % code)
        # One slow connection from each of 32 addresses: they hold every
        # slot, but only until their request is late.
        tricklers.append(Trickler(port, 1, "127.0.0.4"))
        for i in range(31):
            tricklers.append(Trickler(port, 1, "127.0.0.%d" % (10 + i)))
        start = time.time()
        if not e2e.wait(lambda: curl(good, seconds=3)[0] == "200", 40, 1):
            failures.append("with 32 slow connections from 32 addresses curl never got in")
        else:
            print("curl got in after %.1f s" % (time.time() - start))
        if not e2e.wait(lambda: all(t.open_count() == 0 for t in tricklers), 40):
            failures.append("slow connections are still open: %d" % sum(t.open_count() for t in tricklers))
        closes = [c for t in tricklers for c in t.closed_after]
        if closes and max(closes) > 60:
            failures.append("a slow connection was held for %.0f s" % max(closes))
    finally:
        for t in tricklers:
            t.stop()
        phone.stop()


def form_tag(page_bytes):
    m = re.search(rb'value="([^"]*)" name="hidden_tag"', page_bytes)
    return m.group(1).decode() if m else ""


def run_web_csrf(lid, phoneapp, work, failures):
    # Without a web password the pages are served to anyone.
    phone, base, port, _ = web_phone(lid, phoneapp, work, failures, [("http_pass", None, "")])
    try:
        if failures:
            return
        admin = ["-u", "%s:%s" % (ADMIN, ADMIN_PASSWORD)]
        anonymous = form_tag(curl([base + "advanced_network.htm"])[1])
        if not anonymous:
            failures.append("no form tag on the page served without credentials")
        own = "http://127.0.0.1:%d" % port

        def save(name, tag, headers):
            args = admin + ["--data", "phone_name=%s&SETTINGS=Save&hidden_tag=%s" % (name, tag)]
            for h in headers:
                args += ["-H", h]
            return curl(args + [base + "advanced_network.htm"])[0]

        def name_now():
            return e2e.stored_setting(phone, "phone_name") or ""

        code = save("evil1", anonymous, ["Origin: " + own])
        if code == "200" and e2e.wait(lambda: name_now() == "evil1", 5):
            failures.append("the tag of a page served without credentials carried the administrator's POST")
        # A refused form asks for the login again: a page that needs it.
        curl(admin + [base + "settings.xml"])
        session = form_tag(curl(admin + [base + "advanced_network.htm"])[1])
        for header in ("Origin: http://attacker.example", "Origin: null", "Referer: http://attacker.example/x.htm"):
            code = save("evil2", session, [header])
            if code != "403":
                failures.append("a POST with %r got %s" % (header, code))
            curl(admin + [base + "settings.xml"])
        code = save("desk", session, ["Origin: " + own, "Referer: %s/advanced_network.htm" % own])
        if code != "200" or not e2e.wait(lambda: name_now() == "desk", 10):
            failures.append("the session's own form was refused: %s, phone_name %r" % (code, name_now()))
        if "evil" in name_now():
            failures.append("a refused POST changed phone_name")
    finally:
        phone.stop()


def run_web_link(lid, phoneapp, work, failures):
    port = e2e.free_port(socket.SOCK_STREAM)
    secret = os.path.join(work, "outside.txt")
    with open(secret, "w") as f:
        f.write("root:x:0:0:outside the folder\n")
    phone = e2e.Phone(lid, phoneapp, [("http_port", None, port), ("network_id_port", None, e2e.free_port()),
                                      ("ntp_server", None, "127.0.0.1")], work, html=True)
    try:
        os.symlink(secret, phone.path("mnt/html/link.htm"))
        os.symlink(os.path.join(work), phone.path("mnt/html/outside"))
        base = "http://127.0.0.1:%d/" % port
        if not phone.wait_ready() or not e2e.wait(lambda: curl([base], seconds=5)[0] == "200", 30):
            failures.append("the phone did not come up")
            return
        for target in ("link.htm", "outside/outside.txt"):
            code, body = curl([base + target])
            if b"outside the folder" in body:
                failures.append("%s served the file outside the folder (%s)" % (target, code))
        if curl([base + "index.htm"])[0] != "200":
            failures.append("index.htm is no longer served")
    finally:
        phone.stop()


def run_ringing(lid, phoneapp, work, failures):
    sip_port = e2e.free_port()
    # Calls from other addresses than the registrar's are taken.
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, [("filter_registrar", None, "off")])
    callers = []
    try:
        if problem:
            failures.append(problem)
            return
        target = e2e.registered_contact(registrar)

        def call(source, calls):
            c = e2e.Sipp("invite_ring_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri",
                                                       target, "-i", source, "-m", str(calls), "-l", str(calls),
                                                       "-r", "20", "-d", "60000", "-timeout", "90s"])
            callers.append(c)
            return c

        def answered(sipp, code):
            return sum(1 for d, f, _, _ in sipp.messages() if d == "recv" and f.startswith("SIP/2.0 %d" % code))

        flood = call("127.0.0.2", 12)
        if not e2e.wait(lambda: answered(flood, 180) + answered(flood, 486) >= 12, 30):
            failures.append("the 12 calls were not all answered: %d rang, %d busy" %
                            (answered(flood, 180), answered(flood, 486)))
        other = call("127.0.0.3", 1)
        if not e2e.wait(lambda: answered(other, 180) + answered(other, 486) >= 1, 30):
            failures.append("the other caller got no answer")
        elif answered(other, 180) != 1:
            failures.append("with 12 calls of one peer ringing, another caller got busy")
        if answered(flood, 180) >= 12:
            failures.append("one peer holds all 12 ringing calls")
    finally:
        for p in callers + [phone, registrar]:
            if p:
                p.stop()


def run_port_taken(lid, phoneapp, work, failures):
    port = e2e.free_port(socket.SOCK_STREAM)
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", port))
    holder.listen(1)
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "qeltconfig"))
    log_path = os.path.join(work, "phoneapp.log")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([phoneapp, "--html-dir", "/mnt/html/", "--server-port", str(port)],
                                env={"PHONE_ROOT": root, "PATH": "/usr/bin:/bin"}, stdout=log,
                                stderr=subprocess.STDOUT)
    try:
        if not e2e.wait(lambda: "cannot be bound" in e2e.read(log_path) or proc.poll() is not None, 30):
            failures.append("phoneapp said nothing about the taken port")
        # A few retries while the port stays taken.
        time.sleep(7)
        if proc.poll() is not None:
            failures.append("phoneapp ended (status %s) while its port was taken" % proc.returncode)
            return
        holder.close()
        if not e2e.wait(lambda: e2e.tcp_port_listening(port), 20):
            failures.append("phoneapp does not listen once the port is free")
        if proc.poll() is not None:
            failures.append("phoneapp ended (status %s)" % proc.returncode)
    finally:
        holder.close()
        e2e.stop_process(proc)
        if failures:
            print(e2e.read(log_path)[-3000:])


def mutated_request(i):
    """A request of a random method, with a fresh Call-ID and some fields
    mangled."""
    method = random.choice(["OPTIONS", "INVITE", "REGISTER", "SUBSCRIBE", "INFO", "MESSAGE", "XYZZY"])
    branch = "z9hG4bK-flood-%d-%d" % (i, random.randint(0, 1 << 30))
    lines = [
        "%s sip:alice@127.0.0.1 SIP/2.0" % method,
        "Via: SIP/2.0/UDP 127.0.0.2:5999;branch=%s;rport" % branch,
        "From: <sip:flood@127.0.0.2>;tag=f%d" % i,
        "To: <sip:alice@127.0.0.1>",
        "Call-ID: flood-%d-%d@127.0.0.2" % (i, random.randint(0, 1 << 30)),
        "CSeq: %d %s" % (random.randint(1, 99999), method),
        "Max-Forwards: %d" % random.randint(0, 70),
        "Contact: <sip:flood@127.0.0.2:5999>",
    ]
    k = random.randint(0, 4)
    if k == 1:
        lines.append("Content-Type: application/%s" % random.choice(["sdp", "x-junk", "pidf+xml"]))
    elif k == 2:
        lines[random.randint(1, len(lines) - 1)] += "\x01;junk=" + "y" * random.randint(0, 300)
    elif k == 3:
        lines.append("Event: %s" % random.choice(["presence", "dialog", "junk"]))
    body = "v=0\r\no=x 1 1 IN IP4 127.0.0.2\r\ns=-\r\nc=IN IP4 127.0.0.2\r\nt=0 0\r\nm=audio 9 RTP/AVP 0\r\n" \
        if method == "INVITE" and k != 1 else ""
    lines.append("Content-Length: %d" % len(body))
    return ("\r\n".join(lines) + "\r\n\r\n" + body).encode()


def tables(base):
    """(pending_packets, received_packets) of the phone's memory page."""
    _, body = curl(["-u", "%s:%s" % (ADMIN, ADMIN_PASSWORD), base + "memstat.htm"], seconds=30)
    text = body.decode(errors="replace")
    pending = re.search(r"pending_packets: (\d+)", text)
    received = re.search(r"received_packets: (\d+)", text)
    return (int(pending.group(1)) if pending else -1, int(received.group(1)) if received else -1)


def run_sip_flood(lid, phoneapp, work, failures):
    sip_port = e2e.free_port()
    port = e2e.free_port(socket.SOCK_STREAM)
    phone = e2e.Phone(lid, phoneapp, [("network_id_port", None, sip_port), ("ntp_server", None, "127.0.0.1"),
                                      ("http_port", None, port), ("admin_mode_password", None, ADMIN_PASSWORD)],
                      work, html=True)
    base = "http://127.0.0.1:%d/" % port
    try:
        if not phone.wait_ready() or not e2e.wait(lambda: curl([base], seconds=5)[0] == "200", 30):
            failures.append("the phone did not come up")
            return
        random.seed(4711)
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sender.bind(("127.0.0.2", 5999))
        sender.setblocking(False)
        count, end = 0, time.time() + 15
        while count < 20000 and time.time() < end:
            try:
                sender.sendto(mutated_request(count), ("127.0.0.1", sip_port))
                count += 1
            except BlockingIOError:
                time.sleep(0.001)
            if count % 500 == 0:
                time.sleep(0.05)  # lets lid keep up with the tunnel
        # Whatever still waits in the tunnel is taken in before the count.
        time.sleep(5)
        pending, received = tables(base)
        print("sent %d; pending_packets %d, received_packets %d" % (count, pending, received))
        if pending < 0 or received < 0:
            failures.append("memstat.htm shows no tables")
        elif pending > 1100 or received > 2100:
            failures.append("after %d requests the phone keeps %d sent and %d received packets" %
                            (count, pending, received))
        sender.settimeout(10)
        sender.setblocking(True)
        probe = mutated_request(10 ** 6).replace(b"XYZZY", b"OPTIONS")
        probe = re.sub(rb"^\w+ ", b"OPTIONS ", probe)
        probe = re.sub(rb"CSeq: (\d+) \w+", rb"CSeq: \1 OPTIONS", probe)
        while True:
            try:
                sender.recvfrom(65536)
            except (BlockingIOError, socket.timeout):
                break
            sender.settimeout(0.2)
        sender.settimeout(10)
        sender.sendto(probe, ("127.0.0.1", sip_port))
        answered = False
        end = time.time() + 20
        while time.time() < end and not answered:
            try:
                data, _ = sender.recvfrom(65536)
            except socket.timeout:
                break
            answered = b"OPTIONS" in data.split(b"\r\n\r\n")[0] and b"flood-1000000-" in data
        if not answered:
            failures.append("the phone no longer answers an OPTIONS after the flood")
        sender.close()
    finally:
        phone.stop()


MODES = {"web_login": run_web_login, "web_slots": run_web_slots, "web_csrf": run_web_csrf, "web_link": run_web_link,
         "ringing": run_ringing, "port_taken": run_port_taken, "sip_flood": run_sip_flood}


def main():
    status = e2e.in_own_network()
    if status is not None:
        return status
    return e2e.run_modes("peer", MODES, "usage: peer_limits.py <lid> <phoneapp> %s" % "|".join(MODES))


if __name__ == "__main__":
    sys.exit(main())

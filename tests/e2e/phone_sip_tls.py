#!/usr/bin/python3
"""SIP over TLS through the real lid: the phone registers over TLS and
an incoming call reaches it on that connection.

The TLS peer is OpenSSL (Python's ssl module, TLS 1.0 allowed) holding a
certificate of a test authority that the phone trusts from its
authority_certs folder; behind it sipp speaks SIP over TCP (Debian's
sipp has no TLS of its own). Identity 1 (alice/secret) registers through
a 401 challenge, then sipp sends an INVITE to the registered Contact on
the same connection: 100 and 180, then CANCEL: 200 and 487, ACK.

Usage: phone_sip_tls.py <lid> <phoneapp>; exits 77 when a program, sipp
or openssl is missing.
"""
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import warnings

import phone_e2e as e2e

OPENSSL = "/usr/bin/openssl"


def make_pki(work):
    """A test authority and a server certificate it signed (SHA-256)."""
    def sh(*args):
        subprocess.run(args, cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sh(OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "3",
       "-subj", "/CN=SIP test CA", "-addext", "basicConstraints=critical,CA:TRUE")
    sh(OPENSSL, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", "srv.key", "-out", "srv.csr", "-subj",
       "/CN=127.0.0.1")
    sh(OPENSSL, "x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days",
       "3", "-sha256", "-out", "srv.pem")
    sh(OPENSSL, "x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")


class TlsRelay:
    """Ends TLS on 127.0.0.1:port and carries the bytes to a TCP peer."""

    def __init__(self, work, target_port):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            self.ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.ctx.minimum_version = ssl.TLSVersion.TLSv1
        self.ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
        self.ctx.load_cert_chain(os.path.join(work, "srv.pem"), os.path.join(work, "srv.key"))
        self.target = target_port
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.sessions = []  # (version, cipher) of each connection
        self.errors = []
        self.stopped = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        self.listener.settimeout(0.5)
        while not self.stopped:
            try:
                raw, _ = self.listener.accept()
            except OSError:
                continue
            try:
                tls = self.ctx.wrap_socket(raw, server_side=True)
            except (ssl.SSLError, OSError) as e:
                self.errors.append(str(e))
                raw.close()
                continue
            self.sessions.append((tls.version(), tls.cipher()[0]))
            peer = socket.create_connection(("127.0.0.1", self.target))
            threading.Thread(target=self._pump, args=(tls, peer), daemon=True).start()
            threading.Thread(target=self._pump, args=(peer, tls), daemon=True).start()

    @staticmethod
    def _pump(src, dst):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                dst.sendall(data)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def stop(self):
        self.stopped = True
        self.listener.close()


def run(lid, phoneapp, work):
    failures = []
    make_pki(work)
    sipp = e2e.Sipp("register_invite_tls.xml", work, ["-m", "1", "-timeout", "30s", "-timeout_error"],
                    transport="t1")
    relay = phone = None
    try:
        if not sipp.wait_bound():
            print("FAIL: sipp did not start:", sipp.output())
            return 1
        relay = TlsRelay(work, sipp.port)
        phone = e2e.Phone(lid, phoneapp, [
            ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"),
            ("user_host", 1, "127.0.0.1:%d;transport=tls" % relay.port), ("user_name", 1, "alice"),
            ("user_pass", 1, "secret"), ("user_expiry", 1, 300),
        ], work)
        anchors = os.path.join(phone.root, "qeltconfig", "certificates", "authority_certs")
        os.makedirs(anchors, exist_ok=True)
        shutil.copy(os.path.join(work, "ca.der"), os.path.join(anchors, "sip-test-ca.der"))
        if not phone.wait_ready():
            print("FAIL: phoneapp did not come up\n" + phone.tail())
            return 1
        if not phone.wait_log(r"Registered at registrar as alice@", 20):
            failures.append("alice did not register over TLS")
        status = sipp.wait(40)
        got = [(d, first) for d, first, _, _ in sipp.messages()]
        if status != 0:
            failures.append("sipp's scenario failed (%s): %s\n%s" % (status, got, sipp.output()[-1500:]))
        for want in ("SIP/2.0 180", "SIP/2.0 487"):
            if not any(d == "recv" and first.startswith(want) for d, first in got):
                failures.append("no %s from the phone: %s" % (want, got))
        if not relay.sessions or any(v != "TLSv1" for v, _ in relay.sessions):
            failures.append("TLS sessions %s (errors %s)" % (relay.sessions, relay.errors))
        if "Verified certificate <" not in phone.text():
            failures.append("the phone did not verify the relay's certificate")
    finally:
        for p in (sipp, relay, phone):
            if p:
                p.stop()
    if failures:
        print("FAIL: " + "; ".join(failures))
        if phone:
            print(phone.tail())
        return 1
    print("PASS (%s)" % relay.sessions)
    return 0


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    missing = e2e.check_programs(lid, phoneapp, (e2e.SIPP, OPENSSL))
    if missing:
        print("SKIP: " + missing)
        return e2e.SKIP
    work = tempfile.mkdtemp(prefix="e2e-sip-tls-")
    try:
        return run(lid, phoneapp, work)
    finally:
        if os.environ.get("E2E_KEEP"):
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

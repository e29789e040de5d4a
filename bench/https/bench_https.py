#!/usr/bin/env python3
"""The phone's HTTPS server beside openssl s_server, and its HTTP server
beside lighttpd, in the same run on the loopback of a network namespace
of the bench's own, with the same 2048-bit RSA key and certificate:

- new TLS 1.0 AES128-SHA handshakes a second (openssl s_time -new);
- a 10 MB file over HTTPS and over HTTP (curl), and the phone's HTTPS
  rate against its own HTTP rate;
- the same downloads with a client of the bench's own, which reads the
  TLS records without decrypting them while the clock runs (it decrypts
  and checks them after): curl's rate over https is bound by curl's own
  decryption, so the servers' rates and the phone's https beside its http
  are read from this client;
- the CPU time each server and curl spent per download (steadier than
  the rates on a busy machine; curl's share bounds what a faster server
  can reach).

Each figure is the median of three runs, ours and the peer's alternated.

usage: bench_https [HANDSHAKE_SECONDS]   (default 5)
Run from the build tree (build/bench/https/bench_https); lid and phoneapp
are taken from that tree.
"""
import os
import re
import resource
import shutil
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.normpath(os.path.join(HERE, "..", ".."))
SOURCE = os.path.normpath(os.path.join(BUILD, ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "bench", "calls"))
from phone_e2e import Phone, free_port, stop_process, wait  # noqa: E402
from bench_calls import enter_own_network  # noqa: E402

LID = os.path.join(BUILD, "lid", "lid")
PHONEAPP = os.path.join(BUILD, "phone", "phoneapp")
OPENSSL = "/usr/bin/openssl"
CURL = "/usr/bin/curl"
LIGHTTPD = "/usr/sbin/lighttpd"
# A type the phone serves as a plain file.
FILE = "big.pcap"
FILE_BYTES = 10 * 1024 * 1024
TLS10 = ["-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0"]
RUNS = 3


def accepts(port):
    """Whether a connection to the port on loopback is taken (s_server
    listens on IPv6 as well, so /proc/net/tcp does not show it)."""
    try:
        socket.create_connection(("127.0.0.1", port), 0.5).close()
        return True
    except OSError:
        return False


def handshakes_per_second(port, seconds, tally=None):
    """Full handshakes a second of openssl s_time against the port; with a
    tally, the server's CPU time for them is added to it."""
    before = cpu_seconds(tally.pid) if tally else 0
    out = subprocess.run([OPENSSL, "s_time", "-connect", "127.0.0.1:%d" % port, "-new", "-time", str(seconds)] + TLS10,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=seconds * 4 + 60).stdout.decode()
    m = re.search(r"(\d+) connections in ([\d.]+) real seconds", out)
    if not m or float(m.group(2)) <= 0:
        raise RuntimeError("s_time gave no rate:\n" + out[-800:])
    if tally:
        tally.server += cpu_seconds(tally.pid) - before
        tally.runs += int(m.group(1))
    return int(m.group(1)) / float(m.group(2))


def cpu_seconds(pid):
    """CPU time of a running process, all its threads (the scheduler's
    count in nanoseconds, finer than the clock ticks of /proc/PID/stat)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def children_cpu_seconds():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


class CpuTally:
    """CPU seconds per download of a server process and of curl."""

    def __init__(self, pid):
        self.pid, self.server, self.client, self.runs = pid, 0.0, 0.0, 0

    def measure(self, f):
        s0, c0 = cpu_seconds(self.pid), children_cpu_seconds()
        rate = f()
        self.server += cpu_seconds(self.pid) - s0
        self.client += children_cpu_seconds() - c0
        self.runs += 1
        return rate

    def per_run_ms(self):
        return 1000 * self.server / self.runs, 1000 * self.client / self.runs


def download_mb_per_second(url):
    """curl's rate for the file, in MB/s; the size is checked."""
    cmd = [CURL, "-s", "-k", "-o", "/dev/null", "--max-time", "120", "-w", "%{size_download} %{speed_download}"]
    if url.startswith("https"):
        cmd += ["--tlsv1.0", "--tls-max", "1.0", "--ciphers", "AES128-SHA:@SECLEVEL=0"]
    out = subprocess.run(cmd + [url], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=180).stdout.decode()
    fields = out.split()
    if len(fields) != 2 or int(fields[0]) != FILE_BYTES:
        raise RuntimeError("curl %s gave %r" % (url, out[-400:]))
    return float(fields[1]) / 1e6


class RawClient:
    """HTTP/1.0 GET of the file that times only the transfer: over TLS the
    handshake is done first, the records are received without decryption
    until the first alert (the close_notify), then decrypted and checked
    after the clock stopped. One buffer, touched once, takes every
    download, so its page faults are not timed either."""

    def __init__(self):
        self.room = bytearray(FILE_BYTES + FILE_BYTES // 8 + 65536)
        self.room[::4096] = b"\1" * len(range(0, len(self.room), 4096))
        self.view = memoryview(self.room)

    @staticmethod
    def tls_context():
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
            ctx.check_hostname = False
            ctx.verify_mode = ssl.CERT_NONE
            ctx.minimum_version = ssl.TLSVersion.TLSv1
            ctx.maximum_version = ssl.TLSVersion.TLSv1
            ctx.set_ciphers("AES128-SHA:@SECLEVEL=0")
        return ctx

    def receive(self, sock, records):
        """Bytes received up to the peer's close, or with `records` up to
        the end of the first alert record (a server may wait for the
        client's close_notify before it closes)."""
        total = record = 0
        while True:
            if total == len(self.room):
                raise RuntimeError("more bytes than the file's")
            n = sock.recv_into(self.view[total:])
            if n == 0:
                return total
            total += n
            while records and record + 5 <= total:
                end = record + 5 + (self.room[record + 3] << 8 | self.room[record + 4])
                if end > total:
                    break
                if self.room[record] == 21:
                    return total
                record = end

    def mb_per_second(self, port, tls):
        request = ("GET /%s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" % FILE).encode()
        sock = socket.create_connection(("127.0.0.1", port), 60)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            if not tls:
                start = time.perf_counter()
                sock.sendall(request)
                n = self.receive(sock, False)
                seconds = time.perf_counter() - start
                data = bytes(self.view[:n])
            else:
                incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
                session = self.tls_context().wrap_bio(incoming, outgoing)
                while True:
                    try:
                        session.do_handshake()
                        break
                    except ssl.SSLWantReadError:
                        if outgoing.pending:
                            sock.sendall(outgoing.read())
                        got = sock.recv(65536)
                        if not got:
                            raise RuntimeError("the server closed in the handshake")
                        incoming.write(got)
                if outgoing.pending:
                    sock.sendall(outgoing.read())
                session.write(request)
                start = time.perf_counter()
                sock.sendall(outgoing.read())
                n = self.receive(sock, True)
                seconds = time.perf_counter() - start
                incoming.write(bytes(self.view[:n]))
                incoming.write_eof()
                parts = []
                while True:
                    try:
                        chunk = session.read(1 << 20)
                    except (ssl.SSLZeroReturnError, ssl.SSLEOFError):
                        break
                    if not chunk:
                        break
                    parts.append(chunk)
                data = b"".join(parts)
        finally:
            sock.close()
        head, _, body = data.partition(b"\r\n\r\n")
        if not head.startswith(b"HTTP/1.") or b" 200 " not in head.split(b"\r\n")[0] or len(body) != FILE_BYTES:
            raise RuntimeError("port %d gave %r and %d body bytes" % (port, head[:80], len(body)))
        return FILE_BYTES / seconds / 1e6


def median_pair(ours, theirs):
    """Medians of RUNS alternated runs of the two measurements."""
    a, b = [], []
    for _ in range(RUNS):
        a.append(ours())
        b.append(theirs())
    return statistics.median(a), statistics.median(b)


def make_credentials(work):
    key, cert = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
    subprocess.run([OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                    "30", "-subj", "/CN=127.0.0.1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    # The traditional RSA PRIVATE KEY form, which every reader takes.
    rsa_key = os.path.join(work, "key-rsa.pem")
    subprocess.run([OPENSSL, "rsa", "-in", key, "-out", rsa_key, "-traditional"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    return rsa_key, cert


def main():
    # scripts/bench hands every benchmark the same arguments: only a number is ours.
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 5
    status = enter_own_network("bench_https", (LID, PHONEAPP, OPENSSL, CURL, LIGHTTPD))
    if status is not None:
        return status
    work = tempfile.mkdtemp(prefix="bench-https-")
    static = os.path.join(work, "static")
    os.makedirs(static)
    payload = os.urandom(FILE_BYTES)
    with open(os.path.join(static, FILE), "wb") as f:
        f.write(payload)
    key, cert = make_credentials(work)
    with open(key, "rb") as f:
        key_pem = f.read()
    with open(cert, "rb") as f:
        cert_pem = f.read()
    http_port, https_port = free_port(socket.SOCK_STREAM), free_port(socket.SOCK_STREAM)
    s_server_port, lighttpd_port = free_port(socket.SOCK_STREAM), free_port(socket.SOCK_STREAM)
    settings = [("http_port", None, http_port), ("https_port", None, https_port),
                ("webserver_type", None, "http_https"), ("network_id_port", None, free_port()),
                ("ignore_security_warning", None, "on"), ("log_level", None, 3)]
    files = {"qeltconfig/certificate.cer": cert_pem, "qeltconfig/private.pem": key_pem, "mnt/html/" + FILE: payload}
    phone = Phone(LID, PHONEAPP, settings, work, files=files)
    s_server = lighttpd = None
    try:
        s_server = subprocess.Popen([OPENSSL, "s_server", "-accept", str(s_server_port), "-cert", cert, "-key", key,
                                     "-WWW", "-quiet", "-no_ticket"] + TLS10, cwd=static, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        conf = os.path.join(work, "lighttpd.conf")
        with open(conf, "w") as f:
            f.write('server.document-root = "%s"\nserver.bind = "127.0.0.1"\nserver.port = %d\n'
                    'server.errorlog = "%s"\nmimetype.assign = (".pcap" => "application/octet-stream")\n'
                    % (static, lighttpd_port, os.path.join(work, "lighttpd.err")))
        lighttpd = subprocess.Popen([LIGHTTPD, "-D", "-f", conf], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        for port, name in ((https_port, "the phone's HTTPS server"), (http_port, "the phone's HTTP server"),
                           (s_server_port, "openssl s_server"), (lighttpd_port, "lighttpd")):
            if not wait(lambda: accepts(port), 60, 0.2):
                print("bench_https: %s did not come up" % name)
                print(phone.tail())
                return 1
        phoneapp = [p for p in phone.own_processes() if os.path.basename(os.readlink("/proc/%d/exe" % p)) == "phoneapp"]
        ours_hs_cpu, peer_hs_cpu = CpuTally(phoneapp[0]), CpuTally(s_server.pid)
        ours_hs, peer_hs = median_pair(lambda: handshakes_per_second(https_port, seconds, ours_hs_cpu),
                                       lambda: handshakes_per_second(s_server_port, seconds, peer_hs_cpu))
        ours_tls_cpu, peer_tls_cpu = CpuTally(phoneapp[0]), CpuTally(s_server.pid)
        ours_http_cpu = CpuTally(phoneapp[0])
        ours_tls, peer_tls = median_pair(
            lambda: ours_tls_cpu.measure(
                lambda: download_mb_per_second("https://127.0.0.1:%d/%s" % (https_port, FILE))),
            lambda: peer_tls_cpu.measure(
                lambda: download_mb_per_second("https://127.0.0.1:%d/%s" % (s_server_port, FILE))))
        ours_http, peer_http = median_pair(
            lambda: ours_http_cpu.measure(
                lambda: download_mb_per_second("http://127.0.0.1:%d/%s" % (http_port, FILE))),
            lambda: download_mb_per_second("http://127.0.0.1:%d/%s" % (lighttpd_port, FILE)))
        raw = RawClient()
        # One download from each server first: the first one's rate is lower.
        for port, tls in ((https_port, True), (s_server_port, True), (http_port, False), (lighttpd_port, False)):
            raw.mb_per_second(port, tls)
        raw_tls_cpu = CpuTally(phoneapp[0])
        raw_tls, raw_peer_tls = median_pair(lambda: raw_tls_cpu.measure(lambda: raw.mb_per_second(https_port, True)),
                                            lambda: raw.mb_per_second(s_server_port, True))
        raw_http, raw_peer_http = median_pair(lambda: raw.mb_per_second(http_port, False),
                                              lambda: raw.mb_per_second(lighttpd_port, False))
        print("loopback, median of %d alternated runs; TLS 1.0 AES128-SHA, RSA 2048" % RUNS)
        print("%-34s %12s %12s %-16s %7s" % ("figure", "phone", "peer", "(peer)", "ratio"))
        print("%-34s %10.0f/s %10.0f/s %-16s %7.2f" % ("new TLS handshakes", ours_hs, peer_hs, "openssl s_server",
                                                     ours_hs / peer_hs))
        ours_hs_ms, peer_hs_ms = ours_hs_cpu.per_run_ms()[0], peer_hs_cpu.per_run_ms()[0]
        print("%-34s %9.2f ms %9.2f ms %-16s %7.2f" % ("server CPU per new handshake", ours_hs_ms, peer_hs_ms,
                                                      "openssl s_server", ours_hs_ms / max(peer_hs_ms, 0.001)))
        print("%-34s %7.0f MB/s %7.0f MB/s %-16s %7.2f" % ("10 MB over https", ours_tls, peer_tls, "openssl s_server",
                                                          ours_tls / peer_tls))
        print("%-34s %7.0f MB/s %7.0f MB/s %-16s %7.2f" % ("10 MB over http", ours_http, peer_http, "lighttpd",
                                                          ours_http / peer_http))
        print("%-34s %7.0f MB/s %7.0f MB/s %-16s %7.2f" % ("phone: https beside its http", ours_tls, ours_http,
                                                          "(phone http)", ours_tls / ours_http))
        print("the bench's own client (times the transfer only, no decryption while timed): the servers' rates")
        print("%-34s %7.0f MB/s %7.0f MB/s %-16s %7.2f" % ("10 MB over https", raw_tls, raw_peer_tls,
                                                          "openssl s_server", raw_tls / raw_peer_tls))
        print("%-34s %7.0f MB/s %7.0f MB/s %-16s %7.2f" % ("10 MB over http", raw_http, raw_peer_http, "lighttpd",
                                                          raw_http / raw_peer_http))
        print("%-34s %7.0f MB/s %7.0f MB/s %-16s %7.2f" % ("phone: https beside its http", raw_tls, raw_http,
                                                          "(phone http)", raw_tls / raw_http))
        print("curl's rates above are bound by curl's own TLS decryption (its CPU below); the ratio to read is"
              " the own client's")
        ours_server_ms, ours_curl_ms = ours_tls_cpu.per_run_ms()
        peer_server_ms, peer_curl_ms = peer_tls_cpu.per_run_ms()
        http_server_ms, http_curl_ms = ours_http_cpu.per_run_ms()
        print("CPU per 10 MB download (mean of %d; lower is better)" % RUNS)
        print("%-34s %9.1f ms %9.1f ms %-16s %7.2f" % ("server, https", ours_server_ms, peer_server_ms,
                                                      "openssl s_server", ours_server_ms / max(peer_server_ms, 0.1)))
        print("%-34s %9.1f ms %9.1f ms %-16s %7.2f" % ("curl, https from each", ours_curl_ms, peer_curl_ms,
                                                      "openssl s_server", ours_curl_ms / max(peer_curl_ms, 0.1)))
        print("%-34s %9.1f ms %9.1f ms %-16s" % ("phone's server, https / http", ours_server_ms, http_server_ms,
                                                 "(phone http)"))
        print("%-34s %9.1f ms %9.1f ms %-16s" % ("curl, https / http from the phone", ours_curl_ms, http_curl_ms,
                                                 "(phone http)"))
        print("%-34s %9.1f ms %12s %-16s" % ("phone's server, https, own client", raw_tls_cpu.per_run_ms()[0], "",
                                             "(handshake incl.)"))
        return 0
    finally:
        stop_process(s_server)
        stop_process(lighttpd)
        phone.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

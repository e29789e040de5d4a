#!/usr/bin/env python3
"""Where the phone's time goes in an https download: phoneapp of the build
tree sampled with perf (cpu-clock, call graphs) while the bench's own
client takes the 10 MB file N times over TLS 1.0 AES128-SHA (each with a
new handshake); prints phoneapp's CPU per download, the shares of its own
code, the kernel and libc, and the top entries by self and by inclusive
time.

usage: profile_https [N]   (default 10)
Run from the build tree (build/bench/https/profile_https).
"""
import importlib.machinery
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# The https benchmark beside this script (in the build tree it has no .py).
_loader = importlib.machinery.SourceFileLoader("bench_https", os.path.join(HERE, "bench_https"))
bench_https = types.ModuleType("bench_https")
bench_https.__file__ = _loader.path
_loader.exec_module(bench_https)
PERF = "/usr/bin/perf"


def report(data, *args):
    out = subprocess.run([PERF, "report", "-i", data, "--stdio", "-g", "none"] + list(args),
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
    return [line[:160] for line in out.splitlines() if line.strip() and not line.startswith("#")]


def main():
    downloads = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    b = bench_https
    for tool in (b.LID, b.PHONEAPP, b.OPENSSL, PERF):
        if not os.access(tool, os.X_OK):
            print("profile_https: %s is missing" % tool)
            return 0
    work = tempfile.mkdtemp(prefix="profile-https-")
    payload = os.urandom(b.FILE_BYTES)
    key, cert = b.make_credentials(work)
    with open(key, "rb") as f:
        key_pem = f.read()
    with open(cert, "rb") as f:
        cert_pem = f.read()
    port = b.free_port(socket.SOCK_STREAM)
    settings = [("http_port", None, b.free_port(socket.SOCK_STREAM)), ("https_port", None, port),
                ("webserver_type", None, "http_https"), ("network_id_port", None, b.free_port()),
                ("ignore_security_warning", None, "on"), ("log_level", None, 3)]
    files = {"qeltconfig/certificate.cer": cert_pem, "qeltconfig/private.pem": key_pem, "mnt/html/" + b.FILE: payload}
    phone = b.Phone(b.LID, b.PHONEAPP, settings, work, files=files)
    data = os.path.join(work, "perf.data")
    try:
        if not b.wait(lambda: b.accepts(port), 60, 0.2):
            print("profile_https: the phone's HTTPS server did not come up")
            return 1
        phoneapp = [p for p in phone.own_processes() if os.path.basename(os.readlink("/proc/%d/exe" % p)) == "phoneapp"]
        raw = b.RawClient()
        raw.mb_per_second(port, True)  # warm-up, not profiled
        perf = subprocess.Popen([PERF, "record", "-q", "-e", "cpu-clock", "-F", "10000", "-g", "-p", str(phoneapp[0]),
                                 "-o", data], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        before = b.cpu_seconds(phoneapp[0])
        rates = [raw.mb_per_second(port, True) for _ in range(downloads)]
        cpu_ms = 1000 * (b.cpu_seconds(phoneapp[0]) - before) / downloads
        perf.send_signal(2)
        perf.wait(60)
    finally:
        phone.stop()
    print("%d downloads of 10 MB, median %.0f MB/s; phoneapp CPU per download %.1f ms (handshake incl.)"
          % (downloads, sorted(rates)[len(rates) // 2], cpu_ms))
    print("--- by object")
    print("\n".join(report(data, "--no-children", "--sort", "dso")[:6]))
    print("--- self")
    print("\n".join(report(data, "--no-children", "--sort", "symbol", "--percent-limit", "0.7")))
    print("--- inclusive")
    print("\n".join(report(data, "--children", "--sort", "symbol", "--percent-limit", "4")))
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Requests per second of the phone's web server with and without
keep-alive, measured by ab (apache2-utils) on loopback, beside lighttpd
serving the same pages as static files in the same run.

usage: bench_web [REQUESTS [CONCURRENCY]]   (defaults 2000 and 4)
Run from the build tree (build/bench/web/bench_web); lid and phoneapp are
taken from that tree.
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.normpath(os.path.join(HERE, "..", ".."))
SOURCE = os.path.normpath(os.path.join(BUILD, ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from phone_e2e import Phone, free_port, stop_process  # noqa: E402

LID = os.path.join(BUILD, "lid", "lid")
PHONEAPP = os.path.join(BUILD, "phone", "phoneapp")
AB = "/usr/bin/ab"
LIGHTTPD = "/usr/sbin/lighttpd"
PAGES = ("index.htm", "style.css")


def wait_port(port, seconds):
    end = time.time() + seconds
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), 0.5).close()
            return True
        except OSError:
            time.sleep(0.2)
    return False


def fetch(port, page):
    s = socket.create_connection(("127.0.0.1", port), 5)
    s.sendall(("GET /%s HTTP/1.0\r\n\r\n" % page).encode())
    data = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    s.close()
    return data.split(b"\r\n\r\n", 1)[1]


def ab(port, page, requests, concurrency, keep_alive):
    cmd = [AB, "-q", "-n", str(requests), "-c", str(concurrency), "-s", "10"]
    if keep_alive:
        cmd.append("-k")
    cmd.append("http://127.0.0.1:%d/%s" % (port, page))
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120).stdout.decode()
    rate = re.search(r"Requests per second:\s+([\d.]+)", out)
    failed = re.search(r"Failed requests:\s+(\d+)", out)
    if not rate:
        raise RuntimeError("ab gave no rate for %s:\n%s" % (page, out[-800:]))
    return float(rate.group(1)), int(failed.group(1)) if failed else 0


def main():
    requests = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    concurrency = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    for tool in (LID, PHONEAPP, AB, LIGHTTPD):
        if not os.access(tool, os.X_OK):
            print("bench_web: %s is missing" % tool)
            return 0
    work = tempfile.mkdtemp(prefix="bench-web-")
    static = os.path.join(work, "static")
    phone_port, lighttpd_port = free_port(socket.SOCK_STREAM), free_port(socket.SOCK_STREAM)
    settings = [("http_port", None, phone_port), ("https_port", None, free_port(socket.SOCK_STREAM)),
                ("network_id_port", None, free_port()), ("ignore_security_warning", None, "on"),
                ("log_level", None, 3)]
    phone = Phone(LID, PHONEAPP, settings, work, html=True)
    lighttpd = None
    try:
        if not wait_port(phone_port, 60):
            print("bench_web: the phone's web server did not come up")
            return 1
        # The same pages, as the phone serves them, as static files.
        os.makedirs(static)
        for page in PAGES:
            with open(os.path.join(static, page), "wb") as f:
                f.write(fetch(phone_port, page))
        conf = os.path.join(work, "lighttpd.conf")
        with open(conf, "w") as f:
            f.write('server.document-root = "%s"\nserver.bind = "127.0.0.1"\nserver.port = %d\n'
                    'server.max-keep-alive-requests = 100000\nserver.errorlog = "%s"\n'
                    'mimetype.assign = (".htm" => "text/html", ".css" => "text/css")\n'
                    % (static, lighttpd_port, os.path.join(work, "lighttpd.err")))
        lighttpd = subprocess.Popen([LIGHTTPD, "-D", "-f", conf], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        if not wait_port(lighttpd_port, 20):
            print("bench_web: lighttpd did not come up")
            return 1
        print("requests %d, concurrency %d, loopback" % (requests, concurrency))
        print("%-10s %-10s %12s %12s %8s" % ("page", "keep-alive", "phone req/s", "lighttpd", "ratio"))
        for page in PAGES:
            for keep in (False, True):
                phone_rate, phone_failed = ab(phone_port, page, requests, concurrency, keep)
                stock_rate, _ = ab(lighttpd_port, page, requests, concurrency, keep)
                note = " (%d failed)" % phone_failed if phone_failed else ""
                print("%-10s %-10s %12.0f %12.0f %8.2f%s" % (page, "yes" if keep else "no", phone_rate, stock_rate,
                                                            phone_rate / stock_rate, note))
        return 0
    finally:
        stop_process(lighttpd)
        phone.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

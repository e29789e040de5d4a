#!/usr/bin/env python3
"""Where the web server's time goes per keep-alive request: phoneapp of the
build tree sampled with perf (cpu-clock, call graphs) while wrk sends
keep-alive requests for style.css at concurrency C for S seconds; prints
the requests served and the top entries by self and by inclusive time.

usage: profile_web [S] [C]   (defaults 10 and 10)
Run from the build tree (build/bench/web/profile_web).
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
from phone_e2e import Phone, children, free_port  # noqa: E402
sys.path.insert(0, os.path.join(SOURCE, "bench", "web"))
from bench_web import wait_port  # noqa: E402

LID = os.path.join(BUILD, "lid", "lid")
PHONEAPP = os.path.join(BUILD, "phone", "phoneapp")
PERF = "/usr/bin/perf"
WRK = "/usr/bin/wrk"


def main():
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    c = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    for tool in (LID, PHONEAPP, PERF, WRK):
        if not os.access(tool, os.X_OK):
            print("profile_web: %s is missing" % tool)
            return 0
    work = tempfile.mkdtemp(prefix="profile-web-")
    port = free_port(socket.SOCK_STREAM)
    settings = [("http_port", None, port), ("https_port", None, free_port(socket.SOCK_STREAM)),
                ("network_id_port", None, free_port()), ("ignore_security_warning", None, "on"),
                ("log_level", None, 3)]
    phone = Phone(LID, PHONEAPP, settings, work, html=True)
    try:
        if not wait_port(port, 60):
            print("profile_web: the phone's web server did not come up")
            return 1
        pids = [p for p in children(phone.proc.pid) if "phoneapp" in open("/proc/%d/cmdline" % p).read()]
        if not pids:
            print("profile_web: no phoneapp process found")
            return 1
        url = "http://127.0.0.1:%d/style.css" % port
        data = os.path.join(work, "perf.data")
        perf = subprocess.Popen([PERF, "record", "-q", "-e", "cpu-clock", "-F", "1000", "--call-graph", "dwarf,16384", "-p", str(pids[0]),
                                 "-o", data], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        out = subprocess.run([WRK, "-t2", "-c%d" % c, "-d%ds" % seconds, url], stdout=subprocess.PIPE).stdout.decode()
        perf.send_signal(2)
        perf.wait(60)
        m = re.search(r"(\d+) requests in", out)
        requests = int(m.group(1)) if m else 0
        report = subprocess.run([PERF, "report", "-i", data, "--stdio", "--no-children", "--sort", "symbol",
                                 "-g", "none", "--percent-limit", "0.7"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        print("%d requests at c=%d in %d s" % (requests, c, seconds))
        print("--- self")
        for line in report.splitlines():
            if line.strip() and not line.startswith("#"):
                print(line[:160])
        report = subprocess.run([PERF, "report", "-i", data, "--stdio", "--children", "--sort", "symbol",
                                 "-g", "none", "--percent-limit", "1.5"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        print("--- inclusive")
        for line in report.splitlines():
            if line.strip() and not line.startswith("#"):
                print(line[:160])
        return 0
    finally:
        phone.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

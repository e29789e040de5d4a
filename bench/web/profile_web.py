#!/usr/bin/env python3
"""Where the web server's time goes per keep-alive request: phoneapp of the
build tree sampled with perf (cpu-clock, call graphs) while wrk sends
keep-alive requests for style.css at concurrency C for S seconds; prints
the requests served and the top entries by self and by inclusive time.
With "callgrind", phoneapp runs under valgrind's callgrind, instrumented
only while ab sends N keep-alive requests one at a time; prints the
instructions per request and the top inclusive costs.

usage: profile_web [S] [C]   (defaults 10 and 10)
       profile_web callgrind [N]   (default 5000)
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
sys.path.insert(0, os.path.join(SOURCE, "bench", "https"))  # bench_web imports from there
sys.path.insert(0, os.path.join(SOURCE, "bench", "calls"))  # and bench_web and bench_https from there
from bench_web import wait_port  # noqa: E402

LID = os.path.join(BUILD, "lid", "lid")
PHONEAPP = os.path.join(BUILD, "phone", "phoneapp")
PERF = "/usr/bin/perf"
WRK = "/usr/bin/wrk"
AB = "/usr/bin/ab"
VALGRIND = "/usr/bin/valgrind"


def phone_settings(port):
    return [("http_port", None, port), ("https_port", None, free_port(socket.SOCK_STREAM)),
            ("network_id_port", None, free_port()), ("ignore_security_warning", None, "on"), ("log_level", None, 3)]


def callgrind(requests):
    """Instructions of phoneapp per keep-alive request at concurrency 1."""
    for tool in (LID, PHONEAPP, AB, VALGRIND):
        if not os.access(tool, os.X_OK):
            print("profile_web: %s is missing" % tool)
            return 0
    work = tempfile.mkdtemp(prefix="profile-web-")
    out = os.path.join(work, "callgrind.phoneapp")
    wrapper = os.path.join(work, "phoneapp-callgrind")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\nexec %s --tool=callgrind --instr-atstart=no --callgrind-out-file=%s "%s" "$@"\n'
                % (VALGRIND, out, PHONEAPP))
    os.chmod(wrapper, 0o755)
    port = free_port(socket.SOCK_STREAM)
    phone = Phone(LID, wrapper, phone_settings(port), work, html=True)
    url = "http://127.0.0.1:%d/style.css" % port
    try:
        if not wait_port(port, 120):
            print("profile_web: the phone's web server did not come up")
            return 1
        subprocess.run([AB, "-q", "-k", "-n", "200", "-c", "1", url], stdout=subprocess.DEVNULL)  # warm-up
        pids = children(phone.proc.pid)
        for pid in pids:
            subprocess.run(["callgrind_control", "-i", "on", str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        done = subprocess.run([AB, "-q", "-k", "-n", str(requests), "-c", "1", url], stdout=subprocess.PIPE).stdout.decode()
        for pid in pids:
            subprocess.run(["callgrind_control", "-d", str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            subprocess.run(["callgrind_control", "-i", "off", str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    finally:
        phone.stop()
    m = re.search(r"Complete requests:\s+(\d+)", done)
    served = int(m.group(1)) if m else 0
    dump = out + ".1" if os.path.exists(out + ".1") else out
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", dump],
                          capture_output=True, text=True).stdout
    lines = [line for line in text.splitlines() if re.match(r"\s*[\d,]+ \(", line)]
    total = re.search(r"([\d,]+) \(100.0%\)\s+PROGRAM TOTALS", text)
    if total and served:
        print("%d keep-alive requests at c=1: %.0f instructions of phoneapp per request"
              % (served, int(total.group(1).replace(",", "")) / served))
    print("\n".join(line[:160] for line in lines[:40]))
    shutil.rmtree(work, ignore_errors=True)
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "callgrind":
        return callgrind(int(sys.argv[2]) if len(sys.argv) > 2 else 5000)
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    c = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    for tool in (LID, PHONEAPP, PERF, WRK):
        if not os.access(tool, os.X_OK):
            print("profile_web: %s is missing" % tool)
            return 0
    work = tempfile.mkdtemp(prefix="profile-web-")
    port = free_port(socket.SOCK_STREAM)
    phone = Phone(LID, PHONEAPP, phone_settings(port), work, html=True)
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

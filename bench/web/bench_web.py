#!/usr/bin/env python3
"""The phone's web server beside lighttpd serving the same files as static
files, in the same run, on the loopback of a network namespace of the
bench's own:

- keep-alive requests/s for a 1.3 KB file (style.css) at concurrency 1,
  10, 16 (what the phone serves at once from one source address), 50 and
  200 (wrk, which opens a new connection where the server closed an idle
  one, and counts socket errors and other answers than 2xx/3xx);
- the same with 200 connections from 8 source addresses of 127/8 (eight
  wrk of 25 connections each, summed), through loopback routes of the
  namespace that give each 127.0.0.x address itself as source;
- new connections at concurrency 50 (ab without keep-alive): requests/s
  and how many failed (a reset counts as failed);
- 10 MB over http (curl): MB/s;
- the phoneapp RSS before and after six 10 MB downloads, once the phone
  is past its start-up.

Each server is pinned to the same core, the client to another; every
figure is the median of 3 runs, the two servers alternating.

usage: bench_web [SECONDS]   (default 3 per keep-alive run)
Run from the build tree (build/bench/web/bench_web); lid and phoneapp are
taken from that tree. Where no network namespace can be made, it runs on
the host's loopback and the row of 8 addresses is left out.
"""
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.normpath(os.path.join(HERE, "..", ".."))
SOURCE = os.path.normpath(os.path.join(BUILD, ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "bench", "https"))
sys.path.insert(0, os.path.join(SOURCE, "bench", "calls"))
from phone_e2e import Phone, children, free_port, own_network, stop_process  # noqa: E402
from bench_https import cpu_seconds  # noqa: E402
from bench_calls import after_start_up, enter_own_network  # noqa: E402

LID = os.path.join(BUILD, "lid", "lid")
PHONEAPP = os.path.join(BUILD, "phone", "phoneapp")
AB = "/usr/bin/ab"
WRK = "/usr/bin/wrk"
CURL = "/usr/bin/curl"
LIGHTTPD = "/usr/sbin/lighttpd"
SMALL = "style.css"
BULK = "bulk.png"
BULK_BYTES = 10 * 1024 * 1024
RUNS = 3
# The connections the phone's web server serves at once from one source
# address, and from all (webserver/web_slots.h).
PER_SOURCE = 16
ALL_SOURCES = 32
# The source addresses of the row of several: 127.0.0.x, x from 10.
SOURCES = 8
FIRST_SOURCE = 10
IP = "/usr/sbin/ip"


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


def cores():
    """A core for the servers and two for the client."""
    mine = sorted(os.sched_getaffinity(0))
    if len(mine) < 3:
        return None, None
    return mine[-1], "%d,%d" % (mine[-3], mine[-2])


def pin(pid, core):
    if core is None:
        return
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            os.sched_setaffinity(int(task), {core})
    except OSError:
        pass


def client(cmd, core):
    if core is not None:
        cmd = ["taskset", "-c", str(core)] + cmd
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300).stdout.decode()


def ab(port, requests, concurrency, keep_alive, core):
    """(requests/s, failed) of one ab run; resets count as failed."""
    cmd = [AB, "-q", "-r", "-n", str(requests), "-c", str(concurrency), "-s", "20"]
    if keep_alive:
        cmd.append("-k")
    cmd.append("http://127.0.0.1:%d/%s" % (port, SMALL))
    out = client(cmd, core)
    rate = re.search(r"Requests per second:\s+([\d.]+)", out)
    complete = re.search(r"Complete requests:\s+(\d+)", out)
    failed = re.search(r"Failed requests:\s+(\d+)", out)
    non2xx = re.search(r"Non-2xx responses:\s+(\d+)", out)
    if not rate or not complete:
        return 0.0, requests
    lost = requests - int(complete.group(1))
    return float(rate.group(1)), lost + int(failed.group(1) if failed else 0) + int(non2xx.group(1) if non2xx else 0)


class CpuPerRequest:
    """The server's CPU time per request over the wrk runs of one row."""

    def __init__(self, pid):
        self.pid, self.seconds, self.requests = pid, 0.0, 0

    def microseconds(self):
        return 1e6 * self.seconds / self.requests if self.requests else float("nan")


def wrk_command(port, seconds, concurrency, host="127.0.0.1"):
    threads = 1 if concurrency < 2 else 2
    return [WRK, "-t%d" % threads, "-c%d" % concurrency, "-d%ds" % seconds, "http://%s:%d/%s" % (host, port, SMALL)]


def wrk(port, seconds, concurrency, core, cpu=None):
    """(requests/s, failed) of one wrk run; `cpu` adds the server's CPU time
    and the requests served."""
    before = cpu_seconds(cpu.pid) if cpu else 0.0
    out = client(wrk_command(port, seconds, concurrency), core)
    served = re.search(r"(\d+) requests in", out)
    if cpu and served:
        cpu.seconds += cpu_seconds(cpu.pid) - before
        cpu.requests += int(served.group(1))
    return wrk_figures(out)


def wrk_figures(out):
    """(requests/s, failed) of a wrk output."""
    rate = re.search(r"Requests/sec:\s+([\d.]+)", out)
    if not rate:
        return 0.0, 1
    failed = 0
    errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
    if errors:
        failed += sum(int(g) for g in errors.groups())
    non2xx = re.search(r"Non-2xx or 3xx responses:\s+(\d+)", out)
    if non2xx:
        failed += int(non2xx.group(1))
    return float(rate.group(1)), failed


def wrk_sources(port, seconds, core):
    """(requests/s, failed) of SOURCES wrk runs at once, each with its
    share of 200 connections from an address of its own, summed."""
    each = 200 // SOURCES
    runs = []
    for i in range(SOURCES):
        cmd = wrk_command(port, seconds, each, "127.0.0.%d" % (FIRST_SOURCE + i))
        if core is not None:
            cmd = ["taskset", "-c", str(core)] + cmd
        runs.append(subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT))
    figures = [wrk_figures(p.communicate(timeout=300)[0].decode()) for p in runs]
    return sum(r for r, _ in figures), sum(f for _, f in figures)


def source_routes():
    """In the bench's own network namespace, routes of the loopback that
    give each 127.0.0.x of the sources itself as source address; whether
    they are there."""
    if not own_network():
        return False
    for i in range(SOURCES):
        if subprocess.run([IP, "route", "add", "local", "127.0.0.%d" % (FIRST_SOURCE + i), "dev", "lo", "table",
                           "local"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            return False
    return True


def bulk(port, core):
    """MB/s of one 10 MB download."""
    out = client([CURL, "-s", "-o", "/dev/null", "-w", "%{speed_download} %{size_download}",
                  "http://127.0.0.1:%d/%s" % (port, BULK)], core)
    try:
        speed, size = out.split()
        if int(float(size)) != BULK_BYTES:
            return 0.0
        return float(speed) / 1e6
    except ValueError:
        return 0.0


def status_kb(pid, field):
    try:
        with open("/proc/%d/status" % pid) as f:
            m = re.search(r"%s:\s+(\d+) kB" % field, f.read())
        return int(m.group(1)) if m else 0
    except OSError:
        return 0


def median_pair(run_phone, run_stock):
    """Medians of RUNS alternated runs of each; each run gives (value, failed)."""
    phone, stock = [], []
    for _ in range(RUNS):
        phone.append(run_phone())
        stock.append(run_stock())
    return ((statistics.median(v for v, _ in phone), max(f for _, f in phone)),
            (statistics.median(v for v, _ in stock), max(f for _, f in stock)))


def row(name, phone, stock, unit):
    ratio = phone[0] / stock[0] if stock[0] else float("nan")
    notes = []
    if phone[1]:
        notes.append("phone %d failed" % phone[1])
    if stock[1]:
        notes.append("lighttpd %d failed" % stock[1])
    print("%-34s %12.0f %12.0f %7.2f  %s %s" % (name, phone[0], stock[0], ratio, unit,
                                                 "(" + ", ".join(notes) + ")" if notes else "(none failed)"))


def main():
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    status = enter_own_network("bench_web", (LID, PHONEAPP, AB, WRK, CURL, LIGHTTPD))
    if status is not None:
        return status
    sources = os.access(IP, os.X_OK) and source_routes()
    work = tempfile.mkdtemp(prefix="bench-web-")
    static = os.path.join(work, "static")
    phone_port, lighttpd_port = free_port(socket.SOCK_STREAM), free_port(socket.SOCK_STREAM)
    settings = [("http_port", None, phone_port), ("https_port", None, free_port(socket.SOCK_STREAM)),
                ("network_id_port", None, free_port()), ("ignore_security_warning", None, "on"),
                ("log_level", None, 3)]
    bulk_data = os.urandom(BULK_BYTES)
    phone = Phone(LID, PHONEAPP, settings, work, html=True)
    with open(phone.path("mnt/html/" + BULK), "wb") as f:
        f.write(bulk_data)
    lighttpd = None
    server_core, client_core = cores()
    try:
        if not wait_port(phone_port, 60):
            print("bench_web: the phone's web server did not come up")
            return 1
        phoneapps = [p for p in children(phone.proc.pid) if "phoneapp" in open("/proc/%d/cmdline" % p).read()]
        if not phoneapps:
            print("bench_web: no phoneapp process found")
            return 1
        phoneapp = phoneapps[0]
        pin(phoneapp, server_core)
        # The same files, as the phone serves them, as static files.
        os.makedirs(static)
        with open(os.path.join(static, SMALL), "wb") as f:
            f.write(fetch(phone_port, SMALL))
        with open(os.path.join(static, BULK), "wb") as f:
            f.write(bulk_data)
        conf = os.path.join(work, "lighttpd.conf")
        with open(conf, "w") as f:
            # In the bench's own namespace it listens on every address of
            # the loopback there, for the row of several sources.
            f.write(('' if sources else 'server.bind = "127.0.0.1"\n') +
                    'server.document-root = "%s"\nserver.port = %d\n'
                    'server.max-keep-alive-requests = 100000\nserver.errorlog = "%s"\n'
                    'mimetype.assign = (".css" => "text/css", ".png" => "image/png")\n'
                    % (static, lighttpd_port, os.path.join(work, "lighttpd.err")))
        lighttpd = subprocess.Popen([LIGHTTPD, "-D", "-f", conf], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        if not wait_port(lighttpd_port, 20):
            print("bench_web: lighttpd did not come up")
            return 1
        pin(lighttpd.pid, server_core)

        # RSS first, before the other runs have touched the heap, once the
        # phone has given back its start-up pages.
        after_start_up(lambda: [phone.proc.pid] + children(phone.proc.pid))
        for _ in range(2):
            fetch(phone_port, SMALL)
        before = status_kb(phoneapp, "VmRSS")
        got = [bulk(phone_port, client_core) for _ in range(6)]
        time.sleep(1)  # the connections' deferred deletions
        after = status_kb(phoneapp, "VmRSS")
        peak = status_kb(phoneapp, "VmHWM")
        fetch(lighttpd_port, SMALL)
        their_before = status_kb(lighttpd.pid, "VmRSS")
        their_got = [bulk(lighttpd_port, client_core) for _ in range(6)]
        time.sleep(1)
        their_after = status_kb(lighttpd.pid, "VmRSS")

        print("loopback, servers on core %s, client on core %s, median of %d alternated runs"
              % (server_core, client_core, RUNS))
        print("%-34s %12s %12s %7s" % ("figure", "phone", "lighttpd", "ratio"))
        # wrk's connections all come from 127.0.0.1, and the phone serves
        # PER_SOURCE at a time from one source address (the rest wait for a
        # slot of it): at c=50 the phone serves PER_SOURCE of the
        # connections while lighttpd serves all.
        print("keep-alive runs come from one source address: the phone serves %d of its connections at once"
              % PER_SOURCE)
        cpu_rows = []
        for c in (1, 10, PER_SOURCE, 50, 200):
            ours, theirs = CpuPerRequest(phoneapp), CpuPerRequest(lighttpd.pid)
            row("keep-alive req/s, %s, c=%d" % (SMALL, c),
                *median_pair(lambda: wrk(phone_port, seconds, c, client_core, ours),
                             lambda: wrk(lighttpd_port, seconds, c, client_core, theirs)), "req/s")
            cpu_rows.append((c, ours.microseconds(), theirs.microseconds()))
        if sources:
            print("%d addresses: the phone serves %d connections at once of all sources"
                  % (SOURCES, ALL_SOURCES))
            row("keep-alive req/s, %d addresses, c=200" % SOURCES,
                *median_pair(lambda: wrk_sources(phone_port, seconds, client_core),
                             lambda: wrk_sources(lighttpd_port, seconds, client_core)), "req/s")
        else:
            print("keep-alive req/s from %d addresses: left out, no network namespace could be made" % SOURCES)
        row("new connections req/s, c=50",
            *median_pair(lambda: ab(phone_port, 5000, 50, False, client_core),
                         lambda: ab(lighttpd_port, 5000, 50, False, client_core)), "req/s")
        row("http 10 MB download",
            *median_pair(lambda: (bulk(phone_port, client_core), 0), lambda: (bulk(lighttpd_port, client_core), 0)),
            "MB/s")
        # CPU per request is steadier than the rates on a busy machine; at
        # c=1 the rate is mostly the wake-ups of server and client.
        for c, ours_us, theirs_us in cpu_rows:
            print("%-34s %9.1f us %9.1f us %7.2f  (lower is better)" % ("server CPU per request, c=%d" % c, ours_us,
                                                                     theirs_us, ours_us / theirs_us))
        failed = sum(1 for g in got if g == 0.0)
        print("phoneapp RSS before / after six 10 MB downloads: %.1f / %.1f MB (+%.1f MB), peak %.1f MB%s"
              % (before / 1024.0, after / 1024.0, (after - before) / 1024.0, peak / 1024.0,
                 " (%d downloads failed)" % failed if failed else ""))
        their_failed = sum(1 for g in their_got if g == 0.0)
        print("lighttpd RSS before / after six 10 MB downloads: %.1f / %.1f MB (+%.1f MB)%s"
              % (their_before / 1024.0, their_after / 1024.0, (their_after - their_before) / 1024.0,
                 " (%d downloads failed)" % their_failed if their_failed else ""))
        print("%-34s %9.0f kB %9.0f kB %7s" % ("RSS growth after six 10 MB gets", after - before,
                                                their_after - their_before, "-"))
        print("%-34s %9.1f MB %9.1f MB %7.2f" % ("RSS after six 10 MB gets", after / 1024.0, their_after / 1024.0,
                                                  after / their_after if their_after else float("nan")))
        return 0
    finally:
        stop_process(lighttpd)
        phone.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

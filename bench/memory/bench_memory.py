#!/usr/bin/env python3
"""Memory of lid and phoneapp beside baresip, in a network namespace of
its own: the idle RSS with 1 and with 12 identities (baresip with 1 and 12
accounts), and the RSS after a sweep of ring-and-cancel calls up to 400
calls/s, right after it and once the packets' lifetimes (70 s) have
passed, with 12 identities, against the idle RSS right after the first
call and once the idle traffic's own packets (re-registrations) have lived
as long. baresip's runs go on during the phone's rest after its sweep, so
the two sweeps never overlap.

usage: bench_memory [SECONDS_PER_RATE [REST_SECONDS]]   (defaults 4 and 75)
Run from the build tree (build/bench/memory/bench_memory). With
BENCH_MEMORY_BASE=<another build tree> the lid and phoneapp of that tree
are measured too, in the same run, and printed as "base".
"""
import os
import shutil
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.normpath(os.path.join(HERE, "..", ".."))
SOURCE = os.path.normpath(os.path.join(BUILD, ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "bench", "calls"))
from phone_e2e import SIPP, Phone, Sipp, children, free_port, registered_contact, stop_process  # noqa: E402
import bench_calls  # noqa: E402
from bench_calls import (BARESIP, BARESIP_SETUPS, after_start_up, enter_own_network, ratio, rss_mb,  # noqa: E402
                         sipp_calls, start_baresip)

# Imported from the source tree, the call benchmark finds its scenario here.
bench_calls.SCENARIO = os.path.join(SOURCE, "bench", "calls", "ring_cancel_uac.xml")

LID = os.path.join(BUILD, "lid", "lid")
PHONEAPP = os.path.join(BUILD, "phone", "phoneapp")
SWEEP = (50, 100, 200, 300, 400)
IDENTITIES = 12


def settle(pids_of, seconds=3):
    """The RSS once it has not moved for a second (at most `seconds` more)."""
    last = rss_mb(pids_of())
    end = time.time() + seconds
    while time.time() < end:
        time.sleep(1)
        now = rss_mb(pids_of())
        if abs(now - last) < 0.05:
            return now
        last = now
    return last


def sweep(name, pids_of, ruri, work, per_rate, rest, swept=None):
    """(idle, after the sweep, after the rest, idle once the idle traffic's
    own packets have lived their lifetimes) in MB, and the failed calls.
    The idle figures of every program are taken once it is past its start-up."""
    after_start_up(pids_of)
    sipp_calls(work, ruri, 1, 1)  # the first call's code pages and tables, kept for good
    idle = settle(pids_of)
    # What idle traffic keeps for its lifetimes (the re-registrations'
    # packets) is there at rest too: the burst is measured against this.
    time.sleep(rest)
    steady = settle(pids_of)
    failed = 0
    for rate in SWEEP:
        failed += sipp_calls(work, ruri, rate, rate * per_rate)[0]
    after = settle(pids_of)
    if swept:
        swept()
    time.sleep(rest)
    rested = settle(pids_of)
    print("%-10s idle %5.1f MB (%5.1f MB %d s later), after the sweep to %d calls/s %5.1f MB, after %d s rest "
          "%5.1f MB (%+.1f MB of idle, %+.1f MB of idle %d s later), failed calls %d" % (
              name, idle, steady, rest, SWEEP[-1], after, rest, rested, rested - idle, rested - steady, rest, failed),
          flush=True)
    return idle, after, rested, steady


def phone(work, identities, per_rate, rest, programs=(LID, PHONEAPP, "phone"), swept=None):
    """The figures of sweep() (or the idle RSS alone without a rate); swept()
    is called once the sweep is over, or when there is none."""
    lid, phoneapp, label = programs
    registrar = Sipp("register_uas.xml", work, port=free_port())
    ph = None
    try:
        if not registrar.wait_bound():
            print("bench_memory: the sipp registrar did not start")
            return None
        rows = [("network_id_port", None, free_port()), ("ntp_server", None, "127.0.0.1"), ("log_level", None, 3)]
        for n in range(1, identities + 1):
            rows += [("user_host", n, "127.0.0.1:%d" % registrar.port), ("user_name", n, "alice"),
                     ("user_pass", n, "secret"), ("user_expiry", n, 60)]
        ph = Phone(lid, phoneapp, rows, work)
        if not ph.wait_ready() or not ph.wait_log(r"Registered at registrar as alice@", 30, count=identities):
            print("bench_memory: the phone's %d identities did not register\n%s" % (identities, ph.tail()))
            return None
        ruri = registered_contact(registrar)

        def pids():
            return [ph.proc.pid] + children(ph.proc.pid)
        name = "%s/%d" % (label, identities)
        if per_rate <= 0:
            after_start_up(pids)
            sipp_calls(work, ruri, 1, 1)
            idle = settle(pids)
            print("%-10s idle %5.1f MB" % (name, idle), flush=True)
            return idle, None, None, None
        return sweep(name, pids, ruri, work, per_rate, rest, swept)
    finally:
        if swept:
            swept()
        if ph:
            ph.stop()
        registrar.stop()


def baresip(work, accounts, per_rate, rest):
    proc, ruri = start_baresip(work, BARESIP_SETUPS[0][1], accounts)
    if proc is None:
        print("bench_memory: " + ruri)
        return None
    try:
        name = "baresip/%d" % accounts
        if per_rate <= 0:
            after_start_up(lambda: [proc.pid])
            sipp_calls(work, ruri, 1, 1)
            idle = settle(lambda: [proc.pid])
            print("%-10s idle %5.1f MB" % (name, idle), flush=True)
            return idle, None, None, None
        return sweep(name, lambda: [proc.pid], ruri, work, per_rate, rest)
    finally:
        stop_process(proc)


def main():
    per_rate = int(sys.argv[1]) if len(sys.argv) > 1 else 4
    rest = int(sys.argv[2]) if len(sys.argv) > 2 else 75
    status = enter_own_network("bench_memory", (LID, PHONEAPP, SIPP))
    if status is not None:
        return status
    have_peer = os.access(BARESIP, os.X_OK)
    if not have_peer:
        print("bench_memory: baresip is not installed (Debian package baresip); its figures are left out")
    work = tempfile.mkdtemp(prefix="bench-memory-")
    try:
        base_tree = os.environ.get("BENCH_MEMORY_BASE")
        base = (os.path.join(base_tree, "lid", "lid"), os.path.join(base_tree, "phone", "phoneapp"), "base") \
            if base_tree else None
        base_one = phone(work, 1, 0, 0, base) if base else None
        one = phone(work, 1, 0, 0)
        base_many = phone(work, IDENTITIES, per_rate, rest, base) if base else None
        # baresip's runs start once the phone's sweep is over: they run
        # during the phone's rest, and the two sweeps never overlap.
        swept = threading.Event()
        figures = {}
        ours = threading.Thread(target=lambda: figures.update(many=phone(work, IDENTITIES, per_rate, rest,
                                                                         swept=swept.set)))
        ours.start()
        swept.wait()
        peer_one = baresip(work, 1, 0, 0) if have_peer else None
        peer_many = baresip(work, IDENTITIES, 0, 0) if have_peer else None
        peer_sweep = baresip(work, 1, per_rate, rest) if have_peer and per_rate > 0 else None
        ours.join()
        many = figures.get("many")
        if one is None or many is None:
            return 1
        if base_one and base_many:
            print("base against this tree, idle 1 / %d identities: %.1f / %.1f MB -> %.1f / %.1f MB" % (
                IDENTITIES, base_one[0], base_many[0], one[0], many[0]))
            if base_many[1] is not None:
                print("base against this tree, %d identities: idle %d s later %.1f -> %.1f MB, after the sweep "
                      "%.1f -> %.1f MB, after the rest %.1f -> %.1f MB" % (
                          IDENTITIES, rest, base_many[3], many[3], base_many[1], many[1], base_many[2], many[2]))
        if peer_one and peer_many:
            print("idle rss, 1 / %d identities: phone %.1f / %.1f MB, baresip %.1f / %.1f MB; ratio %.2f / %.2f; "
                  "phone with %d against baresip with 1: %.2f" % (
                      IDENTITIES, one[0], many[0], peer_one[0], peer_many[0], ratio(one[0], peer_one[0]),
                      ratio(many[0], peer_many[0]), IDENTITIES, ratio(many[0], peer_one[0])))
        if peer_sweep:
            print("rss after the sweep: phone %.1f MB, baresip %.1f MB, ratio %.2f; after the rest: phone %.1f MB "
                  "(%+.1f MB of idle, %+.1f MB of idle at rest), baresip %.1f MB (%+.1f MB of idle, %+.1f MB of idle "
                  "at rest)" % (
                      many[1], peer_sweep[1], ratio(many[1], peer_sweep[1]), many[2], many[2] - many[0],
                      many[2] - many[3], peer_sweep[2], peer_sweep[2] - peer_sweep[0], peer_sweep[2] - peer_sweep[3]))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A callgrind profile of ring-and-cancel calls: lid and phoneapp of the
release tree, registered at a sipp registrar in a network namespace of
their own, each run under valgrind --tool=callgrind with instrumentation off
until the phone is up, so the profile holds the calls and the idle time
between them only. Prints the top inclusive costs of each program.

usage: profile_calls [CALLS [RATE [TOP]]]   (defaults 200, 10 and 30)
Run from the build tree (build/bench/calls/profile_calls). The profiles
stay in the folder it prints.
"""
import importlib.machinery
import os
import subprocess
import sys
import tempfile
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.normpath(os.path.join(HERE, "..", ".."))
SOURCE = os.path.normpath(os.path.join(BUILD, ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from phone_e2e import SIPP, children, free_port, registered_contact, registered_phone  # noqa: E402

# The call benchmark beside this script (in the build tree it has no .py).
_loader = importlib.machinery.SourceFileLoader("bench_calls", os.path.join(HERE, "bench_calls"))
bench_calls = types.ModuleType("bench_calls")
bench_calls.__file__ = _loader.path
_loader.exec_module(bench_calls)
LID, PHONEAPP, sipp_calls = bench_calls.LID, bench_calls.PHONEAPP, bench_calls.sipp_calls

VALGRIND = "/usr/bin/valgrind"


def wrapper(work, name, program, out):
    path = os.path.join(work, name + "-callgrind")
    with open(path, "w") as f:
        f.write('#!/bin/sh\nexec %s --tool=callgrind --instr-atstart=no --callgrind-out-file=%s "%s" "$@"\n'
                % (VALGRIND, out, program))
    os.chmod(path, 0o755)
    return path


def control(args):
    subprocess.run(["callgrind_control"] + args, stdout=subprocess.DEVNULL, timeout=60)


def top(out, count):
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                          capture_output=True, text=True).stdout
    lines = [line for line in text.splitlines() if "(" in line or "PROGRAM TOTALS" in line]
    return "\n".join(lines[:count + 1])


def main():
    calls = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    rate = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    status = bench_calls.enter_own_network("profile_calls", (LID, PHONEAPP, SIPP, VALGRIND))
    if status is not None:
        return status
    work = tempfile.mkdtemp(prefix="profile-calls-")
    outs = {"phoneapp": os.path.join(work, "callgrind.phoneapp"), "lid": os.path.join(work, "callgrind.lid")}
    lid = wrapper(work, "lid", LID, outs["lid"])
    phoneapp = wrapper(work, "phoneapp", PHONEAPP, outs["phoneapp"])
    registrar, phone, why = registered_phone(lid, phoneapp, work, free_port(), extra=[("log_level", None, 3)])
    try:
        if why:
            print("profile_calls: " + why)
            return 1
        ruri = registered_contact(registrar)
        pids = [phone.proc.pid] + children(phone.proc.pid)
        sipp_calls(work, ruri, 1, 1)  # warm-up, not profiled
        time.sleep(1)
        for pid in pids:
            control(["-i", "on", str(pid)])
        failed, _, _ = sipp_calls(work, ruri, rate, calls)
        for pid in pids:
            control(["-d", str(pid)])
            control(["-i", "off", str(pid)])
        print("%d ring-and-cancel calls at %d/s, %d failed; profiles in %s" % (calls, rate, failed, work))
    finally:
        if phone:
            phone.stop()
        registrar.stop()
    for name, out in outs.items():
        # The dump asked for after the calls; the one written at the exit holds nothing collected.
        dump = out + ".1" if os.path.exists(out + ".1") else out
        if os.path.exists(dump):
            print("== %s, top inclusive costs (instructions)" % name)
            print(top(dump, count))
    return 0


if __name__ == "__main__":
    sys.exit(main())

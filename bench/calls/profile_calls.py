#!/usr/bin/env python3
"""A callgrind profile of ring-and-cancel calls: lid and phoneapp of the
release tree, registered at a sipp registrar in a network namespace of
their own, each run under valgrind --tool=callgrind with instrumentation off
until the phone is up, so the profile holds the calls and the idle time
between them only. Prints the top inclusive costs of each program.

usage: profile_calls [CALLS [RATE [TOP]]]   (defaults 200, 10 and 30)
Run from the build tree (build/bench/calls/profile_calls). The profiles
stay in the folder it prints.

With --kernel: where the CPU of the calls goes, per program and per call,
instead: user and system time (/proc/<pid>/stat), context switches
(/proc/<pid>/status), perf's software counters when perf runs here, and,
in a second run of the same phone, the system calls by kind (strace -c
attached to each program for the calls only). lid and phoneapp are pinned
to one CPU and sipp to another, as bench_calls does. Each build tree named is
measured in turn, the whole list ROUNDS times (so an old and a new tree
alternate in one run); without one, the tree of this script.

usage: profile_calls --kernel [CALLS [RATE [ROUNDS]]] [BUILD_TREE ...]   (defaults 200, 10 and 1)

With --order: the same profile with mangled names, and a second one of an
idle spell after the calls that holds a re-registration, written as the
link order of each program's code (phone/text_order.txt, lid/text_order.txt
in the source tree): first the functions the idle phone runs, then the
others the calls ran, each hottest first. The release tree's link lays them
out in that order, so idle and calls touch few code pages.

usage: profile_calls --order [CALLS [RATE]]   (defaults 200 and 10)
"""
import importlib.machinery
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.normpath(os.path.join(HERE, "..", ".."))
SOURCE = os.path.normpath(os.path.join(BUILD, ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from phone_e2e import (SIPP, children, free_port, registered_contact, registered_phone, stop_process,  # noqa: E402
                       wait)

# The call benchmark beside this script (in the build tree it has no .py).
_loader = importlib.machinery.SourceFileLoader("bench_calls", os.path.join(HERE, "bench_calls"))
bench_calls = types.ModuleType("bench_calls")
bench_calls.__file__ = _loader.path
_loader.exec_module(bench_calls)
LID, PHONEAPP, sipp_calls = bench_calls.LID, bench_calls.PHONEAPP, bench_calls.sipp_calls

VALGRIND = "/usr/bin/valgrind"
TICK = os.sysconf("SC_CLK_TCK")
STRACE = "/usr/bin/strace"
PERF = "/usr/bin/perf"
PERF_EVENTS = "task-clock,context-switches,cpu-migrations,page-faults"


def wrapper(work, name, program, out, mangled=False):
    path = os.path.join(work, name + "-callgrind")
    extra = " --demangle=no" if mangled else ""
    with open(path, "w") as f:
        f.write('#!/bin/sh\nexec %s --tool=callgrind --instr-atstart=no%s --callgrind-out-file=%s "%s" "$@"\n'
                % (VALGRIND, extra, out, program))
    os.chmod(path, 0o755)
    return path


def control(args):
    subprocess.run(["callgrind_control"] + args, stdout=subprocess.DEVNULL, timeout=60)


def top(out, count):
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                          capture_output=True, text=True).stdout
    lines = [line for line in text.splitlines() if "(" in line or "PROGRAM TOTALS" in line]
    return "\n".join(lines[:count + 1])


def self_costs(out, program):
    """{function: self instructions} of the functions in program's own code."""
    names, objects, costs = {}, {}, {}
    current, in_program, skip = None, False, False
    with open(out, errors="replace") as f:
        for line in f:
            m = re.match(r"(c?)(ob|fn)=\((\d+)\)(?: (.*))?", line.rstrip("\n"))
            if m:
                table = objects if m.group(2) == "ob" else names
                if m.group(4):
                    table[m.group(3)] = m.group(4)
                if m.group(1) == "":
                    if m.group(2) == "ob":
                        in_program = objects.get(m.group(3), "").endswith(program)
                    else:
                        current = names.get(m.group(3))
                continue
            if line.startswith("calls="):
                skip = True  # the next cost line is the call's, not the function's own
                continue
            if line[:1].isdigit() or line[:1] in "+-*":
                if skip:
                    skip = False
                    continue
                parts = line.split()
                if in_program and current and len(parts) > 1:
                    # A function in a recursive cycle is named with "'N" after it: one function still.
                    name = re.sub(r"'\d+$", "", current)
                    costs[name] = costs.get(name, 0) + int(parts[1])
    return costs


def ranked(costs, skip=()):
    """Names of the functions that ran, hottest first (no unnamed code)."""
    named = [(c, n) for n, c in costs.items() if c > 0 and not n.startswith("0x") and n not in skip]
    return [n for _, n in sorted(named, reverse=True)]


def write_order(calls_out, idle_out, program, path):
    idle = ranked(self_costs(idle_out, program)) if os.path.exists(idle_out) else []
    rest = ranked(self_costs(calls_out, program), set(idle))
    with open(path, "w") as f:
        for name in idle + rest:
            f.write(".text.%s\n" % name)
    print("%s: %d functions (%d of the idle spell)" % (path, len(idle) + len(rest), len(idle)))


def times(pid):
    """(user s, system s, voluntary switches, involuntary switches) of a process, its threads included."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    with open("/proc/%d/status" % pid) as f:
        status = f.read()
    vol = int(re.search(r"voluntary_ctxt_switches:\s+(\d+)", status).group(1))
    invol = int(re.search(r"nonvoluntary_ctxt_switches:\s+(\d+)", status).group(1))
    return int(fields[11]) / TICK, int(fields[12]) / TICK, vol, invol


def attach(tool_cmd, out):
    with open(out, "w") as f:
        return subprocess.Popen(tool_cmd, stdout=subprocess.DEVNULL, stderr=f)


def detach(proc):
    stop_process(proc, signal.SIGINT, 30)


def strace_counts(path):
    """{syscall: calls} from strace -c's summary."""
    counts = {}
    with open(path, errors="replace") as f:
        for line in f:
            m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$", line)
            if m and m.group(2) != "total":
                counts[m.group(2)] = int(m.group(1))
    return counts


def perf_counts(path):
    out = {}
    with open(path, errors="replace") as f:
        for line in f:
            m = re.match(r"\s*([\d,.]+)\s+(?:msec\s+)?([\w-]+)", line)
            if m and m.group(2) in PERF_EVENTS.split(","):
                out[m.group(2)] = float(m.group(1).replace(",", ""))
    return out


def one_tree(tree, calls, rate, work):
    lid = os.path.join(tree, "lid", "lid")
    phoneapp = os.path.join(tree, "phone", "phoneapp")
    registrar, phone, why = registered_phone(lid, phoneapp, work, free_port(), extra=[("log_level", None, 3)])
    try:
        if why:
            print("profile_calls: " + why)
            return None
        ruri = registered_contact(registrar)
        sipp_calls(work, ruri, 1, 1)
        time.sleep(1)
        pids = {"lid": phone.proc.pid}
        kids = children(phone.proc.pid)
        if not kids:
            print("profile_calls: no phoneapp under lid")
            return None
        pids["phoneapp"] = kids[0]
        bench_calls.pin(list(pids.values()), bench_calls.CALLEE_CPUS)
        result = {}
        # Run 1: times, switches and perf's counters.
        perfs = {}
        if os.access(PERF, os.X_OK):
            for name, pid in pids.items():
                out = os.path.join(work, "perf-%s" % name)
                perfs[name] = (attach([PERF, "stat", "-e", PERF_EVENTS, "-p", str(pid)], out), out)
            time.sleep(0.5)
        before = {name: times(pid) for name, pid in pids.items()}
        failed, _, _ = sipp_calls(work, ruri, rate, calls)
        after = {name: times(pid) for name, pid in pids.items()}
        for name, (proc, out) in perfs.items():
            detach(proc)
        for name in pids:
            d = [(a - b) / calls for a, b in zip(after[name], before[name])]
            result[name] = {"user": d[0] * 1000, "sys": d[1] * 1000, "vcs": d[2], "ics": d[3],
                            "perf": {k: v / calls for k, v in perf_counts(perfs[name][1]).items()}
                            if name in perfs else {}}
        result["failed"] = failed
        # Run 2: system calls by kind under strace.
        traces = {}
        for name, pid in pids.items():
            out = os.path.join(work, "strace-%s" % name)
            traces[name] = (attach([STRACE, "-f", "-c", "-p", str(pid)], out), out)
        wait(lambda: all(os.path.getsize(out) > 0 for _, out in traces.values()), 10)
        time.sleep(0.5)
        failed2, _, _ = sipp_calls(work, ruri, rate, calls)
        for name, (proc, out) in traces.items():
            detach(proc)
            result[name]["syscalls"] = {k: v / calls for k, v in strace_counts(out).items()}
        result["failed"] += failed2
        return result
    finally:
        if phone:
            phone.stop()
        registrar.stop()


def report(tree, r):
    print("== %s (failed calls %d)" % (tree, r["failed"]))
    for name in ("lid", "phoneapp"):
        p = r[name]
        sys_total = sum(p.get("syscalls", {}).values())
        print("%-8s user %.3f ms  sys %.3f ms  switches vol %.1f invol %.1f  syscalls %.1f  %s" % (
            name, p["user"], p["sys"], p["vcs"], p["ics"], sys_total,
            " ".join("%s %.3g" % kv for kv in sorted(p["perf"].items()))))
        kinds = sorted(p.get("syscalls", {}).items(), key=lambda kv: -kv[1])
        print("         " + ", ".join("%s %.2f" % kv for kv in kinds if kv[1] >= 0.05))


def kernel_main(args):
    numbers = [a for a in args if a.isdigit()]
    trees = [os.path.abspath(a) for a in args if not a.isdigit()] or [BUILD]
    calls = int(numbers[0]) if numbers else 200
    rate = int(numbers[1]) if len(numbers) > 1 else 10
    rounds = int(numbers[2]) if len(numbers) > 2 else 1
    tools = [SIPP, STRACE] + [os.path.join(t, p) for t in trees for p in ("lid/lid", "phone/phoneapp")]
    status = bench_calls.enter_own_network("profile_calls", tools)
    if status is not None:
        return status
    bench_calls.pin_cpus("profile_calls")
    work = tempfile.mkdtemp(prefix="kernel-calls-")
    print("%d ring-and-cancel calls at %d/s per run; per call:" % (calls, rate), flush=True)
    for _ in range(rounds):
        for tree in trees:
            r = one_tree(tree, calls, rate, work)
            if r is None:
                return 1
            report(tree, r)
            sys.stdout.flush()
    return 0


def main():
    if sys.argv[1:2] == ["--kernel"]:
        return kernel_main(sys.argv[2:])
    order = sys.argv[1:2] == ["--order"]
    args = sys.argv[2:] if order else sys.argv[1:]
    calls = int(args[0]) if len(args) > 0 else 200
    rate = int(args[1]) if len(args) > 1 else 10
    count = int(args[2]) if len(args) > 2 else 30
    status = bench_calls.enter_own_network("profile_calls", (LID, PHONEAPP, SIPP, VALGRIND))
    if status is not None:
        return status
    work = tempfile.mkdtemp(prefix="profile-calls-")
    outs = {"phoneapp": os.path.join(work, "callgrind.phoneapp"), "lid": os.path.join(work, "callgrind.lid")}
    lid = wrapper(work, "lid", LID, outs["lid"], order)
    phoneapp = wrapper(work, "phoneapp", PHONEAPP, outs["phoneapp"], order)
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
        if order:
            # The identity's expiry is 60 s: 35 s of idle hold a re-registration.
            time.sleep(35)
            for pid in pids:
                control(["-d", str(pid)])
        for pid in pids:
            control(["-i", "off", str(pid)])
        print("%d ring-and-cancel calls at %d/s, %d failed; profiles in %s" % (calls, rate, failed, work))
    finally:
        if phone:
            phone.stop()
        registrar.stop()
    for name, out in outs.items():
        # The dump asked for after the calls; the one written at the exit holds nothing collected.
        dump = out + ".1" if os.path.exists(out + ".1") else out
        if os.path.exists(dump) and order:
            folder = "phone" if name == "phoneapp" else "lid"
            write_order(dump, out + ".2", "/" + name, os.path.join(SOURCE, folder, "text_order.txt"))
        elif os.path.exists(dump):
            print("== %s, top inclusive costs (instructions)" % name)
            print(top(dump, count))
    return 0


if __name__ == "__main__":
    sys.exit(main())

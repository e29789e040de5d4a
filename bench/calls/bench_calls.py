#!/usr/bin/env python3
"""Ring-and-cancel calls from sipp at 10, 50, 50 and 100 calls/s against
lid and phoneapp (registered at a sipp registrar) and, when it is
installed, against baresip (answer mode manual) in the same run, in three
set-ups: its stock modules, without the audio device modules (menu and
the other application modules kept), and with the codec and account
modules only; all in a network namespace of their own with only its
loopback.

The runs go in ROUNDS rounds; each starts a fresh phone and a fresh
baresip of each set-up and measures them in turn (phone, stock,
no-audio-dev, lean). Every callee (lid and phoneapp together, or baresip)
is pinned to one CPU, the same for all, and sipp and this script to
another, so two like runs differ little; with fewer than two CPUs to use
everything runs unpinned, and the output says so.

Per run: CPU per call (utime + stime of the callee's processes from
/proc), INVITE->180 median and p95 (sipp's response times), failed calls
and RSS before and after; after the runs the RSS once the packets'
lifetimes have passed. The ratios to each baresip set-up are taken from
each program's medians over the rounds. Then, in as many rounds of a
fresh phone and a fresh stock baresip, pinned as before: the highest rate
of a rising sweep with no failed call (5 s of calls at each rate), its
ratio from the medians; and in the first of them the CPU of one answered
G.711 call of 30 s with RTP both ways (sipp echoes what the callee sends;
the phone answers by its hook key, baresip on its own and plays a tone).

Every callee is measured once its processes are past their start-up
(after_start_up): lid and phoneapp give back the pages only their
start-up used then. The idle RSS the rest is compared with is taken after
one warm-up call: the first call brings in code pages and the maths
library's tables (tone and ringer synthesis) for good, which is not load.
The RSS before any call is printed beside it. The RSS figures compared
are the first round's.

usage: bench_calls [CALLS [REST_SECONDS [ROUNDS]]]   (defaults 1000, 80 and 3)
ROUNDS may be given by BENCH_CALLS_ROUNDS instead.
With BENCH_CALLS_ONLY_RATES=1 the sweep and the answered call are left out.
Run from the build tree (build/bench/calls/bench_calls); lid and
phoneapp are taken from that tree, or from the tree BENCH_CALLS_TREE names.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.normpath(os.path.join(HERE, "..", ".."))
SOURCE = os.path.normpath(os.path.join(BUILD, ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from phone_e2e import (SIPP, children, free_port, in_own_network, press_key, registered_contact,  # noqa: E402
                       registered_phone, stop_process, wait, udp_port_taken)

# BENCH_CALLS_TREE names another tree whose lid and phoneapp are measured
# (an older build beside this one).
TREE = os.environ.get("BENCH_CALLS_TREE") or BUILD
LID = os.path.join(TREE, "lid", "lid")
PHONEAPP = os.path.join(TREE, "phone", "phoneapp")
BARESIP = "/usr/bin/baresip"
SCENARIO = os.path.join(SOURCE, "bench", "calls", "ring_cancel_uac.xml")
ANSWERED = os.path.join(SOURCE, "bench", "calls", "answered_uac.xml")
RATES = (10, 50, 50, 100)
# The rising sweep: five seconds of calls at each rate until one fails.
SWEEP_RATES = (100, 250, 500, 1000, 1500, 2000, 2500, 3000)
SWEEP_SECONDS = 5
TICK = os.sysconf("SC_CLK_TCK")
# lid and phoneapp each give back the pages only their start-up used 10 s
# after they start (lid in the pass of its loop after that), and phoneapp
# starts after lid: a callee's figures are taken once each of its
# processes has run this long.
START_UP_S = 12


# The CPU (a set of one) every callee is pinned to once pin_cpus() chose it; None: unpinned.
CALLEE_CPUS = None


def pin(pids, cpus):
    """Pins every thread of the processes to the set `cpus` (the threads they start later inherit it); with None,
    none. Returns the pids."""
    for pid in pids if cpus is not None else ():
        try:
            tasks = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for task in tasks:
            try:
                os.sched_setaffinity(int(task), cpus)
            except OSError:
                pass  # the thread ended meanwhile
    return pids


def pin_cpus(name):
    """With two CPUs or more to use, pins this script (and so the sipp it starts) to one and makes another
    the callees' CPU; with one, leaves all unpinned. Says which. Returns the CPUs this script may use."""
    global CALLEE_CPUS
    cpus = os.sched_getaffinity(0)
    if len(cpus) < 2:
        print("%s: one CPU to use: callees and sipp run unpinned" % name, flush=True)
        return cpus
    callee, sipp = sorted(cpus)[-2:]
    CALLEE_CPUS = {callee}
    pin([os.getpid()], {sipp})
    print("%s: callees pinned to CPU %d, sipp and this script to CPU %d" % (name, callee, sipp), flush=True)
    return cpus


def process_age(pid):
    """Seconds the process has run, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            started = int(f.read().rsplit(")", 1)[1].split()[19]) / TICK  # starttime, in ticks since boot
        with open("/proc/uptime") as f:
            return float(f.read().split()[0]) - started
    except (OSError, IndexError, ValueError):
        return None


def after_start_up(pids_of):
    """Waits until every process of pids_of() has run START_UP_S: a phone's
    lid and phoneapp have then given back their start-up pages."""
    while True:
        ages = [age for age in map(process_age, pids_of()) if age is not None]
        left = START_UP_S - min(ages, default=START_UP_S)
        if left <= 0:
            return
        time.sleep(left)


def median_rows(rounds):
    """Per rate, the median over the rounds' rows of the CPU per call and of the INVITE->180 median and p95."""
    def median(values):
        kept = [v for v in values if v == v]  # no nan
        return statistics.median(kept) if kept else float("nan")
    return [{"rate": rows[0]["rate"], **{key: median(row[key] for row in rows) for key in ("cpu", "median", "p95")}}
            for rows in zip(*rounds)]


def cpu_seconds(pids):
    """The CPU time of the processes: their threads' run time to the nanosecond where the kernel keeps it (the
    utime and stime of /proc/<pid>/stat round each reading to a clock tick, 10 ms, a few per cent of a run)."""
    total = 0.0
    for pid in pids:
        try:
            ns = 0
            for task in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                    ns += int(f.read().split()[0])
            total += ns / 1e9
        except (OSError, IndexError, ValueError):
            try:
                with open("/proc/%d/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += (int(fields[11]) + int(fields[12])) / TICK  # utime, stime
            except (OSError, IndexError, ValueError):
                pass
    return total


def rss_mb(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/status" % pid) as f:
                m = re.search(r"VmRSS:\s+(\d+) kB", f.read())
            total += int(m.group(1)) if m else 0
        except OSError:
            pass
    return total / 1024.0


def percentile(values, fraction):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def ringing_delays(trace):
    """INVITE->180 of every call in sipp's message trace, in ms (from the
    first INVITE sent to the first 180 received), and the number of calls
    that got a 180 or a 487 more than once."""
    sent, delays, seen, repeated = {}, {}, set(), set()
    with open(trace, errors="replace") as f:
        text = f.read()
    for stamp, head, body in re.findall(r"(?m)^-{20,} (\S+ \S+)\n(.*)\n((?:(?!-{20,} ).*\n?)*)", text):
        body = body.lstrip("\r\n")
        first = body.split("\n", 1)[0].strip()
        call = re.search(r"(?mi)^(?:Call-ID|i)\s*:\s*(\S+)", body)
        if not call:
            continue
        whole, _, fraction = stamp.partition(".")
        when = time.mktime(time.strptime(whole, "%Y-%m-%d %H:%M:%S")) + float("0." + fraction)
        key = call.group(1)
        if "sent" in head and first.startswith("INVITE ") and key not in sent:
            sent[key] = when
        elif "received" in head and first.startswith(("SIP/2.0 180", "SIP/2.0 487")):
            if (key, first[:11]) in seen:
                repeated.add(key)
            seen.add((key, first[:11]))
            if first.startswith("SIP/2.0 180") and key in sent and key not in delays:
                delays[key] = (when - sent[key]) * 1000.0
    return list(delays.values()), len(repeated)


def sipp_calls(work, ruri, rate, calls):
    """Runs `calls` ring-and-cancel calls at `rate`; (failed calls, INVITE->180
    times in ms, calls with a repeated 180 or 487)."""
    run = tempfile.mkdtemp(prefix="sipp-", dir=work)
    trace = os.path.join(run, "messages")
    cmd = [SIPP, "-sf", SCENARIO, "-i", "127.0.0.1", "-p", str(free_port()), "-mp", str(free_port()),
           "-key", "ruri", ruri, "-r", str(rate), "-m", str(calls), "-l", str(max(50, rate * 10)),
           "-nostdin", "-timeout", str(calls // rate + 60), "-timeout_error", "-trace_msg", "-message_file", trace,
           ruri.split("@", 1)[1].split(";", 1)[0].rstrip(">")]
    with open(os.path.join(run, "out"), "wb") as out:
        subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT, cwd=run, timeout=calls // rate + 120)
    with open(os.path.join(run, "out"), errors="replace") as f:
        text = f.read()
    cumulative = re.findall(r"Failed call\s+\|\s+\d+\s+\|\s+(\d+)", text)
    done = re.findall(r"Successful call\s+\|\s+\d+\s+\|\s+(\d+)", text)
    failed = int(cumulative[-1]) if cumulative else calls
    if done:
        failed = max(failed, calls - int(done[-1]))
    delays, repeated = ringing_delays(trace)
    return failed, delays, repeated


def measure(name, pids_of, ruri, work, calls, rest, split=None):
    """The runs against one callee; a list of result rows and the RSS figures.
    With `split` (two names), the CPU per call is printed also for the first
    of pids_of() and for the others apart. Each run takes the pids again and
    pins them (lid may have started phoneapp again)."""
    rows = []
    after_start_up(pids_of)
    cold = rss_mb(pin(pids_of(), CALLEE_CPUS))
    sipp_calls(work, ruri, 1, 1)
    time.sleep(2)
    idle = rss_mb(pids_of())
    print("%-8s rss before any call %5.1f MB, after one warm-up call %5.1f MB (the idle value)" % (name, cold, idle),
          flush=True)
    for rate in RATES:
        pids = pin(pids_of(), CALLEE_CPUS)
        before_rss = rss_mb(pids)
        before_cpu = cpu_seconds(pids)
        before_first = cpu_seconds(pids[:1])
        failed, times, repeated = sipp_calls(work, ruri, rate, calls)
        pids = pids_of()
        cpu_ms = (cpu_seconds(pids) - before_cpu) * 1000.0 / calls
        first_ms = (cpu_seconds(pids[:1]) - before_first) * 1000.0 / calls
        rows.append({"rate": rate, "cpu": cpu_ms, "median": percentile(times, 0.5), "p95": percentile(times, 0.95),
                     "failed": failed, "repeated": repeated, "rss_before": before_rss, "rss_after": rss_mb(pids)})
        parts = " (%s %.2f, %s %.2f)" % (split[0], first_ms, split[1], cpu_ms - first_ms) if split else ""
        print("%-8s %4d/s  cpu/call %6.2f ms%s  180 median %7.2f ms  p95 %7.2f ms  failed %4d  repeated 180/487 %3d"
              "  rss %5.1f -> %5.1f MB" % (name, rate, cpu_ms, parts, rows[-1]["median"], rows[-1]["p95"], failed,
                                          repeated, before_rss, rows[-1]["rss_after"]), flush=True)
        time.sleep(2)
    loaded = rss_mb(pids_of())
    time.sleep(rest)
    rested = rss_mb(pids_of())
    print("%-8s rss idle %5.1f MB, after the runs %5.1f MB, after %d s rest %5.1f MB" % (name, idle, loaded, rest,
                                                                                      rested), flush=True)
    return rows, (cold, idle, loaded, rested)


def with_phone(work, use):
    """Starts a phone registered at a sipp registrar, pins it and returns
    use(pids_of, ruri, phone), or None when it did not come up; then stops it."""
    registrar, phone, why = registered_phone(LID, PHONEAPP, work, free_port(), extra=[("log_level", None, 3)])
    try:
        if why:
            print("bench_calls: " + why)
            return None
        ruri = registered_contact(registrar)
        if not ruri:
            print("bench_calls: the registrar got no Contact")
            return None

        def pids():
            return [phone.proc.pid] + children(phone.proc.pid)
        pin(pids(), CALLEE_CPUS)
        return use(pids, ruri, phone)
    finally:
        if phone:
            phone.stop()
        registrar.stop()


def phone_runs(work, calls, rest, label):
    return with_phone(work, lambda pids, ruri, _: measure("phone" + label, pids, ruri, work, calls, rest,
                                                          split=("lid", "phoneapp")))


def phone_sweep_and_call(work, label, call):
    """(the sweep's result, the answered call's when `call`, else None) on a fresh phone."""
    def use(pids, ruri, phone):
        after_start_up(pids)
        sipp_calls(work, ruri, 1, 1)  # warm-up
        answered = None
        if call:
            answered = answered_call("phone", pids, ruri, work, answer=lambda: press_key(phone, "OFFHOOK"))
            press_key(phone, "ONHOOK")
        return highest_rate("phone" + label, ruri, work), answered
    return with_phone(work, use)


# The baresip set-ups the phone is measured against: its stock module set
# (the one its first start writes into a fresh config, ringing through
# ALSA's null device as no sound card is here), the same without the audio
# device modules (the menu and the other application modules kept), and a
# lean one with the codec and the account only.
STOCK_APPS = ("module g711.so\nmodule stun.so\nmodule turn.so\nmodule ice.so\n"
              "module_tmp uuid.so\nmodule_tmp account.so\nmodule_app auloop.so\nmodule_app contact.so\n"
              "module_app debug_cmd.so\nmodule_app menu.so\nmodule_app vidloop.so\n")
STOCK_AUDIO = "audio_player alsa,null\naudio_source alsa,null\naudio_alert alsa,null\nmodule alsa.so\n"
BARESIP_SETUPS = (
    ("stock", STOCK_AUDIO + STOCK_APPS),
    ("no-audio-dev", "audio_player\naudio_source\naudio_alert\n" + STOCK_APPS),
    ("lean", "module g711.so\nmodule account.so\naudio_player\naudio_source\naudio_alert\n"),
)
# Stock baresip answering by itself and sending a 440 Hz tone (the tone
# source makes 48 kHz stereo only; baresip resamples it for the codec).
BARESIP_TONE = ("audio_player alsa,null\naudio_source ausine,440\nausrc_srate 48000\nausrc_channels 2\n"
                "audio_alert alsa,null\nmodule alsa.so\nmodule ausine.so\n" + STOCK_APPS)


def start_baresip(work, modules_conf, accounts=1, answer_mode="manual", account=None):
    """baresip with `accounts` accounts (bench0, bench1, ...; answer mode
    manual unless given; or the one `account` line) on a free port of
    127.0.0.1: (process, request URI of bench0), or (None, reason). The
    caller stops the process."""
    port = free_port()
    conf = tempfile.mkdtemp(prefix="baresip-", dir=work)
    modules = "/usr/lib/baresip/modules"
    with open(os.path.join(conf, "config"), "w") as f:
        f.write("poll_method epoll\nnet_interface 127.0.0.1\nsip_listen 127.0.0.1:%d\nmodule_path %s\n%s"
                % (port, modules, modules_conf))
    with open(os.path.join(conf, "accounts"), "w") as f:
        for n in range(0 if account else accounts):
            f.write("<sip:bench%d@127.0.0.1:%d>;regint=0;answermode=%s\n" % (n, port, answer_mode))
        f.write(account + "\n" if account else "")
    with open(os.path.join(conf, "contacts"), "w") as f:
        f.write("")
    with open(os.path.join(conf, "log"), "wb") as log:
        proc = subprocess.Popen([BARESIP, "-f", conf], stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT)
    if not wait(lambda: udp_port_taken(port) or proc.poll() is not None, 10) or proc.poll() is not None:
        stop_process(proc)
        with open(os.path.join(conf, "log"), errors="replace") as f:
            return None, "baresip did not start:\n" + f.read()[-800:]
    return proc, "sip:bench0@127.0.0.1:%d" % port


def with_baresip(work, name, modules_conf, use, answer_mode="manual"):
    """Starts baresip with `modules_conf`, pins it and returns use(pids_of, ruri),
    or None when it did not start; then stops it."""
    proc, ruri = start_baresip(work, modules_conf, answer_mode=answer_mode)
    if proc is None:
        print("bench_calls: (%s) %s" % (name, ruri))
        return None
    try:
        pin([proc.pid], CALLEE_CPUS)
        return use(lambda: [proc.pid], ruri)
    finally:
        stop_process(proc)


def baresip_runs(work, calls, rest, setup, label):
    name, modules_conf = setup
    return with_baresip(work, name, modules_conf,
                        lambda pids, ruri: measure("bs-" + name + label, pids, ruri, work, calls, rest))


def baresip_sweep_and_call(work, label, call):
    """(the sweep's result on a fresh stock baresip, the answered call's with one playing a tone when `call`,
    else None)."""
    def sweep(pids, ruri):
        after_start_up(pids)
        sipp_calls(work, ruri, 1, 1)  # warm-up
        return highest_rate("bs-stock" + label, ruri, work)

    def answered(pids, ruri):
        after_start_up(pids)
        return answered_call("bs-tone", pids, ruri, work)
    return (with_baresip(work, "stock", BARESIP_SETUPS[0][1], sweep),
            with_baresip(work, "tone", BARESIP_TONE, answered, answer_mode="auto") if call else None)


def highest_rate(name, ruri, work):
    """(the highest rate of SWEEP_RATES with no failed call, the next rate,
    its failed calls); the sweep stops at the first failure."""
    best, next_rate, failed = 0, None, 0
    for rate in SWEEP_RATES:
        failed = sipp_calls(work, ruri, rate, rate * SWEEP_SECONDS)[0]
        if failed:
            next_rate = rate
            break
        best = rate
        time.sleep(1)
    print("%-11s highest rate with no failed call %d/s%s" % (
        name, best, " (%d of %d failed at %d/s)" % (failed, next_rate * SWEEP_SECONDS, next_rate)
        if next_rate else " (none failed up to the sweep's end)"), flush=True)
    return best, next_rate, failed


def udp_datagrams():
    """Datagrams received in this network namespace so far."""
    with open("/proc/net/snmp") as f:
        rows = [line.split() for line in f if line.startswith("Udp:")]
    return int(rows[1][rows[0].index("InDatagrams")])


def answered_call(name, pids_of, ruri, work, answer=None):
    """One answered call of answered_uac.xml with sipp echoing the callee's
    RTP: (per cent of a core the callee used over the call, datagrams
    received in the namespace meanwhile), or None when the call failed.
    `answer` is called once the callee rings (without one it answers by
    itself)."""
    run = tempfile.mkdtemp(prefix="sipp-answered-", dir=work)
    trace = os.path.join(run, "messages")
    cmd = [SIPP, "-sf", ANSWERED, "-i", "127.0.0.1", "-p", str(free_port()), "-mp", str(free_port()),
           "-key", "ruri", ruri, "-m", "1", "-rtp_echo", "-nostdin", "-timeout", "120", "-timeout_error",
           "-trace_msg", "-message_file", trace, ruri.split("@", 1)[1].split(";", 1)[0].rstrip(">")]
    pids = pids_of()
    before_cpu, before_udp, started = cpu_seconds(pids), udp_datagrams(), time.time()
    with open(os.path.join(run, "out"), "wb") as out:
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, cwd=run)
        if answer is not None:
            def ringing():
                try:
                    with open(trace, errors="replace") as f:
                        return "SIP/2.0 180" in f.read()
                except OSError:
                    return False
            if wait(ringing, 30):
                answer()
        try:
            code = proc.wait(timeout=120)
        except subprocess.TimeoutExpired:
            stop_process(proc)
            code = -1
    elapsed = time.time() - started
    used = cpu_seconds(pids_of()) - before_cpu
    datagrams = udp_datagrams() - before_udp
    if code != 0:
        print("%-8s answered call failed (sipp exit %d)" % (name, code), flush=True)
        return None
    share = used * 100.0 / elapsed
    print("%-8s one answered G.711 call, %.1f s, RTP both ways: %.2f %% of a core (%d datagrams received in the "
          "namespace)" % (name, elapsed, share, datagrams), flush=True)
    return share, datagrams


def ratio(a, b):
    return a / b if b else float("nan")


def enter_own_network(name, tools):
    """None once in a network namespace of its own with every tool there;
    else the exit status to end with (0 when a tool is missing)."""
    for tool in tools:
        if not os.access(tool, os.X_OK):
            print("%s: %s is missing" % (name, tool))
            return 0
    return in_own_network(required=False)


def print_ratios(ours, peers, calls):
    """The tables of the phone against each baresip set-up, from the medians over the rounds; the RSS of the
    first round. `ours` and each of `peers` are the rounds' measure() results."""
    rows = median_rows([r[0] for r in ours])
    (cold, idle, _, rested) = ours[0][1]
    for name, results in [("phone", ours)] + [("baresip " + name, theirs) for name, theirs in peers]:
        print("%s: second %d calls at 50/s against the first, by round: cpu %s (how much two like runs differ here)"
              % (name, calls, " ".join("%.2f" % ratio(r[0][2]["cpu"], r[0][1]["cpu"]) for r in results)))
    print("phone: rss after rest minus idle (after the warm-up call): %+.1f MB; minus the rss before any call: "
          "%+.1f MB (first round)" % (rested - idle, rested - cold))
    for name, theirs in peers:
        if not theirs:
            continue
        base, (_, their_idle, _, their_rested) = median_rows([r[0] for r in theirs]), theirs[0][1]
        print("against baresip %s: idle rss %.2f, rss after rest %.2f (phone / baresip, first round)" % (
            name, ratio(idle, their_idle), ratio(rested, their_rested)))
        print("%-6s %10s %10s %10s %10s %10s   median of %d rounds (baresip %d)" % (
            "rate", "phone cpu", "peer cpu", "cpu", "median", "p95", len(ours), len(theirs)))
        for mine, other in zip(rows, base):
            print("%4d/s %7.2f ms %7.2f ms %10.2f %10.2f %10.2f   (phone / baresip %s)" % (
                mine["rate"], mine["cpu"], other["cpu"], ratio(mine["cpu"], other["cpu"]),
                ratio(mine["median"], other["median"]), ratio(mine["p95"], other["p95"]), name))


def main():
    calls = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    rest = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    rounds = int(sys.argv[3] if len(sys.argv) > 3 else os.environ.get("BENCH_CALLS_ROUNDS") or 3)
    status = enter_own_network("bench_calls", (LID, PHONEAPP, SIPP))
    if status is not None:
        return status
    pin_cpus("bench_calls")
    have_baresip = os.access(BARESIP, os.X_OK)
    if not have_baresip:
        print("bench_calls: baresip is not installed (Debian package baresip); its figures are left out")
    work = tempfile.mkdtemp(prefix="bench-calls-")
    try:
        print("%d ring-and-cancel calls per run, rates %s calls/s, loopback, %d rounds" % (
            calls, "/".join(map(str, RATES)), rounds))
        ours, peers = [], [(setup[0], []) for setup in BARESIP_SETUPS if have_baresip]
        for n in range(1, rounds + 1):
            label = " r%d" % n
            ours.append(phone_runs(work, calls, rest, label))
            if ours[-1] is None:
                return 1
            for setup, (_, theirs) in zip(BARESIP_SETUPS, peers):
                theirs.append(baresip_runs(work, calls, rest, setup, label))
        peers = [(name, [r for r in theirs if r]) for name, theirs in peers]
        print_ratios(ours, peers, calls)
        if os.environ.get("BENCH_CALLS_ONLY_RATES"):
            return 0
        # Pinned as the rounds are, and in rounds of fresh callees alike.
        our_sweeps, stock_sweeps, our_call, stock_call = [], [], None, None
        for n in range(1, rounds + 1):
            label, call = " r%d" % n, n == 1
            our_sweep, answered = phone_sweep_and_call(work, label, call) or (None, None)
            our_call = answered if call else our_call
            stock_sweep, answered = baresip_sweep_and_call(work, label, call) if have_baresip else (None, None)
            stock_call = answered if call else stock_call
            our_sweeps += [our_sweep[0]] if our_sweep else []
            stock_sweeps += [stock_sweep[0]] if stock_sweep else []
        if our_sweeps and stock_sweeps:
            ours_rate, theirs_rate = statistics.median(our_sweeps), statistics.median(stock_sweeps)
            print("highest rate with no failed call, median of %d rounds (baresip %d): phone %d/s, baresip stock "
                  "%d/s, ratio %.2f (phone / baresip)" % (len(our_sweeps), len(stock_sweeps), ours_rate, theirs_rate,
                                                          ratio(ours_rate, theirs_rate)))
        if our_call and stock_call:
            print("one answered G.711 call, 30 s: phone %.2f %%, baresip playing a tone %.2f %% of a core, ratio %.2f "
                  "(phone / baresip)" % (our_call[0], stock_call[0], ratio(our_call[0], stock_call[0])))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

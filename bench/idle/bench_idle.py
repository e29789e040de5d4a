#!/usr/bin/env python3
"""The phone at rest beside stock baresip, each registered at a sipp
registrar of its own (which caps the expiry to 20 s, so both re-register
alike), in a network namespace of their own:

  start -> registered     from starting the program to the registrar's 200
                          (the phone: its own log line), and for the phone
                          also to its first idle picture (the idle screen's
                          body as the idle screen test has it), with the
                          default settings and again with plug-and-play
                          (pnp_config) off;
  idle CPU                CPU ms a second and wake-ups a second (voluntary
                          context switches of every thread; the phone's
                          also by lid and phoneapp) over a quiet spell once
                          start-up is over, with the default settings.

usage: bench_idle [IDLE_SECONDS]   (default 30)
Run from the build tree (build/bench/idle/bench_idle).
"""
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.normpath(os.path.join(HERE, "..", ".."))
SOURCE = os.path.normpath(os.path.join(BUILD, ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "bench", "calls"))
from phone_e2e import SIPP, Phone, Sipp, children, free_port, wait  # noqa: E402
import phone_calls  # noqa: E402
from bench_calls import (BARESIP, BARESIP_SETUPS, after_start_up, cpu_seconds, enter_own_network, ratio,  # noqa: E402
                         start_baresip)

LID = os.path.join(BUILD, "lid", "lid")
PHONEAPP = os.path.join(BUILD, "phone", "phoneapp")
# The idle screen test's settings and the rows of its picture below the
# status line (the clock there changes).
IDLE_ROWS = [("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on"),
             ("ignore_security_warning", None, "on")]
IDLE_PICTURE, BODY_TOP, BODY_ROWS = "idle_registered", 10, 54
# The settings the test helpers turn off for every other phone, at their
# defaults; and plug-and-play off alone.
DEFAULTS = [("pnp_config", None, "on"), ("logon_wizard", None, "on")]
NO_PNP = [("pnp_config", None, "off")]


def wakeups(pids):
    """Voluntary context switches of every thread of the processes."""
    total = 0
    for pid in pids:
        try:
            for task in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches:"):
                            total += int(line.split()[1])
        except OSError:
            pass
    return total


def idle_spell(pids_of, seconds):
    """(CPU ms a second, wake-ups a second, wake-ups a second of the first
    process alone) over `seconds` once the processes are past their start-up."""
    after_start_up(pids_of)
    pids = pids_of()
    cpu, woken, first, t0 = cpu_seconds(pids), wakeups(pids), wakeups(pids[:1]), time.time()
    time.sleep(seconds)
    pids = pids_of()
    spent = time.time() - t0
    return ((cpu_seconds(pids) - cpu) * 1000.0 / spent, (wakeups(pids) - woken) / spent,
            (wakeups(pids[:1]) - first) / spent)


def registered_at(registrar):
    """When the registrar sent its first 200 (sipp's clock), or None."""
    for direction, first, _, when in registrar.messages():
        if direction == "sent" and first.startswith("SIP/2.0 200"):
            return when
    return None


def phone_run(work, seconds, name, start_rows):
    """(start -> registered, -> first idle picture, and with `seconds` the
    idle CPU and wake-ups) of a phone with `start_rows` (DEFAULTS or NO_PNP)."""
    registrar = Sipp("register_uas.xml", work, port=free_port())
    ph = None
    try:
        if not registrar.wait_bound():
            print("bench_idle: the sipp registrar did not start")
            return None
        rows = [("network_id_port", None, free_port()), ("ntp_server", None, "127.0.0.1"), ("log_level", None, 3),
                ("user_host", 1, "127.0.0.1:%d" % registrar.port), ("user_name", 1, "alice"),
                ("user_pass", 1, "secret"), ("user_expiry", 1, 60)] + start_rows + IDLE_ROWS
        started = time.time()
        ph = Phone(LID, PHONEAPP, rows, work)
        if not ph.wait_log(r"Registered at registrar as alice@", 60):
            print("bench_idle: the phone did not register\n%s" % ph.tail())
            return None
        registered = time.time() - started
        shown = phone_calls.shows(ph, IDLE_PICTURE, BODY_TOP, BODY_ROWS, 60)
        pictured = time.time() - started if shown else float("nan")
        print("phone    %s: start -> registered %5.1f s, -> first idle picture %5.1f s%s" % (
            name, registered, pictured, "" if shown else " (the idle picture did not come)"), flush=True)
        if not seconds:
            return registered, pictured

        def pids():
            return [ph.proc.pid] + children(ph.proc.pid)
        cpu, woken, lid = idle_spell(pids, seconds)
        print("phone    idle %4.2f ms CPU a second, %5.2f wake-ups a second (lid %.2f, phoneapp %.2f)" % (
            cpu, woken, lid, woken - lid), flush=True)
        return registered, pictured, cpu, woken, lid
    finally:
        if ph:
            ph.stop()
        registrar.stop()


def baresip_run(work, seconds):
    registrar = Sipp("register_uas.xml", work, port=free_port())
    proc = None
    try:
        if not registrar.wait_bound():
            print("bench_idle: the sipp registrar did not start")
            return None
        account = "<sip:alice@127.0.0.1:%d>;auth_pass=secret;regint=60;answermode=manual" % registrar.port
        started = time.time()
        proc, why = start_baresip(work, BARESIP_SETUPS[0][1], account=account)
        if proc is None:
            print("bench_idle: " + why)
            return None
        if not wait(lambda: registered_at(registrar) is not None, 30):
            print("bench_idle: baresip did not register")
            return None
        registered = registered_at(registrar) - started
        print("baresip  start -> registered %5.1f s" % registered, flush=True)
        cpu, woken, _ = idle_spell(lambda: [proc.pid], seconds)
        print("baresip  idle %4.2f ms CPU a second, %5.2f wake-ups a second" % (cpu, woken), flush=True)
        return registered, cpu, woken
    finally:
        if proc:
            proc.terminate()
            proc.wait(10)
        registrar.stop()


def shown(ours, theirs):
    """The ratio as printed; "-" where the peer's figure is zero."""
    return "%.2f" % ratio(ours, theirs) if theirs > 0 else "-"


def main():
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 30
    status = enter_own_network("bench_idle", (LID, PHONEAPP, SIPP))
    if status is not None:
        return status
    work = tempfile.mkdtemp(prefix="bench-idle-")
    try:
        ours = phone_run(work, seconds, "default settings", DEFAULTS)
        no_pnp = phone_run(work, 0, "plug-and-play off", NO_PNP)
        theirs = baresip_run(work, seconds) if os.access(BARESIP, os.X_OK) else None
        if ours is None or no_pnp is None:
            return 1
        if theirs is None:
            print("bench_idle: baresip is not installed or did not come up; its figures are left out")
            return 0
        print("%-34s %12s %12s %7s" % ("figure", "phone", "baresip", "ratio"))
        print("%-34s %10.2f s %10.2f s %7s" % ("start -> registered (defaults)", ours[0], theirs[0],
                                               shown(ours[0], theirs[0])))
        print("%-34s %10.2f s %10.2f s %7s" % ("  plug-and-play off", no_pnp[0], theirs[0],
                                               shown(no_pnp[0], theirs[0])))
        print("%-34s %10.2f s %12s %7s" % ("start -> idle picture (defaults)", ours[1], "-", "-"))
        print("%-34s %10.2f s %12s %7s" % ("  plug-and-play off", no_pnp[1], "-", "-"))
        print("%-34s %9.2f ms %9.2f ms %7s" % ("idle CPU a second", ours[2], theirs[1], shown(ours[2], theirs[1])))
        print("%-34s %10.2f/s %10.2f/s %7s" % ("idle wake-ups", ours[3], theirs[2], shown(ours[3], theirs[2])))
        print("%-34s %10.2f/s %12s %7s" % ("  of them lid's", ours[4], "-", "-"))
        print("%-34s %10.2f/s %12s %7s" % ("  of them phoneapp's", ours[3] - ours[4], "-", "-"))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

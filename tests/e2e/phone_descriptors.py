#!/usr/bin/python3
"""lid's descriptors across phoneapp restarts and ringing calls.

The real phone starts; lid's open descriptors are counted once it has
settled. Five calls arrive and are left ringing: three ring with two media
ports each in lid, the two beyond the limit of three simultaneous calls are
busy (486) and hold none. phoneapp is then killed three times (lid starts
it again each time), and unanswered calls from a sipp caller ring and are
cancelled.
After each restart lid must hold as many descriptors as before it: the
tunnels and media ports of an ended connection are closed. After the
cancelled calls it may keep up to SPARE_MEDIA_SOCKETS media sockets that
no media reached, for the next call, and no more.

Usage: phone_descriptors.py <lid> <phoneapp>; exits 77 when a program,
sipp or tshark is missing.
"""
import collections
import os
import signal
import sys
import time

import phone_e2e as e2e


def sockets(pid):
    """What lid's descriptors are: files, and sockets by protocol and local
    port (from /proc/net), for the failure report."""
    ports = {}
    for proto in ("udp", "tcp", "udp6", "tcp6"):
        for line in e2e.read("/proc/net/" + proto).splitlines()[1:]:
            f = line.split()
            if len(f) > 9:
                ports[f[9]] = "%s:%d" % (proto, int(f[1].split(":")[1], 16))
    out = []
    try:
        for fd in sorted(os.listdir("/proc/%d/fd" % pid), key=int):
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            inode = target[8:-1] if target.startswith("socket:[") else None
            out.append(ports.get(inode, target) if inode else target)
    except OSError:
        pass
    return out


# The phone's limit of simultaneous calls for the test.
CALLS = 3

# The side ports are fixed: a lid of another test running at the same time
# may hold them, and then this lid's listeners come and go with it.
SHARED_PORTS = ("tcp:7547", "tcp:843")
# Media sockets lid keeps bound for the next call when no media reached them.
SPARE_MEDIA_SOCKETS = 4


def kinds(names):
    """How many descriptors of each kind: files by name, sockets by protocol."""
    out = collections.Counter()
    for d in names:
        if d in SHARED_PORTS:
            continue
        out[d.split(":")[0] if d.startswith(("udp", "tcp")) else d] += 1
    return out


def descriptors(pid):
    return len([d for d in sockets(pid) if d not in SHARED_PORTS]) if os.path.isdir("/proc/%d" % pid) else -1


def settled(pid, want, seconds):
    """Waits for the count to come to `want`; the last count seen."""
    seen = [descriptors(pid)]

    def done():
        seen[0] = descriptors(pid)
        return seen[0] == want

    e2e.wait(done, seconds, 0.2)
    return seen[0]


def run(lid, phoneapp, work):
    failures = []
    sip_port = e2e.free_port()
    phone = caller = registrar = ringing = None
    try:
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port,
                                                         [("snmp_port", None, e2e.free_port()),
                                                          ("number_simultaneous_calls", None, CALLS)])
        if problem:
            print("FAIL: " + problem)
            return 1
        # The count once it has stayed put for two seconds.
        before = -1
        for _ in range(20):
            now = descriptors(phone.proc.pid)
            if now == before:
                break
            before = now
            time.sleep(2)
        start_sockets = sockets(phone.proc.pid)
        print("lid holds %d descriptors after start" % before)

        def call(scenario, calls, extra=()):
            target = e2e.registered_contact(registrar)
            return e2e.Sipp(scenario, work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri", target,
                                             "-m", str(calls), "-l", str(calls), "-r", "10", "-timeout", "40s",
                                             "-timeout_error"] + list(extra))

        def restart(n):
            pids = e2e.children(phone.proc.pid)
            if not pids:
                failures.append("no phoneapp child to kill")
                return False
            os.kill(pids[0], signal.SIGKILL)
            if not phone.wait_ready_count(n, 60) or not phone.wait_log(r"Registered at registrar as alice@", 15, n):
                failures.append("phoneapp was not started again (%d)" % n)
                return False
            return True

        # Calls left ringing hold their media ports in lid until phoneapp
        # goes; those beyond the limit are busy and hold none.
        ringing = call("invite_ring_uac.xml", CALLS + 2, ["-d", "20000"])

        def answered(code):
            return sum(1 for d, f, _, _ in ringing.messages() if d == "recv" and f.startswith("SIP/2.0 %d" % code))

        if not e2e.wait(lambda: answered(180) >= CALLS and answered(486) >= 2, 15):
            failures.append("of %d calls %d did not ring and %d were not busy" %
                            (CALLS + 2, CALLS - answered(180), 2 - answered(486)))
        during = settled(phone.proc.pid, before + 2 * CALLS, 5)
        print("lid holds %d descriptors while %d calls ring" % (during, CALLS))
        if during != before + 2 * CALLS:
            failures.append("while %d calls ring lid holds %d descriptors, not %d" % (CALLS, during, before + 2 * CALLS))
        for n in range(2, 5):
            if not restart(n):
                break
            after = settled(phone.proc.pid, before, 5)
            if after != before:
                failures.append("after restart %d lid holds %d descriptors, %d before: %s, not %s" %
                                (n - 1, after, before, sockets(phone.proc.pid), start_sockets))

        # Unanswered calls that ring, then end by CANCEL.
        caller = call("invite_cancel_uac.xml", 6)
        status = caller.wait(60)
        if status != 0:
            failures.append("the caller's scenario failed (%s):\n%s" % (status, caller.output()[-1500:]))
        after = settled(phone.proc.pid, before, 10)
        kinds_now, kinds_before = kinds(sockets(phone.proc.pid)), kinds(start_sockets)
        spare = kinds_now.pop("udp", 0) - kinds_before.pop("udp", 0)
        if not 0 <= spare <= SPARE_MEDIA_SOCKETS or kinds_now != kinds_before:
            failures.append("after the calls lid holds %d descriptors, %d before and up to %d spare media "
                            "sockets allowed: %s, not %s" %
                            (after, before, SPARE_MEDIA_SOCKETS, sockets(phone.proc.pid), start_sockets))
    finally:
        for p in (ringing, caller, phone, registrar):
            if p:
                p.stop()
    return e2e.verdict(failures, None, sip_port, phone)


def main():
    lid = sys.argv[1] if len(sys.argv) > 1 else ""
    phoneapp = sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("descriptors", lid, phoneapp, lambda work: run(lid, phoneapp, work))


if __name__ == "__main__":
    sys.exit(main())

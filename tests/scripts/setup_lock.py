#!/usr/bin/python3
"""scripts/setup while another package install runs: a process holds
dpkg's frontend lock as dpkg does (a POSIX record lock) and apt-get, run
through the script's apt_get, installs a package that is there already.

waits:     the lock is let go a few seconds later; apt_get waits for it
           and succeeds.
times out: the lock is held throughout; apt_get gives up after its bound
           (PHONE_SETUP_LOCK_WAIT) with a message that says so.

Usage: setup_lock.py <scripts/setup>; exits 77 when not root or without
apt-get.
"""
import fcntl
import os
import shutil
import subprocess
import sys
import time

LOCK = "/var/lib/dpkg/lock-frontend"
# A package every Debian machine has: installing it again changes nothing.
PACKAGE = "coreutils"


class Holder:
    """Holds the lock in a child process until released."""

    def __init__(self):
        self.release_r, self.release_w = os.pipe()
        ready_r, ready_w = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            os.close(self.release_w)
            fd = os.open(LOCK, os.O_RDWR | os.O_CREAT, 0o640)
            fcntl.lockf(fd, fcntl.LOCK_EX)
            os.write(ready_w, b"x")
            os.read(self.release_r, 1)
            os._exit(0)
        os.close(self.release_r)
        os.read(ready_r, 1)

    def release(self):
        os.close(self.release_w)
        os.waitpid(self.pid, 0)


def apt_get(setup, wait_secs):
    env = dict(os.environ, PHONE_SETUP_LOCK_WAIT=str(wait_secs), DEBIAN_FRONTEND="noninteractive")
    script = 'source "$1" && apt_get install -y -qq --no-install-recommends %s' % PACKAGE
    return subprocess.Popen(["bash", "-c", script, "setup", setup], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if os.geteuid() != 0 or shutil.which("apt-get") is None or not os.path.exists(LOCK):
        print("SKIP: needs root and apt-get")
        return 77
    setup = sys.argv[1]
    failures = []
    # Another run of this test (a second suite beside this one) holds the
    # same dpkg lock: take turns.
    turn = os.open("/tmp/phone-setup-lock-test", os.O_RDWR | os.O_CREAT, 0o600)
    fcntl.flock(turn, fcntl.LOCK_EX)

    holder = Holder()
    started = time.monotonic()
    proc = apt_get(setup, 120)
    # It says it waits, then waits on.
    deadline = time.monotonic() + 60
    while proc.poll() is None and time.monotonic() < deadline and time.monotonic() - started < 3:
        time.sleep(0.1)
    if proc.poll() is not None:
        out, err = proc.communicate()
        failures.append("apt_get ended (%d) while the lock was held: %r" % (proc.returncode, err[-400:]))
    holder.release()
    try:
        out, err = proc.communicate(timeout=120)
        if proc.returncode != 0:
            failures.append("apt_get failed once the lock was free (%d): %r" % (proc.returncode, err[-400:]))
    except subprocess.TimeoutExpired:
        proc.kill()
        failures.append("apt_get did not end once the lock was free")

    holder = Holder()
    started = time.monotonic()
    proc = apt_get(setup, 3)
    try:
        out, err = proc.communicate(timeout=120)
        took = time.monotonic() - started
        if proc.returncode == 0:
            failures.append("apt_get succeeded while the lock was held throughout")
        if b"kept apt's lock for 3 s" not in err:
            failures.append("no message about the lock: %r" % err[-400:])
        if took < 3:
            failures.append("apt_get gave up after %.1f s, before its bound" % took)
    except subprocess.TimeoutExpired:
        proc.kill()
        failures.append("apt_get did not give up")
    finally:
        holder.release()

    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The phone on a host as scripts/run starts it: scripts/run-loop with
PHONE_ROOT and the built lid and phoneapp, on lid's default LPCP port
1298, the root laid out as scripts/run lays it (seed configuration, web
pages, language files). scripts/run itself also installs and builds, which
a test run cannot afford.

killed:   lid killed with SIGKILL leaves no process of its phone within a
          few seconds. The next run, on another root, comes up with a
          phoneapp of its own: that phoneapp holds the LPCP port, the new
          root's web port answers and the old one's does not; SIGTERM then
          stops it without starting phoneapp again.
stranger: another program listening on 127.0.0.1:1298 gets not one byte:
          lid names it in one line and ends with a status that is no
          reboot (so the script ends too), and nothing of the phone is
          left.

Usage: host_lid_ends.py <lid> <phoneapp> <mode>; exits 77 when a program
is missing or no network namespace can be made (the port is fixed).
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import urllib.error
import urllib.request

import phone_e2e as e2e

REPO = os.path.join(e2e.HERE, "..", "..")
RUN_LOOP = os.path.join(REPO, "scripts", "run-loop")
LPCP_PORT = 1298
STRANGER_LINE = "is answered by another program"


def laid_out_root(work, name, web_port, tls_port):
    """A root as scripts/run leaves it before it starts lid."""
    root = os.path.join(work, name)
    os.makedirs(os.path.join(root, "qeltconfig"))
    with open(os.path.join(root, "qeltconfig", "config.xml"), "w") as f:
        f.write(e2e.config_xml([("network_id_port", None, e2e.free_port()), ("http_port", None, web_port),
                                ("https_port", None, tls_port), ("ntp_server", None, "127.0.0.1")]))
    shutil.copytree(os.path.join(REPO, "html"), os.path.join(root, "mnt", "html"))
    shutil.copytree(os.path.join(REPO, "xml", "gui"), os.path.join(root, "mnt", "html", "xml", "gui"))
    os.makedirs(os.path.join(root, "mnt", "qeltlang"))
    for name in e2e.LANGUAGE_FILES:
        shutil.copy(os.path.join(REPO, "html", "lang", name), os.path.join(root, "mnt", "qeltlang"))
    return root


class Run:
    """scripts/run-loop on a root, its output in a file."""

    def __init__(self, lid, phoneapp, root):
        self.root = root
        self.log_path = root + ".log"
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([RUN_LOOP, lid, phoneapp], env={"PHONE_ROOT": root, "PATH": "/usr/bin:/bin"},
                                     stdout=self.log, stderr=subprocess.STDOUT)

    def text(self):
        return e2e.read(self.log_path)

    def ready(self, seconds=90):
        return e2e.wait(lambda: "PHONE INIT DONE processed" in self.text(), seconds)

    def processes(self):
        """Every process running under this root (lid hands it on)."""
        return e2e.processes_under(self.root)

    def lid(self):
        pids = e2e.children(self.proc.pid)
        return pids[0] if pids else None

    def stop(self):
        e2e.stop_process(self.proc, signal.SIGKILL)
        for pid in self.processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self.log.close()


def named(pids):
    return ", ".join("%d %s" % (p, e2e.read("/proc/%d/comm" % p).strip()) for p in pids)


def listener_holders(port):
    """The processes holding the socket that listens on the TCP port."""
    inodes = set()
    for line in e2e.read("/proc/net/tcp").splitlines()[1:]:
        fields = line.split()
        if len(fields) > 9 and fields[3] == "0A" and int(fields[1].split(":")[1], 16) == port:
            inodes.add("socket:[%s]" % fields[9])
    holders = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            links = [os.readlink("/proc/%s/fd/%s" % (pid, fd)) for fd in os.listdir("/proc/%s/fd" % pid)]
        except OSError:
            continue
        if inodes.intersection(links):
            holders.append(int(pid))
    return holders


def web_answers(port):
    try:
        urllib.request.urlopen("http://127.0.0.1:%d/" % port, timeout=5)
    except urllib.error.HTTPError:
        pass  # an answer all the same
    except OSError:
        return False
    return True


def run_killed(lid, phoneapp, work, failures):
    first_web = e2e.free_port(socket.SOCK_STREAM)
    first = Run(lid, phoneapp, laid_out_root(work, "first", first_web, e2e.free_port(socket.SOCK_STREAM)))
    second = None
    try:
        if not first.ready():
            failures.append("the first phone did not come up")
            print(first.text()[-4000:])
            return
        lid_pid = first.lid()
        os.kill(lid_pid, signal.SIGKILL)
        if not e2e.wait(lambda: not first.processes(), 5):
            failures.append("processes of the phone are left after lid was killed: %s" % named(first.processes()))
            return
        second_web = e2e.free_port(socket.SOCK_STREAM)
        second = Run(lid, phoneapp, laid_out_root(work, "second", second_web, e2e.free_port(socket.SOCK_STREAM)))
        if not second.ready():
            failures.append("the second phone did not come up")
            print(second.text()[-4000:])
            return
        own = e2e.children(second.lid())
        holders = listener_holders(LPCP_PORT)
        if not own or set(holders) != set(own):
            failures.append("the LPCP port is held by %s, not by the new lid's phoneapp %s" % (named(holders), own))
        if not e2e.wait(lambda: web_answers(second_web), 30):
            failures.append("the second root's web port does not answer")
        if web_answers(first_web):
            failures.append("the first root's web port still answers")
        if "cannot be bound" in second.text():
            failures.append("the second phoneapp could not bind a port")
        second.proc.send_signal(signal.SIGTERM)
        try:
            status = second.proc.wait(60)
        except subprocess.TimeoutExpired:
            failures.append("the run script did not end after SIGTERM")
            return
        if status != 0:
            failures.append("the run script ended with status %d after SIGTERM" % status)
        # phoneapp repeats lid's lines as it gets them, a start among them.
        before, _, stopping = second.text().partition("lid: stopping")
        started = set(re.findall(r"phoneapp started \(pid (\d+)\)", before))
        if set(re.findall(r"phoneapp started \(pid (\d+)\)", stopping)) - started:
            failures.append("the stopping lid started phoneapp again")
        if not e2e.wait(lambda: not second.processes(), 5):
            failures.append("processes of the phone are left after the stop: %s" % named(second.processes()))
    finally:
        for run in (second, first):
            if run:
                if failures:
                    print("--- %s:\n%s" % (run.root, run.text()[-3000:]))
                run.stop()


def run_stranger(lid, phoneapp, work, failures):
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", LPCP_PORT))
    holder.listen(4)
    got = {"connections": 0, "closed": 0, "bytes": 0}

    def serve():
        while True:
            try:
                conn, _ = holder.accept()
            except OSError:
                return
            got["connections"] += 1
            with conn:
                conn.settimeout(30)
                try:
                    while True:
                        data = conn.recv(4096)
                        if not data:
                            break
                        got["bytes"] += len(data)
                except OSError:
                    pass
            got["closed"] += 1
    threading.Thread(target=serve, daemon=True).start()
    run = Run(lid, phoneapp, laid_out_root(work, "root", e2e.free_port(socket.SOCK_STREAM),
                                           e2e.free_port(socket.SOCK_STREAM)))
    try:
        try:
            status = run.proc.wait(60)
        except subprocess.TimeoutExpired:
            failures.append("lid did not end while another program held its port")
            return
        if status in (0, 1):
            failures.append("the run script ended with status %d" % status)
        said = [line for line in run.text().splitlines() if STRANGER_LINE in line]
        want = "lid: 127.0.0.1:%d %s (pid %d, " % (LPCP_PORT, STRANGER_LINE, os.getpid())
        if len(said) != 1 or not said[0].startswith(want):
            failures.append("lid did not say once who holds the port: %s" % said)
        if not got["connections"]:
            failures.append("lid never reached the program on the port")
        e2e.wait(lambda: got["closed"] == got["connections"], 5)
        if got["bytes"]:
            failures.append("the program on the port got %d bytes" % got["bytes"])
        if not e2e.wait(lambda: not run.processes(), 5):
            failures.append("processes of the phone are left: %s" % named(run.processes()))
    finally:
        holder.close()
        if failures:
            print(run.text()[-4000:])
        run.stop()


MODES = {"killed": run_killed, "stranger": run_stranger}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in MODES:
        print(__doc__)
        return 2
    status = e2e.in_own_network()
    if status is not None:
        return status
    return e2e.run_modes("host-lid-ends", MODES, __doc__, tools=())


if __name__ == "__main__":
    sys.exit(main())

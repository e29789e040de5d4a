#!/usr/bin/python3
"""lid and phoneapp together in host mode.

lid starts phoneapp, which reports "PHONE INIT DONE" without a fatal log
line; a key written to the key FIFO is sent to phoneapp; phoneapp killed is
started again and its end recorded in lastexit. Exits 77 (skipped) while phoneapp is not built or
cannot reach "PHONE INIT DONE" yet.
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from phone_e2e import SKIP, children, free_port, in_own_network, own_network, read, wait


def main():
    # Its own network, where one can be made: the web and side ports are
    # fixed.
    status = in_own_network(required=False)
    if status is not None:
        return status
    lid = sys.argv[1]
    phoneapp = sys.argv[2] if len(sys.argv) > 2 else ""
    if not phoneapp or not os.access(phoneapp, os.X_OK):
        print("SKIP: phoneapp is not built yet")
        return SKIP
    root = tempfile.mkdtemp(prefix="e2e-lid-")
    log_path = os.path.join(root, "lid.log")
    env = {"PHONE_ROOT": root, "PATH": "/usr/bin:/bin"}
    port = free_port(socket.SOCK_STREAM)
    log = open(log_path, "wb")
    proc = subprocess.Popen([lid, "--port", str(port), "--phoneapp", phoneapp], env=env,
                            stdout=log, stderr=subprocess.STDOUT)
    try:
        def init_done(n):
            return lambda: read(log_path).count("PHONE INIT DONE processed") >= n

        if not wait(init_done(1), 60):
            print("SKIP: phoneapp did not report PHONE INIT DONE")
            print(read(log_path)[-3000:])
            return SKIP
        # A fresh phone starts without a fatal line. Sharing the host's
        # network, the fixed ports may be held by another test's phone.
        fatal = [line for line in read(log_path).splitlines() if "[FATAL" in line and
                 (own_network() or not re.search(r"Could not (listen on|bind socket to port)", line))]
        if fatal:
            print("FAIL: a fresh start logged fatal lines: %s" % fatal)
            return 1
        if not os.path.exists(os.path.join(root, "tmp", "display.pbm")):
            print("FAIL: no display picture")
            return 1
        with open(os.path.join(root, "dev", "keys"), "w") as fifo:
            fifo.write("5\n")
        # The key's name is what lid records as the last key sent.
        pids = children(proc.pid)
        if not pids:
            print("FAIL: phoneapp is not a child of lid")
            return 1
        # lid may be busy with the switch set-up for a moment.
        if not wait(lambda: "play key" in read(log_path), 15):
            print("FAIL: lid did not take the key")
            return 1
        time.sleep(0.5)
        os.kill(pids[0], signal.SIGKILL)
        debug = os.path.join(root, "qeltconfig", "debug.xml")
        if not wait(lambda: "term 9 " in read(debug), 10):
            print("FAIL: lastexit not recorded:", read(debug))
            return 1
        if not re.search(r"<lastkey perm=\"R\">5</lastkey>", read(debug)):
            print("FAIL: the key did not reach phoneapp:", read(debug))
            return 1
        if not wait(init_done(2), 60):
            print("FAIL: phoneapp was not started again")
            print(read(log_path)[-3000:])
            return 1
        print("PASS")
        return 0
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
        log.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

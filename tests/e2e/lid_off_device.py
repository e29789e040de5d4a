#!/usr/bin/python3
"""lid started without PHONE_ROOT on a machine that is no phone leaves the
machine's kernel settings alone: in a mount namespace of its own, files
bound over /proc/sys/net/core/{r,w}mem_{max,default} catch any write.

host:      lid without PHONE_ROOT and without the switch ends at once with
           a message naming PHONE_ROOT and --on-device; the four files keep
           the host's values.
switch:    with --on-device it writes its socket buffer limits (into the
           bound files) as on the phone.

lid is given a port of 0 so that, past its start-up writes, it ends at
its option check and does nothing else on this machine.

Usage: lid_off_device.py <lid>; exits 77 when not root or no mount
namespace can be made.
"""
import os
import subprocess
import sys
import tempfile

NAMES = ["rmem_max", "rmem_default", "wmem_max", "wmem_default"]
CORE = "/proc/sys/net/core/"

# Binds the files of $1 over /proc/sys/net/core/*, then runs the rest.
BIND = ('for f in %s; do mount --bind "$1/$f" %s$f || exit 77; done; shift; '
        'exec env -u PHONE_ROOT "$@"' % (" ".join(NAMES), CORE))


def run_lid(lid, folder, args):
    for name in NAMES:
        with open(os.path.join(folder, name), "w") as f, open(CORE + name) as host:
            f.write(host.read())
    cmd = ["unshare", "--mount", "--propagation", "private", "sh", "-c", BIND, "bind", folder, lid] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, cwd=folder)
    values = {}
    for name in NAMES:
        with open(os.path.join(folder, name)) as f:
            values[name] = f.read().strip()
    return p.returncode, p.stderr.decode(errors="replace"), values


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    lid = sys.argv[1]
    if os.geteuid() != 0 or subprocess.run(["unshare", "--mount", "true"]).returncode != 0:
        print("SKIP: no mount namespace")
        return 77
    host = {}
    for name in NAMES:
        with open(CORE + name) as f:
            host[name] = f.read().strip()
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        rc, err, values = run_lid(lid, folder, ["--port", "0"])
        if rc == 77:
            print("SKIP: cannot bind over /proc/sys")
            return 77
        if values != host:
            failures.append("lid without PHONE_ROOT wrote the host's kernel settings: %s" % values)
        if rc != 1 or "PHONE_ROOT" not in err or "--on-device" not in err:
            failures.append("lid without PHONE_ROOT did not refuse with a message (status %d): %r" % (rc, err[-300:]))

        rc, err, values = run_lid(lid, folder, ["--on-device", "--port", "0"])
        if any(v != "65535" for v in values.values()):
            failures.append("with --on-device lid did not set its socket buffer limits: %s" % values)
        if rc != 1 or "usage: lid" not in err:
            failures.append("with --on-device lid did not go on to its options (status %d): %r" % (rc, err[-300:]))
    for name in NAMES:
        with open(CORE + name) as f:
            if f.read().strip() != host[name]:
                failures.append("the host's %s changed" % name)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The real phone's SNMP agent read with net-snmp's snmpget and snmpwalk.

lid opens the agent's UDP tunnel on a free port; 127.0.0.1 is the one
trusted source. snmpget (v1) reads the system description, snmpwalk (v1
and v2c) walks every status object in order, and a request from the
untrusted 127.0.0.2 or with another community gets no answer.

Usage: phone_snmp.py <lid> <phoneapp>; exits 77 when a program is missing.
"""
import socket
import subprocess
import sys

import phone_e2e as e2e

SNMPGET = "/usr/bin/snmpget"
SNMPWALK = "/usr/bin/snmpwalk"
BASE = "1.3.6.1.2.1.15349.2"


def expected_oids():
    oids = ["%s.1.%d" % (BASE, n) for n in range(1, 9)]
    oids += ["%s.2.%d" % (BASE, n) for n in range(1, 9)]
    oids += ["%s.3.%d" % (BASE, n) for n in range(1, 13)]
    oids += ["%s.%d" % (BASE, n) for n in range(4, 16)]
    return oids


def tool(args):
    out = subprocess.run(args + ["-On", "-t", "2", "-r", "1"], capture_output=True, text=True, timeout=60)
    return out.returncode, out.stdout, out.stderr


def raw_get(source, port):
    """A v1 GET of .4 sent from `source`; the answer or None after 3 s."""
    oid = bytes.fromhex("06092b06010201f7750204")
    binding = b"\x30" + bytes([len(oid) + 2]) + oid + b"\x05\x00"
    pdu = bytes.fromhex("020101020100020100") + b"\x30" + bytes([len(binding)]) + binding
    body = bytes.fromhex("020100") + b"\x04\x06public" + b"\xa0" + bytes([len(pdu)]) + pdu
    packet = b"\x30" + bytes([len(body)]) + body
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        s.bind((source, 0))
        s.settimeout(3)
        s.sendto(packet, ("127.0.0.1", port))
        return s.recv(2048)
    except socket.timeout:
        return None
    finally:
        s.close()


def run(lid, phoneapp, work):
    failures = []
    phone = None
    port = e2e.free_port()
    try:
        phone = e2e.started_phone(lid, phoneapp, [("snmp_port", None, port),
                                                   ("snmp_trusted_addresses", None, "127.0.0.1")], work)
        if phone is None:
            return 1
        target = "127.0.0.1:%d" % port
        if not e2e.wait(lambda: raw_get("127.0.0.1", port) is not None, 20, 0.5):
            print("FAIL: no answer from the agent\n" + phone.tail())
            return 1

        code, out, err = tool([SNMPGET, "-v1", "-c", "public", target, BASE + ".4", BASE + ".5"])
        if code != 0 or 'STRING: "qelt456-SIP 5.2.6.14.3 ' not in out or \
                ".%s.5 = INTEGER: 0" % BASE not in out:
            failures.append("snmpget: %d %r %r" % (code, out, err))

        for version in ("1", "2c"):
            code, out, err = tool([SNMPWALK, "-v" + version, "-c", "public", target, BASE])
            walked = [line.split(" = ")[0].lstrip(".") for line in out.splitlines()
                      if " = " in line and "No more variables" not in line]
            if code != 0 or walked != expected_oids():
                failures.append("snmpwalk -v%s: %d %r %r" % (version, code, walked, err))
            if "Counter32" not in out or "timeouts: " not in out:
                failures.append("snmpwalk -v%s values: %r" % (version, out[:500]))

        code, out, err = tool([SNMPGET, "-v1", "-c", "private", target, BASE + ".4"])
        if code == 0 or "STRING" in out:
            failures.append("another community was answered: %r" % out)
        if raw_get("127.0.0.2", port) is not None:
            failures.append("an untrusted source was answered")
    finally:
        if phone:
            phone.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    return e2e.run_driver("snmp", run, (SNMPGET, SNMPWALK))


if __name__ == "__main__":
    sys.exit(main())

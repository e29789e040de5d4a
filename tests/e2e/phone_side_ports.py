#!/usr/bin/python3
"""Idle connections on the real phone's side ports.

lid listens for phoneapp on the TR-069 connection-request port (7547) and
the socket-policy port (843). Ten clients connect to each and send
nothing: the phone keeps at most eight per port (a new one closes the
oldest) and closes the rest after a minute without data, as SIP does with
its idle connections. A policy request on the full port is still answered
and closed.

The ports are fixed, so the test runs in a network namespace of its own.
Usage: phone_side_ports.py <lid> <phoneapp>; exits 77 when a program is
missing or no namespace can be made.
"""
import select
import socket
import sys
import time

import phone_e2e as e2e

PORTS = (7547, 843)
CLIENTS = 10
CAP = 8
IDLE = 60


def closed(sock):
    """Whether the peer closed the connection (or reset it)."""
    r, _, _ = select.select([sock], [], [], 0)
    if not r:
        return False
    try:
        return sock.recv(4096) == b""
    except OSError:
        return True


def connect(port):
    # lid takes connections one at a time (backlog 1): on a busy machine a
    # burst of them waits in the kernel's queue for a while.
    s = socket.create_connection(("127.0.0.1", port), 30)
    s.setblocking(False)
    return s


def run(lid, phoneapp, work):
    failures = []
    phone = None
    clients = {}
    try:
        phone = e2e.Phone(lid, phoneapp, [("network_id_port", None, e2e.free_port()),
                                          ("ntp_server", None, "127.0.0.1")], work)
        if not phone.wait_ready():
            print("FAIL: the phone did not come up\n" + phone.tail())
            return 1
        for port in PORTS:
            def listening():
                try:
                    connect(port).close()
                    return True
                except OSError:
                    return False
            if not e2e.wait(listening, 10):
                print("FAIL: nothing listens on %d\n%s" % (port, phone.tail()))
                return 1
        time.sleep(1)  # the probes above are closed by their peer now
        opened = time.time()
        for port in PORTS:
            clients[port] = [connect(port) for _ in range(CLIENTS)]
        # A busy phone may take seconds per message: wait until each port
        # has closed as many as it must, then see which ones those were.
        shut = {port: set() for port in PORTS}

        def over_cap_closed():
            for port in PORTS:
                shut[port] |= {i for i, s in enumerate(clients[port]) if i not in shut[port] and closed(s)}
            return all(len(shut[port]) >= CLIENTS - CAP for port in PORTS)
        e2e.wait(over_cap_closed, 30, 0.2)
        for port in PORTS:
            if sorted(shut[port]) != list(range(CLIENTS - CAP)):
                failures.append("port %d: connections %s closed at once, not the %d oldest" %
                                (port, sorted(shut[port]), CLIENTS - CAP))
        # The policy port still answers a request (and closes after it).
        request = connect(843)
        request.sendall(b"<policy-file-request/>\0")
        answer = b""
        end = time.time() + 30
        while time.time() < end:
            r, _, _ = select.select([request], [], [], 0.2)
            if r:
                data = request.recv(4096)
                if not data:
                    break
                answer += data
        if b"<cross-domain-policy>" not in answer:
            failures.append("no policy for a request: %r" % answer[:200])
        request.close()

        # Each connection is reported closed once: remember the ones seen.
        gone = {(port, i) for port in PORTS for i in shut[port]}

        def count_closed():
            for port in PORTS:
                for i, s in enumerate(clients[port]):
                    if (port, i) not in gone and closed(s):
                        gone.add((port, i))
            return len(gone)

        def all_closed():
            return count_closed() == len(PORTS) * CLIENTS

        e2e.wait(lambda: False, max(0, IDLE - 5 - (time.time() - opened)))
        # The over-cap ones, and the oldest the policy request pushed out.
        if count_closed() > len(PORTS) * (CLIENTS - CAP) + 1:
            failures.append("idle connections closed well before a minute")
        # The minute runs from when the phone saw each connection, which
        # on a loaded machine can be seconds after the connect.
        if not e2e.wait(all_closed, 45, 0.5):
            left = len(PORTS) * CLIENTS - count_closed()
            failures.append("%d idle connections still open %d s after they were opened" %
                            (left, time.time() - opened))
    finally:
        for port in clients:
            for s in clients[port]:
                s.close()
        if phone:
            phone.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    lid = sys.argv[1] if len(sys.argv) > 1 else ""
    phoneapp = sys.argv[2] if len(sys.argv) > 2 else ""
    status = e2e.in_own_network()
    if status is not None:
        return status
    return e2e.drive("side-ports", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=())


if __name__ == "__main__":
    sys.exit(main())

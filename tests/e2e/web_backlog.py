#!/usr/bin/env python3
"""More peers than the web server has connection slots (a real phone, lid
starting phoneapp in host mode): ab at concurrency 50 from one address,
with and without keep-alive, ab with keep-alive at concurrency 200 from
one address, 48 connections from twelve addresses and 200 from eight
held open before any sends its request. Every request is answered with
200; none fails to connect within a few seconds, is reset or gets another
status (the peers beyond the slots wait, unread, for a slot their address
may take). With keep-alive, a connection that gives its slot to a waiting
one ends with a whole response marked "Connection: close"; ab counts such
responses as "Length" failures (it measures them with their header), so
that count is left out.

usage: web_backlog.py LID PHONEAPP
"""
import re
import socket
import subprocess
import sys

from phone_e2e import Phone, drive, free_port, verdict, wait

AB = "/usr/bin/ab"
CURL = "/usr/bin/curl"


def ab(url, keep_alive, concurrency=50, requests=2000):
    """(complete, failed, non-2xx, output) of `requests` requests at
    `concurrency`; failed counts connect, receive and other errors."""
    cmd = [AB, "-q", "-r", "-n", str(requests), "-c", str(concurrency), "-s", "60"] + \
        (["-k"] if keep_alive else []) + [url]
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout.decode(errors="replace")

    def figure(name):
        m = re.search(name + r":\s+(\d+)", out)
        return int(m.group(1)) if m else -1

    non2xx = figure("Non-2xx responses")
    m = re.search(r"\(Connect: (\d+), Receive: (\d+), Length: \d+, Exceptions: (\d+)\)", out)
    failed = sum(int(g) for g in m.groups()) if m else figure("Failed requests")
    return figure("Complete requests"), failed, max(non2xx, 0), out


def held_connections(port, sources, each, connect_seconds=60):
    """Opens each*len(sources) connections, then sends a request on every
    one; the status lines read back (or the error met)."""
    conns = []
    answers = []
    for _ in range(each):
        for source in sources:
            s = socket.socket()
            s.settimeout(connect_seconds)
            s.bind((source, 0))
            try:
                s.connect(("127.0.0.1", port))
            except OSError as e:
                answers.append("connect from %s: %s" % (source, e))
                s.close()
                continue
            s.settimeout(60)
            conns.append(s)
    for s in conns:
        s.sendall(b"GET /style.css HTTP/1.0\r\n\r\n")
    for s in conns:
        try:
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
            answers.append(data.split(b"\r\n", 1)[0].decode(errors="replace"))
        except OSError as e:
            answers.append("error %s" % e)
        finally:
            s.close()
    return answers


def run(work, lid, phoneapp):
    port = free_port(socket.SOCK_STREAM)
    settings = [("http_port", None, port), ("https_port", None, free_port(socket.SOCK_STREAM)),
                ("network_id_port", None, free_port()), ("ignore_security_warning", None, "on")]
    phone = Phone(lid, phoneapp, settings, work, html=True)
    failures = []
    url = "http://127.0.0.1:%d/style.css" % port
    try:
        def up():
            p = subprocess.run([CURL, "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "5", url],
                               stdout=subprocess.PIPE)
            return p.stdout == b"200"

        if not phone.wait_ready() or not wait(up, 30):
            print("FAIL: the phone's web server did not come up")
            print(phone.tail())
            return 1
        for keep_alive in (False, True):
            complete, failed, non2xx, out = ab(url, keep_alive)
            if (complete, failed, non2xx) != (2000, 0, 0):
                failures.append("ab -c 50%s: %d complete, %d failed, %d non-2xx\n%s"
                                % (" -k" if keep_alive else "", complete, failed, non2xx, out[-800:]))
        complete, failed, non2xx, out = ab(url, True, 200, 4000)
        if (complete, failed, non2xx) != (4000, 0, 0):
            failures.append("ab -c 200 -k: %d complete, %d failed, %d non-2xx\n%s"
                            % (complete, failed, non2xx, out[-800:]))
        for sources, each, connect_seconds in ((12, 4, 60), (8, 25, 5)):
            answers = held_connections(port, ["127.0.0.%d" % (10 + i) for i in range(sources)], each, connect_seconds)
            wrong = [a for a in answers if a != "HTTP/1.1 200 Ok"]
            if wrong:
                failures.append("%d of %d connections from %d addresses not answered 200: %s"
                                % (len(wrong), sources * each, sources, wrong[:5]))
    finally:
        phone.stop()
    return verdict(failures, None, 0, phone)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2]
    return drive("web-backlog", lid, phoneapp, lambda work: run(work, lid, phoneapp), (AB, CURL))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""lid in place of the board's watchdog on a host: phoneapp sends its
first KEEPALIVE a minute after its start, which sets the watchdog's
time-out to 60 s; stopped with SIGSTOP it answers nothing more, and lid
kills it once the time-out has run out (lastexit "term 9") and starts it
again; the new phoneapp reports "PHONE INIT DONE" and answers SIP.

Usage: lid_watchdog.py <lid> <phoneapp>; exits 77 when a program is
missing.
"""
import os
import signal
import sys

import phone_e2e as e2e


def steps(failures, phone, sip_port):
    if not phone.wait_ready():
        failures.append("the phone did not come up")
        return
    if not phone.wait_log(r"Watchdog: set timing to: 60", 150):
        failures.append("phoneapp sent no KEEPALIVE")
        return
    running = e2e.children(phone.proc.pid)
    if len(running) != 1:
        failures.append("lid runs %d children" % len(running))
        return
    if e2e.options_answer_seconds(sip_port, 10) is None:
        failures.append("the running phoneapp does not answer SIP")
    os.kill(running[0], signal.SIGSTOP)
    if not phone.wait_log(r"no keep-alive from phoneapp for 60 s, phoneapp restarted", 120):
        failures.append("lid did not restart the stopped phoneapp")
        return
    if not phone.wait_ready_count(2, 90):
        failures.append("the new phoneapp did not start")
        return
    if "<lastexit perm=\"R\">term 9 " not in e2e.read(phone.path("qeltconfig/debug.xml")):
        failures.append("the end of the stopped phoneapp is not recorded")
    if running[0] in e2e.children(phone.proc.pid):
        failures.append("the stopped phoneapp still runs")
    if not e2e.wait(lambda: e2e.options_answer_seconds(sip_port, 2) is not None, 60):
        failures.append("the new phoneapp does not answer SIP")


def run(lid, phoneapp, work):
    failures = []
    sip_port = e2e.free_port()
    phone = e2e.Phone(lid, phoneapp, [("network_id_port", None, sip_port), ("ntp_server", None, "127.0.0.1")], work)
    try:
        steps(failures, phone, sip_port)
    finally:
        phone.stop()
    return e2e.verdict(failures, None, 0, phone)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("lid-watchdog", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=())


if __name__ == "__main__":
    sys.exit(main())

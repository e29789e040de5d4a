#!/usr/bin/python3
"""CSTA applications that go away, digits, a call made during a call, and
identities that wait for the network time: the real phone against sipp
peers, curl and chronyd on 127.0.0.1.

The phone's identity 1 (alice) is registered at a sipp registrar. By mode:
  gone      13 uaCSTA dialogs (more than the phone's 12 calls) each start
            a monitor on alice; a caller still gets the phone ringing. The
            applications answer none of the events that call brings: once
            the requests time out the phone ends each dialog with BYE, and
            its monitors with it (a second call reports to none).
  digits    an application answers a call with AnswerCall and sends "1#"
            with GenerateDigits: it is told DigitsGeneratedEvent with the
            digits before it clears the call.
  makecall  during a call to bob made by MakeCall over HTTP, a MakeCall to
            carol holds bob and calls carol, and is answered with the new
            call; both are cleared and the phone is idle again.
  ntp       identity 1 waits for the network time before it registers:
            once chronyd answers, the REGISTER goes out.

Usage: csta_dialogs.py <lid> <phoneapp> gone|digits|makecall|ntp; exits 77
when a program, sipp, curl or chronyd is missing.
"""
import os
import re
import subprocess
import sys

import phone_e2e as e2e
import csta_control as cc
import phone_calls as screens

CHRONYD = "/usr/sbin/chronyd"
CTI_DIALOGS = 13


def monitors_started(cti):
    return [m for m in cc.got(cti, "recv", "SIP/2.0 200") if "monitorCrossRefID" in m]


def rings(failures, sip_port, contact, work, started, name):
    caller = e2e.Sipp("invite_cancel_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri",
                                                      contact, "-m", "1", "-timeout", "60s", "-timeout_error"])
    started.append(caller)
    if cc.finished(failures, caller, name, 60) and not cc.got(caller, "recv", "SIP/2.0 180"):
        failures.append("%s did not ring" % name)


def gone(lid, phoneapp, work, failures, started):
    # A request times out after 8 times T1 (4 s).
    sip_port, registrar = cc.phone_with_registrar(lid, phoneapp, work, failures, started,
                                                  [("sip_request_timeout", None, 8)])
    if registrar is None:
        return
    phone = started[-1]
    contact = e2e.registered_contact(registrar)
    cti = e2e.Sipp("csta_gone_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-key", "ruri", contact, "-key",
                                                "device", "sip:alice@127.0.0.1:%d" % registrar.port,
                                                "-m", str(CTI_DIALOGS), "-l", str(CTI_DIALOGS), "-r", "5",
                                                "-timeout", "150s", "-timeout_error"])
    started.append(cti)
    if not e2e.wait(lambda: len(monitors_started(cti)) >= CTI_DIALOGS, 60):
        failures.append("%d monitors started, not %d: %s" % (len(monitors_started(cti)), CTI_DIALOGS,
                                                             [f for _, f, _, _ in cti.messages()][-6:]))
        return
    # The control dialogs are no calls: the phone is not busy.
    rings(failures, sip_port, contact, work, started, "the caller")
    if not cc.finished(failures, cti, "the CSTA applications", 120):
        return
    byes = cc.got(cti, "recv", "BYE ")
    if len(byes) < CTI_DIALOGS:
        failures.append("the phone ended %d of the %d dialogs" % (len(byes), CTI_DIALOGS))
    mark = len(phone.text())
    rings(failures, sip_port, contact, work, started, "the second caller")
    later = phone.text()[mark:]
    if "Was not able to send uaCSTA event" in later:
        failures.append("monitors of the ended dialogs were still reported to:\n" +
                        "\n".join(line for line in later.splitlines() if "uaCSTA" in line))
    # Idle, with the two calls that rang in vain.
    screens.expect(failures, phone, "idle_missed_2", cc.BODY_TOP, cc.BODY_ROWS, 30)


def digits(lid, phoneapp, work, failures, started):
    sip_port, registrar = cc.phone_with_registrar(lid, phoneapp, work, failures, started)
    if registrar is None:
        return
    phone = started[-1]
    contact = e2e.registered_contact(registrar)
    cti = e2e.Sipp("csta_digits_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-key", "ruri", contact, "-key",
                                                  "device", "sip:alice@127.0.0.1:%d" % registrar.port, "-m", "1",
                                                  "-timeout", "90s", "-timeout_error"])
    started.append(cti)
    if not e2e.wait(lambda: monitors_started(cti), 30):
        failures.append("MonitorStart was not answered: %s" % [f for _, f, _, _ in cti.messages()])
        return
    caller = e2e.Sipp("csta_caller_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-key", "ruri", contact,
                                                     "-rtp_echo", "-m", "1", "-timeout", "90s", "-timeout_error"])
    started.append(caller)
    if not cc.finished(failures, cti, "the CSTA application", 60):
        return
    events = cc.got(cti, "recv", "INFO ")
    names = [m.group(1) if m else "?" for m in (re.search(r"<(\w+Event) ", e) for e in events)]
    if names != ["DeliveredEvent", "EstablishedEvent", "DigitsGeneratedEvent", "ConnectionClearedEvent",
                 "ConnectionClearedEvent"]:
        failures.append("the events are %s" % names)
    generated = [e for e in events if "DigitsGeneratedEvent" in e]
    if generated and "1#" not in generated[0]:
        failures.append("the DigitsGeneratedEvent does not carry the digits:\n" + generated[0])
    cc.finished(failures, caller, "the caller")
    cc.idle_again(failures, phone)


def makecall(lid, phoneapp, work, failures, started):
    peers = cc.web_phone_with_peers(lid, phoneapp, work, failures, started)
    if peers is None:
        return
    phone, base, alice, bob, carol = peers

    def make_call(who, peer):
        return cc.made_call(failures, cc.post(base, cc.plain(
            "MakeCall", "<callingDevice>%s</callingDevice><calledDirectoryNumber>sip:%s@127.0.0.1:%d"
                        "</calledDirectoryNumber>" % (alice, who, peer.port))), who)

    call_bob = make_call("bob", bob)
    if call_bob is None:
        return
    if not e2e.wait(lambda: cc.settled(bob, 1), 20):
        failures.append("the call to bob did not connect")
        return
    # Bob talks: the new call holds him first, and is made all the same.
    call_carol = make_call("carol", carol)
    if call_carol is None:
        return
    if not e2e.wait(lambda: cc.reinvites(bob, "a=sendonly") and cc.settled(bob, 2), 20):
        failures.append("MakeCall did not hold bob")
    if not e2e.wait(lambda: cc.settled(carol, 1), 20):
        failures.append("the call to carol did not connect")
    for call in (call_carol, call_bob):
        cc.post(base, cc.plain("ClearConnection", cc.connection("connectionToBeCleared", call)))
    cc.finished(failures, bob, "bob")
    cc.finished(failures, carol, "carol")
    cc.idle_again(failures, phone)


def chronyd(work):
    """chronyd serving its own clock on a free port of 127.0.0.1: (process, port)."""
    port = e2e.free_port()
    folder = os.path.join(work, "chrony")
    os.makedirs(folder, exist_ok=True)
    conf = os.path.join(folder, "chrony.conf")
    with open(conf, "w") as f:
        f.write("port %d\nbindaddress 127.0.0.1\nlocal stratum 8\nallow 127.0.0.1\ncmdport 0\npidfile %s/pid\n"
                % (port, folder))
    log = open(os.path.join(folder, "chronyd.log"), "wb")
    return subprocess.Popen([CHRONYD, "-x", "-d", "-u", "root", "-f", conf], stdout=log,
                            stderr=subprocess.STDOUT), port


class Server:
    def __init__(self, proc):
        self.proc = proc

    def stop(self):
        e2e.stop_process(self.proc)


def ntp(lid, phoneapp, work, failures, started):
    proc, ntp_port = chronyd(work)
    started.append(Server(proc))
    registrar = e2e.started_registrar(work, e2e.free_port(), failures, started)
    if registrar is None:
        return
    phone = e2e.Phone(lid, phoneapp, [
        ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1:%d" % ntp_port),
        ("user_host", 1, "127.0.0.1:%d" % registrar.port), ("user_name", 1, "alice"), ("user_pass", 1, "secret"),
        ("user_expiry", 1, 60), ("user_wait_for_ntp_before_register", 1, "on"),
    ], work)
    started.append(phone)
    if not phone.wait_ready():
        failures.append("the phone did not come up")
        return
    if not phone.wait_log(r"Registered at registrar as alice@", 45):
        failures.append("the identity waiting for the time did not register: %s" %
                        [f for _, f, _, _ in registrar.messages()])


def main():
    if len(sys.argv) == 4 and sys.argv[3] == "ntp" and not os.access(CHRONYD, os.X_OK):
        print("SKIP: chronyd is not installed")
        return e2e.SKIP
    return e2e.run_modes("csta_dialogs", {"gone": e2e.steps_mode(gone), "digits": e2e.steps_mode(digits),
                                          "makecall": e2e.steps_mode(makecall), "ntp": e2e.steps_mode(ntp)}, __doc__)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""CSTA call control of the real phone, against sipp peers and curl on 127.0.0.1.

The phone's identity 1 (alice) is registered at a sipp registrar. By mode:
  sip   a sipp application opens a uaCSTA dialog (INVITE with a CSTA body)
        and starts a monitor on alice by INFO; the 200 carries the
        monitorCrossRefID. A second sipp calls the phone: the application
        is told DeliveredEvent, answers the call with AnswerCall, is told
        EstablishedEvent, clears it with ClearConnection (the caller gets
        the phone's BYE) and is told ConnectionClearedEvent twice; the
        phone is idle again.
  digest  with csta_challenge 1 the application's INVITE and its INFO with
        MonitorStart are each challenged and pass with the identity's
        credentials.
  http  curl posts to the web server's "csta" page behind the web login:
        a request without credentials is refused; MakeCall (plain POST) to
        bob, HoldCall (SOAP 1.2) and RetrieveCall (plain) re-INVITE him;
        bob held again, MakeCall (SOAP 1.2) calls carol; TransferCall joins
        them (a REFER with Replaces); a HoldCall on an unknown call is HTTP 500
        with the SOAP fault "CSTA Error"; ClearConnection ends what is
        left and the phone is idle again.

Usage: csta_control.py <lid> <phoneapp> sip|digest|http; exits 77 when a program,
sipp or curl is missing.
"""
import re
import socket
import subprocess
import sys

import phone_e2e as e2e
import phone_calls as screens

CURL = "/usr/bin/curl"
USER, PASSWORD = "user", "web-pass"
ECMA = "http://www.ecma-international.org/standards/ecma-323/csta/ed5"
SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
BODY_TOP, BODY_ROWS = 10, 54


def got(peer, direction, head):
    return [m for d, f, m, _ in peer.messages() if d == direction and f.startswith(head)]


def finished(failures, peer, name, seconds=30):
    status = peer.wait(seconds)
    if status != 0:
        failures.append("%s's scenario failed (%s): %s" % (name, status, [f for _, f, _, _ in peer.messages()]))
        return False
    return True


def idle_again(failures, phone):
    screens.expect(failures, phone, "idle_registered", BODY_TOP, BODY_ROWS, 30)


def phone_with_registrar(lid, phoneapp, work, failures, started, extra=()):
    """The phone registered as alice, with the idle screen of the idle_registered picture."""
    sip_port = e2e.free_port()
    rows = [("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on"),
            ("ignore_security_warning", None, "on")] + list(extra)
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, rows)
    started += [registrar, phone]
    if problem:
        failures.append(problem)
        return None, None
    return sip_port, registrar


# --- uaCSTA over SIP ---------------------------------------------------------------

def over_sip(lid, phoneapp, work, failures, started):
    sip_port, registrar = phone_with_registrar(lid, phoneapp, work, failures, started)
    if registrar is None:
        return
    phone = started[-1]
    alice = e2e.registered_contact(registrar)
    device = "sip:alice@127.0.0.1:%d" % registrar.port
    cti = e2e.Sipp("csta_cti_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-key", "ruri", alice, "-key", "device",
                                               device, "-m", "1", "-timeout", "90s", "-timeout_error"])
    started.append(cti)
    monitor = None
    if e2e.wait(lambda: got(cti, "recv", "SIP/2.0 200") and len(got(cti, "recv", "SIP/2.0 200")) >= 2, 20):
        m = re.search(r"<monitorCrossRefID>([0-9]+)</monitorCrossRefID>", got(cti, "recv", "SIP/2.0 200")[1])
        monitor = m.group(1) if m else None
    if monitor is None:
        failures.append("MonitorStart was not answered with a monitorCrossRefID: %s" %
                        [f for _, f, _, _ in cti.messages()])
        return
    caller = e2e.Sipp("csta_caller_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-key", "ruri", alice, "-rtp_echo",
                                                     "-m", "1", "-timeout", "90s", "-timeout_error"])
    started.append(caller)
    if not finished(failures, cti, "the CSTA application", 60):
        return
    events = [m for m in got(cti, "recv", "INFO ")]
    for event in events:
        if "<monitorCrossRefID>%s</monitorCrossRefID>" % monitor not in event:
            failures.append("an event does not name monitor %s:\n%s" % (monitor, event))
    names = [re.search(r"<(\w+Event) ", e).group(1) if re.search(r"<(\w+Event) ", e) else "?" for e in events]
    if names != ["DeliveredEvent", "EstablishedEvent", "ConnectionClearedEvent", "ConnectionClearedEvent"]:
        failures.append("the events are %s" % names)
    if not finished(failures, caller, "the caller"):
        return
    if not got(caller, "recv", "BYE "):
        failures.append("ClearConnection sent the caller no BYE")
    idle_again(failures, phone)


def over_sip_with_digest(lid, phoneapp, work, failures, started):
    sip_port, registrar = phone_with_registrar(lid, phoneapp, work, failures, started, [("csta_challenge", None, 1)])
    if registrar is None:
        return
    cti = e2e.Sipp("csta_digest_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-key", "ruri",
                                                  e2e.registered_contact(registrar), "-key", "device",
                                                  "sip:alice@127.0.0.1:%d" % registrar.port, "-au", "alice", "-ap",
                                                  "secret", "-m", "1", "-timeout", "60s", "-timeout_error"])
    started.append(cti)
    if not finished(failures, cti, "the CSTA application"):
        return
    statuses = [f for d, f, _, _ in cti.messages() if d == "recv"]
    if statuses[:2] != ["SIP/2.0 401 Unauthorized", "SIP/2.0 200 Ok"] or \
            statuses[2:4] != ["SIP/2.0 401 Unauthorized", "SIP/2.0 200 Ok"]:
        failures.append("the requests were not challenged once each: %s" % statuses)


# --- CSTA over HTTP ------------------------------------------------------------------

def post(base, body, soap=False, credentials=True):
    """(HTTP status, body) of a POST to the csta page."""
    kind = "application/soap+xml; charset=utf-8" if soap else "text/xml"
    cmd = [CURL, "-s", "-S", "--max-time", "15", "-o", "-", "-w", "\n%{http_code}", "-H", "Content-Type: " + kind,
           "--data-binary", body, base + "csta"]
    if credentials:
        cmd[1:1] = ["-u", "%s:%s" % (USER, PASSWORD)]
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    text = p.stdout.decode(errors="replace")
    answer, _, status = text.rpartition("\n")
    return (int(status) if status.isdigit() else 0), answer


def plain(service, inner):
    return '<?xml version="1.0" encoding="UTF-8"?><%s xmlns="%s">%s</%s>' % (service, ECMA, inner, service)


def soap12(service, inner):
    prefixed = re.sub(r"<(/?)(\w)", r"<\1csta:\2", inner)
    return ('<?xml version="1.0" encoding="UTF-8"?><env:Envelope xmlns:env="%s"><env:Header/><env:Body>'
            '<csta:%s xmlns:csta="%s">%s</csta:%s></env:Body></env:Envelope>' % (SOAP12, service, ECMA, prefixed,
                                                                               service))


def connection(name, call):
    return "<%s><callID>%s</callID><deviceID>%s</deviceID></%s>" % (name, call[0], call[1], name)


def made_call(failures, reply, who):
    status, answer = reply
    m = re.search(r"<(?:\w+:)?callID>([^<]*)</(?:\w+:)?callID>\s*<(?:\w+:)?deviceID>([^<]*)</", answer)
    if status != 200 or "MakeCallResponse" not in answer or not m:
        failures.append("MakeCall to %s was not answered with the call (%s):\n%s" % (who, status, answer))
        return None
    return m.group(1), m.group(2)


def answered(failures, reply, service, soap):
    status, answer = reply
    if status != 200 or service + "Response" not in answer or "Fault" in answer or \
            (soap and ("SOAP-ENV:Envelope" not in answer or "csta:" + service + "Response" not in answer)):
        failures.append("%s was not answered with success (%s):\n%s" % (service, status, answer))
        return False
    return True


def reinvites(peer, attribute):
    return [m for m in got(peer, "recv", "INVITE ")[1:] if attribute in m]


def settled(peer, invites):
    """The peer took that many INVITEs and acknowledged answers to all of them."""
    return len(got(peer, "recv", "INVITE ")) >= invites and len(got(peer, "recv", "ACK ")) >= invites


def web_phone_with_peers(lid, phoneapp, work, failures, started):
    """The registered phone with its web server and the two far phones bob
    and carol (answering, echoing RTP): (phone, page base URL, alice's
    device, bob, carol), or None with the reason in `failures`."""
    http_port = e2e.free_port(socket.SOCK_STREAM)
    sip_port, registrar = phone_with_registrar(lid, phoneapp, work, failures, started, [
        ("http_port", None, http_port), ("http_user", None, USER), ("http_pass", None, PASSWORD),
        ("admin_mode_password", None, "Adm1n-42"), ("use_hidden_tags", None, "off")])
    if registrar is None:
        return None
    phone = started[-1]
    bob = e2e.Sipp("csta_far_uas.xml", work, ["-rtp_echo", "-m", "1", "-timeout", "120s", "-timeout_error"])
    carol = e2e.Sipp("csta_far_uas.xml", work, ["-rtp_echo", "-m", "1", "-timeout", "120s", "-timeout_error"])
    started += [bob, carol]
    for name, peer in (("bob", bob), ("carol", carol)):
        if not peer.wait_bound():
            failures.append("the sipp peer %s did not start: %s" % (name, peer.output()))
            return None
    return phone, "http://127.0.0.1:%d/" % http_port, "sip:alice@127.0.0.1:%d" % registrar.port, bob, carol


def over_http(lid, phoneapp, work, failures, started):
    peers = web_phone_with_peers(lid, phoneapp, work, failures, started)
    if peers is None:
        return
    phone, base, alice, bob, carol = peers
    bob_uri = "sip:bob@127.0.0.1:%d" % bob.port
    carol_uri = "sip:carol@127.0.0.1:%d" % carol.port

    status, answer = post(base, plain("MakeCall", "<callingDevice>%s</callingDevice><calledDirectoryNumber>%s"
                                                  "</calledDirectoryNumber>" % (alice, bob_uri)), credentials=False)
    if status != 401 or "MakeCallResponse" in answer:
        failures.append("a request without credentials was not refused (%s):\n%s" % (status, answer))
    if e2e.wait(lambda: got(bob, "recv", "INVITE "), 2):
        failures.append("a refused request called bob")
        return

    call_bob = made_call(failures, post(base, plain("MakeCall", "<callingDevice>%s</callingDevice>"
                                                                "<calledDirectoryNumber>%s</calledDirectoryNumber>"
                                                    % (alice, bob_uri))), "bob")
    if call_bob is None:
        return
    if not e2e.wait(lambda: got(bob, "recv", "ACK "), 20):
        failures.append("the call to bob did not connect")
        return
    if not answered(failures, post(base, soap12("HoldCall", connection("callToBeHeld", call_bob)), soap=True),
                    "HoldCall", True):
        return
    if not e2e.wait(lambda: reinvites(bob, "a=sendonly") and settled(bob, 2), 20):
        failures.append("HoldCall sent bob no hold re-INVITE")
        return
    if not answered(failures, post(base, plain("RetrieveCall", connection("callToBeRetrieved", call_bob))),
                    "RetrieveCall", False):
        return
    if not e2e.wait(lambda: reinvites(bob, "a=sendrecv") and settled(bob, 3), 20):
        failures.append("RetrieveCall sent bob no retrieve re-INVITE")
        return

    status, answer = post(base, soap12("HoldCall", connection("callToBeHeld", ("999", alice))), soap=True)
    if status != 500 or "<SOAP-ENV:Fault>" not in answer or "Sender" not in answer or "CSTA Error" not in answer \
            or "csta:CSTAErrorCode" not in answer:
        failures.append("a HoldCall of an unknown call is not HTTP 500 with a SOAP fault (%s):\n%s" % (status, answer))

    # A consultation call: bob is held first.
    if not answered(failures, post(base, plain("HoldCall", connection("callToBeHeld", call_bob))), "HoldCall", False):
        return
    if not e2e.wait(lambda: len(reinvites(bob, "a=sendonly")) >= 2 and settled(bob, 4), 20):
        failures.append("the second HoldCall did not hold bob")
        return
    call_carol = made_call(failures, post(base, soap12("MakeCall", "<callingDevice>%s</callingDevice>"
                                                                   "<calledDirectoryNumber>%s</calledDirectoryNumber>"
                                                       % (alice, carol_uri)), soap=True), "carol")
    if call_carol is None:
        return
    if not e2e.wait(lambda: settled(carol, 1), 20):
        failures.append("the call to carol did not connect")
        return
    if not answered(failures, post(base, soap12("TransferCall", connection("heldCall", call_bob) +
                                                connection("activeCall", call_carol)), soap=True),
                    "TransferCall", True):
        return
    if not e2e.wait(lambda: got(bob, "recv", "REFER ") or got(carol, "recv", "REFER "), 20):
        failures.append("TransferCall sent no REFER")
        return
    refer = (got(bob, "recv", "REFER ") + got(carol, "recv", "REFER "))[0]
    if "Replaces" not in (e2e.header(refer, "Refer-To") or ""):
        failures.append("the transfer's REFER names no call to replace:\n%s" % refer)
    # What the transfer left is cleared.
    for call in (call_bob, call_carol):
        if e2e.wait(lambda: got(bob, "recv", "BYE ") and got(carol, "recv", "BYE "), 3):
            break
        post(base, plain("ClearConnection", connection("connectionToBeCleared", call)))
    finished(failures, bob, "bob")
    finished(failures, carol, "carol")
    idle_again(failures, phone)


def with_peers(steps):
    """steps(lid, phoneapp, work, failures, started) as a mode of
    e2e.run_modes: what it started is stopped, the last first, and the
    phone's log is shown when it failed."""
    def run(lid, phoneapp, work, failures):
        started = []
        try:
            steps(lid, phoneapp, work, failures, started)
        finally:
            if failures and len(started) > 1 and started[1]:
                print(started[1].tail(6000))
            for p in reversed(started):
                if p:
                    p.stop()
    return run


if __name__ == "__main__":
    sys.exit(e2e.run_modes("csta_control", {"sip": with_peers(over_sip), "digest": with_peers(over_sip_with_digest),
                                                "http": with_peers(over_http)}, __doc__))
